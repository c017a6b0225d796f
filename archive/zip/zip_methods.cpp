#include "archive/zip/zip_methods.h"

#include "archive/codecs/legacy_inputs.h"
#include "archive/codecs/ppmd_streams.h"
#include "archive/zip/zip_reader.h"

#include <mutex>

namespace zip {

namespace {
std::unique_ptr<nio::input> shrink(nio::input* source, const header& h) {
  return std::make_unique<pk::shrink_input>(source, h.compressed_size, h.uncompressed_size);
}
std::unique_ptr<nio::input> reduce(nio::input* source, const header& h) {
  return std::make_unique<pk::reduce_input>(source, int(h.method) - 1, h.uncompressed_size);
}
std::unique_ptr<nio::input> implode(nio::input* source, const header& h) {
  return std::make_unique<pk::implode_input>(source, h.uncompressed_size, (h.flags & 4) != 0,
                                             (h.flags & 2) != 0);
}
std::unique_ptr<nio::input> ppmd(nio::input* source, const header&) {
  return std::make_unique<ppmdi::input>(source);
}
std::unique_ptr<nio::input> dcl(nio::input* source, const header&) {
  return std::make_unique<pk::dcl_input>(source);
}
}  // namespace

void register_extra_methods() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_method_decoder(1, &shrink);
    for (uint32_t m = 2; m <= 5; m++)
      set_method_decoder(m, &reduce);
    set_method_decoder(6, &implode);
    set_method_decoder(10, &dcl);
    set_method_decoder(98, &ppmd);
  });
}

}  // namespace zip
