// What both engines read the song by: the cells of a row, the sample an
// instrument maps a note to, the order a song restarts at, and the fadeout
// of a released note. Pure functions of the song; no state.
#pragma once

#include <cstdint>

#include "music/module.h"

// The fadeout level of a note that has not been released.
constexpr int32_t FADEOUT_FULL = 65536;

// The cells of `row` of `pattern`, or null when the pattern is missing, has
// no cells or no such row (an order entry naming a pattern without cells
// plays empty rows).
const Cell* PatternRowCells(const Module* song, const Pattern* pattern, int32_t row);

// The sample `instrument` maps 0-based note `note` to: emptySample for a
// missing instrument, a note beyond the keyboard or a slot outside the
// instrument's samples. Never null; never reads past the samples.
const Sample* NoteSample(const Instrument* instrument, int32_t note);

// The order a song goes on at past its end: the restart position, or 0 when
// that lies outside the order list.
int32_t RestartOrder(const Module* song);

// A released note's fadeout level one tick later: lowered by the
// instrument's fadeout, never below 0.
int32_t LowerFadeout(int32_t level, const Instrument* instrument);
