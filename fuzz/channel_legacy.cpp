// The legacy channel block read from a memory stream (clipboard, undo, embedded blocks) by every
// channel kind and file version, then evaluated. Byte 0 picks the kind, byte 1 the version.
#include "fuzz/ChannelDrive.h"
#include "fuzz/FuzzSupport.h"

#include "foundation/QK_MemStream.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kivo_fuzz::kMaxInput) return 0;
  static const int32_t kVersions[] = {1, 13, 15, 16, 20, 46, 47, 53, 54};
  std::unique_ptr<AnimChannel> ch(AnimChannel::NewChannel(kivo_fuzz::ChannelKind(data[0])));
  QK_MemStream s;
  s.OpenForReading(reinterpret_cast<const char*>(data + 2), static_cast<int32_t>(size - 2));
  s.fReading = true;
  s.fVersion = kVersions[data[1] % (sizeof kVersions / sizeof kVersions[0])];
  if (ch->ReadLegacy(s, true, false)) kivo_fuzz::EvaluateChannel(*ch);
  return 0;
}
