// A JSON channel object through KivoDocReader, in file mode or memory mode, by every channel kind,
// then evaluated. Byte 0 picks the kind and the mode; the rest is the JSON text.
#include "fuzz/ChannelDrive.h"
#include "fuzz/DocReaderCatch.h"
#include "fuzz/FuzzSupport.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kivo_fuzz::kMaxInput) return 0;
  const bool fileMode = data[0] & 0x80;
  KivoDocReader reader(SourceRootSet(), fileMode ? "/nonexistent/fuzz.kivoproj" : nullptr);
  if (!reader.Parse(reinterpret_cast<const char*>(data + 1), size - 1, nullptr)) return 0;
  std::unique_ptr<AnimChannel> ch(AnimChannel::NewChannel(kivo_fuzz::ChannelKind(data[0] & 0x7F)));
  if (kivo_fuzz::ReadWhole([&] { ch->ReadJSON(reader, true, false); }))
    kivo_fuzz::EvaluateChannel(*ch);
  return 0;
}
