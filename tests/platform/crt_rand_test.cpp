#include <gtest/gtest.h>

#include "platform/crt_rand.h"

// The Windows C runtime's rand: seeded alike, runs on every platform place
// the stars alike, so the exact sequence is pinned.
TEST(CrtRand, SequencesMatchTheWindowsRuntime) {
    struct Case {
        uint32_t seed;
        std::vector<int> draws;
    };
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}},
        {0, {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285}},
    };
    for (const Case& c : cases) {
        CrtSrand(c.seed);
        for (size_t i = 0; i < c.draws.size(); ++i)
            EXPECT_EQ(CrtRand(), c.draws[i]) << "seed " << c.seed << " draw " << i;
    }
}

TEST(CrtRand, DrawsStayInRangeAndReseedingRepeats) {
    CrtSrand(0xDEADBEEF);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) {
        const int v = CrtRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, CRT_RAND_MAX);
        first.push_back(v);
    }
    CrtSrand(0xDEADBEEF);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(CrtRand(), first[static_cast<size_t>(i)]);
}

// The reset puts the generator back where a fresh process has it (seed 1,
// as before any srand), whatever was drawn or seeded since.
TEST(CrtRand, ResetGivesTheSequenceOfAFreshProcess) {
    CrtSrand(0xDEADBEEF);
    CrtRand();
    ResetCrtRand();
    for (const int draw : {41, 18467, 6334, 26500})
        EXPECT_EQ(CrtRand(), draw);
}
