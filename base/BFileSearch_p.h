// Helpers shared by the two halves of BFileSearch.
#pragma once

#include "base/BFileSearch.h"

#include <cstdarg>

// Writes a formatted trace to the search log while the debug mode is on.
void BFileSearchLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when a search path of entryKind serves a request of requestKind.
bool BFileSearchEntryServes(int32_t entryKind, int32_t requestKind);
// True for the entry that ends a scan of the list (null or of the invalid kind).
bool BFileSearchListEnded(const BFileSearch::BSearchPath* entry);
