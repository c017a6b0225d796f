#include "image/core/JMImageWorld.h"

#include "image/core/JMIText_p.h"
#include "image/core/JMImage.h"
#include "image/formats/JMIFreeImage.h"
#include "image/formats/JMIOpenEXR.h"

#include <thread>

bool gJMIFourLaneConversion = false;

JMImageWorld::JMImageWorld() {
  fFormats.push_back(std::make_unique<JMIFreeImageFormat>());
  fFormats.push_back(std::make_unique<JMIOpenEXRFormat>());
  for (auto& format : fFormats) {
    if (format->CanRead())
      fReadable.push_back(format.get());
    if (format->CanWrite())
      fWritable.push_back(format.get());
  }
  gJMIFourLaneConversion = true;
  fProcessorCount = 1;
  unsigned n = std::thread::hardware_concurrency();
  if (n > 0)
    fProcessorCount = int32_t(n);
}

JMImageWorld::~JMImageWorld() = default;

JMImageSource* JMImageWorld::OpenSource(const char* path) {
  if (!path)
    return nullptr;
  for (JMImageFormat* format : fReadable)
    if (JMImageSource* source = format->OpenSource(path))
      return source;
  return nullptr;
}

JMImageSource* JMImageWorld::OpenSource(const char16_t* path) {
  if (!path)
    return nullptr;
  for (JMImageFormat* format : fReadable)
    if (JMImageSource* source = format->OpenSource(path))
      return source;
  return nullptr;
}

JMImageSource* JMImageWorld::OpenSourceUTF8(const char* path) {
  char16_t wide[1024];
  if (!path || !JMIUtf8ToUtf16(path, wide, 1024))
    return nullptr;
  return OpenSource(wide);
}

JMImageDestination* JMImageWorld::CreateDestination(const char* path) {
  for (JMImageFormat* format : fWritable)
    if (JMImageDestination* destination = format->CreateDestination(path))
      return destination;
  return nullptr;
}

JMImageDestination* JMImageWorld::CreateDestination(const char16_t* path) {
  for (JMImageFormat* format : fWritable)
    if (JMImageDestination* destination = format->CreateDestination(path))
      return destination;
  return nullptr;
}

JMImageWorld* GetImageWorld() {
  static JMImageWorld world;
  return &world;
}
