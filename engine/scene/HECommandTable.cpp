#include "engine/scene/HECommandTable.h"

#include <cctype>

bool HECommandTable::Key::Equals(const Key& other) const {
  if (modifiers != other.modifiers)
    return false;
  if (code == other.code)
    return true;
  return code >= 0 && code < 128 && other.code >= 0 && other.code < 128 &&
         tolower(code) == tolower(other.code);
}

HECommandTable::Command::Command(uint32_t required, uint32_t excluded, std::vector<Key> keys,
                                 Handler handler, Identity identity, const char* name)
    : fRequired(required),
      fExcluded(excluded),
      fKeys(std::move(keys)),
      fHandler(std::move(handler)),
      fIdentity(identity),
      fName(name) {
  UpdateBound();
}

void HECommandTable::Command::UpdateBound() {
  fBound = !fKeys.empty();
  for (const Key& key : fKeys)
    if (!key.IsValid()) {
      fBound = false;
      break;
    }
}

int64_t HECommandTable::Command::IdentityValue() const {
  if (fIdentity.code != 0)
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(fIdentity.code))
                                << 32);
  return fIdentity.value;
}

bool HECommandTable::Command::SetKey(const Key& key) {
  fKeys.assign(1, key);
  return true;
}

bool HECommandTable::Command::SetKeys(const std::vector<Key>& keys) {
  fKeys = keys;
  return true;
}

bool HECommandTable::Command::StateMatches(uint32_t state, uint32_t mask) const {
  const uint32_t s = state & mask, r = fRequired & mask, x = fExcluded & mask;
  return (r == 0 || s == r) && (x == 0 || s != x);
}

bool HECommandTable::Command::HandleKey(uint32_t state, const Key& key) {
  if (!fBound || !StateMatches(state, kToolMask) || !StateMatches(state, kRoomMask))
    return false;
  const uint32_t contexts = state & kContextMask;
  if ((contexts & fRequired & kContextMask) != (fRequired & kContextMask) ||
      (contexts & fExcluded & kContextMask) != 0)
    return false;
  for (size_t i = 0; i < fKeys.size(); ++i)
    if (fKeys[i].Equals(key))
      return fHandler && fHandler(this, static_cast<int64_t>(i), state);
  return false;
}
