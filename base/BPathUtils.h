// Path and file-name functions shared by BPath, BHalvoPath, the file search and the writers.
//
// Separators: '/' in memory and on disk. A '\' in a path written on Windows converts to '/'
// (BToSlashes); colon content paths (":Runtime:geometries:props:constraint.obj") convert to
// '/' paths relative to their root. Drive letters never make a path absolute here.
//
// A content file exists plain and gzip-compressed; its compressed twin is the same name with the
// other extension of its pair (cr2/crz, hv2/h2z, ... obj/obz).
#pragma once

#include "base/BString.h"

#include <cstdint>

// Every '\' becomes '/', in place; returns text (null for null).
char* BToSlashes(char* text);
BString BToSlashes(const char* text);

// folder = everything before the file name, without its trailing separator unless it is the
// only character; name = base name; extension without the point. Each out is optional. Both
// '/' and '\' separate.
void BSplitPath(const char* path, BString* folder, BString* name, BString* extension);

// In place: a leading '.' or '/' is removed, separators become ':', "/../" becomes "::".
void BRelativePathToColon(char* text);

// ":a:b:c" -> "a/b/c": one leading colon skipped, a colon followed by anything but a separator
// becomes '/', a final colon is dropped, a colon before a separator stays, '\' becomes '/'.
// 0, or -1 for a null argument.
int32_t BColonPathToWindows(const char* source, BString* destination);
// "a/b" -> ":a:b", "/a/b" -> "a:b"; a Windows drive text ("D:\x") is copied unchanged.
// 0, or -1 for a null argument or an empty source.
int32_t BWindowsPathToColon(const char* source, BString* destination);
// Copies a regular file to `to`, written beside it and renamed into place, so a failed copy
// leaves an existing `to` as it was. False on failure.
bool BCopyFileReplacing(const char* from, const char* to);
// 0, or -1 for a null argument.
int32_t BCopyPath(const char* source, BString* destination);
// True when the part after the last colon has fewer than 32 characters.
bool BIsShortFileName(const char* colonPath);
// Follows a shortcut: the source itself or, when it does not end in ".lnk", source + ".lnk"
// when either is a symbolic link; otherwise the destination is a copy of the source.
// 0, or -1 when the source is 4,096 bytes or longer (destination then holds the source).
int32_t BResolveShortcut(const char* source, BString* destination);
// Replaces (or with null/"" removes) the extension of the file name; a trailing ".lnk" is kept
// after a new extension.
void BReplaceFileExtension(BString* path, const char* newExtension);
// Text after the last point, "" when none or when a separator follows it.
void BGetExtension(const char* path, BString* out);
// True when extension (point included, case-sensitive) belongs to the four-character code.
bool BTypeCodeMatchesExtension(const char* extension, uint32_t typeCode);
// The compressed twin in '/' form; unchanged (in '/' form) when the extension has no twin.
void BCompressedTwinName(const char* source, BString* destination);

// Case-insensitive fallback lookup: true when path names an existing entry, exactly or with
// another letter case in any component (Windows content relies on it). actual (optional)
// receives the path as it exists. Folder listings are cached and re-read when a folder's
// modification time changes. Thread-safe.
bool BResolveCase(const char* path, BString* actual);

// The path to create or write: an existing file in another letter case, else the name inside
// its folder as that folder exists (another letter case included), else the path itself.
BString BResolveCaseForWrite(const char* path);
