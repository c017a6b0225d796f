#include "archive/streams/pipe.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace nio {
namespace {
inline void copy_small(char* to, const char* from, uint64_t n) {
  if (n > 3)
    std::memcpy(to, from, n);
  else
    for (uint64_t i = 0; i < n; ++i) to[i] = from[i];
}
}  // namespace

// ==== pipe =======================================================================================

pipe::pipe(uint64_t size) : fSize(size), fMask(size - 1) {
  if (size == 0 || (size & (size - 1)) != 0)
    basic::fail<basic::exception>("pipe size must be a power of 2");
  fRing.reallocate(size);
  fData.reset();
  fSpace.set();
}

void pipe::open() {
  discard_pushback();
  fReadIndex.store(0, std::memory_order_relaxed);
  fWriteIndex.store(0, std::memory_order_relaxed);
  fFinished.store(false, std::memory_order_release);
  fAbandoned.store(false, std::memory_order_release);
  fSpace.set();
}

void pipe::finish() {
  fFinished.store(true, std::memory_order_release);
  fData.set();
  fSpace.set();
}

void pipe::abandon() {
  fAbandoned.store(true, std::memory_order_release);
  fSpace.set();
  fData.set();
}

void pipe::write(const void* bytes, uint64_t n) {
  const char* from = static_cast<const char*>(bytes);
  while (n > 0) {
    if (abandoned() || finished())
      basic::fail<basic::cancel_exception>("writing to abandoned pipe");
    const uint64_t w = fWriteIndex.load(std::memory_order_relaxed);
    const uint64_t r = fReadIndex.load(std::memory_order_acquire);
    const uint64_t room = w < r ? r - w - 1 : fSize - w - (r == 0 ? 1 : 0);
    if (room == 0) {
      fData.set();
      fSpace.wait();
      continue;
    }
    const uint64_t k = std::min(n, room);
    copy_small(fRing.data() + w, from, k);
    // Sequentially consistent with the reader's flag: one of the two sees the other's store.
    fWriteIndex.store((w + k) & fMask, std::memory_order_seq_cst);
    if (fReaderWaiting.load(std::memory_order_seq_cst)) fData.set();
    from += k;
    n -= k;
  }
}

void pipe::put(int byte) {
  for (;;) {
    const uint64_t w = fWriteIndex.load(std::memory_order_relaxed);
    const uint64_t r = fReadIndex.load(std::memory_order_acquire);
    if (((w + 1) & fMask) != r) {
      fRing[w] = char(byte);
      fWriteIndex.store((w + 1) & fMask, std::memory_order_seq_cst);
      if (fReaderWaiting.load(std::memory_order_seq_cst)) fData.set();
      return;
    }
    if (abandoned() || finished())
      basic::fail<basic::cancel_exception>("writing to abandoned pipe");
    fData.set();
    fSpace.wait();
  }
}

uint64_t pipe::do_read(void* destination, uint64_t n) {
  char* to = static_cast<char*>(destination);
  uint64_t done = 0;
  while (done < n) {
    if (abandoned()) basic::fail<basic::cancel_exception>("reading from abandoned pipe");
    const uint64_t r = fReadIndex.load(std::memory_order_relaxed);
    uint64_t w = fWriteIndex.load(std::memory_order_acquire);
    if (w == r) {
      // Look at the flag before looking again at the index: bytes written before finish are
      // then visible.
      const bool done_writing = finished();
      w = fWriteIndex.load(std::memory_order_acquire);
      if (w == r) {
        if (done_writing) break;
        wait_for_data(r);
        continue;
      }
    }
    const uint64_t avail = w < r ? fSize - r : w - r;
    const uint64_t k = std::min(n - done, avail);
    copy_small(to + done, fRing.data() + r, k);
    fReadIndex.store((r + k) & fMask, std::memory_order_release);
    done += k;
  }
  fPosition += done;
  return done;
}

