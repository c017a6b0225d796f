#include "image/texture/JMIExrOutput_p.h"

#include <Iex.h>

#include <cerrno>

JMIExrOutput::JMIExrOutput(const char* path) : Imf::OStream(path ? path : "") {
  if (path && fFile.Open(path))
    fStream = fFile.Stream(true);
  if (!fStream)
    throw Iex::BaseExc("cannot create the file");
}

void JMIExrOutput::write(const char c[], int n) {
  if (n > 0 && fwrite(c, 1, size_t(n), fStream) != size_t(n)) {
    fFile.Fail(errno);
    throw Iex::BaseExc("cannot write the file");
  }
}

uint64_t JMIExrOutput::tellp() {
  const off_t at = ftello(fStream);
  if (at < 0)
    throw Iex::BaseExc("cannot tell the position in the file");
  return uint64_t(at);
}

void JMIExrOutput::seekp(uint64_t pos) {
  if (fseeko(fStream, off_t(pos), SEEK_SET) != 0) {
    fFile.Fail(errno);
    throw Iex::BaseExc("cannot seek in the file");
  }
}

bool JMIExrOutput::Commit() {
  return fFile.Commit();
}
