// kivo-thumbnailer: the freedesktop thumbnailer of the program's documents.
//
//   kivo-thumbnailer [-s SIZE] INPUT OUTPUT   writes the embedded thumbnail of INPUT as a PNG
//                                             of at most SIZE pixels (default 256) a side
//   kivo-thumbnailer --register DATADIR       installs the thumbnailer entry and MIME package
//   kivo-thumbnailer --unregister DATADIR     removes them
//
// Exit status: 0 done, 1 no thumbnail or a failure (no output file is left), 2 wrong arguments.

#include "shell/thumbnail/KivoThumbnail.h"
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

int failure(const char* what, const std::string& reason) {
  std::fprintf(stderr, "kivo-thumbnailer: %s: %s\n", what, reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (!std::strcmp(argv[1], "--register") || !std::strcmp(argv[1], "--unregister"))) {
    std::string error;
    const bool add = !std::strcmp(argv[1], "--register");
    const int result = add ? KivoRegisterThumbnailer(argv[2], &error) : KivoUnregisterThumbnailer(argv[2], &error);
    return result == 0 ? 0 : failure(argv[2], error);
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
  const char* input = argv[first];
  const char* output = argv[first + 1];
  std::vector<uint8_t> encoded;
  std::string error;
  if (!KivoExtractThumbnail(input, &encoded, &error)) return failure(input, error);
  KivoRgbaImage image;
  if (!KivoDecodeImage(encoded.data(), encoded.size(), uint32_t(size), &image, &error))
    return failure(input, error);
  if (!KivoWritePng(KivoFitImage(image, uint32_t(size)), output, &error)) return failure(output, error);
  return 0;
}
