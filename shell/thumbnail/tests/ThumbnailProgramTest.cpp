// The kivo-thumbnailer program as a file manager and an installer run it, checked with the
// desktop's own tools (pngcheck, ImageMagick, gdk-pixbuf, xdg-mime, gio, xmllint).
#include "shell/thumbnail/tests/ThumbnailFixtures.h"

#include <catch2/catch.hpp>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace thumb_test;

namespace {

const std::string kProgram = Quote(KIVO_THUMBNAILER);

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The program under a cap on its address space, so that a runaway allocation fails the test;
// AddressSanitizer reserves far more than any cap, so sanitized builds run without it.
std::string Capped(const std::string& arguments) {
#if defined(__SANITIZE_ADDRESS__)
  return kProgram + " " + arguments + " 2>&1";
#else
  return "ulimit -v 600000; " + kProgram + " " + arguments + " 2>&1";
#endif
}

double Psnr(const std::string& a, const std::string& b) {
  std::string out;
  // compare exits 1 when the images differ at all; the metric goes to standard error.
  Run("compare -metric PSNR " + Quote(a) + " " + Quote(b) + " null: 2>&1", &out);
  if (out.rfind("inf", 0) == 0) return 1000;
  return std::atof(out.c_str());
}

std::string ContentType(const std::string& dataHome, const std::string& path) {
  std::string out;
  Run("env XDG_DATA_HOME=" + Quote(dataHome) + " XDG_DATA_DIRS=/usr/share gio info -a standard::content-type " +
          Quote(path) + " 2>&1",
      &out);
  const size_t at = out.find("standard::content-type: ");
  if (at == std::string::npos) return out;
  return out.substr(at + 24, out.find('\n', at) - at - 24);
}

}  // namespace

TEST_CASE("Every document kind becomes a fitted PNG that the desktop's tools accept", "[thumbnail]") {
  const std::string jpegPath = Scratch("thumb.jpg");
  WriteFile(jpegPath, MakeJpeg(512, 384));
  const std::string b64 = Base64(ReadFile(jpegPath));
  const std::string folder = Scratch("");
  WriteFile(Scratch("legacy.brle"), LegacyDocument(b64));
  WriteFile(Scratch("compact.kivoproj"), JsonProject(b64, false));
  WriteFile(Scratch("Project.kivoproj"), JsonProject(b64, true));
  WriteContainer(Scratch("writer.kivo"), {{"preview.jpg", "x"}, {"Project.kivoproj", JsonProject(b64, false)}});
  REQUIRE(Run("cd " + Quote(folder) + " && zip -X -q zip.kivo Project.kivoproj") == 0);

  // The references: ImageMagick's and gdk-pixbuf's own reduction of the embedded JPEG.
  const std::string magick = Scratch("magick.png"), pixbuf = Scratch("pixbuf.png");
  REQUIRE(Run("convert " + Quote(jpegPath) + " -resize 256x256 " + Quote(magick)) == 0);
  REQUIRE(Run("gdk-pixbuf-thumbnailer -s 256 " + Quote(jpegPath) + " " + Quote(pixbuf)) == 0);

  for (const char* name : {"legacy.brle", "compact.kivoproj", "Project.kivoproj", "writer.kivo", "zip.kivo"}) {
    INFO(name);
    const std::string out = Scratch(std::string(name) + ".png");
    REQUIRE(Run(Capped("-s 256 " + Quote(Scratch(name)) + " " + Quote(out))) == 0);
    uint32_t width = 0, height = 0;
    Bytes rgba;
    REQUIRE(ReadPng(out, &width, &height, &rgba));
    CHECK((width == 256 && height == 192));
    // First row at the top: the fixture's top half is red, its bottom half blue.
    CHECK((rgba[0] > 180 && rgba[2] < 60));
    CHECK((rgba[rgba.size() - 4] < 60 && rgba[rgba.size() - 2] > 160));
    CHECK(Run("pngcheck -q " + Quote(out)) == 0);
    std::string identified;
    Run("identify -format '%m %wx%h' " + Quote(out), &identified);
    CHECK(identified == "PNG 256x192");
    CHECK(Psnr(out, magick) >= 35.0);
    CHECK(Psnr(out, pixbuf) >= 35.0);
  }
  // Never enlarged; an existing output is replaced.
  const std::string out = Scratch("big.png");
  WriteFile(out, std::string("old"));
  REQUIRE(Run(kProgram + " -s 1024 " + Quote(Scratch("zip.kivo")) + " " + Quote(out)) == 0);
  uint32_t width = 0, height = 0;
  Bytes rgba;
  REQUIRE(ReadPng(out, &width, &height, &rgba));
  CHECK((width == 512 && height == 384));
}

