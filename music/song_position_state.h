// The position record itself, for the engines that move it (music/small/,
// music/full/) and song_position.cpp. Everything else goes through
// song_position.h (which this header does not include, so that the two
// stay one file's header and its record, not a circle).
#pragma once

#include <cstdint>

struct Module;

struct SongPosition {
    int32_t tick;
    int32_t speed; // ticks per row; 0 makes every tick a row
    int32_t bpm;
    int32_t row;
    int32_t orderPosition;
    int32_t nextRow;           // -1 when none is decided
    int32_t nextOrderPosition; // -1 when none is decided
    int32_t globalVolume;      // 0..64
    int32_t samplesPerTick;    // at least 1 once SetTempo ran
    int32_t samplesLeftInTick; // frames of the current tick still to mix
    // The engine that started the song (a TickRoutine); null before.
    void (*tickRoutine)(const Module* song);
};

// The one position, written by the engines and SetTempo; the engines' own
// channels live in their own records.
extern SongPosition songPosition;
