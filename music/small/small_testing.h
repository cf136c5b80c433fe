// What the small player's tests look at inside it: its channel records and
// the routines of small_internal.h, without naming the engine's record.
#pragma once

#include <cstdint>

#include "music/small/small_internal.h"

// Channel `number` (0..MAX_SONG_CHANNELS - 1) of the small player.
Channel* SmallChannel(int32_t number);
