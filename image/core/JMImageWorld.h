#pragma once
// The process-wide registry of image formats: FreeImage first, OpenEXR second.

#include <cstdint>
#include <memory>
#include <vector>

class JMImageFormat;
class JMImageSource;
class JMImageDestination;

// On while the tiled texture reader may convert four channels of a pixel at once.
extern bool gJMIFourLaneConversion;

class JMImageWorld {
public:
  JMImageWorld();
  ~JMImageWorld();
  JMImageWorld(const JMImageWorld&) = delete;
  JMImageWorld& operator=(const JMImageWorld&) = delete;

  // The first readable format's source for the path (caller owns), or null.
  JMImageSource* OpenSource(const char* path);
  JMImageSource* OpenSource(const char16_t* path);
  // Null for a null or malformed path, or one longer than 1,024 UTF-16 units with terminator.
  JMImageSource* OpenSourceUTF8(const char* path);
  // The first writable format's destination (caller owns), or null.
  JMImageDestination* CreateDestination(const char* path);
  JMImageDestination* CreateDestination(const char16_t* path);

  int32_t GetProcessorCount() const { return fProcessorCount; }
  // Overrides the processor count (at least 1) that builders hand OpenEXR; benchmarks only.
  void SetProcessorCount(int32_t count) { fProcessorCount = count < 1 ? 1 : count; }
  const std::vector<JMImageFormat*>& ReadableFormats() const { return fReadable; }
  const std::vector<JMImageFormat*>& WritableFormats() const { return fWritable; }

private:
  std::vector<std::unique_ptr<JMImageFormat>> fFormats;
  std::vector<JMImageFormat*> fReadable;
  std::vector<JMImageFormat*> fWritable;
  int32_t fProcessorCount = 1;
};

// The process-wide registry, built on first use and destroyed at exit.
JMImageWorld* GetImageWorld();
