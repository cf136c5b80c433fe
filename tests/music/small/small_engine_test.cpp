// The small player: timing, order positions, notes, instruments, key-off.
#include <cmath>
#include <string>
#include <utility>

#include "music/pitch.h"
#include "music/small/small_testing.h"
#include "tests/music/music_fixture.h"

namespace {

// Tests drive the player either one tick at a time with PlayTick or by a count of output frames
// with Render, then read the results back from songPosition, SmallChannel and the channel's voice.
class EngineTest : public MusicTest {
protected:
    // Runs ticks until `rows` rows have started; returns (order, row) of each.
    std::vector<std::pair<int, int>> RowStarts(int rows) {
        std::vector<std::pair<int, int>> starts;
        // The guard ends the loop after 10000 ticks, so a song that never returns to tick 0 yields
        // fewer than `rows` entries instead of hanging.
        for (int guard = 0; static_cast<int>(starts.size()) < rows && guard < 10000; ++guard) {
            // The tick is read before PlayTick advances it: tick 0 means this call begins a row,
            // and the position read after the call is that row's, which is why RestartTest expects
            // (0, 0) as the first start.
            bool rowTick = songPosition.tick == 0;
            PlayTick(song);
            if (rowTick)
                starts.emplace_back(songPosition.orderPosition, songPosition.row);
        }
        return starts;
    }
};

// 110250 is 44100 × 2.5, so 125 bpm gives 882 frames a tick; integer division drops the rest, e.g.
// 110250 / 32 = 3445.
TEST_F(EngineTest, SamplesPerTickIsTheWholePartOf110250OverTheTempo) {
    for (int bpm = 32; bpm <= 255; ++bpm) {
        SetTempo(bpm);
        EXPECT_EQ(songPosition.samplesPerTick, 110250 / bpm) << bpm;
        EXPECT_EQ(songPosition.bpm, bpm);
    }
    SetTempo(125);
    EXPECT_EQ(songPosition.samplesPerTick, 882);
    SetTempo(0); // never a tick without frames
    // Only a floor of one frame is required for tempo 0, not a particular value.
    EXPECT_GE(songPosition.samplesPerTick, 1);
}

// Speed 4 at 125 bpm gives 4 × 882 = 3528 frames a row; 20 ticks cover exactly five rows.
TEST_F(EngineTest, RowsAdvanceEvery3528FramesAtSpeed4And125Bpm) {
    ASSERT_NE(Start(TinySong(1, 8, 4, 125)), nullptr);
    std::vector<int64_t> rowFrames;
    int64_t frames = 0;
    for (int tick = 0; tick < 4 * 5; ++tick) {
        // The frame count is taken before the tick plays, so row 0 starts at frame 0 and row i at
        // i × 3528.
        if (songPosition.tick == 0)
            rowFrames.push_back(frames);
        PlayTick(song);
        frames += songPosition.samplesPerTick;
    }
    ASSERT_EQ(rowFrames.size(), 5u);
    for (size_t i = 0; i < rowFrames.size(); ++i)
        EXPECT_EQ(rowFrames[i], static_cast<int64_t>(i) * 3528);
}

// restart becomes the song's restart position; expectedOrderAfterEnd is the order position
// playback must reach once the last order entry is done.
struct RestartCase {
    const char* name;
    uint16_t restart;
    int expectedOrderAfterEnd;
};

// With three order entries, restart positions 0 to 2 are kept, while 3 (equal to the order count),
// 200 and 0xFFFF fall back to order 0.
const RestartCase restartTestCases[] = {
    RestartCase{"StartOver", 0, 0},         RestartCase{"FromTheSecond", 1, 1},
    RestartCase{"LastEntry", 2, 2},         RestartCase{"AtSongLengthIsZero", 3, 0},
    RestartCase{"FarBeyondIsZero", 200, 0}, RestartCase{"TopBitSetIsZero", 0xFFFF, 0},
};

class RestartTest : public EngineTest {
protected:
    void Check(const RestartCase& c);
};

// All cases share one test, each under its own SCOPED_TRACE name and with ResetCase run before its
// Check, so a failure names its case.
TEST_F(RestartTest, TheSongLoopsToItsRestartPosition) {
    for (const RestartCase& c : restartTestCases) {
        SCOPED_TRACE(c.name);
        ResetCase();
        Check(c);
    }
}

void RestartTest::Check(const RestartCase& c) {
    // One channel, two rows, speed 1: every tick starts a row, so eight starts walk three orders
    // of two rows and then two rows past the end.
    XmSong xm = TinySong(1, 2, 1);
    xm.orders = {0, 0, 0};
    xm.restartPosition = c.restart;
    ASSERT_NE(Start(xm), nullptr);
    auto starts = RowStarts(8);
    const std::pair<int, int> head[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(starts[i], head[i]) << i;
    // Start 6 is the first after order 2 ends and must be row 0 of the restart order; start 7 is
    // row 1 of that same order.
    EXPECT_EQ(starts[6], std::make_pair(c.expectedOrderAfterEnd, 0));
    EXPECT_EQ(starts[7], std::make_pair(c.expectedOrderAfterEnd, 1));
}

TEST_F(EngineTest, F00MakesEveryTickARow) {
    XmSong xm = TinySong(1, 16, 6);
    XmCellAt(xm.patterns[0], 1, 1, 0) = {0, 0, 0, 0xF, 0x00};
    ASSERT_NE(Start(xm), nullptr);
    // At speed 6 row 0 takes six ticks; the seventh tick plays row 1, whose effect F with
    // parameter 00 sets speed 0.
    for (int i = 0; i < 6; ++i)
        PlayTick(song); // row 0
    PlayTick(song);     // row 1: F00
    EXPECT_EQ(songPosition.speed, 0);
    // With speed 0 each further single tick starts the next row and leaves tick at 0.
    for (int row = 2; row < 6; ++row) {
        PlayTick(song);
        EXPECT_EQ(songPosition.row, row);
        EXPECT_EQ(songPosition.tick, 0);
    }
}

TEST_F(EngineTest, PatternsWithoutCellsPlayEmptyRows) {
    XmSong xm = TinySong(0, 4, 1); // no channels: no pattern has cells
    xm.orders = {0, 0};
    ASSERT_NE(Start(xm), nullptr);
    // Four rows at speed 1, so start 4 is the first row of order 1.
    auto starts = RowStarts(10);
    EXPECT_EQ(starts[4], std::make_pair(1, 0));
    // With no channels, 4000 rendered frames must all be zero.
    std::vector<int16_t> pcm = Render(song, 4000);
    for (int16_t v : pcm)
        ASSERT_EQ(v, 0);

    // Two channels and zero rows per pattern; order 1 plays a copy of pattern 0 appended as
    // pattern 1.
    XmSong zeroRows = TinySong(2, 0, 1);
    zeroRows.orders = {0, 1};
    zeroRows.patterns.push_back(zeroRows.patterns[0]);
    FreeModule(song);
    ASSERT_NE(Start(zeroRows), nullptr);
    starts = RowStarts(4);
    // A zero-row pattern still yields one row start at row 0, so starts 0, 1 and 2 are orders 0, 1
    // and then 0 again after the wrap.
    EXPECT_EQ(starts[1], std::make_pair(1, 0));
    EXPECT_EQ(starts[2], std::make_pair(0, 0));
}

TEST_F(EngineTest, InstrumentWithoutNoteResetsVolumeAndKeepsTheSoundRunning) {
    XmSong xm = TinySong(1, 4, 2);
    xm.instruments[0].samples[0].volume = 40;
    // Cells read note, instrument, a third field left 0 in these tests, effect and parameter;
    // effect C with 0x10 sets the channel volume to 16, under the sample's 40.
    XmCellAt(xm.patterns[0], 1, 0, 0) = {49, 1, 0, 0xC, 0x10};
    XmCellAt(xm.patterns[0], 1, 1, 0) = {0, 1, 0, 0, 0};
    ASSERT_NE(Start(xm), nullptr);
    // A tick is 882 frames here, so at speed 2 exactly 2 × 882 frames play row 0.
    Render(song, 2 * 882); // row 0: volume 16
    EXPECT_EQ(SmallChannel(0)->volume, 16);
    Voice* voice = ChannelVoice(0);
    Render(song, 10); // row 1 begins
    EXPECT_EQ(SmallChannel(0)->volume, 40);
    EXPECT_EQ(ChannelVoice(0), voice); // no note start
    EXPECT_GT(voice->position + voice->positionFraction, 0u);
    // voiceVolume scales the 0..64 volume to 0..127: 40 × 127 / 64 = 79 in integer division.
    EXPECT_EQ(SmallChannel(0)->voiceVolume, 40 * 127 / 64);
}

TEST_F(EngineTest, NoteWithoutInstrumentOnAFreshChannelIsSilent) {
    XmSong xm = TinySong(1, 4, 2);
    XmCellAt(xm.patterns[0], 1, 0, 0) = {49, 0, 0, 0, 0};
    ASSERT_NE(Start(xm), nullptr);
    std::vector<int16_t> pcm = Render(song, 4000);
    EXPECT_NE(MixerVoice(0).sample, nullptr); // it did start, at level 0
    for (int16_t v : pcm)
        ASSERT_EQ(v, 0);
}

TEST_F(EngineTest, KeyOffSilencesFadesAndOnlyAnInstrumentBringsTheSoundBack) {
    XmSong xm = TinySong(1, 5, 3);
    xm.instruments[0].fadeout = 1000; // 2000 per tick once doubled
    XmCellAt(xm.patterns[0], 1, 0, 0) = {49, 1, 0, 0, 0};
    XmCellAt(xm.patterns[0], 1, 1, 0) = {255, 0, 0, 0, 0};
    XmCellAt(xm.patterns[0], 1, 2, 0) = {50, 0, 0, 0, 0};
    XmCellAt(xm.patterns[0], 1, 3, 0) = {51, 1, 0, 0, 0};
    XmCellAt(xm.patterns[0], 1, 4, 0) = {52, 0, 0, 20, 0}; // K00
    ASSERT_NE(Start(xm), nullptr);
    for (int i = 0; i < 3; ++i)
        PlayTick(song);
    EXPECT_EQ(SmallChannel(0)->voiceVolume, 127);
    PlayTick(song); // row 1: key off
    EXPECT_EQ(SmallChannel(0)->keyOff, 1);
    EXPECT_EQ(SmallChannel(0)->envelopeVolume, 0);
    // fadeoutVolume starts at 65536 and the key-off tick already takes one step: 65536 − 2000 =
    // 63536.
    EXPECT_EQ(SmallChannel(0)->fadeoutVolume, 65536 - 2000);
    EXPECT_EQ(SmallChannel(0)->note, 48); // the key off keeps the note
    EXPECT_EQ(SmallChannel(0)->voiceVolume, 0);
    PlayTick(song);
    PlayTick(song);
    // Two more ticks of row 1: 65536 − 3 × 2000 = 60000.
    EXPECT_EQ(SmallChannel(0)->fadeoutVolume, 65536 - 3 * 2000);
    PlayTick(song); // row 2: a note alone stays silent
    EXPECT_EQ(SmallChannel(0)->note, 49);
    EXPECT_EQ(SmallChannel(0)->voiceVolume, 0);
    // The fade carries on through the new note: 65536 − 4 × 2000 = 57536.
    EXPECT_EQ(SmallChannel(0)->fadeoutVolume, 65536 - 4 * 2000);
    for (int i = 0; i < 3; ++i)
        PlayTick(song); // row 3: note and instrument
    // An instrument number alongside the note clears keyOff, resets the fade to 65536 and brings
    // voiceVolume back to 127.
    EXPECT_EQ(SmallChannel(0)->keyOff, 0);
    EXPECT_EQ(SmallChannel(0)->fadeoutVolume, 65536);
    EXPECT_EQ(SmallChannel(0)->voiceVolume, 127);
    for (int i = 0; i < 3; ++i)
        PlayTick(song); // row 4: effect K keys off whatever its parameter
    EXPECT_EQ(SmallChannel(0)->keyOff, 1);
    EXPECT_EQ(SmallChannel(0)->voiceVolume, 0);
}

TEST_F(EngineTest, FadeoutStopsAtZero) {
    XmSong xm = TinySong(1, 4, 6);
    xm.instruments[0].fadeout = 0x7FFF; // 65534 per tick
    XmCellAt(xm.patterns[0], 1, 0, 0) = {49, 1, 0, 20, 0};
    ASSERT_NE(Start(xm), nullptr);
    for (int i = 0; i < 4; ++i)
        PlayTick(song);
    // One step of 65534 leaves 2 and the next would go below zero, so after four ticks
    // fadeoutVolume must sit at 0 rather than wrap.
    EXPECT_EQ(SmallChannel(0)->fadeoutVolume, 0);
}

TEST_F(EngineTest, NoteOnATonePortamentoRowOnlySetsTheTarget) {
    XmSong xm = TinySong(1, 4, 2);
    XmCellAt(xm.patterns[0], 1, 0, 0) = {49, 1, 0, 0, 0};
    XmCellAt(xm.patterns[0], 1, 1, 0) = {61, 0, 0, 3, 0};
    ASSERT_NE(Start(xm), nullptr);
    Render(song, 882 * 2);
    Voice* voice = ChannelVoice(0);
    uint32_t position = voice->position;
    Render(song, 1); // row 1 starts
    // The stored note is one below the cell's (cell 49 is note 48) and stays unchanged here.
    EXPECT_EQ(SmallChannel(0)->note, 48);
    // The playing period keeps C-4's 4608 on the linear table, while notePeriod and portaTarget
    // both take C-5's 3840.
    EXPECT_EQ(SmallChannel(0)->period, 4608);
    EXPECT_EQ(SmallChannel(0)->notePeriod, 3840);
    EXPECT_EQ(SmallChannel(0)->portaTarget, 3840);
    EXPECT_EQ(ChannelVoice(0), voice);
    EXPECT_GE(voice->position, position); // not restarted
}

TEST_F(EngineTest, InstrumentOnATonePortamentoRowResetsFromTheChannelsOwnInstrument) {
    // The row's instrument number is not taken, yet it resets the channel
    // from the sample the channel already plays: volume 64 of instrument 1,
    // not 20 of instrument 2 nor the 16 set before; and the target comes
    // from instrument 1's tuning (C-5 is 3840), not instrument 2's octave up.
    XmSong xm = TinySong(1, 4, 2);
    XmSample other = LoopedSample(64, 20, 40);
    other.relativeNote = 12;
    xm.instruments.push_back(OneSampleInstrument(other));
    XmCellAt(xm.patterns[0], 1, 0, 0) = {49, 1, 0, 0xC, 0x10};
    XmCellAt(xm.patterns[0], 1, 1, 0) = {61, 2, 0, 0x3, 0x10};
    ASSERT_NE(Start(xm), nullptr);
    Render(song, 882 * 2);
    ASSERT_EQ(SmallChannel(0)->volume, 16);
    Voice* voice = ChannelVoice(0);
    Render(song, 1); // row 1 starts
    // The channel's instrument stays 0, the value it holds from instrument 1 on row 0.
    EXPECT_EQ(SmallChannel(0)->instrument, 0);
    EXPECT_EQ(SmallChannel(0)->note, 48);
    EXPECT_EQ(SmallChannel(0)->volume, 64);
    EXPECT_EQ(SmallChannel(0)->panning, 128);
    EXPECT_EQ(SmallChannel(0)->period, 4608);
    EXPECT_EQ(SmallChannel(0)->portaTarget, 3840);
    EXPECT_EQ(ChannelVoice(0), voice); // no note start
    EXPECT_EQ(SmallChannel(0)->voiceVolume, 127);
}

TEST_F(EngineTest, NoteWithEffect5RestartsAtTheUnchangedPeriod) {
    XmSong xm = TinySong(1, 4, 2);
    XmCellAt(xm.patterns[0], 1, 0, 0) = {49, 1, 0, 0, 0};
    XmCellAt(xm.patterns[0], 1, 1, 0) = {61, 0, 0, 5, 0};
    ASSERT_NE(Start(xm), nullptr);
    Render(song, 882 * 2);
    Voice* before = ChannelVoice(0);
    Render(song, 1);
    EXPECT_NE(ChannelVoice(0), before); // moved to the partner: a note start
    // Unlike effect 3, the note does start on a fresh voice, yet period stays 4608 and only
    // notePeriod moves to 3840.
    EXPECT_EQ(SmallChannel(0)->period, 4608);
    EXPECT_EQ(SmallChannel(0)->notePeriod, 3840);
}

struct BadNumberCase {
    const char* name;
    XmCell cell;
};

// Instruments 2 and 128 name instruments the one-instrument song lacks; notes 120 and 254 count as
// no note.
const BadNumberCase badNumberTestCases[] = {
    BadNumberCase{"InstrumentTwoOfOne", {49, 2, 0, 0, 0}},
    BadNumberCase{"Instrument128", {49, 128, 0, 0, 0}},
    BadNumberCase{"NoteAbove97IsNoNote", {120, 1, 0, 0, 0}},
    BadNumberCase{"Note254IsNoNote", {254, 1, 0, 0, 0}},
};

class BadNumberTest : public EngineTest {
protected:
    void Check(const BadNumberCase& c);
};

TEST_F(BadNumberTest, PlaysSilenceWithoutFailing) {
    for (const BadNumberCase& c : badNumberTestCases) {
        SCOPED_TRACE(c.name);
        ResetCase();
        Check(c);
    }
}

// Each cell goes on row 0; 8000 frames cover more than the whole pattern, since four rows at speed
// 2 take 4 × 2 × 882 = 7056.
void BadNumberTest::Check(const BadNumberCase& c) {
    XmSong xm = TinySong(1, 4, 2);
    XmCellAt(xm.patterns[0], 1, 0, 0) = c.cell;
    ASSERT_NE(Start(xm), nullptr);
    std::vector<int16_t> pcm = Render(song, 8000);
    for (int16_t v : pcm)
        ASSERT_EQ(v, 0);
}

TEST_F(EngineTest, KeymapSlotsBeyondTheSamplesPlayTheEmptySample) {
    XmSong xm = TinySong(1, 4, 2);
    xm.instruments[0].keymap.fill(16);
    xm.instruments[0].keymap[48] = 1; // slot 1 is empty in a one-sample instrument
    XmCellAt(xm.patterns[0], 1, 0, 0) = {49, 1, 0, 0, 0};
    // Row 0's cell 49 reaches keymap entry 48 and slot 1; row 2's cell 50 reaches an entry filled
    // with 16.
    XmCellAt(xm.patterns[0], 1, 2, 0) = {50, 1, 0, 0, 0};
    ASSERT_NE(Start(xm), nullptr);
    std::vector<int16_t> pcm = Render(song, 882 * 8);
    for (int16_t v : pcm)
        ASSERT_EQ(v, 0);
}

struct PeriodCase {
    bool linearTable;
    uint8_t realNote;
    int8_t finetune;
    int32_t period;
};

// On the linear table the period is 7680 − 64 × note − finetune / 2: note 48 gives 4608, finetune
// −128 adds 64 to make 4672, 127 removes 63 to make 4545, and note 95 gives 1600.
TEST_F(EngineTest, NotePeriodsOfBothTables) {
    const PeriodCase cases[] = {
        {true, 48, 0, 4608},   {true, 48, -128, 4672},  {true, 48, 127, 4545}, {true, 0, 0, 7680},
        {true, 95, 0, 1600},   {false, 48, 0, 1712},    {false, 60, 0, 856},   {false, 36, 0, 3424},
        {false, 47, 0, 1814},  {false, 48, -128, 1814}, {false, 48, 8, 1706},  {false, 57, 0, 1016},
        {false, 59, 127, 856},
    };
    // On the Amiga table each octave halves the period (notes 36, 48, 60 give 3424, 1712, 856),
    // and finetune −128 lands on the semitone below, so note 48 at −128 equals note 47's 1814.
    for (const PeriodCase& c : cases) {
        // A zeroed Module with only flags set is all NotePeriod needs here.
        Module m{};
        m.flags = c.linearTable ? FLAG_LINEAR_TABLE : 0;
        EXPECT_EQ(NotePeriod(&m, c.realNote, c.finetune), c.period)
            << (c.linearTable ? "linear " : "amiga ") << int(c.realNote) << " finetune " << int(c.finetune);
    }
}

// Amiga periods against the tables every MOD document lists: the Amiga's
// period of each note of octave 1 at each finetune -8..7, in eighths of a
// semitone (C-1 is 856 at finetune 0). The format's tracker plays C-4 at
// twice that, 1712, so real notes 48..59 (C-4..B-4) at finetune 16 * f give
// twice the MOD period at finetune f; finetune -128 is a whole semitone down.
struct AmigaPeriodCase {
    const char* note;
    uint8_t realNote;
    int8_t finetune;
    int32_t period; // twice the MOD table's
};

TEST_F(EngineTest, AmigaPeriodsAreTwiceTheModPeriods) {
    const AmigaPeriodCase cases[] = {
        // Finetune 0: 856 808 762 720 678 640 604 570 538 508 480 of the MOD table.
        {"C-4", 48, 0, 1712},
        {"C#4", 49, 0, 1616},
        {"D-4", 50, 0, 1524},
        {"D#4", 51, 0, 1440},
        {"E-4", 52, 0, 1356},
        {"F-4", 53, 0, 1280},
        {"F#4", 54, 0, 1208},
        {"G-4", 55, 0, 1140},
        {"G#4", 56, 0, 1076},
        {"A-4", 57, 0, 1016},
        {"A#4", 58, 0, 960},
        // Finetune -8 (-128 here): C 907, F 678 (E at 0), B 480 (A# at 0).
        {"C-4 -128", 48, -128, 1814},
        {"F-4 -128", 53, -128, 1356},
        {"B-4 -128", 59, -128, 960},
        // Finetune -4 (-64): C 881, D# 741, A 524.
        {"C-4 -64", 48, -64, 1762},
        {"D#4 -64", 51, -64, 1482},
        {"A-4 -64", 57, -64, 1048},
        // Finetune -1 (-16): C 862, G 575, B 457.
        {"C-4 -16", 48, -16, 1724},
        {"G-4 -16", 55, -16, 1150},
        {"B-4 -16", 59, -16, 914},
    };
    Module m{};
    m.flags = 0;
    for (const AmigaPeriodCase& c : cases)
        EXPECT_EQ(NotePeriod(&m, c.realNote, c.finetune), c.period) << c.note;
}

TEST_F(EngineTest, AmigaTableSongPlaysAtPitch) {
    XmSong xm = TinySong(1, 4, 2);
    xm.flags = 0;
    XmCellAt(xm.patterns[0], 1, 0, 0) = {49, 1, 0, 0, 0};
    ASSERT_NE(Start(xm), nullptr);
    PlayTick(song);
    EXPECT_EQ(SmallChannel(0)->period, 1712);
    // The step is 8362 / 44100 in 32.32 fixed point: it is below 1, so the integer part is 0 and
    // the fraction is (8362 << 32) / 44100.
    EXPECT_EQ(ChannelVoice(0)->stepInteger, 0u);
    EXPECT_EQ(ChannelVoice(0)->stepFraction, static_cast<uint32_t>((8362ull << 32) / 44100));
}

TEST_F(EngineTest, SongStartClearsChannelsAndSetsTheTickRoutineAndRamps) {
    XmSong xm = TinySong(3, 4, 5, 150);
    // The song is loaded without Start, so the player's own start can be watched on its own.
    song = LoadBytes(BuildXm(xm));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(songPosition.tickRoutine, nullptr) << "the loader leaves the player to the start";
    // Channel 2's volume and the row are set to other values first, to show that the start clears
    // them.
    SmallChannel(2)->volume = 50;
    songPosition.row = 3;
    StartSmallPlayer(song);
    EXPECT_EQ(songPosition.tickRoutine, &PlayTick);
    EXPECT_EQ(RampResolution(), RAMP_COARSE);
    EXPECT_EQ(SmallChannel(2)->volume, 0);
    EXPECT_EQ(songPosition.speed, 5);
    EXPECT_EQ(songPosition.bpm, 150);
    EXPECT_EQ(songPosition.samplesPerTick, 735);
    EXPECT_EQ(songPosition.globalVolume, 64);
    EXPECT_EQ(songPosition.row, 0);
    EXPECT_EQ(songPosition.nextRow, -1);
    EXPECT_EQ(songPosition.nextOrderPosition, -1);
}

// The position's start is shared by both engines and belongs to neither: it
// must leave every engine's channels as they are (each engine's own start
// clears its channels).
TEST_F(EngineTest, PositionStartLeavesTheChannels) {
    XmSong xm = TinySong(3, 4, 5, 150);
    song = LoadBytes(BuildXm(xm));
    ASSERT_NE(song, nullptr);
    SmallChannel(2)->volume = 50;
    songPosition.row = 3;
    // Only the position is reset: row returns to 0 and the tick routine is installed, while
    // channel 2 keeps the volume 50 set before.
    StartSongPosition(song, PlayTick);
    EXPECT_EQ(SmallChannel(2)->volume, 50);
    EXPECT_EQ(songPosition.row, 0);
    EXPECT_EQ(songPosition.tickRoutine, &PlayTick);
}

} // namespace
