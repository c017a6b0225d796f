// Export presets: the XML preset files of a plug-in, their element trees and the presets the
// host lists and opens files through.
#pragma once

#include "image/media/BMediaPlugin.h"
#include "plugins/media/MPString.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class MPMediaPlugin;

class MPMediaPresetElement {
public:
  MPMediaPresetElement(MPMediaPresetElement* parent, const char* name);
  virtual ~MPMediaPresetElement() {}
  virtual const char* GetName() { return fName.c_str(); }
  virtual uint64_t GetChildCount() { return fChildren.size(); }
  virtual MPMediaPresetElement* GetChild(uint64_t index);
  virtual MPMediaPresetElement* GetParent() { return fParent; }
  virtual uint64_t GetAttributeCount() { return fAttributes.size(); }
  virtual const char* GetAttributeName(uint64_t index);
  virtual const char* GetAttributeValue(uint64_t index);
  // The first attribute whose name equals name without regard to ASCII case; "" when none.
  virtual const char* GetAttribute(const char* name);
  virtual void AddChild(MPMediaPresetElement* element) { fChildren.push_back(element); }
  virtual void RemoveChild(uint64_t index);
  virtual void AddAttribute(const std::pair<MPString, MPString>& pair) {
    fAttributes.push_back(pair);
  }

private:
  std::string fName;
  MPMediaPresetElement* fParent;
  std::vector<std::pair<MPString, MPString>> fAttributes;
  std::vector<MPMediaPresetElement*> fChildren;
};

class MPMediaPreset : public BMediaPreset {
public:
  MPMediaPreset();
  MPMediaPreset(const MPMediaPreset& other);
  MPMediaPreset& operator=(const MPMediaPreset&) = delete;
  ~MPMediaPreset() override;

  // The preset behind an interface pointer when this module made it, else null (the module's
  // own registry answers; nothing is cast across modules).
  static MPMediaPreset* Cast(BMediaPreset* preset);

  const char* GetName() override { return GetAttribute("name"); }
  const char* GetFilePath() override { return fFilePath.Text(); }
  const char* GetAttribute(const char* name) override;
  uint64_t GetOptionCount() override { return fOptions.size(); }
  BMediaPresetOption* GetOption(uint64_t index) override;
  BMediaPlugin* GetPlugin() override;
  BMediaFile* OpenFile(const char* path, int32_t mode, uint32_t flags,
                       const char* optionText) override;
  bool GetVideoBitrate(int32_t* out) override;
  bool GetAudioBitrate(int32_t* out) override;
  bool GetFrameRate(double* out) override;
  bool GetSize(int32_t* width, int32_t* height) override;
  BMediaPlugin* SetPlugin(BMediaPlugin* plugin) override;

  void Reset();
  void SetFilePath(const char* path) { fFilePath = MPString(path); }
  const char* GetAudioAttribute(const char* name);
  const char* GetVideoAttribute(const char* name);
  MPMediaPresetElement* FindElement(const char* path);
  MPMediaPresetElement* BeginElement(const char* name);
  void EndElement(const char* name);
  void AddOption(BMediaPresetOption* option);
  bool ValidateElement(MPMediaPresetElement* element);
  bool Validate();
  bool CheckRequiredOSVersion(MPMediaPresetElement* element);
  static bool ParseBitrate(const char* text, int32_t* out);
  uint64_t ElementCount() const { return fElements.size(); }

private:
  MPString fFilePath;
  std::vector<std::shared_ptr<MPMediaPresetElement>> fElements;
  std::vector<std::shared_ptr<BMediaPresetOption>> fOptions;
  MPMediaPresetElement* fCurrent = nullptr;
  MPMediaPlugin* fPlugin = nullptr;
};

// The reader of one preset file.
class MPMediaPresetFile {
public:
  explicit MPMediaPresetFile(const char* path) : fPath(path) {}
  virtual ~MPMediaPresetFile() {}
  virtual uint64_t GetPresetCount() { return fPresets.size(); }
  virtual MPMediaPreset* GetPreset(uint64_t index) { return fPresets[index].get(); }
  virtual MPString GetPath() { return fPath; }
  virtual void StartElement(const char* name, const char** attributes);
  virtual void EndElement(const char* name);
  virtual void CharacterData(const char* text, int length);
  // Reads the file; false (a line on standard error) when it cannot be read or is not
  // well-formed, too large or too deep.
  bool Parse();
  void RefuseEntities();

  static constexpr int kMaxDepth = 32;
  static constexpr long kMaxFileSize = 1 << 20;
  static constexpr uint64_t kMaxElements = 4096;

private:
  std::vector<std::unique_ptr<MPMediaPreset>> fPresets;
  MPMediaPreset fWorking;
  MPString fPath;
  int fDepth = 0;
  bool fTooLarge = false;
  void* fParser = nullptr;
};

// Major << 16 | minor of the system the presets' "requiredosversion" is compared with.
constexpr int32_t kMPSystemVersion = (10 << 16) | 0;
