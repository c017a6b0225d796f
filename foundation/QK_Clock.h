#pragma once
// Clocks of the main program.

#include <cstdint>

// Milliseconds of a monotonic clock since the system started (64 bits: never wraps).
[[nodiscard]] uint64_t QK_TickCount();
// Whole seconds since the system started, as a double. Monotonic and 64-bit, so stamps taken
// weeks apart still compare in order.
[[nodiscard]] double QK_TickSeconds();
// The clock of modification stamps and coarse durations: exactly QK_TickSeconds().
[[nodiscard]] double QK_Seconds();
// Current UTC time in seconds since 1 January 2001 00:00:00 UTC.
[[nodiscard]] double QK_AbsoluteTime();
