// BHalvoPath and the application root folder.

#include "base/BHalvoPath.h"

#include <unistd.h>

#include <climits>
#include <mutex>

namespace {

constexpr size_t kMaxRootBytes = 4096;

std::mutex gRootMutex;
bool gRootKnown = false;
BString* gRoot = nullptr;  // kept for the life of the process
BAppFileProvider gProvider = nullptr;

BString work_out_root() {
  BString program;
  bool haveProgram = false;
  if (gProvider) {
    haveProgram = true;  // an override folder leaves the text empty: the root is ""
    if (!gProvider(&program))
      program.Empty();
  } else {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      exe[n] = 0;
      program = exe;
      haveProgram = true;
    }
  }
  if (haveProgram) {
    if (program.IsEmpty())
      return BString();
    BPath path(program.String(), kPathNative);
    path.MoveUpOneFolder();
    return BString(path.GetNativePath());
  }
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? BString(cwd) : BString();
}

}  // namespace

bool BSetAppRootFolder(const char* folder) {
  const BString text(folder);
  if (text.Length() >= kMaxRootBytes)
    return false;
  std::lock_guard<std::mutex> lock(gRootMutex);
  if (!gRoot)
    gRoot = new BString;
  // The root is read from every thread: keep a copy that no other thread's buffer shares.
  *gRoot = BString(text.String(), text.Length());
  gRootKnown = true;
  return true;
}

BString BGetAppRootFolder() {
  std::lock_guard<std::mutex> lock(gRootMutex);
  if (!gRoot)
    gRoot = new BString;
  if (!gRootKnown) {
    const BString root = work_out_root();
    *gRoot = root.Length() < kMaxRootBytes ? root : BString();
    gRootKnown = true;
  }
  return BString(gRoot->String(), gRoot->Length());
}

void BSetAppFileProvider(BAppFileProvider provider) {
  std::lock_guard<std::mutex> lock(gRootMutex);
  gProvider = provider;
}

BHalvoPath::BHalvoPath() : BPath("", kPathNative, BGetAppRootFolder().String()) {}

BHalvoPath::BHalvoPath(const char* text, int32_t style)
    : BPath(text, style, BGetAppRootFolder().String()) {}

BHalvoPath::BHalvoPath(const BString* text, int32_t style)
    : BPath(text, style, BGetAppRootFolder().String()) {}

BHalvoPath::BHalvoPath(const uint8_t* pascalColonText)
    : BPath(pascalColonText, BGetAppRootFolder().String()) {}

BHalvoPath::BHalvoPath(const BPath& other) : BPath(other) {}

BHalvoPath::~BHalvoPath() = default;
