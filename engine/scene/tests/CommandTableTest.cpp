#include "engine/scene/HECommandTable.h"

#include <catch2/catch.hpp>

using Key = HECommandTable::Key;
using Command = HECommandTable::Command;

TEST_CASE("Keys match ignoring letter case only") {
  struct Case {
    Key a, b;
    bool equal;
  };
  for (const Case& c : {Case{{0, 'a'}, {0, 'A'}, true}, Case{{1, 'a'}, {0, 'a'}, false},
                        Case{{0, 200}, {0, 232}, false}, Case{{0, 200}, {0, 200}, true},
                        Case{{0, '1'}, {0, '1'}, true}, Case{{0, 'a'}, {0, 'a' + 128}, false}})
    CHECK(c.a.Equals(c.b) == c.equal);
  CHECK_FALSE(Key().IsValid());
}

TEST_CASE("Commands react to their keys in the states they allow") {
  int64_t pressed = -1;
  auto handler = [&](Command*, int64_t index, uint32_t) {
    pressed = index;
    return true;
  };
  // Rotate tool excluded, pose and material rooms required, the actor context required, the
  // rendering context excluded.
  Command command(0x20 | 0x40 | 0x4000, 2 | 0x80000, {{0, 'x'}, {0, 'r'}}, handler, {0, 77},
                  "Reset");
  CHECK(command.IsBound());
  struct Case {
    uint32_t state;
    bool handled;
  };
  for (Case c : {Case{0x60 | 0x4000, true}, Case{0x60 | 0x4000 | 1, true},
                 Case{0x60 | 0x4000 | 2, false}, Case{0x20 | 0x4000, false},
                 Case{0x60, false}, Case{0x60 | 0x4000 | 0x80000, false},
                 Case{0x60 | 0x4000 | 0x2000, true}}) {
    INFO(c.state);
    CHECK(command.HandleKey(c.state, Key(0, 'R')) == c.handled);
  }
  CHECK(pressed == 1);
  CHECK_FALSE(command.HandleKey(0x60 | 0x4000, Key(0, 'q')));
  CHECK(command.IdentityValue() == 77);
  Command coded(0, 0, {}, handler, {3, 77}, "Coded");
  CHECK(coded.IdentityValue() == (int64_t(3) << 32));
  CHECK_FALSE(coded.IsBound());
  CHECK_FALSE(coded.HandleKey(0, Key(0, 'x')));

  // A key of code 0 unbinds once the bound flag is recomputed.
  command.SetKey(Key());
  CHECK(command.IsBound());
  command.UpdateBound();
  CHECK_FALSE(command.IsBound());
  CHECK(command.KeyCount() == 1);
  CHECK(command.Name() == "Reset");
}
