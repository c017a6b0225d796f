#include "base/BFilePicker.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace {

std::mutex gDefaultLock;
std::string gDefaultFolder;

// The current folder of any length; empty when it cannot be read.
std::string current_folder() {
  char* cwd = getcwd(nullptr, 0);
  if (!cwd)
    return std::string();
  std::string result(cwd);
  std::free(cwd);
  return result;
}

}  // namespace

BFilePicker::BFilePicker() : fSaved(current_folder()) {}

BFilePicker::~BFilePicker() {
  RestoreFolder();
}

int BFilePicker::SaveFolder() {
  fSaved = current_folder();
  return fSaved.empty() ? -1 : 0;
}

int BFilePicker::RestoreFolder() {
  if (fSaved.empty())
    return -1;
  return chdir(fSaved.c_str()) == 0 ? 0 : -1;
}

int BFilePicker::GoToDefaultFolder(const char* subfolder) {
  std::string target = DefaultFolder();
  const bool hasSub = subfolder && *subfolder;
  if (!target.empty()) {
    if (hasSub) {
      const char last = target.back();
      if (last != '/' && last != '\\')
        target += '/';
      target += subfolder;
    }
  } else if (hasSub) {
    target = subfolder;
  }
  if (!target.empty()) {
    for (char& c : target)
      if (c == '\\')
        c = '/';
    if (chdir(target.c_str()) != 0) {
      // Like the restore, a folder that cannot be entered leaves the current one unchanged.
    }
  }
  return 0;
}

void BFilePicker::SetDefaultFolder(const char* folder) {
  std::lock_guard<std::mutex> lock(gDefaultLock);
  gDefaultFolder = folder ? folder : "";
}

std::string BFilePicker::DefaultFolder() {
  std::lock_guard<std::mutex> lock(gDefaultLock);
  return gDefaultFolder;
}
