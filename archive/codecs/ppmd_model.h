#pragma once
// The PPMd variant I (revision 1) model of zip method 98: a context tree of symbol statistics
// with binary contexts and secondary escape estimation, in one memory area handed out in
// 12-byte units by its own sub-allocator, and restored by restart, cut-off or freeze when the
// area is full. The range coders it drives are range::encoder and range::decoder.

#include <cstdint>
#include <memory>

namespace range {
class encoder;
class decoder;
}  // namespace range

namespace ppmdi {

enum restore_method : unsigned { kRestart = 0, kCutOff = 1, kFreeze = 2 };

class model {
public:
  model();
  ~model();
  model(const model&) = delete;
  model& operator=(const model&) = delete;

  // Allocates the memory area (bytes); throws std::bad_alloc when it cannot.
  void allocate(uint32_t size);
  void release();
  // Starts the model: order 2..16, restoration method 0..2.
  void init(unsigned maxOrder, unsigned restoreMethod);

  // Codes one byte, or the end marker (-1: an escape out of every context).
  void encode_symbol(range::encoder& rc, int symbol);
  // The next byte, -1 for the end marker, -2 for damaged data.
  int decode_symbol(range::decoder& rc);

  struct state;
  struct context;
  struct see;

private:
  struct impl;
  std::unique_ptr<impl> fImpl;
};

}  // namespace ppmdi
