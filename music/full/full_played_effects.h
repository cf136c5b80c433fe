// Which pattern effects the full player plays, for tools that tell a
// musician what even it will not play (xmcheck --full).
#pragma once

#include <cstdint>

// True when `type` with `parameter` is an effect of the format the full
// player plays: 0-F (every E effect; E0 and EF do nothing in the format's
// tracker either), G, H, K, L, P, R, T, and X1/X2. Other letters are no
// effect of the format, and X with another high nibble does nothing.
bool FullPlaysEffect(uint8_t type, uint8_t parameter);
