// The line hooks the scene-file parser installs into BFile: a line whose first token is
// GetStringRes(table, index) becomes the localized string when the look-up succeeds; otherwise,
// while the file being read has a version below 7, the line is converted from the Windows code
// page to UTF-8.
#pragma once

#include "base/BString.h"

#include <cstdint>

// Installs both hooks into BFile (the parser does this when it is constructed).
void HEInstallFileLineHooks();
// The version of the file being read; the parser sets it from the file's header.
void HESetLineHookFileVersion(int32_t version);

// The hooks themselves. Lines longer than 4,096 bytes are left alone by the text form, and at
// most bufferSize bytes (whole UTF-8 characters, terminator included) are copied back.
void HEFileLineHook(char* line, int32_t bufferSize);
void HEFileStringLineHook(BString* line);
