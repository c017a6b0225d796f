// basic::buffer, the growable array of the archive library. A dynamic buffer owns its memory; a
// static one wraps memory it does not own and is never released, resized or assigned.
#pragma once

#include "archive/streams/exception.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace basic {

template <class T>
class buffer {
  static_assert(std::is_trivially_copyable<T>::value, "buffer holds plain data");

 public:
  buffer() = default;
  // A dynamic buffer of n elements with undefined contents.
  explicit buffer(uint64_t n) { reallocate(n); }
  // A static buffer over memory the caller keeps alive and owns.
  buffer(T* elements, uint64_t count) : fElements(elements), fCount(count), fDynamic(false) {}
  buffer(const buffer& other) { copy_from(other); }
  buffer(buffer&& other) noexcept
      : fElements(other.fElements), fCount(other.fCount), fDynamic(other.fDynamic) {
    other.fElements = nullptr;
    other.fCount = 0;
    other.fDynamic = true;
  }
  buffer& operator=(const buffer& other) {
    if (this != &other) assign(other);
    return *this;
  }
  ~buffer() { release(); }

  T* data() { return fElements; }
  const T* data() const { return fElements; }
  uint64_t count() const { return fCount; }
  bool dynamic() const { return fDynamic; }
  T& operator[](uint64_t i) { return fElements[i]; }
  const T& operator[](uint64_t i) const { return fElements[i]; }

  // Changes the count keeping the first min(count, n) elements; 0 releases the memory.
  // Raises "cannot resize a static buffer" on a static buffer.
  void resize(uint64_t n) {
    if (!fDynamic) fail<exception>("cannot resize a static buffer");
    if (n == 0) {
      release();
      return;
    }
    if (n == fCount) return;
    T* fresh = new T[n];
    if (fCount) std::memcpy(fresh, fElements, sizeof(T) * (fCount < n ? fCount : n));
    delete[] fElements;
    fElements = fresh;
    fCount = n;
  }

  // Like resize but the contents become undefined.
  void reallocate(uint64_t n) {
    if (!fDynamic) fail<exception>("cannot resize a static buffer");
    if (n == fCount) return;
    release();
    if (n) {
      fElements = new T[n];
      fCount = n;
    }
  }

  // Copies other's elements into new memory. Raises "cannot assign to a static buffer".
  void assign(const buffer& other) {
    if (!fDynamic) fail<exception>("cannot assign to a static buffer");
    T* fresh = other.fCount ? new T[other.fCount] : nullptr;
    if (other.fCount) std::memcpy(fresh, other.fElements, sizeof(T) * other.fCount);
    delete[] fElements;
    fElements = fresh;
    fCount = other.fCount;
  }

 private:
  void copy_from(const buffer& other) {
    if (other.fCount) {
      fElements = new T[other.fCount];
      std::memcpy(fElements, other.fElements, sizeof(T) * other.fCount);
      fCount = other.fCount;
    }
  }
  void release() {
    if (fDynamic) delete[] fElements;
    fElements = nullptr;
    fCount = 0;
  }

  T* fElements = nullptr;
  uint64_t fCount = 0;
  bool fDynamic = true;
};

}  // namespace basic
