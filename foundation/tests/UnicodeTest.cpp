#include "foundation/QK_String.h"
#include "foundation/QK_Unicode.h"
#include "foundation/tests/TempFolder_p.h"

#include <catch2/catch.hpp>

#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// iconv's verdict on a UTF-8 byte sequence: its UTF-16LE bytes, or nothing when it rejects it.
bool iconv_utf16(const std::string& utf8, std::u16string* out) {
  TempFolder dir;
  std::ofstream(dir / "in", std::ios::binary) << utf8;
  const std::string cmd = "iconv -f UTF-8 -t UTF-16LE '" + (dir / "in") + "' > '" + (dir / "out") + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return false;
  std::ifstream in(dir / "out", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  out->clear();
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out->push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return true;
}

}  // namespace

TEST_CASE("UTF-8 to UTF-16 agrees with iconv on legal and illegal input", "[foundation][unicode]") {
  const std::string rows[] = {
      "plain", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF",
      "\xF4\x8F\xBF\xBF",  // U+10FFFF
      "\xC0\x80",          // overlong zero
      "\xE0\x80\xAF",      // overlong slash
      "\xED\xA0\x80",      // encoded surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "a\x80",             // stray continuation byte
      "\xF8\x88\x80\x80\x80", "\xFF",
  };
  for (const std::string& row : rows) {
    INFO(row);
    std::u16string expected;
    const bool legal = iconv_utf16(row, &expected);
    char16_t buffer[32];
    const char* source = row.data();
    char16_t* target = buffer;
    const QK_ConversionResult r = QK_ConvertUtf8ToUtf16(source, row.data() + row.size(), target, buffer + 32);
    CHECK((r == kConversionOK) == legal);
    if (legal) CHECK(std::u16string(buffer, target) == expected);
    std::unique_ptr<char16_t, FreeDeleter> whole(QK_NewWideFromUtf8(row.c_str()));
    CHECK(std::u16string(whole.get()) == (legal ? expected : std::u16string()));
  }
}

TEST_CASE("range converters stop where the Unicode rules say", "[foundation][unicode]") {
  const char16_t lone[] = {u'a', 0xD83D};
  const char16_t* s16 = lone;
  char out[16];
  char* t8 = out;
  CHECK(QK_ConvertUtf16ToUtf8(s16, lone + 2, t8, out + 16) == kSourceExhausted);
  CHECK(s16 == lone + 1);
  CHECK(t8 == out + 1);

  const char16_t low[] = {0xDC00, u'b'};
  s16 = low;
  t8 = out;
  CHECK(QK_ConvertUtf16ToUtf8(s16, low + 2, t8, out + 16) == kSourceIllegal);

  const std::string emoji = "\xF0\x9F\x98\x80";
  const char* s8 = emoji.data();
  char16_t one[1];
  char16_t* t16 = one;
  CHECK(QK_ConvertUtf8ToUtf16(s8, s8 + 4, t16, one + 1) == kTargetExhausted);
  CHECK(t16 == one);
  CHECK(s8 == emoji.data());

  s8 = emoji.data();
  t16 = one;
  CHECK(QK_ConvertUtf8ToUtf16(s8, s8 + 3, t16, one + 1) == kSourceExhausted);

  char32_t cp[2];
  char32_t* t32 = cp;
  s8 = emoji.data();
  CHECK(QK_ConvertUtf8ToUtf32(s8, s8 + 4, t32, cp + 2) == kConversionOK);
  CHECK(cp[0] == 0x1F600);
}

