// The song's tempo in output frames, shared by both players.
#pragma once

#include <cstdint>

// The frames of one tick at `bpm`: 1000 / (bpm * 0.4f) * rate * 0.001f,
// single-precision constants in double arithmetic, truncated (125 BPM at
// 44100 Hz gives 882), for the rate the mixer was opened at. A tempo
// outside 32..255 is computed as the nearest end of that range, so a tick
// always has at least one frame.
int32_t TickFrames(int bpm);
