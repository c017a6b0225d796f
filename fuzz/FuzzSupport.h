#pragma once
// Shared pieces of the fuzz targets: the input cap and a scratch file for readers that take a
// path. Each target is one LLVMFuzzerTestOneInput; under clang it links libFuzzer, under the
// normal build it links FuzzReplay.cpp, which runs it on every file of the folders it is given.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kivo_fuzz {

// Larger inputs are skipped. The fuzzer itself makes inputs of at most 1 MiB (-max_len); the cap
// leaves room for replayed inputs that nest a million levels deep.
constexpr size_t kMaxInput = 64u << 20;
// Bytes a target decodes from one input at most (a small archive may expand a thousandfold).
constexpr uint64_t kMaxOutput = 64u << 20;

// Writes the bytes to this process's scratch file of that name in the working folder (the only
// place a target writes) and answers its path; the file is removed at exit.
std::string WriteScratch(const char* name, const uint8_t* data, size_t size);

// A byte of the input used to choose among n ways of reading it; 0 when the input is empty.
inline unsigned Pick(const uint8_t* data, size_t size, size_t at, unsigned n) {
  return at < size ? data[at] % n : 0;
}

}  // namespace kivo_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
