#include "app/StartupArguments.h"

#include <cstring>

static const char kReplacement[] = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is invalid (overlong forms,
// surrogates and code points past U+10FFFF included).
static size_t utf8_sequence_length(const std::string& s, size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  const size_t left = s.size() - i;
  const unsigned c = p[0];
  if (c < 0x80) return 1;
  size_t n;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (left < n || p[1] < lo || p[1] > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (p[k] < 0x80 || p[k] > 0xBF) return 0;
  return n;
}

std::string SanitizeUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = utf8_sequence_length(text, i);
    if (n == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

QK_ArgumentList GatherArguments(int argc, const char* const* argv) {
  QK_ArgumentList args;
  if (argc <= 0 || argv == nullptr) return args;
  args.SetCapacity(argc);
  for (int i = 0; i < argc; ++i) args.Add(argv[i] ? SanitizeUtf8(argv[i]).c_str() : "");
  return args;
}

bool HasArgument(const QK_ArgumentList& args, const char* flag) {
  for (int32_t i = 1; i < args.Count(); ++i)
    if (args[i].Equals(flag)) return true;
  return false;
}

QK_ArgumentList UnitTestArguments(const QK_ArgumentList& args) {
  QK_ArgumentList out;
  for (int32_t i = 0; i < args.Count(); ++i)
    if (i == 0 || !args[i].Equals("--unittest")) out.Add(args[i]);
  return out;
}
