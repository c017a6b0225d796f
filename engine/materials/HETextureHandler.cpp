#include "engine/materials/HETextureHandler.h"

int64_t HETextureHandler::TextureNumber(const char* path) {
  if (!path)
    return 0;
  for (size_t i = 0; i < fPaths.size(); ++i)
    if (fPaths[i] == path)
      return int64_t(i) + 2;
  fPaths.push_back(path);
  return int64_t(fPaths.size()) + 1;
}

void HETextureHandler::ReleaseTexture(int64_t number) {
  fReleased.push_back(number);
}

void HETextureHandler::TextureChanged(int64_t number) {
  fChangeNotices.push_back(number);
}

const char* HETextureHandler::PathOf(int64_t number) const {
  if (number < 2 || size_t(number - 2) >= fPaths.size())
    return nullptr;
  return fPaths[size_t(number - 2)].c_str();
}

static HETextureHandler* gCurrentHandler = nullptr;

HETextureHandler* HECurrentTextureHandler() {
  return gCurrentHandler;
}

void HESetCurrentTextureHandler(HETextureHandler* handler) {
  gCurrentHandler = handler;
}
