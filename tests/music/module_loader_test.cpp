// The XM loader: header, pattern unpacking, instruments, samples, limits.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "tests/music/music_fixture.h"

namespace {

class LoaderTest : public MusicTest {
protected:
    Module* Load(const XmSong& xm) {
        song = LoadBytes(BuildXm(xm));
        return song;
    }
    // Cells are stored row by row, each row holding channelCount cells, so with 2 channels row 3
    // channel 1 is cell 3 * 2 + 1 = 7. No bounds are checked: the caller must name a loaded
    // pattern, row and channel.
    const Cell& CellAt(int pattern, int row, int channel) {
        return song->patterns[pattern].cells[row * song->channelCount + channel];
    }
};

// Three orders that all name pattern 0 give a song length of 3 but only one ordered pattern: as
// the test of missing patterns shows, the ordered count is the highest pattern number in the
// song's orders plus one.
TEST_F(LoaderTest, HeaderFieldsAreReadAsWritten) {
    XmSong xm = TinySong(3, 8, 4, 140);
    xm.orders = {0, 0, 0};
    xm.restartPosition = 1;
    xm.flags = 1;
    ASSERT_NE(Load(xm), nullptr);
    EXPECT_EQ(song->songLength, 3);
    EXPECT_EQ(song->restartPosition, 1);
    EXPECT_EQ(song->channelCount, 3);
    EXPECT_EQ(song->instrumentCount, 1);
    EXPECT_EQ(song->flags, 1);
    EXPECT_EQ(song->defaultSpeed, 4);
    EXPECT_EQ(song->defaultBpm, 140);
    EXPECT_EQ(song->initialGlobalVolume, 64);
    EXPECT_EQ(song->orderedPatternCount, 1);
    EXPECT_EQ(song->patternCount, 1);
    EXPECT_EQ(song->patterns[0].rows, 8);
    // The song position is the engines': the loader leaves it as a fresh
    // process has it, with no tick routine until a player starts the song.
    EXPECT_EQ(songPosition.tickRoutine, nullptr);
    EXPECT_EQ(songPosition.row, 0);
    EXPECT_EQ(songPosition.samplesPerTick, 0);
}

// A byte with its top bit set is a mask: 0x01 note, 0x02 instrument, 0x04 volume, 0x08 effect
// type, 0x10 parameter, each followed by its byte in that order. A byte without the top bit is the
// note of a full five-byte cell. For example, 0x9B is 0x80 + 0x10 + 0x08 + 0x02 + 0x01, so four
// bytes follow and the volume stays 0. A note of 97 is expected back as 255.
TEST_F(LoaderTest, PackedCellsUnpackByMaskByte) {
    XmSong xm = TinySong(2, 4);
    xm.patterns[0].rawPacked =
        std::vector<uint8_t>{0x9B, 0x33, 0x16, 0x0F, 0x04, // row 0 ch 0: note, instrument, effect, parameter
                             0x83, 0x31, 0x14,             // row 0 ch 1: note and instrument only
                             0x80,                         // row 1 ch 0: a mask byte alone
                             0x81, 97,                     // row 1 ch 1: key off
                             0x05, 0x81, 0x22, 0x0A, 0x0F, // row 2 ch 0: unpacked, instrument 129 becomes 0
                             0x84, 0x40,                   // row 2 ch 1: volume column only
                             0x90, 0x77,                   // row 3 ch 0: parameter only
                             0x88, 0x14};                  // row 3 ch 1: effect only (K)
    ASSERT_NE(Load(xm), nullptr);
    // Each Cell is written in field order: note, instrument, volume, effect type, effect
    // parameter.
    struct Expected {
        int row, channel;
        Cell cell;
    };
    const Expected table[] = {
        {0, 0, {51, 22, 0, 0x0F, 4}}, {0, 1, {49, 20, 0, 0, 0}},        {1, 0, {0, 0, 0, 0, 0}},
        {1, 1, {255, 0, 0, 0, 0}},    {2, 0, {5, 0, 0x22, 0x0A, 0x0F}}, {2, 1, {0, 0, 0x40, 0, 0}},
        {3, 0, {0, 0, 0, 0, 0x77}},   {3, 1, {0, 0, 0, 0x14, 0}},
    };
    // Each table entry is checked field by field, under a trace that names its row and channel, so
    // a failure shows which cell went wrong.
    for (const Expected& e : table) {
        const Cell& c = CellAt(0, e.row, e.channel);
        SCOPED_TRACE("row " + std::to_string(e.row) + " channel " + std::to_string(e.channel));
        EXPECT_EQ(c.note, e.cell.note);
        EXPECT_EQ(c.instrument, e.cell.instrument);
        EXPECT_EQ(c.volume, e.cell.volume);
        EXPECT_EQ(c.effectType, e.cell.effectType);
        EXPECT_EQ(c.effectParameter, e.cell.effectParameter);
    }
}

// With a packed size of 0, the four rows of the one channel are still allocated and read as empty.
TEST_F(LoaderTest, PackedSizeZeroReadsNothingAndLeavesEmptyCells) {
    XmSong xm = TinySong(1, 4);
    xm.orders = {0, 1};
    xm.patterns[0].rawPacked = std::vector<uint8_t>{};
    XmPattern second;
    second.rows = 2;
    XmCellAt(second, 1, 1, 0) = {12, 1, 0, 0xC, 0x20};
    xm.patterns.push_back(second);
    ASSERT_NE(Load(xm), nullptr);
    EXPECT_EQ(song->patterns[0].rows, 4);
    EXPECT_EQ(CellAt(0, 3, 0).note, 0);
    // The next pattern's header follows at once: nothing was skipped or read.
    EXPECT_EQ(song->patterns[1].rows, 2);
    EXPECT_EQ(CellAt(1, 1, 0).note, 12);
    EXPECT_EQ(CellAt(1, 1, 0).effectParameter, 0x20);
}

// With a song length of 3, only orders 0, 20 and 3 count, so the highest is 20 and 21 patterns
// exist. The file holds 17 (0 to 16), so 17 to 20 are made with 64 rows. Reading row 63, channel 1
// shows that all 64 × 2 cells are allocated and zero.
TEST_F(LoaderTest, OrderedButMissingPatternsGet64EmptyRows) {
    XmSong xm = TinySong(2, 4);
    xm.patterns.resize(17, xm.patterns[0]);
    xm.orders = {0, 20, 3, 30};
    xm.songLength = 3; // the entry 30 lies beyond the song and is not counted
    ASSERT_NE(Load(xm), nullptr);
    EXPECT_EQ(song->orderedPatternCount, 21);
    EXPECT_EQ(song->patternCount, 21);
    for (int p = 17; p <= 20; ++p) {
        EXPECT_EQ(song->patterns[p].rows, 64) << p;
        ASSERT_NE(song->patterns[p].cells, nullptr);
        EXPECT_EQ(CellAt(p, 63, 1).note, 0);
    }
    EXPECT_EQ(song->patterns[16].rows, 4);
}

// Two sample-less instruments are put ahead of the song's own one-sample instrument. If the loader
// skipped a fixed header size instead of each instrument's own, the third instrument would be read
// from the wrong place.
TEST_F(LoaderTest, InstrumentWithoutSamplesUsesEmptySlotsAndItsHeaderSize) {
    XmSong xm = TinySong();
    XmInstrument empty;
    empty.headerSize = 29; // shorter than the keymap: what follows starts there
    xm.instruments.insert(xm.instruments.begin(), empty);
    XmInstrument standard;
    standard.headerSize = 243;
    xm.instruments.insert(xm.instruments.begin() + 1, standard);
    ASSERT_NE(Load(xm), nullptr);
    ASSERT_EQ(song->instrumentCount, 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(song->instruments[i].sampleCount, 0);
        // Unused sample slots point at the shared emptySample, never at null, both for an
        // instrument without samples and past the last sample of one that has them.
        for (Sample* slot : song->instruments[i].samples)
            EXPECT_EQ(slot, &emptySample);
    }
    // The third instrument was found where the second's header size said.
    EXPECT_EQ(song->instruments[2].sampleCount, 1);
    EXPECT_EQ(song->instruments[2].samples[0]->length, 64u);
    EXPECT_EQ(song->instruments[2].samples[1], &emptySample);
}

// A second instrument with 17 samples turns the whole load into null, not a song with one
// instrument. Dropping one sample gives 16, which loads.
TEST_F(LoaderTest, InstrumentWithSeventeenSamplesFailsTheWholeLoad) {
    XmSong xm = TinySong();
    XmInstrument big;
    for (int i = 0; i < 17; ++i)
        big.samples.push_back(LoopedSample(8));
    xm.instruments.push_back(big); // after one good instrument, which must be released (leak check)
    EXPECT_EQ(Load(xm), nullptr);
    xm.instruments.back().samples.pop_back();
    ASSERT_NE(Load(xm), nullptr);
    EXPECT_EQ(song->instruments[1].sampleCount, 16);
}

TEST_F(LoaderTest, InstrumentEnvelopeBytesAndFadeout) {
    XmSong xm = TinySong();
    XmInstrument& in = xm.instruments[0];
    // The keymap entry, one volume envelope point and the vibrato depth are each checked to come
    // through unchanged.
    in.keymap[10] = 3;
    in.volumeEnvelope = {{0, 64}, {10, 32}, {20, 0}};
    in.panningEnvelope = {{0, 32}};
    in.volumeType = 1;
    in.panningType = 1;
    in.vibratoDepth = 7;
    in.fadeout = 0x8001;
    // Each envelope byte a value of its own, so no two can be taken for each other.
    in.volumeSustainPoint = 11;
    in.volumeLoopStart = 12;
    in.volumeLoopEnd = 13;
    in.panningSustainPoint = 14;
    in.panningLoopStart = 15;
    in.panningLoopEnd = 16;
    in.vibratoType = 17;
    in.vibratoSweep = 18;
    in.vibratoRate = 19;
    ASSERT_NE(Load(xm), nullptr);
    const Instrument& i = song->instruments[0];
    EXPECT_EQ(i.keymap[10], 3);
    EXPECT_EQ(i.volumePointCount, 3);
    EXPECT_EQ(i.volumeEnvelope[1].position, 10);
    EXPECT_EQ(i.volumeEnvelope[1].value, 32);
    EXPECT_EQ(i.volumeType, 1);
    // A panning type of 1 with a single point is loaded as 0, since one point cannot make an
    // envelope.
    EXPECT_EQ(i.panningType, 0); // fewer than 2 points
    EXPECT_EQ(i.vibratoDepth, 7);
    const uint8_t bytes[] = {i.volumeSustainPoint,  i.volumeLoopStart,  i.volumeLoopEnd,
                             i.panningSustainPoint, i.panningLoopStart, i.panningLoopEnd,
                             i.vibratoType,         i.vibratoSweep,     i.vibratoRate};
    // The nine single-byte fields must come out as 11 to 19 in this order. Any two swapped or
    // shifted by the loader would break the run.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(bytes[k], 11 + k) << k;
    // 0x8001 * 2 = 0x10002, which keeps only 0x0002 in 16 bits.
    EXPECT_EQ(i.fadeout, 2); // doubled in 16 bits: the top bit is lost
}

// The expected start and length are what the loader must produce for a 100-value sample. With no
// loop, they cover the whole sample as 0 and 100.
struct LoopCase {
    const char* name;
    uint8_t typeBits;
    uint32_t loopStart, loopLength; // in samples, as written
    uint8_t loopType;
    uint32_t expectStart, expectLength;
};

// Cut cases: 60 + 100 passes 100, so the length becomes 100 - 60 = 40. 99 + 0xFFFFFF becomes 100 -
// 99 = 1. A start of 100 or more leaves nothing to loop, so the type drops to none.
const LoopCase loopTypeTestCases[] = {
    LoopCase{"NoLoopSpansTheSample", 0, 10, 20, LOOP_NONE, 0, 100},
    LoopCase{"Forward", 1, 10, 20, LOOP_FORWARD, 10, 20},
    LoopCase{"PingPong", 2, 10, 20, LOOP_PINGPONG, 10, 20},
    LoopCase{"BothBitsArePingPong", 3, 10, 20, LOOP_PINGPONG, 10, 20},
    LoopCase{"LengthZeroIsNoLoop", 1, 10, 0, LOOP_NONE, 0, 100},
    LoopCase{"PastTheEndIsCut", 1, 60, 100, LOOP_FORWARD, 60, 40},
    LoopCase{"HugeLengthIsCut", 2, 99, 0xFFFFFF, LOOP_PINGPONG, 99, 1},
    LoopCase{"StartAtTheEndIsNoLoop", 1, 100, 5, LOOP_NONE, 0, 100},
    LoopCase{"StartFarBeyondIsNoLoop", 2, 5000, 5, LOOP_NONE, 0, 100},
};

class LoopTypeTest : public LoaderTest {
protected:
    void Check(const LoopCase& c);
};

// All loop cases run inside this one test. Each gets its own trace name and a ResetCase call
// before its Check.
TEST_F(LoopTypeTest, TypeBitsAndLoopPoints) {
    for (const LoopCase& c : loopTypeTestCases) {
        SCOPED_TRACE(c.name);
        ResetCase();
        Check(c);
    }
}

void LoopTypeTest::Check(const LoopCase& c) {
    XmSong xm = TinySong();
    XmSample& sample = xm.instruments[0].samples[0];
    sample = LoopedSample(100);
    sample.loopBits = c.typeBits;
    sample.loopStart = c.loopStart;
    sample.loopLength = c.loopLength;
    ASSERT_NE(Load(xm), nullptr);
    const Sample* s = song->instruments[0].samples[0];
    EXPECT_EQ(s->loopType, c.loopType);
    EXPECT_EQ(s->loopStart, c.expectStart);
    EXPECT_EQ(s->loopLength, c.expectLength);
    EXPECT_EQ(s->length, 100u);
    EXPECT_EQ(s->bits, 16);
    // Whatever was written, the loop must end within the sample.
    EXPECT_LE(s->loopStart + s->loopLength, s->length);
}

// 1001 bytes of 16-bit data make 500 values. The first two bytes, 0x10 then 0x00, read low byte
// first as 16. Each later delta is 0, so every value, up to the last, stays 16 and is not widened.
TEST_F(LoaderTest, SixteenBitSampleOfOddByteCountDropsTheOddByte) {
    XmSong xm = TinySong();
    XmInstrument& in = xm.instruments[0];
    in.samples.clear();
    XmSample odd;
    odd.sixteenBit = true;
    std::vector<uint8_t> data(1001, 0);
    data[0] = 0x10; // first value 16, every later delta 0
    // The odd byte is not skipped: the next sample's three bytes are read from it, so that sample
    // sees 5, 7, 1, and its own last byte, 0, is left unread.
    data[1000] = 5; // the dropped byte: the next sample's first data byte
    odd.rawData = data;
    XmSample next;
    next.rawData = std::vector<uint8_t>{7, 1, 0};
    next.lengthBytes = 3;
    in.samples = {odd, next};
    ASSERT_NE(Load(xm), nullptr);
    const Sample* a = song->instruments[0].samples[0];
    const Sample* b = song->instruments[0].samples[1];
    EXPECT_EQ(a->length, 500u);
    EXPECT_EQ(a->data[499], 16);
    // The next sample's data began one byte early: 5, 7, 1.
    ASSERT_EQ(b->length, 3u);
    // 8-bit deltas add up to 5, 5 + 7 = 12 and 12 + 1 = 13, and each sum is widened by 256.
    EXPECT_EQ(b->data[0], 5 * 256);
    EXPECT_EQ(b->data[1], 12 * 256);
    EXPECT_EQ(b->data[2], 13 * 256);
}

// The 8-bit deltas 1, 1, 0xFE (-2), 0x7F and 0x7F add up to 1, 2, 0, 127 and then 127 + 127, which
// wraps to -2. Each sum is multiplied by 256.
TEST_F(LoaderTest, DeltaDecodingWidensEightBitAndWrapsSixteenBit) {
    XmSong xm = TinySong();
    XmSample eight;
    eight.rawData = std::vector<uint8_t>{1, 1, 0xFE, 0x7F, 0x7F};
    XmSample sixteen;
    sixteen.sixteenBit = true;
    sixteen.rawData = std::vector<uint8_t>{0xFF, 0x7F, 0x02, 0x00, 0x00, 0x80};
    xm.instruments[0].samples = {eight, sixteen};
    ASSERT_NE(Load(xm), nullptr);
    const Sample* a = song->instruments[0].samples[0];
    const int16_t expect8[] = {256, 512, 0, 127 * 256, -2 * 256}; // 8-bit wrap: 127 + 127 = -2
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a->data[i], expect8[i]) << i;
    const Sample* b = song->instruments[0].samples[1];
    EXPECT_EQ(b->data[0], 32767);
    // 0x7FFF + 2 = 32769 wraps to -32767. Adding 0x8000 (-32768) gives -65535, which wraps to 1.
    EXPECT_EQ(b->data[1], -32767); // 32767 + 2 wraps
    EXPECT_EQ(b->data[2], 1);      // + 0x8000 wraps
    // The spare values past the 8-bit sample's end must all read 0.
    for (uint32_t i = 0; i < SAMPLE_SPARE_VALUES; ++i)
        EXPECT_EQ(a->data[a->length + i], 0) << "spare " << i;
}

