// For tests that set up or read the position directly: a row to start a
// tick from, a logging tick routine, the frames left after a block.
// Nothing in the program includes this.
#pragma once

#include "music/song_position.h"
#include "music/song_position_state.h"
