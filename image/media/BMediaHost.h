#pragma once
// The media plug-in host: scans a folder for "*.qmp" modules, keeps the ones that qualify in a
// process-wide list ordered by path bytes, collects their export presets and opens movies
// through them. Not thread-safe: the scan changes the current folder and runs at start-up.

#include "image/media/BMediaPlugin.h"

#include "base/BArray.h"
#include "base/BSortedArrayString.h"

class BLibraryModule;

// Called once per preset file read: (path, presets the plug-in now holds, file gave any).
using BMediaPresetReportCallback = void (*)(const char* path, int32_t presetCount, bool gaveAny);

// Scans `folder` (or "Runtime/Plugins" under the application root when it is not a folder)
// and returns the number of media plug-ins in the modules this call added.
int32_t BLoadMediaPlugins(void* hostData, const char* folder, int32_t openOption,
                          BMediaLabelCallback labelCallback);
void BSetMediaOpenOption(int32_t option);
int32_t BGetMediaOpenOption();
// The modules kept by the scans, ordered by path bytes; they stay loaded for the process.
const BArray<BLibraryModule*>& BGetMediaModules();
const char* BGetMediaPluginFolder();

// Registers a preset folder (relative texts resolve against the application root).
void BAddMediaPresetFile(const char* folder);
void BSetMediaPresetReportCallback(BMediaPresetReportCallback callback);
// A new array (caller owns) of the presets of every media plug-in, in list order; the presets
// stay owned by their plug-ins. Collected on the first call; later calls only copy.
BArray<BMediaPreset*>* BGetMediaPresets();
// Reads the "*.xml" files of <presetFolder>/<module file name without extension>.
void BLoadPresetFileForPlugin(BMediaPlugin* plugin, const char* presetFolder,
                              const char* modulePath);

// The first media file that a plug-in opens for reading with the stored option (caller owns).
BMediaFile* BOpenMediaFile(const char* path, uint32_t openOption);
// The same with the mode chosen by the caller: 0 read, 1 write.
BMediaFile* BOpenMediaFile(const char* path, int32_t mode, uint32_t openOption);

// The display text of an option id 1..42, "BadTrans" for any other; valid for the process.
// English unless a localized lookup is installed (the engine's string table 300).
const char* BMediaPluginLabel(void* userData, uint32_t optionId, int32_t mode);
class BString;
// Finds the localized label of an option id; false when there is none.
using BMediaLabelLookup = bool (*)(uint32_t optionId, BString* text);
void BSetMediaLabelLookup(BMediaLabelLookup lookup);

// Capability queries. On this platform the movie reader is a media plug-in: it counts as
// available when the scan kept a media plug-in.
bool BMediaFoundationReaderAvailable();
bool BMediaKindSupported(int32_t kind);  // 0 audio, 1 video
// Lower-case extensions without the dot, sorted by bytes, without repeats; empty for other kinds.
BSortedArrayString BMediaExtensionsFull(int32_t kind);
BSortedArrayString BMediaExtensionsShort(int32_t kind);
// Major << 16 | minor of the system the lists assume (a Windows 7 or later equivalent).
int32_t BGetWindowsVersion();

// Drops every module and preset of the host (tests and shutdown only).
void BResetMediaHostForTesting();
