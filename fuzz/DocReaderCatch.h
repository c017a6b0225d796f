#pragma once
// Runs the reads of one text, as a document load does: the reader's first exception ends them
// all (the reader is not used after it throws). False when one was thrown.

#include "document/io/KivoDocReader.h"

namespace kivo_fuzz {

template <class F>
bool ReadWhole(F&& reads) {
  try {
    reads();
    return true;
  } catch (const QK_DocumentReader::MissingParameter&) {
  } catch (const QK_DocumentReader::TypeMismatch&) {
  } catch (const QK_DocumentReader::BadHeader&) {
  }
  return false;
}

}  // namespace kivo_fuzz
