// The presentation's enlargement on the processor: sharp by the whole
// factor (exactly nearest neighbour), smooth by the rest with every copy of
// a stroke the same width, blends only where colours meet, the picture
// placed with its aspect kept between black borders, and nothing read or
// written outside the buffers (the suite runs under AddressSanitizer, on
// buffers of exactly the size given).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture_scaler.h"
#include "platform/software_surface.h"

namespace {

constexpr uint32_t UNTOUCHED = 0xDEADBEEFu; // what the scaler must never write or show

struct Picture {
    int width, height, pitchWords;
    std::vector<uint32_t> pixels;
    Picture(int w, int h, int padWords = 0, uint32_t fill = 0)
        : width(w), height(h), pitchWords(w + padWords), pixels(static_cast<size_t>(pitchWords) * h, fill) {}
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * pitchWords + x]; }
    int Pitch() const { return pitchWords * 4; }
};

// The source scaled onto a fresh target of the given size, whose every
// pixel (padding too) starts as UNTOUCHED.
Picture Scale(ScalePlan& plan, Picture& source, int width, int height, int targetPadWords = 0) {
    Picture target(width, height, targetPadWords, UNTOUCHED);
    EXPECT_TRUE(PlanScale(plan, source.width, source.height, width, height));
    ScalePicture(plan, source.pixels.data(), source.Pitch(), target.pixels.data(), target.Pitch());
    return target;
}

std::string Sizes(int sw, int sh, int tw, int th) {
    return std::to_string(sw) + "x" + std::to_string(sh) + " to " + std::to_string(tw) + "x" + std::to_string(th);
}

// At a whole scale the target is the source with each pixel repeated
// factor x factor times, exactly; padding on either side is neither read
// nor written.
TEST(PictureScaler, WholeFactorIsExactlyNearestNeighbour) {
    struct Case {
        int sw, sh, tw, th, factor;
    };
    const Case cases[] = {
        {640, 480, 640, 480, 1}, {640, 480, 1280, 960, 2}, {640, 480, 2560, 1440, 3}, // 3, 320 black columns a side
        {7, 5, 21, 15, 3},       {3, 2, 9, 7, 3},          {1, 1, 1, 1, 1},
        {1, 1, 4, 4, 4},         {5, 1, 10, 9, 2}, // a one-row picture, three black rows above and four below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Sizes(c.sw, c.sh, c.tw, c.th));
        Picture source(c.sw, c.sh, 3, UNTOUCHED);
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x)
                source.At(x, y) = static_cast<uint32_t>(x * 0x010203 + y * 0x030100) & 0xFFFFFFu;
        ScalePlan plan;
        Picture target = Scale(plan, source, c.tw, c.th, 2);
        ASSERT_EQ(plan.factor, c.factor);
        ASSERT_EQ(plan.placeWidth, c.sw * c.factor);
        ASSERT_EQ(plan.placeHeight, c.sh * c.factor);
        for (int y = 0; y < c.th; ++y) {
            for (int x = 0; x < c.tw; ++x) {
                const int px = x - plan.placeX, py = y - plan.placeY;
                const bool inside = px >= 0 && py >= 0 && px < plan.placeWidth && py < plan.placeHeight;
                const uint32_t want = inside ? source.At(px / c.factor, py / c.factor) : 0u;
                ASSERT_EQ(target.At(x, y), want) << "at " << x << "," << y;
            }
            EXPECT_EQ(target.At(c.tw, y), UNTOUCHED) << "padding of row " << y;
            EXPECT_EQ(target.At(c.tw + 1, y), UNTOUCHED) << "padding of row " << y;
        }
    }
}

// Where the picture goes: the limiting side filled, the other the aspect's
// (rounded down) and centred; everything else black, everything inside the
// source's colour (a one-colour source blends only with itself, so no
// border colour leaks in at the edges).
TEST(PictureScaler, AspectKeptCentredBetweenBlackBorders) {
    struct Case {
        int sw, sh, tw, th;
        int x, y, w, h;
    };
    const Case cases[] = {
        {640, 480, 1024, 768, 0, 0, 1024, 768},
        {640, 480, 1920, 1080, 240, 0, 1440, 1080},
        {640, 480, 1000, 1000, 0, 125, 1000, 750},
        {640, 480, 300, 200, 17, 0, 266, 200},
        {640, 480, 3840, 2160, 480, 0, 2880, 2160},
        {1, 1, 3, 2, 0, 0, 2, 2},
        {3, 3, 4, 5, 0, 0, 4, 4},
        {5, 3, 1, 1, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Sizes(c.sw, c.sh, c.tw, c.th));
        Picture source(c.sw, c.sh, 0, 0x5D1759u);
        ScalePlan plan;
        Picture target = Scale(plan, source, c.tw, c.th);
        EXPECT_EQ(plan.placeX, c.x);
        EXPECT_EQ(plan.placeY, c.y);
        EXPECT_EQ(plan.placeWidth, c.w);
        EXPECT_EQ(plan.placeHeight, c.h);
        for (int y = 0; y < c.th; ++y)
            for (int x = 0; x < c.tw; ++x) {
                const bool inside = x >= c.x && y >= c.y && x < c.x + c.w && y < c.y + c.h;
                ASSERT_EQ(target.At(x, y), inside ? 0x5D1759u : 0u) << "at " << x << "," << y;
            }
    }
}

