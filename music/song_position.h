// Where a playing song is: its row, tick, speed, tempo and global volume,
// and the tick routine of the engine that plays it. The song itself
// (module.h) stays as the loader left it; both engines walk it through one
// record (song_position_state.h, theirs alone), SetTempo keeps its frames
// per tick, and the output runs the ticks through PlayNextTick.
#pragma once

#include <cstdint>

struct Module;

using TickRoutine = void (*)(const Module* song);

// Where the song is, for tools that follow its rows (a pass over the song
// that stops where it turns back).
struct SongPlace {
    int32_t orderPosition;
    int32_t row;
};
SongPlace CurrentSongPlace();

// The song at its start on the engine of `tickRoutine`: row and order 0, no
// next position decided, tick 0, no frames left, the song's default speed,
// its initial global volume and SetTempo(defaultBpm). Touches no channel:
// each engine's start clears its own.
void StartSongPosition(const Module* song, TickRoutine tickRoutine);

// Effect F's tempo (and the song's default at its start): bpm stored as
// given, samplesPerTick = TickFrames(bpm) (tempo.h), at least 1.
void SetTempo(int bpm);

// The output's view of the position (MixBlock): the frames of the current
// tick still to mix, kept across blocks.
int32_t TickFramesLeft();
void KeepTickFramesLeft(int32_t frames);
// Runs the song's tick routine once and returns the frames of that tick,
// read after it so that a tempo change in the tick governs it (at least 1).
int32_t PlayNextTick(const Module* song);

// Back to a fresh process: everything zero, no tick routine (ResetEngines).
void ResetSongPosition();
