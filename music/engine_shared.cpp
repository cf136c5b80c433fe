#include "music/engine_shared.h"

#include <cstddef>

const Cell* PatternRowCells(const Module* song, const Pattern* pattern, int32_t row) {
    if (!pattern || !pattern->cells || row < 0 || row >= pattern->rows)
        return nullptr;
    return pattern->cells + static_cast<size_t>(row) * song->channelCount;
}

const Sample* NoteSample(const Instrument* instrument, int32_t note) {
    if (!instrument || note < 0 || note >= NOTE_LAST)
        return &emptySample;
    uint8_t slot = instrument->keymap[note];
    // The loader points the slots from sampleCount on at emptySample; the
    // count is checked as well, so that no slot beyond it is ever read.
    if (slot >= MAX_INSTRUMENT_SAMPLES || slot >= instrument->sampleCount || !instrument->samples[slot])
        return &emptySample;
    return instrument->samples[slot];
}

int32_t RestartOrder(const Module* song) {
    return song->restartPosition >= 0 && song->restartPosition < song->songLength ? song->restartPosition : 0;
}

int32_t LowerFadeout(int32_t level, const Instrument* instrument) {
    level -= instrument->fadeout;
    return level < 0 ? 0 : level;
}
