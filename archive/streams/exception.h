// The error family of the archive library. Every failure inside the library is thrown as one of
// these; an error raised on a worker thread is cloned, carried to the thread that joins the worker
// and raised there again with its own type and text. Only the handle interface catches them.
#pragma once

#include <cstdint>
#include <string>

namespace basic {

// Root of the family: can copy itself to the heap and throw a copy of itself by value.
class cloneable_exception {
 public:
  virtual ~cloneable_exception() = default;
  // Returns a heap copy of the same dynamic type; caller owns it.
  virtual cloneable_exception* clone() const = 0;
  // Throws a copy of this object with its own dynamic type.
  [[noreturn]] virtual void raise() const = 0;
};

// An error with a fixed message. The text must live as long as the program: it is not copied.
class exception : public cloneable_exception {
 public:
  explicit exception(const char* message) : fMessage(message) {}
  exception* clone() const override { return new exception(*this); }
  [[noreturn]] void raise() const override { throw *this; }
  virtual const char* what() const noexcept { return fMessage; }

 private:
  const char* fMessage;
};

#define KIVO_ARCHIVE_EXCEPTION_KIND(name, base)                              \
  class name : public base {                                                 \
   public:                                                                   \
    explicit name(const char* message) : base(message) {}                   \
    name* clone() const override { return new name(*this); }                 \
    [[noreturn]] void raise() const override { throw *this; }                \
  }

// A codec or cryptographic algorithm failed or was misused, including bad compressed data.
KIVO_ARCHIVE_EXCEPTION_KIND(algorithm_exception, exception);
// A check value (CRC, HMAC) did not match.
KIVO_ARCHIVE_EXCEPTION_KIND(digest_exception, exception);
// An archive structure is malformed or unsupported.
KIVO_ARCHIVE_EXCEPTION_KIND(format_exception, exception);
// The passphrase is wrong.
KIVO_ARCHIVE_EXCEPTION_KIND(passphrase_exception, exception);
// A worker failed with something that is neither of this family nor of the standard library.
KIVO_ARCHIVE_EXCEPTION_KIND(thread_exception, exception);
// A transfer was cancelled or a pipe abandoned; ends a worker quietly and is never carried.
KIVO_ARCHIVE_EXCEPTION_KIND(cancel_exception, exception);

// Stands for a standard-library exception caught on a worker; keeps its own copy of the text.
// `raise` throws the standard exception that `kind` names (see std_exception_kind).
class std_exception : public exception {
 public:
  std_exception(uint32_t kind, const char* text);
  std_exception(const std_exception& other);
  std_exception& operator=(const std_exception& other);
  std_exception* clone() const override { return new std_exception(*this); }
  [[noreturn]] void raise() const override;
  uint32_t kind() const { return fKind; }

 private:
  uint32_t fKind;
  std::string fText;
};

// To be called inside a catch block: turns the exception being handled into the exception a
// worker carries. Returns null for cancel_exception (nothing is carried); caller owns the result.
cloneable_exception* capture_current_exception();

}  // namespace basic

namespace nio {
// A stream operation failed: a seek or write out of range, an unknown file open mode.
KIVO_ARCHIVE_EXCEPTION_KIND(exception, basic::exception);
}  // namespace nio

namespace basic {
// The one place where library errors are thrown, so that one breakpoint sees them all.
template <class E>
[[noreturn]] inline void fail(const char* message) {
  throw E(message);
}
}  // namespace basic
