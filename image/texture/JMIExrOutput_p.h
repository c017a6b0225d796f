// The OpenEXR output of the texture writers: a file written through a BFileReplacement, which
// appears at its path (or replaces the old file) only on Commit.
#pragma once

#include "base/BFileReplacement.h"

#include <ImfIO.h>

#include <cstdint>

class JMIExrOutput : public Imf::OStream {
 public:
  // Throws Iex::BaseExc when the file cannot be opened.
  explicit JMIExrOutput(const char* path);

  // Throw Iex::BaseExc when a write or a seek fails.
  void write(const char c[], int n) override;
  uint64_t tellp() override;
  void seekp(uint64_t pos) override;

  // After the OpenEXR file object wrote its last bytes (it was destroyed): makes the output the
  // file. False when a write failed before or the commit failed; the old file then stays.
  [[nodiscard]] bool Commit();

 private:
  BFileReplacement fFile;
  FILE* fStream = nullptr;  // the replacement's
};
