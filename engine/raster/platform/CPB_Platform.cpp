#include "engine/raster/platform/CPB_Platform.h"

#include "engine/raster/platform/CPB_Input.h"

#include <new>

// ==== OS data record ====

void CPB_GlobalsOSData::Clear() {
  refCount = 0;
  for (CPB_FileEntry& entry : files)
    entry = CPB_FileEntry{nullptr, 0, nullptr};
  cursorHidden = 0;
  hostCallback = nullptr;
  hostBusy = 0;
}

CPB_GlobalsOSData* CPB_GetOSData() {
  CPB_GlobalsData* globals = CPB_GetGlobals();
  return globals ? globals->osData : nullptr;
}

bool CPB_OSDataExist() {
  return CPB_GetOSData() != nullptr;
}

bool CPB_OSDataAttach() {
  CPB_GlobalsData* globals = CPB_GetGlobals();
  if (!globals)
    return false;
  if (globals->osData) {
    ++globals->osData->refCount;
    return true;
  }
  auto* data = new (std::nothrow) CPB_GlobalsOSData;
  if (!data)
    return false;
  data->refCount = 1;
  globals->osData = data;
  return true;
}

namespace {

void detach_os_data(CPB_GlobalsData* globals) {
  CPB_GlobalsOSData* data = globals->osData;
  if (--data->refCount > 0)
    return;
  globals->osData = nullptr;
  // Copies the registry still holds go back to the counted memory.
  for (CPB_FileEntry& entry : data->files)
    if (entry.spec) {
      CPB_ClearFileSpec(entry.spec);
      CPB_MemFree(entry.spec);
    }
  delete data;
}

CPB_FileEntry* find_id(CPB_GlobalsOSData* data, int32_t id) {
  for (CPB_FileEntry& entry : data->files)
    if (entry.id == id)
      return &entry;
  return nullptr;
}

}  // namespace

void CPB_OSDataRelease() {
  CPB_GlobalsData* globals = CPB_GetGlobals();
  if (!globals || !globals->osData)
    return;
  if (globals->osData->refCount <= 1 && find_id(globals->osData, kCPB_ModuleFileId))
    CPB_UnregisterFile(kCPB_ModuleFileId);
  detach_os_data(globals);
}

bool CPB_OSDataReleaseQuick() {
  CPB_GlobalsData* globals = CPB_GetGlobals();
  if (!globals || !globals->osData)
    return false;
  detach_os_data(globals);
  return true;
}

bool CPB_PlatformAttach(void* owner, CPB_HostCallback host) {
  if (!CPB_OSDataAttach())
    return false;
  CPB_GlobalsOSData* data = CPB_GetOSData();
  if (data->refCount > 1)
    return true;
  data->hostCallback = host;
  if (owner)
    CPB_RegisterModuleFile(owner);
  return true;
}

bool CPB_PlatformAttachNoOwner(uint32_t /*word*/) {
  return CPB_PlatformAttach(nullptr, nullptr);
}

bool CPB_PlatformStartup(void* owner, uint32_t /*word*/) {
  return CPB_GlobalsAttachWith(0, nullptr, nullptr) && CPB_PlatformAttach(owner, nullptr);
}

bool CPB_PlatformStartupWith(void* owner, uint32_t /*word*/, uint32_t limit,
                             CPB_PurgeCallback purge, CPB_NotifyCallback notify,
                             CPB_HostCallback host) {
  return CPB_GlobalsAttachWith(limit, purge, notify) && CPB_PlatformAttach(owner, host);
}

bool CPB_PlatformStartupNoOwner(uint32_t /*word*/) {
  return CPB_GlobalsStartup() && CPB_PlatformAttach(nullptr, nullptr);
}

void CPB_PlatformShutdown() {
  CPB_OSDataRelease();
  CPB_GlobalsRelease();
}

bool CPB_PlatformRelease() {
  if (!CPB_OSDataExist())
    return false;
  CPB_OSDataRelease();
  return true;
}

bool CPB_PlatformShutdownAll() {
  const bool released = CPB_PlatformRelease();
  const bool shut = CPB_GlobalsShutdown();
  return released && shut;
}