// The value just past the last one, at index 40, repeats the loop. For a forward loop, it is the
// loop start: index 8, value 9, widened to 9 * 256. For ping-pong, it is the last value, 40 * 256.
// Without a loop, it is 0.
TEST_F(LoaderTest, GuardValueFollowsTheLoop) {
    XmSong xm = TinySong();
    XmSample forward;
    XmSample pingpong;
    XmSample none;
    for (int i = 0; i < 40; ++i) {
        int16_t v = static_cast<int16_t>(i + 1);
        forward.values.push_back(v);
        pingpong.values.push_back(v);
        none.values.push_back(v);
    }
    forward.loopBits = 1;
    pingpong.loopBits = 2;
    forward.loopStart = pingpong.loopStart = 8;
    forward.loopLength = pingpong.loopLength = 32;
    xm.instruments[0].samples = {forward, pingpong, none};
    ASSERT_NE(Load(xm), nullptr);
    const Instrument& in = song->instruments[0];
    EXPECT_EQ(in.samples[0]->data[40], in.samples[0]->data[8]);
    EXPECT_EQ(in.samples[0]->data[40], 9 * 256);
    EXPECT_EQ(in.samples[1]->data[40], in.samples[1]->data[39]);
    EXPECT_EQ(in.samples[1]->data[40], 40 * 256);
    EXPECT_EQ(in.samples[2]->data[40], 0);
}

