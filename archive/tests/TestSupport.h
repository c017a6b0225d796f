// Small fixtures shared by the archive tests.
#pragma once

#include "archive/streams/stream.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace archive_test {

// An input over a string that counts the do_read calls it gets.
class string_input : public nio::input {
 public:
  explicit string_input(std::string s) : fData(std::move(s)) {}
  uint64_t do_read(void* d, uint64_t n) override {
    ++fCalls;
    const uint64_t k = std::min<uint64_t>(n, fData.size() - fAt);
    std::memcpy(d, fData.data() + fAt, k);
    fAt += k;
    fPosition += k;
    return k;
  }
  bool seek(uint64_t p) override {
    if (p > fData.size()) return false;
    fAt = p;
    fPosition = p;
    return true;
  }
  int64_t size() override { return int64_t(fData.size()); }
  int fCalls = 0;

 private:
  std::string fData;
  uint64_t fAt = 0;
};

// An output that collects what it is given.
class string_output : public nio::output {
 public:
  void write(const void* b, uint64_t n) override {
    fData.append(static_cast<const char*>(b), n);
    fOutPosition += n;
    ++fWrites;
  }
  std::string fData;
  int fWrites = 0;
};

// Reads everything an input delivers.
inline std::string read_all(nio::input& in, uint64_t chunk = 65536) {
  std::string out, buf(chunk, '\0');
  for (;;) {
    const uint64_t n = in.read(&buf[0], chunk);
    out.append(buf.data(), n);
    if (n < chunk) return out;
  }
}

// Runs a shell command; true when it exits with 0.
inline bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// A scratch folder below the test's binary folder, emptied when created.
std::string scratch_dir(const std::string& name);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& data);
// Deterministic mixed content: text, runs and noise.
std::string sample_data(size_t n, unsigned seed);

}  // namespace archive_test
