#include "engine/materials/HEVideoShaderMovie.h"

#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/formats/JMImageIO.h"
#include "image/media/BMediaHost.h"
#include "image/media/BMediaPlugin.h"

#include "base/BFileSearch.h"
#include "base/BHalvoPath.h"
#include "engine/raster/BOffscreenBitmap.h"
#include "engine/raster/CPB_Offscreen.h"
#include "engine/scene/HEMovie.h"
#include "engine/materials/HENoMap.h"
#include "engine/scene/HETempFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

// ==== Process-wide registries ====

namespace {

// Guards the factory, both registries, the frame file map and the final Release.
std::recursive_mutex& factory_lock() {
  static std::recursive_mutex lock;
  return lock;
}

std::unordered_map<std::string, HEVideoShaderMovie*>& open_sources() {
  static std::unordered_map<std::string, HEVideoShaderMovie*> map;
  return map;
}

std::unordered_set<std::string>& failed_names() {
  static std::unordered_set<std::string> set;
  return set;
}

std::map<const HEVideoShaderMovie*, std::map<int32_t, std::string>>& frame_files() {
  static std::map<const HEVideoShaderMovie*, std::map<int32_t, std::string>> map;
  return map;
}

void record_frame(const HEVideoShaderMovie* source, int32_t index, const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(factory_lock());
  frame_files()[source].emplace(index, path);
}

std::string native_path(const char* text) {
  BHalvoPath path(text, kPathNative);
  return path.GetNativePath();
}

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The file found for a text: at its path, else through the file search of a category
// (allowLocate: the search may ask the host). Empty when not found.
std::string locate_file(const char* text, int32_t kind, bool allowLocate) {
  std::string path = native_path(text);
  if (is_file(path))
    return path;
  BString name(text);
  if (BFileSearch::LocateFile(&name, kind, allowLocate, false, true))
    return native_path(name.String());
  return std::string();
}

}  // namespace

// ==== Base ====

HEVideoShaderMovie::HEVideoShaderMovie(const char* fileName) : fFileName(fileName) {}

HEVideoShaderMovie::~HEVideoShaderMovie() {
  // The factory lock is never taken while a source's own lock is held (AddRef and Release take
  // them in the other order).
  {
    std::lock_guard<std::recursive_mutex> hold(factory_lock());
    frame_files().erase(this);
  }
  fLock.Lock();
  FreeFrameBuffer();
  fValid = 0;
  fLock.Unlock();
}

const char* HEVideoShaderMovie::FileName() {
  return fFileName.String();
}

void HEVideoShaderMovie::AddRef() {
  std::lock_guard<std::recursive_mutex> factory(factory_lock());
  BMutexLocker hold(fLock);
  ++fRefCount;
}

void HEVideoShaderMovie::Release() {
  {
    // The count and the registry change together, so no node can find and take a source
    // whose last reference is being dropped.
    std::lock_guard<std::recursive_mutex> factory(factory_lock());
    fLock.Lock();
    const bool last = --fRefCount <= 0;
    fLock.Unlock();
    if (!last)
      return;
    auto it = open_sources().find(FileName());
    if (it != open_sources().end() && it->second == this)
      open_sources().erase(it);
  }
  delete this;
}

int32_t HEVideoShaderMovie::FrameIndex(int32_t frame, bool loop) {
  if (frame <= 0 || fFrameCount == 0)
    return -1;
  const int32_t sceneRate = HECurrentMovie()->FrameRate();
  if (sceneRate <= 0)
    return -1;
  // A 32-bit product; absurd frame numbers wrap instead of overflowing.
  const int32_t product = int32_t(uint32_t(fFrameRate) * uint32_t(frame - 1));
  const int32_t i = int32_t(double(product) / double(sceneRate) + 0.5);
  if (i < 0)
    return -1;
  if (i < fFrameCount)
    return i;
  return loop ? i % fFrameCount : -1;
}

