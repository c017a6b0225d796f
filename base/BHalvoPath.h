// BHalvoPath - a BPath whose root folder is the application root folder.
//
// The application root is one process-wide text: set by the host at start-up
// (BSetAppRootFolder), otherwise worked out once from the program file (through the platform
// layer's provider when it is installed, else /proc/self/exe) or, failing that, the current
// folder.
#pragma once

#include "base/BPath.h"
#include "base/BString.h"

class BHalvoPath : public BPath {
 public:
  BHalvoPath();  // the root folder itself
  BHalvoPath(const char* text, int32_t style);
  BHalvoPath(const BString* text, int32_t style);
  explicit BHalvoPath(const uint8_t* pascalColonText);
  // A copy of other (its own root, not the application root).
  explicit BHalvoPath(const BPath& other);
  ~BHalvoPath() override;
};

// Replaces the root text. Texts of 4,096 bytes or more are refused (false, root unchanged).
bool BSetAppRootFolder(const char* folder);
BString BGetAppRootFolder();

// Supplies the running program's file path, or false when the platform layer has an override
// folder configured. The engine's platform layer installs it when it starts; null removes it.
using BAppFileProvider = bool (*)(BString* programFile);
void BSetAppFileProvider(BAppFileProvider provider);