// The ink of a one-pixel white stroke on black, measured across the target
// as the sum of each pixel's brightness: a stroke enlarged by s is about s
// pixels of ink wherever it falls between target pixels (linear sampling
// moves a fifth of a pixel at most), where nearest neighbour alone gives a whole
// number that changes with the position. The spread allowed over all
// positions is the one the end-to-end check of the letters allows.
// Checked for vertical strokes along a row and horizontal ones down a
// column, at every source position, at the program's scales on small
// pictures.
TEST(PictureScaler, StrokesKeepOneWidthAtEveryPosition) {
    struct Case {
        int sw, sh, tw, th;
        double scale;
    };
    const Case cases[] = {
        {40, 30, 64, 48, 1.6},    // 640x480 on 1024x768
        {64, 48, 192, 108, 2.25}, // on 1920x1080: sharp by 2, smooth by 1.125
        {64, 48, 384, 216, 4.5},  // on 3840x2160: sharp by 4, smooth by 1.125
        {40, 30, 57, 43, 1.425},
    };
    for (const Case& c : cases) {
        for (bool vertical : {true, false}) {
            SCOPED_TRACE(Sizes(c.sw, c.sh, c.tw, c.th) + (vertical ? " vertical" : " horizontal"));
            ScalePlan plan;
            ASSERT_TRUE(PlanScale(plan, c.sw, c.sh, c.tw, c.th));
            double least = 1e9, most = 0;
            for (int at = 1; at + 1 < (vertical ? c.sw : c.sh); ++at) {
                Picture source(c.sw, c.sh);
                for (int i = 0; i < (vertical ? c.sh : c.sw); ++i)
                    (vertical ? source.At(at, i) : source.At(i, at)) = 0xFFFFFFu;
                Picture target(c.tw, c.th);
                ScalePicture(plan, source.pixels.data(), source.Pitch(), target.pixels.data(), target.Pitch());
                double ink = 0;
                for (int i = 0; i < (vertical ? c.tw : c.th); ++i) {
                    const uint32_t p = vertical ? target.At(i, c.th / 2) : target.At(c.tw / 2, i);
                    ASSERT_EQ(p, (p & 0xFF) * 0x010101u) << "grey stays grey";
                    ink += (p & 0xFF) / 255.0;
                }
                least = std::min(least, ink);
                most = std::max(most, ink);
            }
            EXPECT_NEAR(least, c.scale, 0.2);
            EXPECT_NEAR(most, c.scale, 0.2);
            EXPECT_LE(most - least, 0.2 + 0.1 * c.scale);
        }
    }
}

// Left half red, right half blue: on every row the target is pure red, then
// at most two blends of the two (the one edge at a rest below 2), then pure
// blue; no third colour, and no blend away from the edge.
TEST(PictureScaler, ColoursBlendOnlyWhereTheyMeet) {
    struct Case {
        int sw, sh, tw, th;
    };
    const Case cases[] = {{640, 480, 1024, 768}, {640, 480, 1920, 1080}, {9, 7, 13, 11}, {2, 1, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Sizes(c.sw, c.sh, c.tw, c.th));
        Picture source(c.sw, c.sh);
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x)
                source.At(x, y) = x < c.sw / 2 ? 0xFF0000u : 0x0000FFu;
        ScalePlan plan;
        Picture target = Scale(plan, source, c.tw, c.th);
        for (int y = plan.placeY; y < plan.placeY + plan.placeHeight; ++y) {
            int stage = 0, blends = 0; // 0 red, 1 blends, 2 blue
            for (int x = plan.placeX; x < plan.placeX + plan.placeWidth; ++x) {
                const uint32_t p = target.At(x, y);
                ASSERT_EQ((p >> 8) & 0xFF, 0u) << "at " << x << "," << y;
                ASSERT_NEAR(static_cast<int>((p >> 16) + (p & 0xFF)), 255, 1) << "at " << x << "," << y;
                const int now = p == 0xFF0000u ? 0 : p == 0x0000FFu ? 2 : 1;
                ASSERT_GE(now, stage) << "at " << x << "," << y;
                stage = now;
                blends += now == 1;
            }
            ASSERT_EQ(stage, 2);
            ASSERT_LE(blends, 2) << "row " << y;
        }
    }
}

TEST(PictureScaler, SizesOutOfRangeGiveAnEmptyPlanThatWritesNothing) {
    const int bad[][4] = {{0, 480, 640, 480},
                          {640, 0, 640, 480},
                          {640, 480, 0, 480},
                          {640, 480, 640, -1},
                          {MAX_BUFFER_SIDE + 1, 1, 640, 480}};
    for (const auto& b : bad) {
        SCOPED_TRACE(Sizes(b[0], b[1], b[2], b[3]));
        ScalePlan plan;
        EXPECT_FALSE(PlanScale(plan, b[0], b[1], b[2], b[3]));
        uint32_t pixel = UNTOUCHED;
        ScalePicture(plan, &pixel, 4, &pixel, 4);
        EXPECT_EQ(pixel, UNTOUCHED);
    }
}

} // namespace