// Only three bytes exist, so the length becomes 3 and the loop from 1 is cut to 3 - 1 = 2. The
// deltas 10, 10, 10 add up to 10, 20, 30, so the last value is 30 * 256.
TEST_F(LoaderTest, SampleLongerThanTheFileIsCutToTheBytesThere) {
    XmSong xm = TinySong();
    XmSample& s = xm.instruments[0].samples[0];
    s = XmSample{};
    s.rawData = std::vector<uint8_t>{10, 10, 10};
    s.lengthBytes = 0x7FFFFFF0; // claims 2 GB; only 3 bytes follow
    s.loopBits = 1;
    s.loopStart = 1;
    s.loopLength = 1000;
    ASSERT_NE(Load(xm), nullptr);
    const Sample* loaded = song->instruments[0].samples[0];
    EXPECT_EQ(loaded->length, 3u);
    EXPECT_EQ(loaded->loopStart, 1u);
    EXPECT_EQ(loaded->loopLength, 2u);
    EXPECT_EQ(loaded->data[2], 30 * 256);
}

// The sanitizer's heap refuses (returns null for) blocks above its
// max_allocation_size_mb when told to before it starts, so the load runs in
// a child process started afresh with those options. The stream claims the
// length the sample header asks for, and its reads past the real bytes
// deliver nothing, as at the end of a truncated file.
#if defined(__SANITIZE_ADDRESS__)
#define LOADER_HEAP_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOADER_HEAP_LIMIT 1
#endif
#endif
#ifdef LOADER_HEAP_LIMIT
// The real file bytes, the total size the stream reports, and a read position that may run past
// the real bytes.
struct ClaimedStream {
    std::vector<uint8_t> bytes;
    int32_t claimed;
    int32_t position;
};
// It is global because the stream callbacks get no pointer to it. ClaimedOpen returns its address
// as the handle and resets the position to 0.
ClaimedStream claimedStream;