int pipe::do_get() {
  for (;;) {
    const uint64_t r = fReadIndex.load(std::memory_order_relaxed);
    uint64_t w = fWriteIndex.load(std::memory_order_acquire);
    if (w != r) {
      const int c = static_cast<unsigned char>(fRing[r]);
      fReadIndex.store((r + 1) & fMask, std::memory_order_release);
      ++fPosition;
      return c;
    }
    if (abandoned()) basic::fail<basic::cancel_exception>("reading from abandoned pipe");
    const bool done_writing = finished();
    if (fWriteIndex.load(std::memory_order_acquire) != r) continue;
    if (done_writing) return -1;
    wait_for_data(r);
  }
}

void pipe::wait_for_data(uint64_t r) {
  fReaderWaiting.store(true, std::memory_order_seq_cst);
  if (fWriteIndex.load(std::memory_order_seq_cst) == r) {
    fSpace.set();
    fData.wait();
  }
  fReaderWaiting.store(false, std::memory_order_relaxed);
}

// ==== transform ==================================================================================

void transform::run() {
  try {
    process();
  } catch (const basic::cloneable_exception&) {
    fInput->abandon();
    fOutput->abandon();
    throw;
  } catch (const std::exception&) {
    fInput->abandon();
    fOutput->abandon();
    throw;
  } catch (...) {
    fInput->abandon();
    fOutput->abandon();
    basic::fail<basic::algorithm_exception>("transform failure (algorithm error or bad input)");
  }
  fInput->finish();
  fOutput->finish();
}

// ==== transform_input ============================================================================

transform_input_base::~transform_input_base() {
  if (!fClosed) abandon();
}

void transform_input_base::open() {
  if (fRunning) return;
  fRunning = true;
  fClosed = false;
  fPipe.open();
  fThread.start(fEngine.get());
}

void transform_input_base::close() {
  if (fClosed) return;
  fRunning = false;
  fClosed = true;
  fPipe.finish();
  fThread.join();
  fThread.raise_carried();
}

void transform_input_base::abandon() {
  if (fClosed) return;
  fRunning = false;
  fClosed = true;
  fPipe.abandon();
  fThread.join();
}

uint64_t transform_input_base::do_read(void* destination, uint64_t count) {
  if (!fRunning || count == 0) return 0;
  try {
    const uint64_t n = fPipe.read(destination, count);
    fPosition += n;
    return n;
  } catch (const basic::cancel_exception&) {
    close();
    throw;
  }
}

int transform_input_base::do_get() {
  if (!fRunning) return -1;
  try {
    const int c = fPipe.get();
    if (c >= 0) ++fPosition;
    return c;
  } catch (const basic::cancel_exception&) {
    close();
    throw;
  }
}

void transform_input_base::set_source(input* source) {
  fSource = source;
  if (fEngine) fEngine->set_input(source);
}

// ==== transform_output ===========================================================================

transform_output_base::~transform_output_base() {
  if (!fClosed) abandon();
}

void transform_output_base::open() {
  if (fRunning) return;
  fRunning = true;
  fClosed = false;
  fPipe.open();
  fThread.start(fEngine.get());
}

void transform_output_base::close() {
  if (fClosed) return;
  fRunning = false;
  fClosed = true;
  fPipe.finish();
  fThread.join();
  fThread.raise_carried();
}

void transform_output_base::abandon() {
  if (fClosed) return;
  fRunning = false;
  fClosed = true;
  fPipe.abandon();
  fThread.join();
}

void transform_output_base::write(const void* bytes, uint64_t count) {
  if (!fRunning || count == 0) return;
  try {
    fPipe.write(bytes, count);
    fOutPosition += count;
  } catch (const basic::cancel_exception&) {
    close();
    throw;
  }
}

void transform_output_base::put(int byte) {
  if (!fRunning) return;
  try {
    fPipe.put(byte);
    ++fOutPosition;
  } catch (const basic::cancel_exception&) {
    close();
    throw;
  }
}

void transform_output_base::set_target(output* target) {
  fTarget = target;
  if (fEngine) fEngine->set_output(target);
}

}  // namespace nio
