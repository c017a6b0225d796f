#include "archive/streams/stream.h"

#include <algorithm>
#include <cstring>

namespace nio {

// ==== input ======================================================================================

void input::unread(const void* bytes, uint64_t count) {
  if (count == 0) return;
  if (fPushOffset >= count) {
    fPushOffset -= count;
    std::memcpy(fPushback.data() + fPushOffset, bytes, count);
    return;
  }
  const uint64_t remaining = fPushEnd - fPushOffset;
  const uint64_t total = remaining + count;
  basic::buffer<char> fresh(total);
  if (remaining) std::memcpy(fresh.data() + count, fPushback.data() + fPushOffset, remaining);
  std::memcpy(fresh.data(), bytes, count);
  fPushback = std::move(fresh);
  fPushEnd = total;
  fPushOffset = 0;
  fPushAdjust = int64_t(tell()) - int64_t(fPushEnd);
}

int input::do_get() {
  unsigned char c;
  return do_read(&c, 1) == 1 ? c : -1;
}

uint64_t input::read(void* destination, uint64_t count) {
  if (count == 0) return 0;
  uint64_t got = 0;
  if (fPushOffset < fPushEnd) {
    got = std::min(count, fPushEnd - fPushOffset);
    std::memcpy(destination, fPushback.data() + fPushOffset, got);
    fPushOffset += got;
    if (fPushOffset == fPushEnd) discard_pushback();
    if (got == count) return got;
  }
  return got + do_read(static_cast<char*>(destination) + got, count - got);
}

void input::discard_pushback() {
  fPushback.resize(0);
  fPushEnd = 0;
  fPushOffset = 0;
}

// ==== filters ====================================================================================

uint64_t filter_input::do_read(void* destination, uint64_t count) {
  const uint64_t n = fSource->read(destination, count);
  fPosition += n;
  return n;
}

void filter_output::write(const void* bytes, uint64_t count) {
  fTarget->write(bytes, count);
  fOutPosition += count;
}

void filter_output::flush_all() {
  flush();
  if (fTarget) fTarget->flush_all();
}

void direct_input::set_source(input* source) {
  fSource = source;
  if (source) fPosition = source->position();
}

void plain_output::set_target(output* target) {
  fTarget = target;
  if (target) fOutPosition = target->tell();
}

// ==== buffered_input =============================================================================

buffered_input::buffered_input(input* source, uint64_t size)
    : direct_input(source), fBuffer(size), fSize(size) {}

void buffered_input::open() {
  fLimit = fCursor = 0;
  fStart = fSource->position();
}

void buffered_input::close() {
  try {
    if (fCursor < fLimit) {
      fSource->unread(fBuffer.data() + fCursor, fLimit - fCursor);
      fLimit = fCursor = 0;
    }
    // Bytes given back to this stream come before the buffered ones.
    if (pushback_count()) {
      basic::buffer<char> back(pushback_count());
      read(back.data(), back.count());
      fSource->unread(back.data(), back.count());
    }
    fBuffer.resize(0);
  } catch (...) {
    // Closing never fails: the source may refuse the bytes, the buffer may be static.
  }
}

uint64_t buffered_input::refill() {
  if (fCursor < fLimit) return fLimit - fCursor;
  fStart += fCursor;
  fCursor = 0;
  fLimit = fSource->read(fBuffer.data(), fSize);
  return fLimit;
}

int buffered_input::do_get() {
  if (fCursor >= fLimit && refill() == 0) return -1;
  return static_cast<unsigned char>(fBuffer[fCursor++]);
}

uint64_t buffered_input::do_read(void* destination, uint64_t count) {
  if (count == 1) {
    const int c = get();
    if (c < 0) return 0;
    *static_cast<char*>(destination) = char(c);
    return 1;
  }
  char* out = static_cast<char*>(destination);
  uint64_t total = std::min(count, fLimit - fCursor);
  std::memcpy(out, fBuffer.data() + fCursor, total);
  fCursor += total;
  uint64_t rest = count - total;
  if (rest == 0) return total;
  if (rest >= fSize / 2) {
    const uint64_t n = fSource->read(out + total, rest);
    fStart += fCursor + n;
    fCursor = fLimit = 0;
    return total + n;
  }
  // The buffer is drained here: refill it once.
  fStart += fCursor;
  fCursor = fLimit = 0;
  fLimit = fSource->read(fBuffer.data(), fSize);
  const uint64_t n = std::min(rest, fLimit);
  std::memcpy(out + total, fBuffer.data(), n);
  fCursor = n;
  return total + n;
}

bool buffered_input::seek(uint64_t p) {
  if (p == position()) return true;
  const bool ok = fSource->seek(p);
  if (ok) {
    fSource->discard_pushback();
    fStart = p;
    fLimit = fCursor = 0;
  }
  return ok;
}

// ==== buffered_output ============================================================================

buffered_output::buffered_output(output* target, uint64_t size)
    : plain_output(target), fBuffer(size), fSize(size) {}

void buffered_output::open() {
  fCount = 0;
  fBase = fTarget->tell();
}

void buffered_output::close() {
  flush();
  fBuffer.resize(0);
  fSize = 0;
}

void buffered_output::write(const void* bytes, uint64_t n) {
  if (n == 1) {
    put(*static_cast<const unsigned char*>(bytes));
    return;
  }
  if (n < fSize) {
    if (fSize - fCount < n) flush();
    std::memcpy(fBuffer.data() + fCount, bytes, n);
    fCount += n;
    return;
  }
  flush();
  fTarget->write(bytes, n);
  fBase += n;
}

void buffered_output::flush() {
  if (fCount > 0) {
    fTarget->write(fBuffer.data(), fCount);
    fBase += fCount;
    fCount = 0;
  }
}

bool buffered_output::seek(uint64_t p) {
  flush();
  const bool ok = fTarget->seek(p);
  if (ok) fBase = p;
  return ok;
}

int64_t buffered_output::size() {
  return std::max<int64_t>(fTarget->size(), int64_t(fBase + fCount));
}

bool buffered_output::truncate(uint64_t n) {
  if (!fTarget->truncate(n)) return false;
  if (fBase >= n)
    fCount = 0;
  else if (n < fBase + fCount)
    fCount = n - fBase;
  fBase = fTarget->tell();
  return true;
}

// ==== limited_input ==============================================================================

limited_input::limited_input(input* source, uint64_t limit)
    : direct_input(source), fLimit(limit), fEnd(limit) {}

void limited_input::open() {
  fPosition = fSource->position() - fOrigin;
  fEnd = fLimit == kNoLimit ? kNoLimit : fPosition + fLimit;
}

uint64_t limited_input::do_read(void* destination, uint64_t count) {
  const uint64_t room = fEnd - fPosition;
  const uint64_t n = fSource->read(destination, std::min(count, room));
  fPosition += n;
  return n;
}

int64_t limited_input::size() {
  const uint64_t s = uint64_t(fSource->size()) - fOrigin;
  return int64_t(std::min(s, fEnd));
}

bool limited_input::seek(uint64_t p) {
  if (p > fEnd) basic::fail<exception>("seek cannot go beyond end of stream");
  const bool ok = fSource->seek(fOrigin + p);
  if (ok) {
    fSource->discard_pushback();
    fPosition = p;
  }
  return ok;
}

// ==== sudo_input, infinite_output ================================================================

uint64_t sudo_input::do_read(void* destination, uint64_t count) {
  unsigned char* out = static_cast<unsigned char*>(destination);
  for (uint64_t i = 0; i < count; i += 4) {
    fState = (fState * 0x5DEECE66Dull + 11) & 0xFFFFFFFFFFFFull;
    const uint32_t v = uint32_t(fState >> 16);
    for (uint64_t k = 0; k < 4 && i + k < count; ++k) out[i + k] = uint8_t(v >> (8 * k));
  }
  fPosition += count;
  return count;
}

void infinite_output::write(const void*, uint64_t count) {
  fOutPosition += count;
  fExtent = std::max(fExtent, fOutPosition);
}

bool infinite_output::seek(uint64_t p) {
  fOutPosition = p;
  fExtent = std::max(fExtent, p);
  return true;
}

bool infinite_output::truncate(uint64_t n) {
  fExtent = n;
  fOutPosition = std::min(fOutPosition, n);
  return true;
}

// ==== block ======================================================================================

template <int Kind>
uint64_t block<Kind>::do_read(void* destination, uint64_t n) {
  const uint64_t have = fPosition < count() ? count() - fPosition : 0;
  const uint64_t k = std::min(n, have);
  if (k) std::memcpy(destination, data() + fPosition, k);
  fPosition += k;
  return k;
}

template <int Kind>
int block<Kind>::do_get() {
  if (fPosition >= count()) return -1;
  return static_cast<unsigned char>(data()[fPosition++]);
}

template <int Kind>
bool block<Kind>::seek(uint64_t p) {
  if (p > count()) basic::fail<exception>("buffer channel cannot seek past the end of its buffer");
  fPosition = p;
  discard_pushback();
  return true;
}

template <int Kind>
void block<Kind>::write(const void* bytes, uint64_t n) {
  if (n > count() || fPosition > count() - n)
    basic::fail<exception>("buffer channel cannot write past the end of its buffer");
  if (n) std::memcpy(data() + fPosition, bytes, n);
  fPosition += n;
}

template <int Kind>
void block<Kind>::put(int byte) {
  if (fPosition >= count())
    basic::fail<exception>("buffer channel cannot write past the end of its buffer");
  data()[fPosition++] = char(byte);
}

template <int Kind>
bool block<Kind>::truncate(uint64_t n) {
  resize(n);
  if (fPosition >= n) fPosition = 0;
  return true;
}

template class block<1>;

// ==== helpers ====================================================================================

uint8_t read_u8(input& in) {
  const int c = in.get();
  return c < 0 ? 0 : uint8_t(c);
}

namespace {
template <int N>
void read_n(input& in, unsigned char (&b)[N]) {
  std::memset(b, 0, N);
  in.read(b, N);
}
}  // namespace

uint16_t read_u16le(input& in) {
  unsigned char b[2];
  read_n(in, b);
  return uint16_t(b[0] | b[1] << 8);
}

uint32_t read_u32le(input& in) {
  unsigned char b[4];
  read_n(in, b);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t read_u64le(input& in) {
  const uint64_t lo = read_u32le(in);
  return lo | uint64_t(read_u32le(in)) << 32;
}

uint16_t read_u16be(input& in) {
  unsigned char b[2];
  read_n(in, b);
  return uint16_t(b[0] << 8 | b[1]);
}

uint32_t read_u32be(input& in) {
  unsigned char b[4];
  read_n(in, b);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

uint64_t copy(input& in, output& out, uint64_t n) {
  if (n == 0) return 0;
  basic::buffer<char> chunk(std::min<uint64_t>(n, 65536));
  uint64_t done = 0;
  while (done < n) {
    const uint64_t want = std::min(chunk.count(), n - done);
    const uint64_t got = in.read(chunk.data(), want);
    if (got) out.write(chunk.data(), got);
    done += got;
    if (got < want) break;
  }
  return done;
}

uint64_t copy_bytes(input& in, output& out, uint64_t n) {
  uint64_t done = 0;
  for (; done < n; ++done) {
    const int c = in.get();
    if (c < 0) break;
    out.put(c);
  }
  return done;
}

uint64_t skip_by_reading(input& in, uint64_t n) {
  uint64_t done = 0;
  while (done < n && in.get() >= 0) ++done;
  return done;
}

uint64_t skip(input& in, uint64_t n) {
  if (n == 0) return 0;
  if (in.seek(in.position() + n)) {
    in.discard_pushback();
    return n;
  }
  infinite_output sink;
  return copy(in, sink, n);
}

}  // namespace nio
