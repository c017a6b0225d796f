#include "base/BSortedArrayString.h"
#include "base/BStringTokenizer.h"

#include <catch2/catch.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> items(const BSortedArrayString& a) {
  std::vector<std::string> v;
  for (size_t i = 0; i < a.GetCount(); ++i)
    v.emplace_back(a[i].String());
  return v;
}

std::vector<std::string> tokens(const char* text, const char* delims, bool skip = false) {
  BStringTokenizer t(text, delims, false, skip);
  std::vector<std::string> v;
  while (t.HasMoreTokens())
    v.emplace_back(t.NextToken().String());
  return v;
}

}  // namespace

TEST_CASE("sorted string arrays keep byte order and find by text", "[base][BSortedArrayString]") {
  BSortedArrayString sorted(true);
  for (const char* s : {"pear", "Apple", "apple", "\xC3\xA9t\xC3\xA9", "fig"})
    sorted.Insert(BString(s));
  CHECK(items(sorted) ==
        std::vector<std::string>{"Apple", "apple", "fig", "pear", "\xC3\xA9t\xC3\xA9"});
  CHECK(sorted.IndexOf("fig") == 2);
  CHECK(sorted.IndexOf("FIG", false) == -1);  // sorted arrays always compare exactly
  const int32_t at = sorted.Insert(BString("fig"));
  CHECK(at == 2);  // in front of the equal item
  CHECK(sorted.GetCount() == 6);
  sorted.Remove("fig");
  sorted.Remove("absent");
  sorted.RemoveAt(static_cast<size_t>(-1));
  CHECK(sorted.GetCount() == 5);

  BSortedArrayString plain(false);
  for (const char* s : {"b", "A", "a"})
    plain.Insert(BString(s));
  CHECK(plain.IndexOf("a", false) == 1);
  CHECK(plain.IndexOf("a", false, true) == 2);
  CHECK(plain.FindContaining("") == 0);
  plain.Sort(true);
  CHECK(items(plain) == std::vector<std::string>{"b", "a", "A"});

  BSortedArrayString copy(plain);
  CHECK(copy.Equals(plain));
  copy = sorted;  // keeps its own (unsorted) flag, takes the items in order
  CHECK_FALSE(copy.IsSorted());
  CHECK(copy.Equals(sorted));

  BSortedArrayString growing;
  std::vector<size_t> caps;
  for (int i = 0; i < 200; ++i) {
    growing.Insert(BString::FromFormat("%d", i));
    if (caps.empty() || caps.back() != growing.GetCapacity())
      caps.push_back(growing.GetCapacity());
  }
  CHECK(caps == std::vector<size_t>{16, 24, 36, 54, 81, 121, 181, 271});
}

TEST_CASE("splitting and tokenizing", "[base][BStringTokenizer]") {
  std::unique_ptr<BSortedArrayString> parts(BString("a,,b").SplitInto(','));
  CHECK(items(*parts) == std::vector<std::string>{"a", "", "b"});
  parts.reset(BString("a,b,").SplitInto(','));
  CHECK(items(*parts) == std::vector<std::string>{"a", "b"});

  CHECK(tokens("a,b", ",") == std::vector<std::string>{"a", "b"});
  CHECK(tokens("a,b,", ",") == std::vector<std::string>{"a", "b"});
  CHECK(tokens(",a", ",") == std::vector<std::string>{"", "a"});
  CHECK(tokens(",, a ,b", ", ", true) == std::vector<std::string>{"a", "b"});
  CHECK(BStringTokenizer("a,b,", ",").CountTokens() == 3);
  CHECK(BStringTokenizer(",, a ,b", ", ", false, true).CountTokens() == 2);
  BStringTokenizer keep("k=v;x", ";=", true);
  CHECK(keep.NextToken() == "k=");
  CHECK(keep.NextToken() == "v;");
  CHECK(keep.NextToken() == "x");
  CHECK(keep.NextToken().IsEmpty());
  CHECK(keep.Consumed() == 5);
}