bool CPB_GlobalsShareWithOSData(CPB_GlobalsData* record) {
  if (!record)
    return false;
  if (record->osData)
    ++record->osData->refCount;
  return CPB_GlobalsShare(record);
}

// ==== File registry ====

bool CPB_RegisterFile(void* owner, int32_t id, const CPB_FileLocation* spec) {
  CPB_GlobalsOSData* data = CPB_GetOSData();
  if (!data || !owner || !spec)
    return false;
  CPB_FileEntry* free_entry = nullptr;
  for (CPB_FileEntry& entry : data->files) {
    if (entry.owner == owner && entry.id == id)
      return false;
    if (!free_entry && !entry.owner && entry.id == 0)
      free_entry = &entry;
  }
  if (!free_entry)
    return false;
  auto* copy = static_cast<CPB_FileLocation*>(CPB_MemAlloc(sizeof(CPB_FileLocation), false));
  if (!copy)
    return false;
  CPB_CopyFileSpec(copy, spec);
  *free_entry = CPB_FileEntry{owner, id, copy};
  return true;
}

bool CPB_RegisterModuleFile(void* owner) {
  CPB_FileLocation spec;
  CPB_InitFileSpec(&spec);
  return CPB_ModuleFileSpec(&spec, nullptr) && CPB_RegisterFile(owner, kCPB_ModuleFileId, &spec);
}

void* CPB_FindFileOwner(int32_t id) {
  CPB_GlobalsOSData* data = CPB_GetOSData();
  const CPB_FileEntry* entry = data ? find_id(data, id) : nullptr;
  return entry ? entry->owner : nullptr;
}

bool CPB_GetRegisteredFile(int32_t id, CPB_FileLocation* out) {
  CPB_GlobalsOSData* data = CPB_GetOSData();
  const CPB_FileEntry* entry = data && out ? find_id(data, id) : nullptr;
  return entry && entry->spec && CPB_AssignFileSpec(out, entry->spec);
}

void* CPB_LastFileOwner() {
  CPB_GlobalsOSData* data = CPB_GetOSData();
  if (!data)
    return nullptr;
  for (int i = kCPB_FileEntries - 1; i >= 1; --i)
    if (data->files[i].spec)
      return data->files[i].owner;
  return nullptr;
}

bool CPB_UnregisterFile(int32_t id) {
  CPB_GlobalsOSData* data = CPB_GetOSData();
  CPB_FileEntry* entry = data ? find_id(data, id) : nullptr;
  if (!entry)
    return false;
  if (entry->spec) {
    CPB_ClearFileSpec(entry->spec);
    CPB_MemFree(entry->spec);
  }
  for (CPB_FileEntry* e = entry; e + 1 < data->files + kCPB_FileEntries; ++e)
    *e = e[1];
  data->files[kCPB_FileEntries - 1] = CPB_FileEntry{nullptr, 0, nullptr};
  return true;
}

bool CPB_NoFilesRegistered() {
  CPB_GlobalsOSData* data = CPB_GetOSData();
  if (!data)
    return false;
  for (const CPB_FileEntry& entry : data->files)
    if (entry.owner || entry.id != 0 || entry.spec)
      return false;
  return true;
}

int32_t CPB_FreeFileId() {
  CPB_GlobalsOSData* data = CPB_GetOSData();
  if (!data)
    return 0;
  for (int32_t id = kCPB_FirstFreeFileId; id <= kCPB_LastFreeFileId; ++id)
    if (!find_id(data, id))
      return id;
  return 0;
}

// ==== Host callback ====

bool CPB_SetHostCallback(CPB_HostCallback callback) {
  CPB_GlobalsOSData* data = CPB_GetOSData();
  if (!data)
    return false;
  data->hostCallback = callback;
  return true;
}

bool CPB_CallHostCallback(CPB_Window window, CPB_Point* point) {
  CPB_GlobalsOSData* data = CPB_GetOSData();
  if (!data || !point || data->hostBusy || !data->hostCallback)
    return false;
  data->hostBusy = 1;
  data->hostCallback(window, point);
  data->hostBusy = 0;
  return true;
}

bool CPB_ReportCursorToHost() {
  CPB_Point point{0, 0};
  CPB_GetCursorPos(nullptr, &point);
  return CPB_CallHostCallback(nullptr, &point);
}