BString HEVideoShaderMovie::SourceKey() {
  struct stat st {};
  std::string path = native_path(fFileName.String());
  stat(path.c_str(), &st);
  // FNV-1a over the full path, the size and the modification time.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const void* data, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
  };
  mix(path.data(), path.size());
  const int64_t size = st.st_size, mtime = st.st_mtim.tv_sec, mnano = st.st_mtim.tv_nsec;
  mix(&size, sizeof size);
  mix(&mtime, sizeof mtime);
  mix(&mnano, sizeof mnano);
  return BString::FromFormat("%016llx", static_cast<unsigned long long>(h));
}

BString HEVideoShaderMovie::CacheFramePath(int32_t index) {
  std::string name = fFileName.String();
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos)
    name.erase(0, slash + 1);
  // Frame files of movies of the same name in other folders, or of an earlier version of the
  // file, never meet: the key names the full path, size and modification time.
  BString frameName = BString::FromFormat("%s.%s.%6.6ld", name.c_str(), SourceKey().String(),
                                          long(index));
  std::string path = HETextureCachePath(frameName.String()).String();
  if (path.size() > 4)
    path.replace(path.size() - 4, 4, ".png");
  return BString(path.c_str());
}

BString HEVideoShaderMovie::FramePath(int32_t index) {
  std::lock_guard<std::recursive_mutex> hold(factory_lock());
  auto source = frame_files().find(this);
  if (source == frame_files().end())
    return BString();
  auto it = source->second.find(index);
  return it == source->second.end() ? BString() : BString(it->second.c_str());
}

bool HEVideoShaderMovie::PrepareFrame(int32_t frame, bool loop) {
  const int32_t i = FrameIndex(frame, loop);
  if (i < 0)
    return false;
  std::string p = CacheFramePath(i).String();
  {
    BMutexLocker hold(fLock);
    bool loaded = false;
    if (fFrameImage && fFrameImage->pixels && is_file(native_path(p.c_str()))) {
      JMImageLoader loader;
      // A frame file of another size is not copied: the frame is decoded again instead.
      if (loader.Load(p.c_str()) == 0 && loader.Width() == fFrameImage->Width() &&
          loader.Height() == fFrameImage->Height()) {
        loader.CopyRows(fFrameImage->pixels, fFrameImage->rowBytes, true);
        loaded = true;
      } else {
        remove(native_path(p.c_str()).c_str());
      }
    }
    if (!loaded) {
      if (!DecodeFrame(i))
        return false;
      SaveFrame(p.c_str());
    }
  }
  // After the source's lock: the frame file map lives under the factory lock.
  record_frame(this, i, p);
  return true;
}

bool HEVideoShaderMovie::DrawFrame(BOffscreenBitmap* target) {
  BMutexLocker hold(fLock);
  if (!target || !fFrameImage || !fFrameImage->pixels)
    return false;
  const int32_t width = fFrameImage->Width(), height = fFrameImage->Height();
  if (target->Width() != width || target->Height() != height) {
    if (target->IsValid() || target->Width() || target->Height())
      target->Resize(width, height);
    else
      target->Create(width, height, 32, 0);
  }
  uint8_t* bits = target->GetBits();
  if (!bits || !target->IsValid())
    return false;
  // The frame image's rows run bottom first: read them from the last to the first.
  const int32_t rowBytes = target->GetRowBytes();
  for (int32_t y = 0; y < height && y < target->Height(); ++y)
    memcpy(bits + size_t(y) * size_t(rowBytes),
           fFrameImage->pixels + size_t(height - 1 - y) * size_t(fFrameImage->rowBytes),
           size_t(std::min(rowBytes, 4 * width)));
  return true;
}

void HEVideoShaderMovie::SaveFrame(const char* path) {
  if (!path || !*path)
    return;  // no texture cache folder: nowhere to write
  std::string native = native_path(path);
  if (!fFrameImage || !fFrameImage->pixels || is_file(native))
    return;
  JMISaveImage(native.c_str(), "png", fFrameImage->pixels, fFrameImage->Width(),
               fFrameImage->Height(), fFrameImage->rowBytes, false, false, 0, !HasAlpha(), 72, 72);
}

