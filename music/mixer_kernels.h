// The mixer's kernels (mixer_kernels.cpp): the loops that add one run of a
// voice into the output, and the conversion to 16 bits, on each MixerPath.
// Only the mixer's own files include this.
//
// The words:
//   run    frames of one voice that meet no loop boundary and no ramp end on
//          the way, so a kernel tests nothing but its frame count (the runs
//          are cut in mixer_runs.cpp).
//   step   how far the sample position moves per output frame, in sample
//          frames (32.32 fixed point; below 256, ControlVoice holds it
//          there); `delta` is the step, or its negation going backward.
//   pass   one turn of a kernel's loop: 16 frames with AVX-512, 8 with AVX2,
//          4 with SSE2, 2 in the scalar loop. The last frames of a run,
//          fewer than a pass, go through one pass masked to them (AVX-512,
//          AVX2) or the narrower loops (SSE2 and scalar).
//   span   the neighbouring sample values the frames of one pass read from.
//          A step of at most one frame keeps the span of a 16-frame pass
//          within 17 values, so a few wide loads and permutations take the
//          place of a load per frame; the AVX2 and AVX-512 passes come in
//          three forms by the largest step they take (kMaxStep 1, 2, or 0
//          for any step, which loads each frame's values on its own).
//
// Why the paths sum to the bit: every pass does, lane for lane, the scalar
// loop's operations on single-precision floats in the same order (the
// interpolation a + (b - a) * t with t from the top 31 fraction bits, then
// one multiplication by the gain and one addition per output value), and
// IEEE arithmetic rounds each operation alike whatever the width of the
// register. The file is built with -ffp-contract=off, so the compiler never
// fuses a multiplication and an addition into one rounding (which AVX-512's
// target would otherwise allow). A ramp's gains, a chain of additions that
// cannot be shortened, are worked out ahead into a table that the SSE2,
// AVX2 and AVX-512 paths read; the scalar path adds them up frame by frame
// as it mixes, which gives the same floats.
#pragma once

#include <cstdint>

#include "music/mixer_path.h"

// Whether this processor, and this build, runs `path`.
bool ProcessorHasPath(MixerPath path);

// Adds a run of `frames` frames of `data` from `position` (32.32) on,
// moving by `delta` per frame, into `out` (left, right): at settled gains...
void MixSteady(MixerPath path, float* __restrict out, int64_t frames, const int16_t* __restrict data,
               uint64_t& position, uint64_t delta, float gainLeft, float gainRight);
// ... or inside a volume ramp, the gains moving by their steps after each
// frame. Each gain is the previous one plus the step, rounded to single
// precision; the gains reached are handed back.
void MixRamp(MixerPath path, float* __restrict out, int64_t frames, const int16_t* __restrict data, uint64_t& position,
             uint64_t delta, float& gainLeft, float& gainRight, float stepLeft, float stepRight);

// ConvertToPcm16's work on `count` floats.
void ConvertPcm16(MixerPath path, int16_t* destination, const float* source, int32_t count);
