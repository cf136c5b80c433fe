// Which pattern effects the small player plays, for tools that tell a
// musician what it will ignore (xmcheck). Kept beside the small player's
// effects so that a change to what it plays is made in both places at once.
#pragma once

#include <cstdint>

// True when the small player acts on effect `type` with `parameter`: 0
// arpeggio, 1/2 portamento, 3 tone portamento, 4 vibrato, A volume slide,
// C set volume, E1 fine portamento up, F speed/tempo and K key off. Every
// other effect (and every other E effect) it ignores.
bool SmallPlaysEffect(uint8_t type, uint8_t parameter);
