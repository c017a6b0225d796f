#include "archive/codecs/ppmd_streams.h"

#include "archive/codecs/ppmd_model.h"
#include "archive/streams/exception.h"

#include <algorithm>

namespace range {

namespace {
constexpr uint32_t kTop = 1u << 24;
constexpr uint32_t kBottom = 1u << 15;
}  // namespace

void encoder::normalize() {
  for (;;) {
    if ((fLow ^ (fLow + fRange)) >= kTop) {
      if (fRange >= kBottom)
        break;
      fRange = (0 - fLow) & (kBottom - 1);
    }
    fTarget->put(int(fLow >> 24));
    fOutPosition++;
    fRange <<= 8;
    fLow <<= 8;
  }
}

void encoder::close() {
  for (int i = 0; i < 4; i++, fLow <<= 8) {
    fTarget->put(int(fLow >> 24));
    fOutPosition++;
  }
}

uint32_t decoder::next_byte() {
  int c = fSource->get();
  if (c < 0) {
    fEnded = true;
    return 0;
  }
  fPosition++;
  return uint32_t(c);
}

void decoder::open() {
  fLow = 0;
  fRange = 0xFFFFFFFF;
  fCode = 0;
  fEnded = false;
  for (int i = 0; i < 4; i++)
    fCode = (fCode << 8) | next_byte();
}

void decoder::decode(uint32_t start, uint32_t size) {
  start *= fRange;
  fLow += start;
  fCode -= start;
  fRange *= size;
  for (;;) {
    if ((fLow ^ (fLow + fRange)) >= kTop) {
      if (fRange >= kBottom)
        break;
      fRange = (0 - fLow) & (kBottom - 1);
    }
    fCode = (fCode << 8) | next_byte();
    fRange <<= 8;
    fLow <<= 8;
  }
}

}  // namespace range

namespace ppmdi {

namespace {
constexpr size_t kBuffer = 4096;
}

void compressor::process() {
  nio::buffered_output out(fOutput, kBuffer);
  out.open();
  uint32_t word = (fOrder - 1) | ((fMemory - 1) << 4) | (fRestore << 12);
  out.put(int(word & 0xFF));
  out.put(int(word >> 8));
  model m;
  m.allocate(fMemory << 20);
  range::encoder rc(&out);
  rc.open();
  m.init(fOrder, fRestore);
  nio::buffered_input in(fInput, kBuffer);
  in.open();
  for (int c; (c = in.get()) >= 0;)
    m.encode_symbol(rc, c);
  m.encode_symbol(rc, -1);
  m.release();
  rc.close();
  out.close();
}

void decompressor::process() {
  nio::buffered_input in(fInput, kBuffer);
  in.open();
  int lo = in.get();
  int hi = in.get();
  nio::buffered_output out(fOutput, kBuffer);
  out.open();
  if (lo < 0 || hi < 0) {
    out.close();
    return;  // no data at all
  }
  const unsigned word = unsigned(lo) | (unsigned(hi) << 8);
  const unsigned order = (word & 15) + 1;
  const unsigned memory = ((word >> 4) & 0xFF) + 1;
  const unsigned restore = word >> 12;
  if (order < 2 || restore > 2)
    basic::fail<basic::algorithm_exception>("bad ppmd parameters");
  model m;
  m.allocate(memory << 20);
  range::decoder rc(&in);
  rc.open();
  m.init(order, restore);
  for (;;) {
    int c = m.decode_symbol(rc);
    if (c < 0)
      break;  // the end marker, or damaged data (the item's CRC-32 reports it)
    out.put(c);
    if (rc.ended())
      break;  // the input ended before the end marker
  }
  m.release();
  out.close();
}

output::output(nio::output* target, int memoryMiB, int order, unsigned restore)
    : nio::transform_output<compressor>(target),
      fMemory(memoryMiB == -1 ? 50u : unsigned(std::min(256, std::max(1, memoryMiB)))),
      fOrder(order == -1 ? 8u : unsigned(std::min(16, std::max(2, order)))) {
  set_engine(std::make_unique<compressor>(&fPipe, target, fMemory, fOrder, restore > 2 ? 0 : restore));
}

input::input(nio::input* source) : nio::transform_input<decompressor>(source) {
  set_engine(std::make_unique<decompressor>(source, &fPipe));
}

}  // namespace ppmdi
