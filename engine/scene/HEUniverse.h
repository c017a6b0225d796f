// HEUniverse - the engine's root object: the folder it runs from, the log, the temporary and
// preference folders, and the content root. The universe constructed last is the current one.
#pragma once

#include "base/BString.h"

#include <memory>

class BFile;

class HEUniverse {
public:
  explicit HEUniverse(const char* applicationFolder);
  HEUniverse(const HEUniverse&) = delete;
  HEUniverse& operator=(const HEUniverse&) = delete;
  virtual ~HEUniverse();

  static HEUniverse* Current();
  // The SDK activates one of its universes.
  static void SetCurrent(HEUniverse* universe);
  static int32_t Count();

  // The temporary folder plus "Halvo.log".
  virtual BString LogFilePath() const;
  // Opens (appends to) the log, closing an open one first; false when it cannot be opened.
  virtual bool OpenLog();
  // Writes "category: message" when the log is open and the caller is the main thread.
  virtual void Log(const char* category, const char* message);
  static void LogCurrent(const char* category, const char* message);

  // $XDG_CONFIG_HOME (else ~/.config) / product / version, created when missing; the path is
  // given even when it cannot be created.
  static BString PreferenceFolder();
  // The item of string table 2032 as a path below the application root ("" when missing).
  static BString ResourcePath(int32_t item);
  static BString ContentRoot();
  static void SetContentRoot(const char* folder);
  // The product and version texts that the preference folder is named by.
  static void SetProductName(const char* product, const char* version);
  static bool UseThreads() { return false; }

  const BString& ApplicationFolder() const { return fApplicationFolder; }

private:
  std::unique_ptr<BFile> fLog;
  BString fApplicationFolder;
};

// The engine's temporary folder: the one set with HESetTempFolderPath while a universe lives,
// else the private per-user folder (HETempFolder.h). The setter creates the folder (mode 0700).
BString HECurrentTempFolderPath();
void HESetTempFolderPath(const char* path);
