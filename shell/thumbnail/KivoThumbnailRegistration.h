#pragma once
// Registering the thumbnailer with the desktop: the freedesktop thumbnailer entry and the shared
// MIME database package of the program's document type, under one data folder (for example
// ~/.local/share or <prefix>/share).

#include <string>

// The two files' names under the data folder.
extern const char kKivoThumbnailerEntryPath[];  // "thumbnailers/kivo.thumbnailer"
extern const char kKivoMimePackagePath[];       // "mime/packages/kivo.xml"

// The texts of the two files.
std::string KivoThumbnailerEntryText();
std::string KivoMimePackageText();

// Writes both files under dataFolder (missing folders are made), then rebuilds the MIME
// database of dataFolder/mime. Every step is tried; 0 when all succeeded, else 1, the last
// failure's message in *error.
int KivoRegisterThumbnailer(const char* dataFolder, std::string* error);
// Removes both files, then rebuilds the MIME database; a file already missing is a failure.
int KivoUnregisterThumbnailer(const char* dataFolder, std::string* error);
