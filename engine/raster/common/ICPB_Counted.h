// The counting interface of the CPB classes that are shared by reference, and the holder that
// adds a reference count to such a class.
#pragma once

#include <cstdint>

class ICPB_Counted {
 public:
  virtual ~ICPB_Counted() = default;
  virtual int32_t AddRef() = 0;
  // Deletes the object when the last reference goes; returns the references left.
  virtual int32_t Release() = 0;
  virtual int32_t RefCount() const = 0;
};

// T with a reference count; it starts at 1, held by its creator.
template <typename T, int kTag>
class CPB_RefObj final : public T {
 public:
  using T::T;
  int32_t AddRef() override { return ++fRefs; }
  int32_t Release() override {
    const int32_t left = --fRefs;
    if (left == 0)
      delete this;
    return left;
  }
  int32_t RefCount() const override { return fRefs; }

 private:
  int32_t fRefs = 1;
};

// T with a reference count for objects that live inside their owner: the count starts at 1 and
// Release only lowers it, never destroying the object.
template <typename T>
class CPB_EmbeddedRefObj final : public T {
 public:
  using T::T;
  int32_t AddRef() override { return ++fRefs; }
  int32_t Release() override { return --fRefs; }
  int32_t RefCount() const override { return fRefs; }

 private:
  int32_t fRefs = 1;
};
