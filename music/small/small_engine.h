// The small player: walks the song row by row and tick by tick and turns
// its cells into per-channel pitch, volume, panning and note starts, which
// its voice update carries to the mixer's voices. It honours 0 arpeggio, 1/2
// portamento, 3 tone portamento, 4 vibrato, A volume slide, C set volume,
// E1 fine portamento up, F speed/tempo and K key off; every other effect and
// the whole volume column are ignored.
#pragma once

struct Module;

// The small player's start (PlaySong's PlayerStart() in the default build):
// the song position at the song's start with PlayTick as its tick routine,
// the first channelCount channels cleared, and the mixer's ramps at the
// small player's resolution.
void StartSmallPlayer(const Module* song);

// All channels zero, emptyInstrument zero: a fresh process (ResetEngines).
void ResetSmallPlayer();
