// HECommandTable - the keyboard command table: key presses and the commands they run, by the
// active tool, room and working contexts.
#pragma once

#include "base/BString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class HECommandTable {
public:
  // The state word: the active tool number, one bit per room, one bit per working context.
  static constexpr uint32_t kToolMask = 0x1F;
  static constexpr uint32_t kRoomMask = 0x1FE0;
  static constexpr uint32_t kContextMask = ~(kToolMask | kRoomMask);

  class Key {
  public:
    Key() = default;
    Key(int32_t modifiers, int32_t code) : modifiers(modifiers), code(code) {}
    virtual ~Key() = default;
    Key(const Key&) = default;
    Key& operator=(const Key&) = default;
    virtual bool IsValid() const { return code != 0; }
    // Equal modifiers and codes; codes below 128 compare ignoring letter case.
    virtual bool Equals(const Key& other) const;

    int32_t modifiers = 0;
    int32_t code = 0;
  };

  // A command's identity: its code, else its value.
  struct Identity {
    int32_t code = 0;
    int64_t value = 0;
  };

  class Command {
  public:
    // Answers whether it handled the press of the key at keyIndex.
    using Handler = std::function<bool(Command* command, int64_t keyIndex, uint32_t state)>;

    Command(uint32_t required, uint32_t excluded, std::vector<Key> keys, Handler handler,
            Identity identity, const char* name);
    Command(const Command&) = default;
    virtual ~Command() = default;

    // Bound: at least one key, and every key valid.
    virtual void UpdateBound();
    bool IsBound() const { return fBound; }
    virtual Key KeyAt(int32_t index) const { return fKeys.at(static_cast<size_t>(index)); }
    // The code shifted into the high word when set, else the value.
    virtual int64_t IdentityValue() const;
    // Replace the keys; the bound flag waits for UpdateBound.
    virtual bool SetKey(const Key& key);
    virtual bool SetKeys(const std::vector<Key>& keys);
    // One field of the state: the required value (0: any) and not the excluded one (0: none).
    virtual bool StateMatches(uint32_t state, uint32_t mask) const;
    // Runs the handler for the first of its keys that equals the press when the state allows.
    virtual bool HandleKey(uint32_t state, const Key& key);
    virtual int32_t KeyCount() const { return static_cast<int32_t>(fKeys.size()); }
    virtual BString Name() const { return fName; }

  private:
    uint32_t fRequired;
    uint32_t fExcluded;
    std::vector<Key> fKeys;
    Handler fHandler;
    Identity fIdentity;
    BString fName;
    bool fBound = false;
  };
};
