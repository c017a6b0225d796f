#pragma once
// Evaluates a channel that was just read the way the timeline does: around each key, at the ends
// of the frame range, and again after the keys are put in order.

#include "model/AnimChannel.h"

#include <cstdint>
#include <limits>

namespace kivo_fuzz {

inline void EvaluateChannel(AnimChannel& ch) {
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t keys = ch.CountKeys();
    for (int32_t id = 0; id < keys && id < 64; ++id) {
      const int64_t frame = ch.GetKeyWhen(id);
      for (int64_t f = frame - 1; f <= frame + 1; ++f)
        if (f >= std::numeric_limits<int32_t>::min() && f <= std::numeric_limits<int32_t>::max())
          ch.SetCurFrame(static_cast<int32_t>(f));
    }
    for (int32_t f : {0, 1, -1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
      ch.SetCurFrame(f);
    ch.Duration();
    ch.MakeKeyframesConsistent(true);
  }
}

// The channel kinds by type code (1..6), chosen by one byte of the input.
inline int32_t ChannelKind(uint8_t byte) { return 1 + byte % 6; }

}  // namespace kivo_fuzz
