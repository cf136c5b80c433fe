// The presentation's enlargement done on the processor, for renderers that
// are themselves software (SDL's software renderer, GL on llvmpipe), where
// asking the renderer to scale costs more than the whole scene.
//
// The picture is enlarged as the GPU path draws it: sharp (nearest
// neighbour) by the largest whole factor that fits the target, then
// smoothly (linear, sampled at pixel centres, clamped at the picture's
// edges) by the rest, with the aspect kept and centred, black borders
// around it. The two steps are folded into one: each target pixel is
// computed from at most four source pixels with the combined weights, so
// every copy of a one-pixel stroke comes out the same width wherever it
// falls, and colours blend only where source pixels meet.
//
// A plan is made once for a pair of sizes (it allocates); scaling with it
// allocates nothing, so it may run every frame.
#pragma once

#include <cstdint>
#include <vector>

struct ScalePlan {
    int sourceWidth = 0;
    int sourceHeight = 0;
    int targetWidth = 0;
    int targetHeight = 0;
    int factor = 0; // the whole (sharp) part of the enlargement, at least 1
    // Where the picture lies in the target; the rest is border.
    int placeX = 0;
    int placeY = 0;
    int placeWidth = 0;
    int placeHeight = 0;
    // One entry per column (row) of the placed picture: the first source
    // column (row) in the low 16 bits, the weight of the next one, 0..255
    // of 256, in the high 16 bits. A weight of 0 reads only the first.
    std::vector<uint32_t> columns;
    std::vector<uint32_t> rows;
    // The columns again in the forms the scaling across reads: the source
    // column of each side (the second is the first where the weight is 0)
    // and the weight once for each byte of a target pixel.
    std::vector<uint32_t> firstColumns, secondColumns;
    std::vector<uint8_t> columnWeights;
    // The two source pixels of each column of a row, gathered before the
    // blend across.
    std::vector<uint32_t> firsts, seconds;
    // Two source rows scaled across, kept between target rows of one call
    // (by the source row they hold, -1 for none).
    std::vector<uint32_t> spans;
    int spanRow[2] = {-1, -1};
};

// Plans the enlargement of a sourceWidth x sourceHeight picture onto a
// targetWidth x targetHeight target. Sizes must be 1..MAX_BUFFER_SIDE
// (software_surface.h); false, with an empty plan, otherwise. A target
// smaller than the source is served too (factor 1, linear by the rest).
bool PlanScale(ScalePlan& plan, int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

// Writes the whole target (picture and black borders) from the source.
// Pitches are in bytes, multiples of 4, at least the width's; the source
// holds sourceHeight rows, the target targetHeight rows of the plan. Each
// of a pixel's four bytes is weighed alike (0x00RRGGBB stays so). Does
// nothing with an empty plan.
void ScalePicture(ScalePlan& plan, const uint32_t* source, int sourcePitch, uint32_t* target, int targetPitch);

// The picture alone, without its borders: `target` is the placed
// rectangle's top left, placeWidth x placeHeight pixels with the given
// pitch. For presenters that clear the borders more cheaply themselves.
void ScalePlaced(ScalePlan& plan, const uint32_t* source, int sourcePitch, uint32_t* target, int targetPitch);
