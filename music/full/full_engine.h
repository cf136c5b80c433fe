// The full player: every effect, the volume column, envelopes, fadeout and
// auto-vibrato of the Extended Module format, as the format's own tracker
// plays them. It shares the loader, the pitch and tempo arithmetic, the
// song position, the voices and the mixer with the small player. All state
// is fixed in size; nothing is allocated while a song plays.
#pragma once

struct Module;

// PlaySong's start routine in a full build: the song position at the song's
// start with the full player's tick routine, the full player's channels
// reset, and the mixer's fine ramps.
void StartFullPlayer(const Module* song);

// Every channel at its start values (no instrument, no sample, full
// envelopes, centred), no pattern delay (ResetEngines, StartFullPlayer).
void ResetFullPlayer();
