// What the full player's tests look at inside it: its channel records and
// the routines of full_internal.h, without naming the engine's record.
#pragma once

#include <cstdint>

#include "music/full/full_internal.h"

// Channel `number` (0..MAX_SONG_CHANNELS - 1) of the full player.
FullChannel* FullPlayerChannel(int32_t number);