bool HEVideoShaderMovie::CreateFrameBuffer(uint8_t* pixels) {
  FreeFrameBuffer();
  fFrameImage = new (std::nothrow) HERendererImage();
  if (!fFrameImage)
    return false;
  fFrameImage->bounds[2] = float(fWidth);
  fFrameImage->bounds[3] = float(fHeight);
  fFrameImage->kind = kHEImageRGBA8;
  if (!pixels) {
    fBorrowedPixels = false;
    return HEAllocateImagePixels(fFrameImage) == 0;
  }
  fBorrowedPixels = true;
  fFrameImage->componentCount = 4;
  fFrameImage->componentSize = 1;
  fFrameImage->bytesPerPixel = 4;
  fFrameImage->rowBytes = 4 * fWidth;
  fFrameImage->gamma = 1.0f;
  fFrameImage->pixels = pixels;
  memset(pixels, 128, size_t(fFrameImage->rowBytes) * size_t(fHeight));
  return true;
}

bool HEVideoShaderMovie::FreeFrameBuffer() {
  if (fFrameImage) {
    if (fBorrowedPixels)
      fFrameImage->pixels = nullptr;
    else
      HEReleaseImagePixels(fFrameImage);
    delete fFrameImage;
    fFrameImage = nullptr;
  }
  fBorrowedPixels = false;
  return true;
}

// ==== Image sequences ====

HEVideoShaderImageSequence::HEVideoShaderImageSequence(const char* fileName)
    : HEVideoShaderMovie(fileName), fStem(fileName) {
  std::string located = locate_file(fileName, -3, false);
  if (located.empty())
    return;
  size_t dot = located.rfind('.');
  size_t slash = located.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return;
  fExtension = located.substr(dot + 1).c_str();
  std::string stem = located.substr(0, dot);
  size_t digits = 0;
  while (digits < stem.size() && digits < 9 && isdigit(uint8_t(stem[stem.size() - 1 - digits])))
    ++digits;
  if (digits == 0)
    return;
  const int32_t given = atoi(stem.c_str() + stem.size() - digits);
  stem.erase(stem.size() - digits);
  fStem = stem.c_str();
  fDigits = int32_t(digits);

  fFirst = given;
  for (int32_t n = given - 1; n >= 0 && !locate_file(ElementPath(n).String(), -3, false).empty();
       --n)
    fFirst = n;
  int32_t last = given;
  for (int32_t n = given + 1;
       n < INT32_MAX && !locate_file(ElementPath(n).String(), -3, false).empty(); ++n)
    last = n;
  fFrameCount = last - fFirst + 1;
  if (fFrameCount < 2)
    return;  // a single numbered image is no sequence

  std::unique_ptr<JMImageSource> source(GetImageWorld()->OpenSource(located.c_str()));
  int32_t width = 0, height = 0, bits = 0;
  if (!source || source->GetImageInfo(0, &width, &height, &bits) != 0)
    return;
  fWidth = width;
  fHeight = height;

  BMutexLocker hold(fLock);
  fFrameImage = new HERendererImage();
  fFrameImage->bounds[2] = float(width);
  fFrameImage->bounds[3] = float(height);
  for (int k = 0; k < 4; ++k)
    fFrameImage->matrix1[5 * k] = fFrameImage->matrix2[5 * k] = 1.0f;
  HETextureCachePath("");  // creates the cache folder
  fValid = 1;
}

HEVideoShaderImageSequence::~HEVideoShaderImageSequence() {
  BMutexLocker hold(fLock);
  fValid = 0;
}

BString HEVideoShaderImageSequence::ElementPath(int32_t number) {
  return BString::FromFormat("%s%*.*d.%s", fStem.String(), int(fDigits), int(fDigits), int(number),
                             fExtension.String());
}

bool HEVideoShaderImageSequence::PrepareFrame(int32_t frame, bool loop) {
  return FrameIndex(frame, loop) >= 0;
}