TEST_CASE("illegal bytes near the end are illegal, not cut short", "[foundation][unicode]") {
  // The lead byte and every byte present decide before the length left does: only a legal start
  // of a character counts as cut by the end (and is left out of a whole text).
  const struct {
    std::string bytes;
    QK_ConversionResult result;
    size_t stop;  // where the source stays
    std::u16string whole;
  } rows[] = {
      {"ab\xE2(", kSourceIllegal, 2, u""},
      {"ab\xE2\x82(", kSourceIllegal, 2, u""},
      {"ab\xF5", kSourceIllegal, 2, u""},
      {"ab\xFF", kSourceIllegal, 2, u""},
      {"ab\xF8\x88", kSourceIllegal, 2, u""},
      {"ab\xC1", kSourceIllegal, 2, u""},
      {"ab\xE0\x80", kSourceIllegal, 2, u""},   // overlong even before its last byte
      {"ab\xED\xA0", kSourceIllegal, 2, u""},   // a surrogate
      {"ab\xF4\x90", kSourceIllegal, 2, u""},   // past U+10FFFF
      {"ab\xE2\x82", kSourceExhausted, 2, u"ab"},
      {"ab\xF0\x9F\x98", kSourceExhausted, 2, u"ab"},
      {"ab\xC3", kSourceExhausted, 2, u"ab"},
  };
  for (const auto& row : rows) {
    CAPTURE(row.bytes);
    char16_t buffer[16];
    const char* source = row.bytes.data();
    char16_t* target = buffer;
    CHECK(QK_ConvertUtf8ToUtf16(source, row.bytes.data() + row.bytes.size(), target, buffer + 16) ==
          row.result);
    CHECK(static_cast<size_t>(source - row.bytes.data()) == row.stop);
    CHECK(target == buffer + 2);
    char32_t points[16];
    char32_t* target32 = points;
    source = row.bytes.data();
    CHECK(QK_ConvertUtf8ToUtf32(source, row.bytes.data() + row.bytes.size(), target32, points + 16) ==
          row.result);
    std::unique_ptr<char16_t, FreeDeleter> whole(QK_NewWideFromUtf8(row.bytes.c_str()));
    CHECK(std::u16string(whole.get()) == row.whole);
    CHECK(QK_IsLegalUtf8(row.bytes.data() + 2, static_cast<int32_t>(row.bytes.size() - 2)) == false);
  }
  CHECK(QK_IsLegalUtf8("\xE2\x82\xAC", 3));
  CHECK(QK_IsLegalUtf8("\xF4\x8F\xBF\xBF", 4));
  CHECK_FALSE(QK_IsLegalUtf8("\xE2\x82\xAC", 2));
}

