// The platform layer's start-up for engine universes: the OS data record hung from the globals
// record (base/CPB_Memory.h), with a registry of files by owner and id, the cursor's hidden flag
// and a host callback. None of these take a lock: callers serialise start-up, shutdown and
// changes of the registry.
#pragma once

#include <cstdint>

#include "engine/raster/common/CPB_PixelBuffer.h"

#include "base/CPB_FileLocation.h"
#include "base/CPB_Memory.h"

using CPB_Window = void*;  // a window handle; this platform has no windows
using CPB_HostCallback = void (*)(CPB_Window window, CPB_Point* point);

constexpr int32_t kCPB_ModuleFileId = 25001;     // the program's own executable
constexpr int32_t kCPB_FirstFreeFileId = 25100;  // CPB_FreeFileId hands out 25100..29999
constexpr int32_t kCPB_LastFreeFileId = 29999;
constexpr int kCPB_FileEntries = 256;

struct CPB_FileEntry {
  void* owner;  // opaque, in practice a module handle
  int32_t id;
  CPB_FileLocation* spec;  // owned, counted memory
};

// Created by the first attach (general allocator, not counted).
class CPB_GlobalsOSData {
 public:
  CPB_GlobalsOSData() { Clear(); }
  virtual ~CPB_GlobalsOSData() { Clear(); }
  CPB_GlobalsOSData(const CPB_GlobalsOSData&) = delete;
  CPB_GlobalsOSData& operator=(const CPB_GlobalsOSData&) = delete;
  void Clear();

  int32_t refCount;
  CPB_FileEntry files[kCPB_FileEntries];
  int32_t cursorHidden;  // 0, or all ones once CPB_HideCursor hid the cursor
  CPB_HostCallback hostCallback;
  uint8_t hostBusy;
};

// ---- Start-up and shutdown. word arguments have no effect.
// Attaches the globals record, then the OS data record (registering the executable for a
// given owner). True when both succeed.
[[nodiscard]] bool CPB_PlatformStartup(void* owner, uint32_t word);
[[nodiscard]] bool CPB_PlatformStartupWith(void* owner, uint32_t word, uint32_t limit,
                                           CPB_PurgeCallback purge, CPB_NotifyCallback notify,
                                           CPB_HostCallback host);
[[nodiscard]] bool CPB_PlatformStartupNoOwner(uint32_t word);
// The first attach stores the host callback and registers the executable for the owner; later
// attaches only count.
[[nodiscard]] bool CPB_PlatformAttach(void* owner, CPB_HostCallback host);
[[nodiscard]] bool CPB_PlatformAttachNoOwner(uint32_t word);
// Releases the OS data record, then the globals record.
void CPB_PlatformShutdown();
bool CPB_PlatformRelease();
bool CPB_PlatformShutdownAll();
[[nodiscard]] bool CPB_OSDataAttach();
void CPB_OSDataRelease();
// Releases without touching the registry.
bool CPB_OSDataReleaseQuick();
CPB_GlobalsOSData* CPB_GetOSData();
bool CPB_OSDataExist();
bool CPB_GlobalsShareWithOSData(CPB_GlobalsData* record);

// ---- File registry. False, null or 0 without a globals or OS data record.
// Keeps a copy of spec under (owner, id); false for a duplicate, a full registry or no memory.
bool CPB_RegisterFile(void* owner, int32_t id, const CPB_FileLocation* spec);
bool CPB_RegisterModuleFile(void* owner);
void* CPB_FindFileOwner(int32_t id);
bool CPB_GetRegisteredFile(int32_t id, CPB_FileLocation* out);
// The owner of the last entry (255 down to 1) that holds a specification.
void* CPB_LastFileOwner();
// Removes the first entry of the id; the registry stays packed from entry 0.
bool CPB_UnregisterFile(int32_t id);
bool CPB_NoFilesRegistered();
// The lowest unused id of 25100..29999, or 0.
int32_t CPB_FreeFileId();

// ---- Host callback
bool CPB_SetHostCallback(CPB_HostCallback callback);
// Calls the callback unless it is running already; false without one or for a null point.
bool CPB_CallHostCallback(CPB_Window window, CPB_Point* point);
bool CPB_ReportCursorToHost();