void* ClaimedOpen(const char*) {
    claimedStream.position = 0;
    return &claimedStream;
}
void ClaimedClose(void*) {}
// Only the bytes that exist are copied, and the rest of the destination is left as it was. The
// position still advances by the whole count, so a later tell or relative seek matches the claimed
// length.
void ClaimedRead(void* destination, int32_t count, void*) {
    const int64_t there = static_cast<int64_t>(claimedStream.bytes.size()) - claimedStream.position;
    if (there > 0)
        std::memcpy(destination, claimedStream.bytes.data() + claimedStream.position,
                    static_cast<size_t>(std::min<int64_t>(count, there)));
    claimedStream.position += count;
}
// The offset is relative to the current position, the claimed end, or otherwise the start.
void ClaimedSeek(void*, int32_t offset, uint8_t origin) {
    claimedStream.position = offset + (origin == STREAM_SEEK_CUR   ? claimedStream.position
                                       : origin == STREAM_SEEK_END ? claimedStream.claimed
                                                                   : 0);
}
int32_t ClaimedTell(void*) { return claimedStream.position; }

TEST_F(LoaderTest, ASampleTheHeapCannotHoldFailsTheLoad) {
    constexpr int32_t MB = 1 << 20;
    const char* options = std::getenv("ASAN_OPTIONS");
    const bool hadOptions = options != nullptr;
    const std::string before = hadOptions ? options : "";
    // The options are added after any the run already had.
    setenv("ASAN_OPTIONS", (before + ":allocator_may_return_null=1:max_allocation_size_mb=64").c_str(), 1);
    // The threadsafe death-test style runs the child from a fresh start of the binary, so it reads
    // the changed ASAN_OPTIONS.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An 8-bit sample takes two bytes a value: 16 MB of data fit in 64 MB,
    // 40 MB do not.
    for (auto [dataBytes, loads] : {std::pair{16 * MB, true}, std::pair{40 * MB, false}}) {
        SCOPED_TRACE(dataBytes / MB);
        XmSong xm = TinySong();
        XmSample& s = xm.instruments[0].samples[0];
        s = XmSample{};
        s.rawData = std::vector<uint8_t>{10, 10, 10};
        s.lengthBytes = static_cast<uint32_t>(dataBytes);
        claimedStream.bytes = BuildXm(xm);
        // The claimed size is the real file without its three data bytes plus the length the
        // header names, so the file's end is where that sample would end.
        claimedStream.claimed = static_cast<int32_t>(claimedStream.bytes.size()) - 3 + dataBytes;
        // The child reports through its exit code: 10 for a loaded song, 20 for null. std::_Exit
        // ends it without running any cleanup.
        EXPECT_EXIT(
            {
                InstallFileCallbacks(ClaimedOpen, ClaimedClose, ClaimedRead, ClaimedSeek, ClaimedTell);
                std::_Exit(LoadModule("MUSIC") != nullptr ? 10 : 20);
            },
            ::testing::ExitedWithCode(loads ? 10 : 20), "");
    }
    // The limit is for these children only: later tests' children get the
    // options the run was started with.
    if (hadOptions)
        setenv("ASAN_OPTIONS", before.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}
#endif

// A sample of length 0 gets its own Sample with null data, not the shared emptySample.
TEST_F(LoaderTest, ZeroLengthSampleHasNoData) {
    XmSong xm = TinySong();
    xm.instruments[0].samples[0] = XmSample{};
    ASSERT_NE(Load(xm), nullptr);
    const Sample* s = song->instruments[0].samples[0];
    EXPECT_EQ(s->length, 0u);
    EXPECT_EQ(s->data, nullptr);
    EXPECT_NE(s, &emptySample);
}

struct BpmCase {
    uint16_t written;
    int16_t loaded;
};

// The written value is taken as signed 16 bits, then brought into 32 to 255. 0xFFFF is -1 and
// 0x8000 is -32768, so both rise to 32, while 256 falls to 255.
const BpmCase bpmTestCases[] = {
    BpmCase{0, 32},    BpmCase{31, 32},   BpmCase{32, 32},     BpmCase{125, 125},
    BpmCase{255, 255}, BpmCase{256, 255}, BpmCase{0xFFFF, 32}, BpmCase{0x8000, 32},
};

class BpmTest : public LoaderTest {
protected:
    void Check(const BpmCase& c);
};

TEST_F(BpmTest, DefaultTempoIsBroughtInto32To255) {
    for (const BpmCase& c : bpmTestCases) {
        SCOPED_TRACE(c.written);
        ResetCase();
        Check(c);
    }
}

void BpmTest::Check(const BpmCase& c) {
    XmSong xm = TinySong();
    xm.defaultBpm = c.written;
    ASSERT_NE(Load(xm), nullptr);
    EXPECT_EQ(song->defaultBpm, c.loaded);
}

// Each case changes TinySong through its shape function and says whether the load must succeed.
struct LimitCase {
    const char* name;
    void (*shape)(XmSong&);
    bool loads;
};

// The channel, song length, row and instrument cases each sit on both sides of a limit: 32, 256,
// 256 and 128. Top-bit values such as 0xFFFF and 0x8000 are refused rather than wrapped.
const LimitCase limitTestCases[] = {
    LimitCase{"ThirtyTwoChannels", [](XmSong& s) { s.channels = 32; }, true},
    LimitCase{"ThirtyThreeChannels", [](XmSong& s) { s.channels = 33; }, false},
    LimitCase{"ChannelCountWithTopBitSet", [](XmSong& s) { s.channels = 0xFFFF; }, false},
    LimitCase{"SongLength256", [](XmSong& s) { s.orders.assign(256, 0); }, true},
    LimitCase{"SongLength257", [](XmSong& s) { s.songLength = 257; }, false},
    LimitCase{"SongLengthWithTopBitSet", [](XmSong& s) { s.songLength = 0x8000; }, false},
    LimitCase{"PatternCount257", [](XmSong& s) { s.patternCount = 257; }, false},
    LimitCase{"Rows256", [](XmSong& s) { s.patterns[0].rows = 256; }, true},
    LimitCase{"Rows257", [](XmSong& s) { s.patterns[0].rows = 257; }, false},
    LimitCase{"Instruments128", [](XmSong& s) { s.instruments.resize(128, XmInstrument{}); }, true},
    LimitCase{"Instruments129", [](XmSong& s) { s.instrumentCount = 129; }, false},
    LimitCase{"PackedCellsBeyondTheFile",
              [](XmSong& s) {
                  // 256 rows × 32 channels call for 8192 cells, but only two mask bytes follow.
                  // With no instruments, those two bytes end the file.
                  s.patterns[0].rows = 256;
                  s.channels = 32;
                  s.patterns[0].rawPacked = std::vector<uint8_t>{0x80, 0x80};
                  s.instruments.clear();
              },
              false},
    LimitCase{"ZeroChannelsLoads", [](XmSong& s) { s.channels = 0; }, true},
    LimitCase{"ZeroRowsLoads", [](XmSong& s) { s.patterns[0].rows = 0; }, true},
    LimitCase{"HugeHeaderSizeLoadsEmpty", [](XmSong& s) { s.headerSize = 0xFFFFFFF0u; }, true},
};

class LimitTest : public LoaderTest {
protected:
    void Check(const LimitCase& c);
};

TEST_F(LimitTest, SongsBeyondThePlayersLimitsAreRefused) {
    for (const LimitCase& c : limitTestCases) {
        SCOPED_TRACE(c.name);
        ResetCase();
        Check(c);
    }
}

void LimitTest::Check(const LimitCase& c) {
    XmSong xm = TinySong();
    c.shape(xm);
    if (c.loads)
        EXPECT_NE(Load(xm), nullptr);
    else
        EXPECT_EQ(Load(xm), nullptr);
}

// Refused here: an empty file, a file cut to 16 bytes, and a wrong byte at 16. With the MUSIC
// resource hidden, LoadModule also returns null.
TEST_F(LoaderTest, ShortOrEmptyFilesAndWrongSignaturesFail) {
    std::vector<uint8_t> full = BuildXm(TinySong());
    EXPECT_EQ(LoadBytes({}), nullptr);
    EXPECT_EQ(LoadBytes(std::vector<uint8_t>(full.begin(), full.begin() + 16)), nullptr);
    std::vector<uint8_t> wrong = full;
    wrong[16] = '!'; // the trailing blank of the signature
    EXPECT_EQ(LoadBytes(wrong), nullptr);
    HeadlessHideResource("MUSIC");
    EXPECT_EQ(LoadModule("MUSIC"), nullptr);
    // Just the signature: a song of nothing, which loads and stays silent.
    song = LoadBytes(std::vector<uint8_t>(full.begin(), full.begin() + 17));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patternCount, 0);
    // An empty header gives a tempo of 0, which is raised to 32, as in the tempo cases.
    EXPECT_EQ(song->defaultBpm, 32);
}

// FreeModule reports false when given null.
TEST_F(LoaderTest, FreeModuleOfNothingIsFalse) { EXPECT_FALSE(FreeModule(nullptr)); }

} // namespace
