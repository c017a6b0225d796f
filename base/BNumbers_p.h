// Locale-independent number parsing and formatting for the engine base library. Nothing here
// changes the process locale: formatting switches the calling thread to the "C" locale for the
// duration of one call.
#pragma once

#include <clocale>
#include <cstdarg>
#include <cstddef>
#include <locale.h>

// The "C" locale object, made once.
locale_t BCLocale();

// strtod/strtol/strtoul in the "C" locale.
double BStrToD(const char* text, char** end);
long BStrToL(const char* text, char** end);
unsigned long BStrToUL(const char* text, char** end);

// vsnprintf in the "C" locale.
int BVsnprintf(char* buffer, size_t size, const char* format, va_list args);

// Switches the calling thread to the "C" locale for a scope (uselocale), never the process.
class BCLocaleScope {
 public:
  BCLocaleScope() : fOld(uselocale(BCLocale())) {}
  ~BCLocaleScope() { uselocale(fOld); }
  BCLocaleScope(const BCLocaleScope&) = delete;
  BCLocaleScope& operator=(const BCLocaleScope&) = delete;

 private:
  locale_t fOld;
};