TEST_CASE("Without a thumbnail the program exits 1 and leaves no file; wrong arguments exit 2",
          "[thumbnail]") {
  const std::string b64 = Base64(MakeJpeg(64, 48));
  WriteFile(Scratch("none.brle"), std::string("application/x-vnd.qk_kivodoc\r\n{\r\n}\r\n"));
  WriteFile(Scratch("gif.kivoproj"), JsonProject("R0lGODlhAQABAAAAACw=", false));
  WriteFile(Scratch("junk.kivoproj"), JsonProject(b64.substr(0, 40) + "%%" + b64.substr(40), false));
  WriteFile(Scratch("inflates.kivo"), RawZip({{"Project.kivoproj", DeflatedZeros(uint64_t(1) << 30), 8, 1024, 0}}));
  WriteContainer(Scratch("whole.kivo"), {{"Project.kivoproj", JsonProject(b64, false)}});
  const Bytes whole = ReadFile(Scratch("whole.kivo"));
  WriteFile(Scratch("cut.kivo"), Bytes(whole.begin(), whole.begin() + long(whole.size() - 30)));
  // A JPEG header claiming 30000 x 30000 pixels.
  Bytes huge = MakeJpeg(16, 16);
  for (size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = huge[i + 7] = 30000 >> 8;
      huge[i + 6] = huge[i + 8] = 30000 & 255;
      break;
    }
  WriteFile(Scratch("huge.kivoproj"), JsonProject(Base64(huge), true));
  const std::string out = Scratch("out.png");
  const std::string inputs[] = {"none.brle", "gif.kivoproj", "junk.kivoproj", "inflates.kivo", "cut.kivo",
                                "huge.kivoproj", "missing.kivo"};
  for (const std::string& input : inputs) {
    INFO(input);
    std::string message;
    CHECK(Run(Capped("-s 128 " + Quote(Scratch(input)) + " " + Quote(out)), &message) == 1);
    CHECK(message.find("kivo-thumbnailer: ") == 0);
    CHECK_FALSE(Exists(out));
  }
  CHECK(Run(Capped("-s 128 /dev/zero " + Quote(out))) == 1);
  CHECK_FALSE(Exists(out));
  // An output in a missing folder.
  CHECK(Run(Capped("-s 128 " + Quote(Scratch("whole.kivo")) + " " + Quote(Scratch("no/such/out.png")))) == 1);
  for (const char* arguments : {"", "-s 0 a b", "-s 12x a b", "-s 256 a", "a", "--register", "-x 5 a b"})
    CHECK(Run(kProgram + " " + arguments + " 2>/dev/null") == 2);
}

