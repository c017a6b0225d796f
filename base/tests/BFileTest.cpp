#include "base/BFile.h"

#include <catch2/catch.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string fixture_path(const char* name) {
  return std::string(KIVO_TEST_BINARY_DIR) + "/" + name;
}

std::string write_fixture(const char* name, const std::string& bytes) {
  const std::string path = fixture_path(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int run(const std::string& command) {
  return std::system(command.c_str());
}

}  // namespace

TEST_CASE("line readers on plain and gzip files alike", "[base][BFile]") {
  const std::string text = "ab\r\ncd";
  const std::string plain = write_fixture("lines.txt", text);
  REQUIRE(run("gzip -c '" + plain + "' > '" + plain + ".gz'") == 0);

  for (const std::string& path : {plain, plain + ".gz"}) {
    INFO(path);
    BZFile z(path.c_str(), "rb");
    REQUIRE(z.IsOpen());
    char buf[16];
    CHECK(z.ReadLine(buf, 16) == 4);
    CHECK(std::string(buf) == "ab\r\n");
    CHECK(z.ReadLine(buf, 16) == 2);
    CHECK(std::string(buf) == "cd");
    CHECK(z.ReadLine(buf, 16) == 0);
    CHECK(z.GetChar() == -1);
    z.Close();
    CHECK(z.GetChar() == -1);  // closed: the end, not a zero byte
  }
  BFile f(plain.c_str(), "rb");
  CHECK(f.GetSize() == 6);
  BZFile zplain(plain.c_str(), "rb");
  CHECK(zplain.GetSize() == 6);
  BZFile zgz((plain + ".gz").c_str(), "rb");
  CHECK(zgz.GetSize() == -1);  // not known for a compressed stream
}

namespace {

// The line rules character by character, as the readers must give them: up to a line end (LF,
// CR or a zero byte) that is kept; CR LF is one line end; at most limit characters.
std::vector<std::string> reference_lines(const std::string& text, size_t limit) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    std::string line;
    while (i < text.size() && line.size() < limit) {
      const char c = text[i++];
      line += c;
      if (c == '\r') {
        if (i < text.size() && text[i] == '\n' && line.size() < limit)
          line += text[i++];
        break;
      }
      if (c == '\n' || c == 0)
        break;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST_CASE("line readers agree with the line rules across buffer boundaries", "[base][BFile]") {
  // Short lines of every ending, and endings placed on the 64 KiB block boundaries.
  std::string text;
  const char* pieces[] = {"abc\n", "x\r\n", "\r", "\n", "" /* a zero byte */, "word ",
                          "\r\r\n", "long line of text here "};
  unsigned state = 12345;
  while (text.size() < 3 * 65536 + 500) {
    state = state * 1103515245u + 12345u;
    const size_t k = (state >> 16) % 8;
    text += k == 4 ? std::string(1, '\0') : std::string(pieces[k]);
    if (text.size() > 65530 && text.size() < 65536)
      text += std::string(65535 - text.size(), 'p') + "\r\n";  // CR ends block one
    if (text.size() > 131066 && text.size() < 131072)
      text += std::string(131071 - text.size(), 'q') + "\r";  // a lone CR ends block two
  }
  const std::string plain = write_fixture("boundaries.txt", text);
  REQUIRE(run("gzip -c '" + plain + "' > '" + plain + ".gz'") == 0);
  for (const std::string& path : {plain, plain + ".gz"}) {
    for (int32_t size : {2, 3, 4, 9, 200, 1 << 20}) {
      CAPTURE(path, size);
      const auto expected = reference_lines(text, static_cast<size_t>(size - 1));
      BZFile f(path.c_str(), "rb");
      std::vector<char> buffer(static_cast<size_t>(size));
      std::vector<std::string> got;
      for (int32_t n; (n = f.ReadLine(buffer.data(), size)) > 0;)
        got.emplace_back(buffer.data(), static_cast<size_t>(n));
      CHECK(got == expected);
    }
    const auto expected = reference_lines(text, std::string::npos);
    BZFile f(path.c_str(), "rb");
    BString line;
    std::vector<std::string> got;
    CHECK(f.UngetChar('>'));  // a pushed-back character starts the first line
    for (int32_t n; (n = f.ReadLine(&line)) > 0;)
      got.emplace_back(line.String(), static_cast<size_t>(n));
    REQUIRE_FALSE(got.empty());
    CHECK(got.front() == ">" + expected.front());
    CHECK(std::vector<std::string>(got.begin() + 1, got.end()) ==
          std::vector<std::string>(expected.begin() + 1, expected.end()));
  }
}

TEST_CASE("trimmed lines, words and numbers", "[base][BFile]") {
  const std::string path = write_fixture("tokens.txt",
                                         "  \"C:\\My Files\\a.obj\"  \n\"two words\" "
                                         "next\n-12x\nx\n1.5e-3,1.2.3 99999999999 \"open\n");
  BFile f(path.c_str(), "rb");
  char buf[64];
  CHECK(f.ReadTrimmedLine(buf, 64, true) == 17);
  CHECK(std::string(buf) == "C:\\My Files\\a.obj");
  BString word;
  CHECK(f.ReadWord(&word));
  CHECK(word == "two words");
  CHECK(f.ReadWord(buf, 64));
  CHECK(std::string(buf) == "next");
  int32_t n = 0;
  CHECK(f.ReadLong(&n));
  CHECK(n == -12);
  CHECK(f.GetChar() == 'x');
  CHECK_FALSE(f.ReadLong(&n));
  CHECK(f.GetChar() == 'x');
  double d = 0;
  CHECK(f.ReadDouble(&d));
  CHECK(d == 0.0015);
  CHECK(f.GetChar() == ',');
  CHECK(f.ReadDouble(&d));
  CHECK(d == 1.2);
  CHECK(f.ReadDouble(&d));
  CHECK(d == Approx(0.3));
  CHECK_FALSE(f.ReadLong(&n));  // does not fit 32 bits
  CHECK(n == 2147483647);
  CHECK(f.ReadWord(buf, 64));
  CHECK(std::string(buf) == "open");  // an unclosed quote keeps its last letter
  CHECK(f.GetChar() == '\n');
  CHECK(f.UngetChar('a'));
  CHECK_FALSE(f.UngetChar('b'));
}

TEST_CASE("logical lines join continuations and always end in a terminator", "[base][BFile]") {
  const std::string path = write_fixture("logical.txt", "a \\\nb\rx\r\n\ny\r\nlast");
  BZFile f(path.c_str(), "rb");
  char buf[32];
  std::memset(buf, 'Z', sizeof buf);
  REQUIRE(f.ReadLogicalLine(buf, 32));
  CHECK(std::string(buf) == "a   b\n");  // its blank, the backslash, the line end
  REQUIRE(f.ReadLogicalLine(buf, 32));
  CHECK(std::string(buf) == "x\n");
  REQUIRE(f.ReadLogicalLine(buf, 32));
  CHECK(std::string(buf) == "y\n");  // the lone LF after CR LF is no empty line
  std::memset(buf, 'Z', sizeof buf);
  REQUIRE(f.ReadLogicalLine(buf, 32));
  CHECK(std::string(buf) == "last\n");
  std::memset(buf, 'Z', sizeof buf);
  CHECK_FALSE(f.ReadLogicalLine(buf, 32));
  CHECK(buf[0] == 0);
}

TEST_CASE("the line hooks see every trimmed line", "[base][BFile]") {
  BSetFileLineHooks(
      [](char* line, int32_t size) {
        if (std::strcmp(line, "swap") == 0)
          std::snprintf(line, static_cast<size_t>(size), "%s", "swapped");
      },
      [](BString* line) {
        if (*line == "swap")
          *line = "swapped too";
      });
  const std::string path = write_fixture("hooks.txt", "swap\n  swap\t\r\n");
  BFile f(path.c_str(), "rb");
  char buf[32];
  CHECK(f.ReadTrimmedLine(buf, 32, false) == 7);
  CHECK(std::string(buf) == "swapped");
  BString s;
  CHECK(f.ReadTrimmedLine(&s, false) == 11);
  CHECK(s == "swapped too");
  BSetFileLineHooks(nullptr, nullptr);
}

TEST_CASE("writing: text mode, gzip output and numbers in any locale", "[base][BFile]") {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a decimal comma, when installed

  const std::string plain = fixture_path("written.txt");
  BFile* w = BOpenFile(plain.c_str(), 0x302, false);  // create, text mode
  REQUIRE(w);
  CHECK_FALSE(dynamic_cast<BZFile*>(w));
  CHECK(w->Printf("v %.2f\n", 1.5));
  CHECK(w->Printf("%s", ""));
  CHECK(w->Close());
  delete w;
  CHECK(read_all(plain) == "v 1.50\r\n");

  const std::string gz = fixture_path("written.hvz");
  BFile* z = BOpenFile(gz.c_str(), 0x202, true);
  REQUIRE(dynamic_cast<BZFile*>(z));
  for (int i = 0; i < 1000; ++i)
    CHECK(z->Printf("line %d %g\n", i, i * 0.5));
  CHECK(z->Close());
  delete z;
  CHECK(run("gzip -t '" + gz + "'") == 0);
  CHECK(run("zcat '" + gz + "' | sed -n 3p | grep -qx 'line 2 1'") == 0);
  BFile* more = BOpenFile(gz.c_str(), 0x002, true);  // append: a second gzip member
  REQUIRE(more);
  CHECK(more->Printf("appended\n"));
  delete more;
  CHECK(run("gzip -t '" + gz + "' && zcat '" + gz + "' | tail -n 1 | grep -qx appended") == 0);

  BFile* r = BOpenFile(gz.c_str(), 0x001, false);
  REQUIRE(dynamic_cast<BZFile*>(r));
  int32_t i = 0;
  double v = 0;
  BString word;
  r->ReadWord(&word);
  CHECK(r->ReadLong(&i));
  CHECK(r->ReadDouble(&v));
  CHECK((word == "line" && i == 0 && v == 0.0));
  r->ReadWord(&word);
  r->ReadLong(&i);
  r->ReadDouble(&v);
  CHECK(v == 0.5);
  delete r;
  std::setlocale(LC_NUMERIC, saved.c_str());

  CHECK(BOpenFile(fixture_path("missing/none.txt").c_str(), 0x001, false) == nullptr);
}

TEST_CASE("a failed write leaves the previous file whole", "[base][BFile]") {
  const std::string path = write_fixture("keep.txt", "good contents\n");
  {
    BFile f(path.c_str(), "wb");
    REQUIRE(f.IsOpen());
    f.Printf("partial");
    CHECK(read_all(path) == "good contents\n");  // untouched until Close
  }
  CHECK(read_all(path) == "partial");

  // Writing into a full device fails: the old file stays.
  struct stat st;
  if (stat("/dev/full", &st) == 0) {
    BFile full("/dev/full", "ab");
    if (full.IsOpen()) {
      std::string big(1 << 17, 'x');
      full.Printf("%s", big.c_str());
      CHECK_FALSE(full.Close());
    }
  }
  CHECK(BFile((fixture_path("nofolder/x.txt")).c_str(), "wb").IsOpen() == false);
}

TEST_CASE("a replaced file keeps its permissions, links and folder letter case", "[base][BFile]") {
  const std::string folder = fixture_path("Replace");
  run("rm -rf '" + folder + "' && mkdir -p '" + folder + "/Sub'");
  const std::string real = folder + "/real.txt";
  write_fixture("Replace/real.txt", "old");
  chmod(real.c_str(), 0640);
  REQUIRE(symlink(real.c_str(), (folder + "/link.txt").c_str()) == 0);
  {
    BFile f((folder + "/link.txt").c_str(), "wt");
    REQUIRE(f.IsOpen());
    CHECK(f.Printf("new\n"));
    CHECK(f.Close());
  }
  struct stat st;
  REQUIRE(lstat((folder + "/link.txt").c_str(), &st) == 0);
  CHECK(S_ISLNK(st.st_mode));
  CHECK(read_all(real) == "new\r\n");
  REQUIRE(stat(real.c_str(), &st) == 0);
  CHECK((st.st_mode & 0777) == 0640);

  // A document written on Windows names the folder in another letter case.
  BFile* w = BOpenFile((folder + "/SUB/made.txt").c_str(), 0x202, false);
  REQUIRE(w);
  delete w;
  CHECK(read_all(folder + "/Sub/made.txt").empty());
  REQUIRE(stat((folder + "/Sub/made.txt").c_str(), &st) == 0);
}

TEST_CASE("positions stay right while reading through the buffer", "[base][BFile]") {
  std::string bytes;
  for (int i = 0; i < 20000; ++i)
    bytes += std::to_string(i % 10);
  const std::string path = write_fixture("positions.txt", bytes);
  BFile f(path.c_str(), "rb");
  for (int i = 0; i < 100; ++i)
    f.GetChar();
  CHECK(f.Tell() == 100);
  CHECK(f.Seek(5, SEEK_CUR) == 0);
  CHECK(f.Tell() == 105);
  CHECK(f.GetChar() == '5');
  CHECK(f.Rewind());
  CHECK(f.GetChar() == '0');
  CHECK(f.Seek(19999, SEEK_SET) == 0);
  CHECK(f.GetChar() == '9');
  CHECK(f.GetChar() == -1);
}

TEST_CASE("an over-long number never writes past the number scratch", "[base][BFile]") {
  // 2,046 digits fill the scratch to its last free place; the exponent and its sign follow.
  const std::string digits(2046, '1');
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {{digits + "e-5 7", false}, {digits + "E+5 7", false},
                        {"-" + digits + ".5e5 7", false}, {std::string(5000, '2') + " 7", false},
                        {"1" + std::string(200, '0') + "e-200 7", true}};
  for (const Case& c : cases) {
    const std::string path = write_fixture("long-number.txt", c.text);
    BFile f(path.c_str(), "rb");
    double d = 0;
    CHECK(f.ReadDouble(&d) == c.ok);
    if (c.ok)
      CHECK(d == Approx(1.0));
    int32_t next = 0;
    CHECK(f.ReadLong(&next));  // the whole number was consumed
    CHECK(next == 7);
  }
}

namespace {

std::string gzip_fixture(const char* name, const std::string& bytes) {
  const std::string path = fixture_path(name);
  BFile* w = BOpenFile(path.c_str(), 0x202, true);
  REQUIRE(w);
  REQUIRE(w->Printf("%s", bytes.c_str()));
  REQUIRE(w->Close());
  delete w;
  return read_all(path);
}

}  // namespace

TEST_CASE("damaged gzip data is reported, keeping the bytes before the damage", "[base][BFile]") {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i)
    text += std::to_string(i * 7919 % 100003) + (i % 13 ? " " : "\n");
  text.resize(300000);
  const std::string good = gzip_fixture("damaged.gz", text);
  struct Case {
    const char* what;
    std::string bytes;
    size_t atLeast;  // bytes that must come through unchanged
  };
  std::string badCrc = good, badLength = good;
  badCrc[good.size() - 8] ^= 0x01;
  badLength[good.size() - 2] ^= 0x01;
  const Case cases[] = {{"check value", badCrc, text.size()},
                        {"length", badLength, text.size()},
                        {"cut stream", good.substr(0, good.size() / 2), 1000}};
  for (const Case& c : cases) {
    CAPTURE(c.what);
    const std::string path = write_fixture("damaged.gz", c.bytes);
    BZFile f(path.c_str(), "rb");
    std::string got;
    for (int ch = f.GetChar(); ch >= 0; ch = f.GetChar())
      got += static_cast<char>(ch);
    CHECK(got.size() >= c.atLeast);
    CHECK(got == text.substr(0, got.size()));
    CHECK(f.HadReadError());
    CHECK_FALSE(f.Close());
  }
  const std::string path = write_fixture("sound.gz", good);
  BZFile f(path.c_str(), "rb");
  BString line;
  while (f.ReadLine(&line) > 0) {
  }
  CHECK_FALSE(f.HadReadError());
  CHECK(f.Close());
}
