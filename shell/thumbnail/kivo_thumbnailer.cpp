// kivo-thumbnailer: the freedesktop thumbnailer of the program's documents.
//
//   kivo-thumbnailer [-s SIZE] INPUT OUTPUT   writes the embedded thumbnail of INPUT as a PNG
//                                             of at most SIZE pixels (default 256) a side
//   kivo-thumbnailer --register DATADIR       installs the thumbnailer entry and MIME package
//   kivo-thumbnailer --unregister DATADIR     removes them
//
// Exit status: 0 done, 1 no thumbnail or a failure (no output file is left), 2 wrong arguments.

#include "shell/thumbnail/KivoThumbnailImage.h"
#include "shell/thumbnail/KivoThumbnailRegistration.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage() {
  std::fputs("usage: kivo-thumbnailer [-s SIZE] INPUT OUTPUT\n"
             "       kivo-thumbnailer --register DATADIR | --unregister DATADIR\n",
             stderr);
  return 2;
}

int failure(const std::string& reason) {
  std::fprintf(stderr, "kivo-thumbnailer: %s\n", reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (!std::strcmp(argv[1], "--register") || !std::strcmp(argv[1], "--unregister"))) {
    std::string error;
    const bool add = !std::strcmp(argv[1], "--register");
    const int result = add ? KivoRegisterThumbnailer(argv[2], &error) : KivoUnregisterThumbnailer(argv[2], &error);
    return result == 0 ? 0 : failure(error);
  }
  long size = 256;
  int first = 1;
  if (argc == 5 && !std::strcmp(argv[1], "-s")) {
    char* end = nullptr;
    errno = 0;
    size = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end || errno || size < 1 || size > long(kKivoThumbnailSideLimit)) return usage();
    first = 3;
  } else if (argc != 3) {
    return usage();
  }
  std::string error;
  if (!KivoMakeThumbnail(argv[first], argv[first + 1], uint32_t(size), &error)) return failure(error);
  return 0;
}
