#pragma once
// Runs one read of the JSON reader; the reader's documented exceptions end only that read.

#include "document/io/KivoDocReader.h"

namespace kivo_fuzz {

template <class F>
bool TryRead(F&& read) {
  try {
    read();
    return true;
  } catch (const QK_DocumentReader::MissingParameter&) {
  } catch (const QK_DocumentReader::TypeMismatch&) {
  } catch (const QK_DocumentReader::BadHeader&) {
  }
  return false;
}

}  // namespace kivo_fuzz
