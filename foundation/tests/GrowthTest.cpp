// Text building stays linear: each builder grows a scratch geometrically and assigns the result
// once. Counting heap allocations shows a builder that grows its text by exact steps (one
// allocation and one copy of the whole text per piece) without depending on timing.

#include "foundation/QK_MemStream.h"
#include "foundation/QK_String.h"
#include "foundation/QK_StringList.h"

#include <catch2/catch.hpp>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

namespace {
thread_local long gAllocations = 0;
}  // namespace

// Every replaceable form goes through malloc and free, so that the sanitizers see matching pairs.
void* operator new(std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++gAllocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept {
  return operator new(n, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr int32_t kPieces = 1 << 15;
// A linear builder needs a few dozen allocations for any length; one per piece is the fault.
constexpr long kMostAllocations = 64;

long allocations_of(const std::function<void()>& work) {
  const long before = gAllocations;
  work();
  return gAllocations - before;
}

std::string repeat(const std::string& piece, int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) out += piece;
  return out;
}

}  // namespace

TEST_CASE("text builders grow linearly with the text", "[foundation][string]") {
  const QK_String plain(repeat("a", kPieces).c_str());
  const QK_String markup(repeat("a<&'\"", kPieces / 4).c_str());
  const QK_String encoded(repeat("%20a", kPieces / 4).c_str());
  const QK_String lines(repeat("a\n", kPieces / 2).c_str());
  const std::u16string wide(kPieces, u'w');

  const struct {
    const char* name;
    std::function<void(QK_String&)> build;
    std::string expected;
  } cases[] = {
      {"Replace without a match", [&](QK_String& s) { s = plain; s.Replace("&", "&amp;"); },
       repeat("a", kPieces)},
      {"Replace of every other byte",
       [&](QK_String& s) { s = markup; s.Replace("&", "&amp;"); },
       repeat("a<&amp;'\"", kPieces / 4)},
      {"XmlEscape", [&](QK_String& s) { s = markup.XmlEscape(); },
       repeat("a&lt;&amp;&apos;&quot;", kPieces / 4)},
      {"JsonEscape", [&](QK_String& s) { s = markup.JsonEscape(); },
       repeat("a<&'\\\"", kPieces / 4)},
      {"URLEncodedPath", [&](QK_String& s) { s = markup.URLEncodedPath(); },
       repeat("a%3C&'%22", kPieces / 4)},
      {"URLDecodedPath", [&](QK_String& s) { s = encoded.URLDecodedPath(); },
       repeat(" a", kPieces / 4)},
      {"MakeIdentifier", [&](QK_String& s) { s = markup; s.MakeIdentifier(); },
       repeat("a", kPieces / 4)},
      {"ConvertLineEndings to CR LF", [&](QK_String& s) { s = lines; s.ConvertLineEndings(false); },
       repeat("a\r\n", kPieces / 2)},
      {"SetWide", [&](QK_String& s) { s.SetWide(wide.c_str()); }, repeat("w", kPieces)},
  };
  for (const auto& c : cases) {
    CAPTURE(c.name);
    QK_String s;
    s.Reserve(static_cast<int32_t>(c.expected.size()));  // the copy-in is not what is counted
    CHECK(allocations_of([&] { c.build(s); }) <= kMostAllocations);
    CHECK(std::string(s.Buffer()) == c.expected);
  }
}

TEST_CASE("joining lists and writing quoted strings grow linearly", "[foundation][string]") {
  QK_StringList list;
  for (int32_t i = 0; i < kPieces / 4; ++i) list.Add(i % 2 ? "a b" : "cd");
  QK_String joined, command;
  CHECK(allocations_of([&] { joined = list.Joined(); }) <= kMostAllocations);
  CHECK(joined.Length() == kPieces / 8 * (2 + 3) + kPieces / 4 - 1);
  CHECK(std::string(joined.Buffer(), 8) == "cd|a b|c");
  CHECK(allocations_of([&] { command = list.CommandLine(); }) <= kMostAllocations);
  CHECK(std::string(command.Buffer(), 12) == "cd \"a b\" cd ");

  const std::string text = repeat("a\"\\", kPieces / 3);
  QK_MemStream stream;
  REQUIRE(stream.OpenForWriting(kPieces * 4) == 0);
  CHECK(allocations_of([&] { stream.WriteQuotedString(text.c_str()); }) <= kMostAllocations);
  CHECK(std::string(stream.Data(), static_cast<size_t>(stream.Length())) ==
        "\"" + repeat("a\\\"\\\\", kPieces / 3) + "\"");
}
