// JSON objects read into messages through KivoDocReader (nested objects become sub-messages):
// every object member of the top object is read as a message, until the reader throws.
#include "fuzz/DocReaderCatch.h"
#include "fuzz/FuzzSupport.h"

#include "foundation/QK_Message.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kivo_fuzz::kMaxInput) return 0;
  KivoDocReader reader;
  if (!reader.Parse(reinterpret_cast<const char*>(data), size, nullptr)) return 0;
  const rapidjson::Value& top = reader.TopValue();
  if (!top.IsObject()) return 0;
  std::vector<std::string> names;
  for (auto m = top.MemberBegin(); m != top.MemberEnd(); ++m)
    names.emplace_back(m->name.GetString(), m->name.GetStringLength());
  kivo_fuzz::ReadWhole([&] {
    for (const std::string& name : names) {
      QK_Message message;
      reader.ReadMessage(name.c_str(), &message);
    }
  });
  return 0;
}
