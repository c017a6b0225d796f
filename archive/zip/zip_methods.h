#pragma once
// Registers with the zip reader the decoders of the methods it does not build in: shrink,
// reduce, implode, DCL implode and PPMd. Safe to call more than once.

namespace zip {
void register_extra_methods();
}
