// Locale-independent number helpers.

#include "base/BNumbers_p.h"

#include <cstdio>
#include <cstdlib>

locale_t BCLocale() {
  static locale_t sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return sLocale;
}

double BStrToD(const char* text, char** end) {
  return strtod_l(text, end, BCLocale());
}

long BStrToL(const char* text, char** end) {
  return strtol_l(text, end, 10, BCLocale());
}

unsigned long BStrToUL(const char* text, char** end) {
  return strtoul_l(text, end, 10, BCLocale());
}

int BVsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  BCLocaleScope scope;
  return vsnprintf(buffer, size, format, args);
}
