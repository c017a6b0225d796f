// File specifications of the rasteriser's platform layer: a valid byte followed by a path of at
// most 259 characters of NUL-terminated UTF-8, 261 bytes kept by value. Both '/' and '\' separate;
// the drive part is always empty on this platform, and composed paths use '/'. Kept in base/ so
// that the file object and the XML tree of this library need nothing above it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kCPB_PathBytes = 260;  // 259 characters and the terminator

struct CPB_FileLocation {
  uint8_t valid;              // 1 when the record names a path
  char path[kCPB_PathBytes];  // zero-terminated
};

// The four parts of a path, as CPB_SplitFileSpec fills them.
struct CPB_FileSpecParts {
  char drive[3];
  char folder[256];     // with its leading and trailing separators
  char name[256];       // up to the last dot after the last separator
  char extension[256];  // that dot and what follows, or empty
};

// Sets valid to 0 and the path to empty.
void CPB_ClearFileSpec(CPB_FileLocation* spec);
// Cleared, then valid with an empty path. Returns spec.
CPB_FileLocation* CPB_InitFileSpec(CPB_FileLocation* spec);
CPB_FileLocation* CPB_MakeEmptyFileSpec(CPB_FileLocation* spec);
// Ends the life of a specification: cleared.
void CPB_DestroyFileSpec(CPB_FileLocation* spec);
// Clears, and with bit 0 of flags frees the record with CPB_MemFree.
void CPB_DeleteFileSpec(CPB_FileLocation* spec, uint32_t flags);

// Empty or null text: a new empty temporary file "PB..." in $TMPDIR (or /tmp). A text holding '/'
// or '\' is taken as it is (shorter than 260 characters). Any other text is a bare name: in the
// base folder when one is set, else in the folder of the running executable.
[[nodiscard]] bool CPB_FileSpecFromText(CPB_FileLocation* spec, const char* text);
// Clears spec, runs CPB_FileSpecFromText and stores its answer in valid. flag has no effect.
// Returns spec.
CPB_FileLocation* CPB_MakeFileSpec(CPB_FileLocation* spec, const char* text, int32_t flag);
// Clears target; with a source, splits and recomposes its path (the source's valid byte is not
// consulted) and makes target valid when it fits. Returns target.
CPB_FileLocation* CPB_CopyFileSpec(CPB_FileLocation* target, const CPB_FileLocation* source);
// False for a null source (target untouched); else composes target from the source's parts.
bool CPB_AssignFileSpec(CPB_FileLocation* target, const CPB_FileLocation* source);
bool CPB_SplitFileSpec(const CPB_FileLocation* spec, CPB_FileSpecParts* parts);
// Clears spec; false (spec left cleared) when the parts reach 260 characters together.
bool CPB_ComposeFileSpec(CPB_FileLocation* spec, const char* drive, const char* folder,
                         const char* name, const char* extension);
// Null name: the executable's path; else the name in the executable's folder. Restores spec on
// failure.
bool CPB_ModuleFileSpec(CPB_FileLocation* spec, const char* name);
// A new empty temporary file with the prefix "PB"; does not set valid. Restores on failure.
bool CPB_TempFileSpec(CPB_FileLocation* spec);
// The following leave the file location as it was when they fail.
bool CPB_SetFileSpecName(CPB_FileLocation* spec, const char* name);
bool CPB_AppendFileSpecFolder(CPB_FileLocation* spec, const char* text);
bool CPB_ParentFileSpecFolder(CPB_FileLocation* spec);
bool CPB_SiblingFileSpecFolder(CPB_FileLocation* spec, const char* text);
// Name and extension into buffer; false when they do not fit with the terminator.
bool CPB_GetFileSpecName(const CPB_FileLocation* spec, char* buffer, size_t size);
// True when other is valid and the paths are equal ignoring ASCII case.
bool CPB_FileSpecEqual(const CPB_FileLocation* spec, const CPB_FileLocation* other);
bool CPB_FileSpecEqualChecked(const CPB_FileLocation* spec, const CPB_FileLocation* other);
bool CPB_FileSpecNameOk(const char* text);
const char* CPB_FindChar(const char* text, char c);

// The folder bare names resolve against instead of the executable's folder; null or empty
// removes it. False when it does not fit (unchanged then).
bool CPB_SetBaseFolder(const char* folder);
const char* CPB_GetBaseFolder();