TEST_CASE("the converters agree with ICU on random text", "[foundation][unicode]") {
  // Bytes and units drawn from the places where the rules change, in runs long enough for the
  // word-at-a-time paths.
  const unsigned char bytes[] = {'a', 'z', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  const char16_t units[] = {u'a', 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00,
                            0xDFFF, 0xE000, 0xFFFF};
  uint32_t seed = 12345;
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 3000; ++round) {
    std::string utf8;
    const int length = static_cast<int>(next() % 24);
    for (int i = 0; i < length; ++i)
      utf8 += next() % 3 ? 'x' : static_cast<char>(bytes[next() % sizeof bytes]);
    UChar expected[64];
    int32_t expectedLength = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(expected, 64, &expectedLength, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    char16_t got[64];
    const char* source = utf8.data();
    char16_t* target = got;
    const QK_ConversionResult r = QK_ConvertUtf8ToUtf16(source, utf8.data() + utf8.size(), target, got + 64);
    CAPTURE(utf8);
    REQUIRE((r == kConversionOK) == U_SUCCESS(status));
    if (r == kConversionOK)
      REQUIRE(std::u16string(got, target) == std::u16string(reinterpret_cast<char16_t*>(expected), expectedLength));

    std::u16string utf16;
    for (int i = 0; i < length; ++i) utf16 += next() % 3 ? u'y' : units[next() % (sizeof units / 2)];
    char expected8[256];
    status = U_ZERO_ERROR;
    u_strToUTF8(expected8, 256, &expectedLength, reinterpret_cast<const UChar*>(utf16.data()),
                static_cast<int32_t>(utf16.size()), &status);
    char got8[256];
    const char16_t* source16 = utf16.data();
    char* target8 = got8;
    const QK_ConversionResult r16 = QK_ConvertUtf16ToUtf8(source16, utf16.data() + utf16.size(), target8, got8 + 256);
    REQUIRE((r16 == kConversionOK) == U_SUCCESS(status));
    if (r16 == kConversionOK) REQUIRE(std::string(got8, target8) == std::string(expected8, expectedLength));
  }
}

TEST_CASE("whole-text converters", "[foundation][unicode]") {
  const std::string ascii(3000, 'a');
  const char16_t* first = QK_WideFromUtf8(ascii.c_str());
  CHECK(std::u16string(first).size() == 2046);
  for (int i = 0; i < 3; ++i) QK_WideFromUtf8("x");
  CHECK(QK_WideFromUtf8("fifth") == first);  // the ring has four buffers

  std::u16string cjk(1000, u'\u6F22');
  std::unique_ptr<char, FreeDeleter> utf8(QK_NewUtf8FromWide(cjk.c_str()));
  CHECK(std::string(utf8.get()).size() == 3000);
  const char16_t bad[] = {u'a', 0xDC00, 0};
  CHECK(std::string(QK_Utf8FromWide(bad)).empty());
  CHECK(std::u16string(QK_WideFromUtf8(nullptr)).empty());
  char* array = nullptr;
  QK_NewUtf8FromWideArray(&array, u"\u00e9");
  CHECK(std::string(array) == "\xC3\xA9");
  delete[] array;

  std::unique_ptr<char16_t, FreeDeleter> nfd(QK_NormalizeDecomposed(u"Caf\u00e9"));
  CHECK(std::u16string(nfd.get()) == u"Cafe\u0301");
}

TEST_CASE("character counting and abbreviation", "[foundation][transform]") {
  const QK_String mixed("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  CHECK(mixed.Utf8Length() == 4);
  CHECK(mixed.Length() == 10);
  CHECK(QK_Utf8LastCharStart(mixed.Buffer(), 5) == 3);
  CHECK(QK_Utf8NextIndex(mixed.Buffer(), 1) == 3);

  struct Row { int32_t max; bool ellipsis; int32_t mode; const char* out; };
  const Row rows[] = {
      {6, true, 1, "a\xE2\x80\xA6ghij"}, {6, true, 2, "abcd\xE2\x80\xA6j"},
      {6, true, 3, "abcde\xE2\x80\xA6"}, {6, false, 3, "abcdef"}, {6, true, 0, "abcdefghij"},
      {10, true, 3, "abcdefghi\xE2\x80\xA6"}, {20, true, 3, "abcdefghij"}, {1, true, 3, "a"},
  };
  for (const Row& row : rows) {
    QK_String s("abcdefghij");
    s.Abbreviate(row.max, row.ellipsis, row.mode);
    INFO(row.max << " " << row.mode);
    CHECK(std::string(s.Buffer()) == row.out);
  }
  QK_String accents("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");  // cuts between characters, not bytes
  accents.Abbreviate(3, true, 3);
  CHECK(std::string(accents.Buffer()) == "\xC3\xA9\xC3\xA9\xE2\x80\xA6");
}

TEST_CASE("file names, identifiers and line ends", "[foundation][transform]") {
  QK_String name("a<b>c:d\"e/f\\g|h?i*j^k.png");
  name.MakeValidFileName();
  CHECK(std::string(name.Buffer()) == "a_b_c_d_e_f_g_h_i_j_k.png");
  struct Row { const char* in; const char* out; };
  for (const Row& row : {Row{"1abc", "_1abc"}, Row{"-1", "1"}, Row{"a b.c", "abc"}, Row{"", ""}}) {
    QK_String s(row.in);
    s.MakeIdentifier();
    CHECK(std::string(s.Buffer()) == row.out);
  }
  QK_String lines("a\r\nb\rc\n");
  lines.ConvertLineEndings(true);
  CHECK(std::string(lines.Buffer()) == "a\nb\nc\n");
  QK_String crlf("a\nb\r\nc\r");
  crlf.ConvertLineEndings(false);
  CHECK(std::string(crlf.Buffer()) == "a\r\nb\r\nc\r");
}

TEST_CASE("escapes and encodings", "[foundation][transform]") {
  CHECK(std::string(QK_String("C:\\My Docs\\a#1%.png").URLEncodedPath().Buffer()) == "C:/My%20Docs/a%231%25.png");
  CHECK(std::string(QK_String("a%20b%253C").URLDecodedPath().Buffer()) == "a b<");
  CHECK(std::string(QK_String("<a & 'b'> \"&amp;\"").XmlEscape().Buffer()) ==
        "&lt;a &amp; &apos;b&apos;&gt; &quot;&amp;amp;&quot;");
  CHECK(std::string(QK_String("a\"b\\c/d\te\x01").JsonEscape().Buffer()) == "a\\\"b\\\\c\\/d\\te\\u0001");

  struct Row { std::string bytes; const char* text; };
  const Row rows[] = {{"", ""}, {"A", "QQ=="}, {"AB", "QUI="}, {"ABC", "QUJD"},
                      {std::string("\0\xFF\x10", 3), "AP8Q"}};
  for (const Row& row : rows) {
    CHECK(std::string(QK_String::Base64Encode(row.bytes.data(), static_cast<int32_t>(row.bytes.size())).Buffer()) == row.text);
    if (row.bytes.empty()) continue;
    uint8_t* out = nullptr;
    int32_t n = 0;
    REQUIRE(QK_String(row.text).Base64Decode(&out, &n));
    CHECK(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)) == row.bytes);
    std::free(out);
    int32_t counted = -1;  // only the count
    REQUIRE(QK_String(row.text).Base64Decode(nullptr, &counted));
    CHECK(counted == static_cast<int32_t>(row.bytes.size()));
  }
  uint8_t* out = nullptr;
  int32_t n = 0;
  REQUIRE(QK_String("QUJD\r\nQUJD\n").Base64Decode(&out, &n));
  CHECK(n == 6);
  std::free(out);
  REQUIRE(QK_String("QQ").Base64Decode(&out, &n));
  CHECK(n == 1);
  CHECK(out[0] == 0x41);
  std::free(out);
  CHECK_FALSE(QK_String("Q").Base64Decode(&out, &n));
  CHECK(out == nullptr);
  CHECK_FALSE(QK_String("QU!D").Base64Decode(&out, &n));
  CHECK(n == 0);
}