TEST_CASE("Registration makes the desktop know the document type, and unregistration undoes it",
          "[thumbnail]") {
  const std::string data = Scratch("data");
  REQUIRE(Run(kProgram + " --register " + Quote(data)) == 0);
  const std::string entry = data + "/thumbnailers/kivo.thumbnailer", mime = data + "/mime/packages/kivo.xml";
  std::string out;
  REQUIRE(Run("python3 -c 'import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
              "c.optionxform=str; c.read(sys.argv[1]); e=c[\"Thumbnailer Entry\"]; "
              "print(e[\"TryExec\"]); print(e[\"Exec\"]); print(e[\"MimeType\"])' " + Quote(entry),
              &out) == 0);
  CHECK(out == "kivo-thumbnailer\nkivo-thumbnailer -s %s %i %o\napplication/x-vnd.qk_kivodoc;\n");
  CHECK(Run("xmllint --noout " + Quote(mime) + " 2>&1") == 0);

  // The three extensions and the legacy text under any name get the type; a plain zip stays one.
  const std::string b64 = Base64(MakeJpeg(8, 8));
  WriteContainer(Scratch("x.kivo"), {{"Project.kivoproj", JsonProject(b64, false)}});
  WriteContainer(Scratch("plain.zip"), {{"Project.kivoproj", JsonProject(b64, false)}});
  WriteFile(Scratch("x.kivoproj"), JsonProject(b64, true));
  WriteFile(Scratch("x.brle"), LegacyDocument(b64));
  WriteFile(Scratch("legacy-without-extension"), LegacyDocument(b64));
  for (const char* name : {"x.kivo", "x.kivoproj", "x.brle", "legacy-without-extension"}) {
    INFO(name);
    CHECK(ContentType(data, Scratch(name)) == "application/x-vnd.qk_kivodoc");
  }
  CHECK(ContentType(data, Scratch("plain.zip")) == "application/zip");
  Run("env XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME=" + Quote(data) +
          " XDG_DATA_DIRS=/usr/share xdg-mime query filetype " + Quote(Scratch("x.kivo")),
      &out);
  CHECK(out == "application/x-vnd.qk_kivodoc\n");

  REQUIRE(Run(kProgram + " --unregister " + Quote(data)) == 0);
  CHECK_FALSE(Exists(entry));
  CHECK_FALSE(Exists(mime));
  CHECK(ContentType(data, Scratch("x.kivo")) == "application/zip");
  // A second unregistration finds nothing to remove, and says so.
  CHECK(Run(kProgram + " --unregister " + Quote(data) + " 2>&1", &out) == 1);
  CHECK(out.find("No such file") != std::string::npos);

  // A failed entry does not stop the next: with "thumbnailers" taken by a file, the MIME package
  // is still written, and the failure decides the exit status.
  const std::string blocked = Scratch("blocked");
  mkdir(blocked.c_str(), 0777);
  WriteFile(blocked + "/thumbnailers", std::string("a file"));
  CHECK(Run(kProgram + " --register " + Quote(blocked) + " 2>&1", &out) == 1);
  CHECK(out.find("thumbnailers") != std::string::npos);
  CHECK(Exists(blocked + "/mime/packages/kivo.xml"));
}

TEST_CASE("Installing puts the program, its entry and the MIME package under the prefix", "[thumbnail]") {
  const std::string prefix = Scratch("prefix");
  REQUIRE(Run("cmake --install " + Quote(KIVO_BUILD_DIR) + " --component thumbnailer --prefix " + Quote(prefix) +
              " >/dev/null") == 0);
  CHECK(access((prefix + "/bin/kivo-thumbnailer").c_str(), X_OK) == 0);
  std::string exec;
  Run("grep '^Exec=' " + Quote(prefix + "/share/thumbnailers/kivo.thumbnailer"), &exec);
  CHECK(exec == "Exec=kivo-thumbnailer -s %s %i %o\n");
  CHECK(Run("xmllint --noout " + Quote(prefix + "/share/mime/packages/kivo.xml") + " 2>&1") == 0);
  // The MIME database under the prefix was rebuilt with the type.
  std::string types;
  Run("cat " + Quote(prefix + "/share/mime/types"), &types);
  CHECK(types.find("application/x-vnd.qk_kivodoc") != std::string::npos);
}
