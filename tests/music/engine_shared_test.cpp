// What both engines read the song by: the sample a note maps to (never past
// an instrument's samples), the order a song restarts at, the cells of a
// row and the fadeout of a released note.
#include <gtest/gtest.h>

#include "music/engine_shared.h"

namespace {

TEST(EngineShared, NoteSampleStaysInsideTheInstrumentsSamples) {
    Sample first{}, second{}, beyond{};
    Instrument instrument{};
    instrument.sampleCount = 2;
    instrument.samples[0] = &first;
    instrument.samples[1] = &second;
    // A slot past sampleCount that still holds a sample (a record not built
    // by the loader): the count decides, not the pointer.
    instrument.samples[2] = &beyond;
    instrument.keymap[10] = 1;
    instrument.keymap[11] = 2;
    instrument.keymap[12] = 16;
    instrument.keymap[13] = 0xFF;
    instrument.keymap[95] = 0;
    const struct {
        const char* name;
        const Instrument* instrument;
        int32_t note;
        const Sample* expected;
    } cases[] = {
        {"mapped slot 0", &instrument, 0, &first},
        {"mapped slot 1", &instrument, 10, &second},
        {"slot past sampleCount", &instrument, 11, &emptySample},
        {"slot past the 16", &instrument, 12, &emptySample},
        {"slot 255", &instrument, 13, &emptySample},
        {"last note", &instrument, 95, &first},
        {"note past the keyboard", &instrument, 96, &emptySample},
        {"negative note", &instrument, -1, &emptySample},
        {"no instrument", nullptr, 0, &emptySample},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteSample(c.instrument, c.note), c.expected) << c.name;
}

TEST(EngineShared, RestartOrderFallsBackToTheFirstOrder) {
    const struct {
        int16_t songLength;
        int16_t restartPosition;
        int32_t expected;
    } cases[] = {{3, 1, 1}, {3, 2, 2}, {3, 3, 0}, {3, 200, 0}, {3, -1, 0}, {1, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        Module song{};
        song.songLength = c.songLength;
        song.restartPosition = c.restartPosition;
        EXPECT_EQ(RestartOrder(&song), c.expected) << c.songLength << " orders, restart " << c.restartPosition;
    }
}

TEST(EngineShared, RowCellsOnlyForRowsThePatternHas) {
    Cell cells[3 * 4]{};
    Pattern pattern{4, cells};
    Pattern empty{4, nullptr};
    Module song{};
    song.channelCount = 3;
    EXPECT_EQ(PatternRowCells(&song, &pattern, 0), &cells[0]);
    EXPECT_EQ(PatternRowCells(&song, &pattern, 3), &cells[9]);
    EXPECT_EQ(PatternRowCells(&song, &pattern, 4), nullptr);
    EXPECT_EQ(PatternRowCells(&song, &pattern, -1), nullptr);
    EXPECT_EQ(PatternRowCells(&song, &empty, 0), nullptr);
    EXPECT_EQ(PatternRowCells(&song, nullptr, 0), nullptr);
}

TEST(EngineShared, FadeoutFallsByTheInstrumentsStepToZero) {
    Instrument instrument{};
    instrument.fadeout = 2000;
    EXPECT_EQ(LowerFadeout(FADEOUT_FULL, &instrument), 63536);
    EXPECT_EQ(LowerFadeout(2000, &instrument), 0);
    EXPECT_EQ(LowerFadeout(1500, &instrument), 0);
    instrument.fadeout = 0;
    EXPECT_EQ(LowerFadeout(FADEOUT_FULL, &instrument), FADEOUT_FULL);
}

} // namespace
