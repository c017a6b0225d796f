#include "archive/streams/exception.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace basic {
namespace {
// Standard exceptions whose text the library fixes, whatever the worker's library said.
template <class E>
struct named : E {
  explicit named(const char* text) : fText(text) {}
  const char* what() const noexcept override { return fText; }
  const char* fText;
};
}  // namespace

std_exception::std_exception(uint32_t kind, const char* text)
    : exception(""), fKind(kind), fText(text ? text : "") {
  static_cast<exception&>(*this) = exception(fText.c_str());
}

std_exception::std_exception(const std_exception& other)
    : exception(""), fKind(other.fKind), fText(other.fText) {
  static_cast<exception&>(*this) = exception(fText.c_str());
}

std_exception& std_exception::operator=(const std_exception& other) {
  fKind = other.fKind;
  fText = other.fText;
  static_cast<exception&>(*this) = exception(fText.c_str());
  return *this;
}

void std_exception::raise() const {
  switch (fKind) {
    case 1: throw named<std::bad_alloc>("bad allocation");
    case 2: throw named<std::bad_exception>("bad exception");
    case 3: throw named<std::bad_cast>("bad cast");
    case 4: throw named<std::bad_typeid>("bad typeid");
    case 11: throw std::length_error(fText);
    case 12: throw std::domain_error(fText);
    case 13: throw std::out_of_range(fText);
    case 14: throw std::invalid_argument(fText);
    case 21: throw std::range_error(fText);
    case 22: throw std::overflow_error(fText);
    case 23: throw std::underflow_error(fText);
    default: throw std_exception(0, fText.c_str());
  }
}

cloneable_exception* capture_current_exception() {
  try {
    throw;
  } catch (const cancel_exception&) {
    return nullptr;
  } catch (const cloneable_exception& e) {
    return e.clone();
  } catch (const std::bad_alloc&) {
    return new std_exception(1, "bad allocation");
  } catch (const std::bad_exception&) {
    return new std_exception(2, "bad exception");
  } catch (const std::bad_cast&) {
    return new std_exception(3, "bad cast");
  } catch (const std::bad_typeid&) {
    return new std_exception(4, "bad typeid");
  } catch (const std::length_error& e) {
    return new std_exception(11, e.what());
  } catch (const std::domain_error& e) {
    return new std_exception(12, e.what());
  } catch (const std::out_of_range& e) {
    return new std_exception(13, e.what());
  } catch (const std::invalid_argument& e) {
    return new std_exception(14, e.what());
  } catch (const std::range_error& e) {
    return new std_exception(21, e.what());
  } catch (const std::overflow_error& e) {
    return new std_exception(22, e.what());
  } catch (const std::underflow_error& e) {
    return new std_exception(23, e.what());
  } catch (const std::exception& e) {
    return new std_exception(0, e.what());
  } catch (...) {
    return new thread_exception("unknown thread error");
  }
}

}  // namespace basic
