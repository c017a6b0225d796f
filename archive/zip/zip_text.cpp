#include "archive/zip/zip_text.h"

#include <ctime>
#include <sys/time.h>

namespace zip {
namespace {
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

uint64_t (*gClock)() = nullptr;

void append_utf8(std::string& out, uint32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}
}  // namespace

std::string utf16_to_utf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) append_utf8(out, c);
  return out;
}

std::u16string utf8_to_utf16(const std::string& text) {
  std::u16string out;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t len;
    uint32_t value;
    if (lead < 0x80) {
      out += char16_t(lead);
      ++i;
      continue;
    } else if (lead >= 0xC0 && lead < 0xE0) {
      len = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      len = 3, value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
      len = 4, value = lead & 0x07;
    } else if (lead >= 0xF8 && lead < 0xFC) {
      len = 5, value = lead & 0x03;
    } else if (lead >= 0xFC && lead < 0xFE) {
      len = 6, value = lead & 0x01;
    } else {
      // A stray continuation byte or 0xFE/0xFF.
      out += char16_t(0xFFFD);
      ++i;
      continue;
    }
    size_t k = 1;
    while (k < len && i + k < n && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80) {
      value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      ++k;
    }
    if (k < len) {
      out += char16_t(0xFFFD);
      i += k;
      continue;
    }
    i += len;
    const uint32_t minimum = len == 2 ? 0x80 : 0x800;
    if (len >= 4 || value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0xFFFD)
      out += char16_t(0xFFFD);
    else
      out += char16_t(value);
  }
  return out;
}

std::u16string oem_to_utf16(const std::string& bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) out += c < 0x80 ? char16_t(c) : kCp437High[c - 0x80];
  return out;
}

std::string utf16_to_oem(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80) {
      out += char(c);
      continue;
    }
    char mapped = '_';
    for (int k = 0; k < 128; ++k)
      if (kCp437High[k] == c) {
        mapped = char(0x80 + k);
        break;
      }
    out += mapped;
  }
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

std::string fix_name(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c == '/') c = '_';
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

uint64_t dos_to_ticks(uint16_t date, uint16_t time) {
  std::tm tm = {};
  tm.tm_sec = (time & 31) * 2;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_hour = time >> 11;
  tm.tm_mday = date & 31;
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_year = (date >> 9) + 80;
  tm.tm_isdst = -1;
  const time_t t = mktime(&tm);
  if (t == time_t(-1)) return 0;
  return uint64_t(int64_t(t) * 10000000 + int64_t(kUnixEpochTicks));
}

uint32_t ticks_to_dos(uint64_t ticks) {
  int64_t seconds = 0;
  if (ticks != 0) seconds = (int64_t(ticks) - int64_t(kUnixEpochTicks)) / 10000000;
  if (seconds & 1) ++seconds;
  const time_t t = time_t(seconds);
  std::tm tm;
  if (!localtime_r(&t, &tm)) return 0x00210000;
  if (tm.tm_year < 80) return 0;
  const uint32_t date = uint32_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  const uint32_t dtime = uint32_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return date << 16 | dtime;
}

uint64_t current_time_ticks() {
  if (gClock) return gClock();
  timeval tv;
  gettimeofday(&tv, nullptr);
  return uint64_t(tv.tv_sec) * 10000000 + uint64_t(tv.tv_usec) * 10 + kUnixEpochTicks;
}

void set_clock_for_testing(uint64_t (*clock)()) { gClock = clock; }

bool item_path(const std::string& folder, const std::string& name, std::string* path) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find('\0') != std::string::npos)
    return false;
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (drive)
    return false;
  std::string inside;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..")
      return false;
    if (!part.empty() && part != ".") {
      if (!inside.empty())
        inside += '/';
      inside += part;
    }
    start = end + 1;
  }
  if (inside.empty())
    return false;
  std::string result = folder;
  if (!result.empty() && result.back() != '/')
    result += '/';
  *path = result + inside;
  return true;
}

}  // namespace zip
