#include "shell/thumbnail/KivoThumbnailRegistration.h"

#include "shell/thumbnail/KivoThumbnail.h"

#include "base/BFileReplacement.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

const char kKivoThumbnailerEntryPath[] = "thumbnailers/kivo.thumbnailer";
const char kKivoMimePackagePath[] = "mime/packages/kivo.xml";

namespace {

std::string joined(const char* folder, const char* relative) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + relative;
}

// Makes every missing folder above path.
bool make_parents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool write_file(const std::string& path, const std::string& text, std::string* error) {
  BFileReplacement out;
  if (!make_parents(path) || !out.Open(path.c_str()) || !out.Write(text.data(), text.size()) ||
      !out.Commit()) {
    *error = path + ": " + std::strerror(out.Error() ? out.Error() : errno);
    return false;
  }
  return true;
}

// Runs update-mime-database on the folder, without a shell between.
bool update_mime_database(const std::string& mimeFolder, std::string* error) {
  if (::mkdir(mimeFolder.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = mimeFolder + ": " + std::strerror(errno);
    return false;
  }
  char program[] = "update-mime-database";
  std::string folder = mimeFolder;
  char* argv[] = {program, folder.data(), nullptr};
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
  int status = 0;
  if (started != 0) {
    *error = std::string("update-mime-database: ") + std::strerror(started);
    return false;
  }
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "update-mime-database failed on " + mimeFolder;
    return false;
  }
  return true;
}

}  // namespace

std::string KivoThumbnailerEntryText() {
  return std::string(
             "[Thumbnailer Entry]\n"
             "TryExec=kivo-thumbnailer\n"
             "Exec=kivo-thumbnailer -s %s %i %o\n"
             "MimeType=") +
         kKivoDocumentMimeType + ";\n";
}

std::string KivoMimePackageText() {
  // The globs weigh more than the zip magic (40), so a .kivo container is not taken for a plain
  // zip; the magic finds the legacy text format under any name.
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"") +
         kKivoDocumentMimeType +
         "\">\n"
         "    <comment>Kivo document</comment>\n"
         "    <glob pattern=\"*.kivo\" weight=\"80\"/>\n"
         "    <glob pattern=\"*.kivoproj\" weight=\"80\"/>\n"
         "    <glob pattern=\"*.brle\" weight=\"80\"/>\n"
         "    <magic priority=\"60\">\n"
         "      <match type=\"string\" offset=\"0\" value=\"" +
         kKivoDocumentMimeType +
         "\"/>\n"
         "    </magic>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

int KivoRegisterThumbnailer(const char* dataFolder, std::string* error) {
  int result = 0;
  std::string message;
  if (!write_file(joined(dataFolder, kKivoThumbnailerEntryPath), KivoThumbnailerEntryText(), &message))
    result = 1, *error = message;
  if (!write_file(joined(dataFolder, kKivoMimePackagePath), KivoMimePackageText(), &message))
    result = 1, *error = message;
  if (!update_mime_database(joined(dataFolder, "mime"), &message)) result = 1, *error = message;
  return result;
}

int KivoUnregisterThumbnailer(const char* dataFolder, std::string* error) {
  int result = 0;
  for (const char* relative : {kKivoThumbnailerEntryPath, kKivoMimePackagePath}) {
    const std::string path = joined(dataFolder, relative);
    if (::unlink(path.c_str()) != 0) result = 1, *error = path + ": " + std::strerror(errno);
  }
  std::string message;
  if (!update_mime_database(joined(dataFolder, "mime"), &message)) result = 1, *error = message;
  return result;
}
