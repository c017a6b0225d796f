// The byte streams of the archive library. Every codec, cipher, digest, the zip reader and writer
// and the file channel work against nio::input and nio::output and are stacked into chains: a
// filter points at the stream below it (never owning it) and adds one job. Whoever builds a chain
// owns every stream in it and destroys the outer streams first.
//
// Rules every input keeps: bytes given back with `unread` come out again first, in order, and
// `position` goes back by their count at once; after a successful `seek` the caller calls
// `discard_pushback`; the end of data is a short `read` or -1 from `get`, never an exception.
#pragma once

#include "archive/streams/buffer.h"
#include "archive/streams/exception.h"

#include <cstdint>

namespace nio {

constexpr uint64_t kNoLimit = ~uint64_t(0);

class input {
 public:
  input() = default;
  input(const input&) = delete;
  input& operator=(const input&) = delete;
  virtual ~input() = default;

  // Lifecycle: `open` prepares a transfer, `close` ends it (codec streams raise their worker's
  // error here), `finish` says no more data will flow, `abandon` gives the transfer up.
  virtual void open() {}
  virtual void close() {}
  virtual void finish() {}
  virtual void abandon() {}
  // Puts bytes back in front of the unread data.
  virtual void unread(const void* bytes, uint64_t count);
  // Total length in bytes, or -1 when unknown.
  virtual int64_t size() { return -1; }
  // Delivers up to count bytes; fewer only at the end. Called by `read` after the pushback.
  virtual uint64_t do_read(void* destination, uint64_t count) = 0;
  // The next byte 0-255, or -1 at the end.
  virtual int do_get();
  virtual uint64_t tell() { return fPosition; }
  // Moves to an absolute position; false when the stream cannot seek (nothing changes).
  virtual bool seek(uint64_t) { return false; }

  // Reads up to count bytes: from the pushback first, the rest with do_read. Short only at the end.
  uint64_t read(void* destination, uint64_t count);
  // The next byte or -1: from the pushback when it holds bytes, else do_get.
  int get() {
    if (fPushOffset < fPushEnd) {
      int c = static_cast<unsigned char>(fPushback[fPushOffset++]);
      if (fPushOffset == fPushEnd) discard_pushback();
      return c;
    }
    return do_get();
  }
  // The logical position: behind `tell` by the pushback bytes not yet delivered.
  uint64_t position() {
    return fPushOffset < fPushEnd ? uint64_t(int64_t(fPushOffset) + fPushAdjust) : tell();
  }
  void discard_pushback();
  uint64_t pushback_count() const { return fPushEnd - fPushOffset; }

 protected:
  uint64_t fPosition = 0;

 private:
  basic::buffer<char> fPushback;
  uint64_t fPushEnd = 0;
  uint64_t fPushOffset = 0;
  int64_t fPushAdjust = 0;
};

class output {
 public:
  output() = default;
  output(const output&) = delete;
  output& operator=(const output&) = delete;
  virtual ~output() = default;

  virtual void open() {}
  virtual void close() {}
  virtual void finish() {}
  virtual void abandon() {}
  virtual void write(const void* bytes, uint64_t count) = 0;
  virtual void put(int byte) {
    char c = char(byte);
    write(&c, 1);
  }
  virtual void flush() {}
  // Flushes this stream and every stream below it.
  virtual void flush_all() { flush(); }
  virtual uint64_t tell() { return fOutPosition; }
  virtual bool seek(uint64_t) { return false; }
  // Total size in bytes (never negative for an output; signed to share the slot with inputs).
  virtual int64_t size() { return int64_t(fOutPosition); }
  virtual bool truncate(uint64_t) { return false; }

 protected:
  uint64_t fOutPosition = 0;
};

// An input over another input (its source, not owned).
class filter_input : public input {
 public:
  explicit filter_input(input* source = nullptr) : fSource(source) {}
  uint64_t do_read(void* destination, uint64_t count) override;
  virtual void set_source(input* source) { fSource = source; }
  virtual input* source() const { return fSource; }

 protected:
  input* fSource;
};

// An output over another output (its target, not owned).
class filter_output : public output {
 public:
  explicit filter_output(output* target = nullptr) : fTarget(target) {}
  void write(const void* bytes, uint64_t count) override;
  void flush_all() override;
  virtual void set_target(output* target) { fTarget = target; }
  virtual output* target() const { return fTarget; }

 protected:
  output* fTarget;
};

// A filter input whose position follows its source: set_source also takes the source's position.
class direct_input : public filter_input {
 public:
  using filter_input::filter_input;
  void set_source(input* source) override;
};

// A filter output whose position follows its target: set_target also takes the target's tell.
class plain_output : public filter_output {
 public:
  using filter_output::filter_output;
  void set_target(output* target) override;
};

// Reads its source in blocks of `size` bytes. `close` gives unconsumed bytes back to the source
// (so the next reader of the source starts right after what this one delivered) and releases the
// buffer; a closed buffered input is not used again.
class buffered_input : public direct_input {
 public:
  buffered_input(input* source, uint64_t size);
  void open() override;
  void close() override;
  uint64_t do_read(void* destination, uint64_t count) override;
  int do_get() override;
  uint64_t tell() override { return fStart + fCursor; }
  bool seek(uint64_t p) override;
  int64_t size() override { return fSource->size(); }
  // Bytes held and not yet delivered, for readers that scan the buffer directly.
  uint64_t available() const { return fLimit - fCursor; }
  const char* peek() const { return fBuffer.data() + fCursor; }
  void consume(uint64_t n) { fCursor += n; }
  // Refills the buffer when it is empty; returns the bytes now available (0 at the end).
  uint64_t refill();

