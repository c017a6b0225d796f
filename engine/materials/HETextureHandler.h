#pragma once
// HETextureHandler - the scene's list of texture files by number.

#include <cstdint>
#include <string>
#include <vector>

class HETextureHandler {
public:
  virtual ~HETextureHandler() = default;
  // The number of a file path, adding an entry for a new path; 0 for a null path. Numbers
  // start at 2 (0 and 1 mean no texture in the classic channels).
  virtual int64_t TextureNumber(const char* path);
  // Releases the loaded image of a number; the entry stays.
  virtual void ReleaseTexture(int64_t number);
  // Passes a change of a number's texture on to the previews.
  virtual void TextureChanged(int64_t number);
  bool Changed() const { return fChanged; }
  void SetChanged(bool changed) { fChanged = changed; }

  // For tests and previews: the path of a number, the releases and change notices seen.
  const char* PathOf(int64_t number) const;
  const std::vector<int64_t>& Released() const { return fReleased; }
  const std::vector<int64_t>& ChangeNotices() const { return fChangeNotices; }

private:
  std::vector<std::string> fPaths;
  std::vector<int64_t> fReleased;
  std::vector<int64_t> fChangeNotices;
  bool fChanged = false;
};

// The texture handler of the current scene; null until one is installed.
HETextureHandler* HECurrentTextureHandler();
void HESetCurrentTextureHandler(HETextureHandler* handler);
