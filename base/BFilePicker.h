// BFilePicker - keeps a change of the process's current folder from leaking out of a scope:
// created before the work, it makes the saved folder current again when destroyed.
//
// A picker only saves and restores; it holds no lock, so pickers on several threads never wait
// for one another and may be destroyed on any thread. The current folder is process-wide:
// engine code builds absolute paths and never changes it, and code that does (a file dialog)
// must not count on it beside other threads.
#pragma once

#include <string>

class BFilePicker {
public:
  BFilePicker();
  virtual ~BFilePicker();
  BFilePicker(const BFilePicker&) = delete;
  BFilePicker& operator=(const BFilePicker&) = delete;

  // Saves the current folder again; 0, or -1 when it cannot be read.
  int SaveFolder();
  // Makes the saved folder current; 0, or -1 when it is gone or was never read.
  int RestoreFolder();
  // Makes the default folder (or its subfolder) current; without a default folder, the
  // subfolder; with neither nothing changes. Always 0.
  int GoToDefaultFolder(const char* subfolder = nullptr);

  const std::string& SavedFolder() const { return fSaved; }

  // The process-wide default folder, empty at start.
  static void SetDefaultFolder(const char* folder);
  static std::string DefaultFolder();

private:
  std::string fSaved;
};
