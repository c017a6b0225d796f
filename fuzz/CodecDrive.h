#pragma once
// Runs one decoding input of the archive library over the fuzz input and reads it to its end (or
// to the output cap), then closes it, which raises the worker's error.

#include "fuzz/FuzzSupport.h"

#include "archive/streams/exception.h"
#include "archive/streams/stream.h"

#include <cstring>
#include <exception>
#include <vector>

namespace kivo_fuzz {

// An input over the fuzz bytes.
class MemoryInput : public nio::input {
 public:
  MemoryInput(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
  uint64_t do_read(void* destination, uint64_t count) override {
    const uint64_t k = count < fSize - fAt ? count : fSize - fAt;
    if (k) std::memcpy(destination, fData + fAt, k);
    fAt += k;
    fPosition += k;
    return k;
  }
  bool seek(uint64_t p) override {
    if (p > fSize) return false;
    fAt = p;
    fPosition = p;
    return true;
  }
  int64_t size() override { return static_cast<int64_t>(fSize); }

 private:
  const uint8_t* fData;
  size_t fSize;
  size_t fAt = 0;
};

// Decoding failures are the library's exceptions (and the standard ones it lets through).
inline void DrainDecoder(nio::input& decoder) {
  try {
    decoder.open();
    std::vector<char> buffer(65536);
    uint64_t total = 0;
    for (uint64_t got; total < kMaxOutput && (got = decoder.read(buffer.data(), buffer.size())) > 0;)
      total += got;
    if (total >= kMaxOutput)
      decoder.abandon();
    else
      decoder.close();
  } catch (const basic::exception&) {
    decoder.abandon();
  } catch (const std::exception&) {
    decoder.abandon();
  }
}

// The whole of a codec target: the decoder of that type over the input, read to its end.
template <class Decoder, class... Args>
int Decode(const uint8_t* data, size_t size, Args... args) {
  if (size > kMaxInput) return 0;
  MemoryInput source(data, size);
  Decoder decoder(&source, args...);
  DrainDecoder(decoder);
  return 0;
}

}  // namespace kivo_fuzz