 private:
  basic::buffer<char> fBuffer;
  uint64_t fSize;
  uint64_t fLimit = 0;
  uint64_t fCursor = 0;
  uint64_t fStart = 0;
};

// Collects writes in a buffer of `size` bytes; `close` flushes (its errors reach the caller) and
// releases the buffer.
class buffered_output : public plain_output {
 public:
  buffered_output(output* target, uint64_t size);
  void open() override;
  void close() override;
  void write(const void* bytes, uint64_t count) override;
  void put(int byte) override {
    if (fCount == fSize) flush();
    fBuffer[fCount++] = char(byte);
  }
  void flush() override;
  uint64_t tell() override { return fBase + fCount; }
  bool seek(uint64_t p) override;
  int64_t size() override;
  bool truncate(uint64_t n) override;

 private:
  basic::buffer<char> fBuffer;
  uint64_t fSize;
  uint64_t fCount = 0;
  uint64_t fBase = 0;
};

// Delivers at most `limit` bytes of its source (kNoLimit: all of it), counted from `open`.
class limited_input : public direct_input {
 public:
  limited_input(input* source, uint64_t limit);
  void open() override;
  uint64_t do_read(void* destination, uint64_t count) override;
  int64_t size() override;
  // Raises nio::exception "seek cannot go beyond end of stream" past the end.
  bool seek(uint64_t p) override;
  uint64_t end() const { return fEnd; }

 private:
  uint64_t fLimit;
  uint64_t fEnd;
  uint64_t fOrigin = 0;
};

// An endless input of pseudo-random bytes (the 48-bit generator of the drand48 family). Every
// read starts with a new generator step; the rest of a group of four bytes is dropped.
class sudo_input : public input {
 public:
  explicit sudo_input(uint64_t seed) : fState(seed & 0xFFFFFFFFFFFFull) {}
  uint64_t do_read(void* destination, uint64_t count) override;
  uint64_t state() const { return fState; }

 private:
  uint64_t fState;
};

// A sink that discards bytes and counts them; the zip layer skips data by copying into one.
class infinite_output : public output {
 public:
  void write(const void*, uint64_t count) override;
  bool seek(uint64_t p) override;
  int64_t size() override { return int64_t(fExtent); }
  bool truncate(uint64_t n) override;

 private:
  uint64_t fExtent = 0;
};

// One stream read and written at one shared position (the input side's). Subclasses override
// tell/seek/size once for both sides; seek discards the pushback on success.
class channel : public input, public output {
 public:
  void open() override {}
  void close() override {}
  void finish() override {}
  void abandon() override {}
  uint64_t tell() override { return fPosition; }
  bool seek(uint64_t) override { return false; }
  int64_t size() override { return -1; }
  using input::position;
};

// A channel over a dynamic byte buffer; its size is the buffer's count. It grows only through
// `truncate`. Only the instance 1 exists.
template <int Kind = 1>
class block : public basic::buffer<char>, public channel {
 public:
  explicit block(uint64_t n = 0) : basic::buffer<char>(n) {}
  uint64_t do_read(void* destination, uint64_t count) override;
  int do_get() override;
  int64_t size() override { return int64_t(count()); }
  // Raises "buffer channel cannot seek past the end of its buffer".
  bool seek(uint64_t p) override;
  // Raises "buffer channel cannot write past the end of its buffer" and writes nothing.
  void write(const void* bytes, uint64_t n) override;
  void put(int byte) override;
  bool truncate(uint64_t n) override;
};

// ==== Helpers over any input =====================================================================
// Typed reads take the pushback first; a short read is not reported (missing bytes count as 0).

uint8_t read_u8(input& in);
uint16_t read_u16le(input& in);
uint32_t read_u32le(input& in);
uint64_t read_u64le(input& in);
uint16_t read_u16be(input& in);
uint32_t read_u32be(input& in);

// Copies up to n bytes chunk by chunk; stops after the first short read. Returns bytes copied.
uint64_t copy(input& in, output& out, uint64_t n);
// Copies up to n bytes one at a time; returns bytes copied.
uint64_t copy_bytes(input& in, output& out, uint64_t n);
// Reads and drops up to n bytes; returns bytes skipped.
uint64_t skip_by_reading(input& in, uint64_t n);
// Skips n bytes: by seeking when the input can, else by reading into an infinite_output.
uint64_t skip(input& in, uint64_t n);

extern template class block<1>;

}  // namespace nio