TEST_CASE("folded containment and whole-file reads", "[foundation][transform]") {
  CHECK(QK_String("Caf\xC3\xA9 noir").ContainsFolded("CAFE"));
  CHECK_FALSE(QK_String("cafe").ContainsFolded("caf\xC3\xA9"));
  CHECK_FALSE(QK_String("abc").ContainsFolded(""));

  TempFolder dir;
  std::ofstream(dir / "empty");
  std::ofstream(dir / "data", std::ios::binary) << "line\r\n";
  QK_String s("kept");
  CHECK_FALSE(s.ReadFile((dir / "missing").c_str()));
  CHECK(std::string(s.Buffer()) == "kept");
  CHECK_FALSE(s.ReadFile((dir / "empty").c_str()));
  CHECK(s.IsEmpty());
  CHECK(s.ReadFile((dir / "data").c_str()));
  CHECK(std::string(s.Buffer()) == "line\r\n");
}

TEST_CASE("XML escapes are well-formed for xmllint", "[foundation][transform]") {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) return;
  TempFolder dir;
  const std::string text = "a<b>&c\"d'e &amp; \xC3\xA9";
  std::ofstream(dir / "doc.xml", std::ios::binary)
      << "<r a=\"" << QK_String(text.c_str()).XmlEscape().Buffer() << "\">"
      << QK_String(text.c_str()).XmlEscape().Buffer() << "</r>";
  const std::string cmd = "xmllint --xpath 'concat(/r/@a, \"|\", /r)' '" + (dir / "doc.xml") + "' > '" +
                          (dir / "out") + "' 2>/dev/null";
  REQUIRE(std::system(cmd.c_str()) == 0);
  std::ifstream in(dir / "out", std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CHECK(got.substr(0, text.size() * 2 + 1) == text + "|" + text);
}
