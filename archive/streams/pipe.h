// The bounded pipe that joins a worker thread to its reader or writer, and the codec contract:
// a codec engine is a nio::transform; transform_input and transform_output run it on a worker
// thread behind an ordinary input or output.
#pragma once

#include "archive/streams/stream.h"
#include "archive/streams/thread.h"

#include <atomic>
#include <memory>

namespace nio {

// A ring buffer read by one thread and written by another. It holds size - 1 bytes; a side wakes
// the other when it must wait itself, the writer wakes a waiting reader when it has written, and
// both are woken on open, finish and abandon. After finish the reader drains what is left and
// then sees the end; after abandon both sides raise basic::cancel_exception at their next
// operation.
class pipe : public channel {
 public:
  // Raises "pipe size must be a power of 2" for 0 or a size that is not a power of two.
  explicit pipe(uint64_t size = 65536);

  // Makes a finished or abandoned pipe usable again; the ring is emptied.
  void open() override;
  void close() override { finish(); }
  void finish() override;
  void abandon() override;
  uint64_t do_read(void* destination, uint64_t count) override;
  int do_get() override;
  void write(const void* bytes, uint64_t count) override;
  void put(int byte) override;
  uint64_t tell() override { return 0; }
  int64_t size() override { return -1; }
  bool seek(uint64_t) override { return false; }

  bool finished() const { return fFinished.load(std::memory_order_acquire); }
  bool abandoned() const { return fAbandoned.load(std::memory_order_acquire); }

 private:
  // The reader's wait while the ring is empty at read index r.
  void wait_for_data(uint64_t r);

  uint64_t fSize;
  uint64_t fMask;
  basic::buffer<char> fRing;
  std::atomic<uint64_t> fReadIndex{0};
  std::atomic<uint64_t> fWriteIndex{0};
  std::atomic<bool> fFinished{false};
  std::atomic<bool> fAbandoned{false};
  // Set while the reader waits for data: the writer then wakes it after each write, so that it
  // copies out while the writer goes on, instead of waiting for a full ring.
  std::atomic<bool> fReaderWaiting{false};
  basic::event fData;
  basic::event fSpace;
};

// A codec engine: `process` reads its input to the end and writes the result to its output.
class transform : public basic::runnable {
 public:
  transform(input* in, output* out) : fInput(in), fOutput(out) {}
  // Calls process; on success finishes input and output, on failure abandons both and lets the
  // error go on (anything outside the library's and the standard families becomes
  // "transform failure (algorithm error or bad input)").
  void run() override;
  virtual void process() = 0;
  void set_input(input* in) { fInput = in; }
  void set_output(output* out) { fOutput = out; }

 protected:
  input* fInput;
  output* fOutput;
};

// Reads what an engine writes on its own worker thread. `close` joins the worker and raises its
// error; `abandon` joins it and drops the error. Transfers before open or after close move nothing.
// The ring between a decoder's worker and its reader: large enough that the two threads hand
// over seldom. (Encoders keep the default ring, so a caller feeding a failed encoder soon finds
// it blocked and learns of the failure.)
constexpr uint64_t kTransformPipeSize = uint64_t(1) << 20;

class transform_input_base : public filter_input {
 public:
  ~transform_input_base() override;
  void open() override;
  void close() override;
  void abandon() override;
  void finish() override { close(); }
  uint64_t do_read(void* destination, uint64_t count) override;
  int do_get() override;
  void set_source(input* source) override;

 protected:
  explicit transform_input_base(input* source) : filter_input(source) {}
  // The concrete codec wires its engine here: input = source, output = &fPipe.
  void set_engine(std::unique_ptr<transform> engine) { fEngine = std::move(engine); }

  pipe fPipe{kTransformPipeSize};
  std::unique_ptr<transform> fEngine;
  basic::thread fThread;
  bool fRunning = false;
  bool fClosed = false;
};

template <class T>
class transform_input : public transform_input_base {
 public:
  T* engine() { return static_cast<T*>(fEngine.get()); }

 protected:
  using transform_input_base::transform_input_base;
};

// Hands what it is given to an engine that runs on its own worker thread and writes to the
// target. `close` finishes the pipe, so the engine completes its output, then joins and raises.
class transform_output_base : public filter_output {
 public:
  ~transform_output_base() override;
  void open() override;
  void close() override;
  void abandon() override;
  void finish() override { close(); }
  void write(const void* bytes, uint64_t count) override;
  void put(int byte) override;
  void set_target(output* target) override;

 protected:
  explicit transform_output_base(output* target) : filter_output(target) {}
  // The concrete codec wires its engine here: input = &fPipe, output = target.
  void set_engine(std::unique_ptr<transform> engine) { fEngine = std::move(engine); }

  pipe fPipe;
  std::unique_ptr<transform> fEngine;
  basic::thread fThread;
  bool fRunning = false;
  bool fClosed = false;
};

template <class T>
class transform_output : public transform_output_base {
 public:
  T* engine() { return static_cast<T*>(fEngine.get()); }

 protected:
  using transform_output_base::transform_output_base;
};

}  // namespace nio
