#pragma once

#include <cstdint>

// The table of document formats: one row per file-type id, in table order. Ids are unique; one
// extension may stand in several rows, and a look-up by extension takes the first.
struct QK_DocumentFormat {
  int32_t fileType;
  const char* extension;  // without the dot
  // flags[0]: a zip container; flags[1]: the content is JSON; flags[2]: the legacy text format.
  uint8_t flags[3];
  const char* pattern;    // open-dialog pattern, "*." and the extension
};

extern const QK_DocumentFormat QK_DocumentFormatTable[];
extern const int32_t QK_DocumentFormatCount;

// True when `extension` equals exactly (case-sensitive) one of the program's own document
// extensions.
bool QK_IsDocumentExtension(const char* extension);
