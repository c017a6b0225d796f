#include "foundation/Localize.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr int kRingSize = 128;

struct Table {
  std::mutex lock;
  std::map<std::string, std::string> entries;
  std::string ring[kRingSize];
  int next = 0;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

const char* Localize(const char* keyAndDefault) {
  if (!keyAndDefault) keyAndDefault = "";
  const char* equals = std::strchr(keyAndDefault, '=');
  const std::string key = equals ? std::string(keyAndDefault, equals) : std::string();
  Table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  std::string& slot = t.ring[t.next];
  t.next = (t.next + 1) % kRingSize;
  const auto found = equals ? t.entries.find(key) : t.entries.end();
  if (found != t.entries.end())
    slot = found->second;
  else
    slot = equals ? equals + 1 : keyAndDefault;
  return slot.c_str();
}

void QK_SetLocalizedString(const char* key, const char* text) {
  if (!key) return;
  Table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  if (text)
    t.entries[key] = text;
  else
    t.entries.erase(key);
}

void QK_ClearLocalizedStrings() {
  Table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  t.entries.clear();
}