BString HEVideoShaderImageSequence::FramePath(int32_t index) {
  // Outside the run there is no image: a neighbour's file must not be shown in its place.
  if (index < 0 || index >= fFrameCount)
    return BString();
  return ElementPath(fFirst + index);
}

// ==== Movies through the media plug-ins ====

HEVideoShaderMPMovie::HEVideoShaderMPMovie(const char* fileName) : HEVideoShaderMovie(fileName) {
  fMediaFile = BOpenMediaFile(native_path(fileName).c_str(), uint32_t(BGetMediaOpenOption()));
  if (!fMediaFile || fMediaFile->CountVideoStreams() < 1)
    return;
  fMediaFile->SelectVideoStream(0);
  BMediaVideoStream* stream = fMediaFile->VideoStream(-1);
  const BMediaVideoStreamInfo* info = stream ? stream->GetInfo() : nullptr;
  if (!info || info->width <= 0 || info->height <= 0)
    return;
  fWidth = info->width;
  fHeight = info->height;
  fFrameCount = info->frameCount;
  // A rate the plug-in cannot express as a whole number keeps the default.
  if (info->frameRate > 0.0 && info->frameRate < 1.0e6)
    fFrameRate = int32_t(info->frameRate + 0.5);
  fMediaFile->SetVideoFormat(fWidth, fHeight, 32, 257);
  if (fMediaFile->FrameBits() && CreateFrameBuffer(fMediaFile->FrameBits()))
    fValid = 1;
}

HEVideoShaderMPMovie::~HEVideoShaderMPMovie() {
  if (fMediaFile)
    fMediaFile->Release();
  fMediaFile = nullptr;
  // The frame pixels belonged to the media file: only forget them.
  if (fFrameImage)
    fFrameImage->pixels = nullptr;
}

const char* HEVideoShaderMPMovie::FileName() {
  return fMediaFile ? fMediaFile->GetPath() : HEVideoShaderMovie::FileName();
}

bool HEVideoShaderMPMovie::HasAlpha() {
  if (!fMediaFile)
    return false;
  BMediaVideoStream* stream = fMediaFile->VideoStream(-1);
  const BMediaVideoStreamInfo* info = stream ? stream->GetInfo() : nullptr;
  return info && info->hasAlpha;
}

bool HEVideoShaderMPMovie::DecodeFrame(int32_t index) {
  return fMediaFile && fMediaFile->ReadVideoFrame(index);
}

// ==== Factory ====

HEVideoShaderMovie* HEVideoShaderOpenSource(const char* fileName) {
  if (!fileName)
    return nullptr;
  std::string name = fileName;
  if (!is_file(native_path(fileName))) {
    if (HEIsNoMapName(fileName))
      return nullptr;
    name = locate_file(fileName, -2, true);
    if (name.empty())
      return nullptr;
    fileName = name.c_str();
  }
  std::lock_guard<std::recursive_mutex> hold(factory_lock());
  if (failed_names().count(fileName))
    return nullptr;
  HEVideoShaderMovie* source = new HEVideoShaderImageSequence(fileName);
  if (!source->IsValid()) {
    delete source;
    source = new HEVideoShaderMPMovie(fileName);
    if (!source->IsValid()) {
      delete source;
      source = nullptr;
      failed_names().insert(fileName);
    }
  }
  return source;
}

HEVideoShaderMovie* HEVideoShaderFindSource(const char* fileName) {
  if (!fileName)
    return nullptr;
  std::lock_guard<std::recursive_mutex> hold(factory_lock());
  auto it = open_sources().find(fileName);
  if (it == open_sources().end())
    return nullptr;
  it->second->AddRef();
  return it->second;
}

void HEVideoShaderRegisterSource(HEVideoShaderMovie* source) {
  if (!source)
    return;
  std::lock_guard<std::recursive_mutex> hold(factory_lock());
  open_sources()[source->FileName()] = source;
}

void HEVideoShaderResetFailedNames() {
  std::lock_guard<std::recursive_mutex> hold(factory_lock());
  failed_names().clear();
}
