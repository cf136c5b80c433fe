// The runs of each voice: MixVoices cuts a voice's request into runs whose
// length is decided before the run starts, up to the next loop boundary, the
// end of the volume ramp or the end of the request, whichever comes first,
// so that the kernels (mixer_kernels.cpp) test nothing but their frame
// count; between runs it folds the position back into the loop and sets up
// each ramp. A silent voice only moves.
#include <cmath>

#include "music/mixer.h"
#include "music/mixer_kernels.h"
#include "music/mixer_state.h"

namespace {

constexpr int FRACTION_BITS = 32;
constexpr uint64_t FRACTION_MASK = 0xFFFFFFFFull;
// A boundary this many frames or more ahead lies beyond any run: runs are
// kept short enough never to travel that far.
constexpr uint64_t BOUNDARY_HORIZON = 1ull << 24;
constexpr float LEVEL_DIVISOR = static_cast<float>(VOICE_LEVEL_FULL);
constexpr int32_t LEVEL_SCALE = 256;

inline uint64_t Join(uint32_t integer, uint32_t fraction) {
    return (static_cast<uint64_t>(integer) << FRACTION_BITS) | fraction;
}

// Output frames until a run reaches the boundary `distance` ahead (32.32),
// or -1 when it lies beyond any run. Forward, the boundary is reached on
// arriving at it (loopEnd is outside the loop); backward, on passing below
// it (loopStart is inside). The count is first estimated with `perStep`, the
// step's reciprocal in double precision (a multiplication where a division
// would cost a run many times more), and then settled exactly against the
// distance, so the estimate's rounding can neither end a run just short of
// the boundary nor let it step past it. 64 bits hold every product: the
// distance is below 2^56 (BOUNDARY_HORIZON frames), the step below 2^40,
// and the estimate is within a frame of the distance over the step, so a
// travel stays below 2^57.
int64_t FramesToBoundary(uint64_t distance, uint64_t step, double perStep, bool backward) {
    if (!backward && distance == 0)
        return 0;
    if ((distance >> FRACTION_BITS) >= BOUNDARY_HORIZON || step == 0)
        return -1;
    auto frames = static_cast<uint64_t>(static_cast<double>(distance) * perStep);
    auto reached = [&](uint64_t k) {
        const uint64_t travel = k * step;
        return backward ? travel > distance : travel >= distance;
    };
    while (frames > 0 && reached(frames - 1))
        --frames;
    while (!reached(frames))
        ++frames;
    return static_cast<int64_t>(frames);
}

// The level a ramp starts from, in level units: the level reached, cut
// down to the ramp resolution's step.
int32_t RampStart(int32_t level) {
    int32_t step = 1 << mixer.rampShift;
    return level / (LEVEL_SCALE * step) * step;
}

// Sets up a new ramp toward the voice's current targets, or none when the
// levels are already there.
void StartRamp(Voice& voice) {
    voice.rampLeftTarget = voice.leftVolume;
    voice.rampRightTarget = voice.rightVolume;
    int32_t dl = voice.leftVolume - RampStart(voice.levelLeft);
    int32_t dr = voice.rightVolume - RampStart(voice.levelRight);
    voice.rampStepLeft = dl != 0 ? static_cast<float>(dl) / LEVEL_DIVISOR * mixer.rampScale : 0.0f;
    voice.rampStepRight = dr != 0 ? static_cast<float>(dr) / LEVEL_DIVISOR * mixer.rampScale : 0.0f;
    voice.rampRemaining = (dl != 0 || dr != 0) ? mixer.rampFrames : 0;
}

// Whether the voice rests at its targets in a state that StartRamp would
// leave exactly as it is (no ramp, zero steps): most runs, which so skip its
// divisions. A level that is its target times LEVEL_SCALE starts a ramp
// from the target itself when the target is a whole step of the ramp
// resolution.
bool Settled(const Voice& voice) {
    const int32_t fine = (1 << mixer.rampShift) - 1;
    return voice.rampRemaining == 0 && voice.leftVolume == voice.rampLeftTarget &&
           voice.rightVolume == voice.rampRightTarget && voice.levelLeft == voice.leftVolume * LEVEL_SCALE &&
           voice.levelRight == voice.rightVolume * LEVEL_SCALE && (voice.leftVolume & fine) == 0 &&
           (voice.rightVolume & fine) == 0 && voice.rampStepLeft == 0.0f && voice.rampStepRight == 0.0f;
}

// The level a ramp broken off at `gain` has reached, rounded to the ramp
// resolution's step (in 1/256 of a level unit).
int32_t LevelReached(float gain) {
    auto perStep = static_cast<float>(LEVEL_SCALE >> mixer.rampShift);
    return static_cast<int32_t>(std::lrint(gain * LEVEL_DIVISOR * perStep)) * (1 << mixer.rampShift);
}

// Moves a position that has reached a boundary back into the loop; stops
// the voice at the end of a sample without loop. False when it stopped.
bool Fold(Voice& voice, uint64_t& position) {
    const Sample* sample = voice.sample;
    if (sample->loopLength == 0 || (sample->loopType != LOOP_FORWARD && sample->loopType != LOOP_PINGPONG)) {
        voice.sample = nullptr;
        position = 0;
        return false;
    }
    if (sample->loopType == LOOP_FORWARD) {
        // loopLength subtracted until below loopEnd; the fraction is kept.
        uint64_t integer = position >> FRACTION_BITS;
        integer = sample->loopStart + (integer - sample->loopStart) % sample->loopLength;
        position = (integer << FRACTION_BITS) | (position & FRACTION_MASK);
        return true;
    }
    // Ping-pong: mirrored at the boundary passed, one 2^-32 short of the
    // exact image, as often as the position lies outside the loop. Worked
    // relative to loopStart, so nothing can overflow or go below 0.
    int64_t length = static_cast<int64_t>(Join(sample->loopLength, 0));
    int64_t r = static_cast<int64_t>(position) - static_cast<int64_t>(Join(sample->loopStart, 0));
    for (;;) {
        if (r >= length) {
            r = length - 1 - (r - length);
            voice.direction = DIRECTION_BACKWARD;
        } else if (r < 0) {
            r = -1 - r;
            voice.direction = DIRECTION_FORWARD;
        } else {
            break;
        }
    }
    position = static_cast<uint64_t>(r) + Join(sample->loopStart, 0);
    return true;
}

// Where a looping voice is after `frames` more frames, without the runs: for
// a silent voice, which adds only zeros, so only its position counts. A
// forward loop takes whole loop lengths off the position, keeping its
// fraction, as the runs' folds do. A ping-pong loop is a forward loop of
// twice its length seen through a mirror: with its backward half laid out
// after the loop end, reflected there one 2^-32 short (Q = 2 x loopEnd - 2^-32
// - P), every fold becomes a wrap of that doubled loop and every backward
// step a forward one, so the unfolded position only advances, and folding
// it once at the end gives the runs' position and direction exactly. The
// voice is inside the loop, or before it going forward.
void SkipLooped(Voice& voice, uint64_t& position, uint64_t step, int64_t frames) {
    const Sample* sample = voice.sample;
    const uint64_t loopStart = Join(sample->loopStart, 0);
    const uint64_t length = Join(sample->loopLength, 0);
    const uint64_t travel = static_cast<uint64_t>(frames) * step;
    const bool pingPong = sample->loopType == LOOP_PINGPONG;
    if (voice.direction != DIRECTION_BACKWARD && position < loopStart) {
        // Before the loop: it may not reach it.
        if (travel < loopStart - position) {
            position += travel;
            return;
        }
    }
    // Relative to loopStart (a position before the loop gives a value below
    // 0 modulo 2^64, which the travel brings back up past it).
    uint64_t unfolded = position - loopStart;
    if (voice.direction == DIRECTION_BACKWARD)
        unfolded = 2 * length - 1 - unfolded;
    unfolded += travel;
    if (unfolded < length) {
        position = loopStart + unfolded;
        return;
    }
    uint64_t r = unfolded % (pingPong ? 2 * length : length);
    if (r < length) {
        position = loopStart + r;
        if (pingPong)
            voice.direction = DIRECTION_FORWARD;
    } else {
        position = loopStart + (2 * length - 1 - r);
        voice.direction = DIRECTION_BACKWARD;
    }
}

// Mixes `frames` frames of a sounding voice into `out` on `path` and
// advances it.
void MixVoice(MixerPath path, Voice& voice, float* out, int64_t frames) {
    uint64_t position = Join(voice.position, voice.positionFraction);
    uint64_t step = Join(voice.stepInteger, voice.stepFraction);
    // Runs without a boundary ahead travel less than the horizon.
    int64_t longestRun = static_cast<int64_t>(BOUNDARY_HORIZON / (voice.stepInteger + 1ull));
    const double perStep = step != 0 ? 1.0 / static_cast<double>(step) : 0.0;
    // The engines change no level while the voice mixes: the settled gains
    // hold for every run of the request.
    const float steadyLeft = static_cast<float>(voice.leftVolume) / LEVEL_DIVISOR;
    const float steadyRight = static_cast<float>(voice.rightVolume) / LEVEL_DIVISOR;
    // Set once a run found the levels settled: the runs after it (loop turns)
    // change nothing that the ramp set-up reads, and it would leave them as
    // they are.
    bool settled = false;
    while (frames > 0 && voice.sample) {
        const Sample* sample = voice.sample;
        bool backward = voice.direction == DIRECTION_BACKWARD;
        uint64_t loopStart = Join(sample->loopStart, 0);
        uint64_t loopEnd = Join(sample->loopStart + sample->loopLength, 0);
        uint64_t distance;
        // A run starts inside the loop (every fold leaves the position there).
        if (backward)
            distance = position - loopStart;
        else
            distance = position < loopEnd ? loopEnd - position : 0;

        int64_t n = frames < longestRun ? frames : longestRun;
        bool atBoundary = false;
        int64_t toBoundary = FramesToBoundary(distance, step, perStep, backward);
        if (toBoundary >= 0 && toBoundary <= n) {
            n = toBoundary;
            atBoundary = true;
        }

        if (!settled &&
            !(voice.rampRemaining != 0 && voice.leftVolume == voice.rampLeftTarget &&
              voice.rightVolume == voice.rampRightTarget) &&
            !Settled(voice))
            StartRamp(voice);
        bool ramping = voice.rampRemaining != 0;
        settled = !ramping;
        if (ramping && voice.rampRemaining < n) {
            n = voice.rampRemaining;
            atBoundary = false;
        }

        if (!ramping && voice.leftVolume == 0 && voice.rightVolume == 0 && sample->loopLength != 0 &&
            (sample->loopType == LOOP_FORWARD || sample->loopType == LOOP_PINGPONG)) {
            // Silent and looping: the rest of the request only moves it.
            SkipLooped(voice, position, step, frames);
            break;
        }
        uint64_t delta = backward ? 0 - step : step;
        if (n > 0) {
            if (ramping) {
                float gainLeft = static_cast<float>(voice.levelLeft) / LEVEL_SCALE / LEVEL_DIVISOR;
                float gainRight = static_cast<float>(voice.levelRight) / LEVEL_SCALE / LEVEL_DIVISOR;
                MixRamp(path, out, n, sample->data, position, delta, gainLeft, gainRight, voice.rampStepLeft,
                        voice.rampStepRight);
                voice.levelLeft = LevelReached(gainLeft);
                voice.levelRight = LevelReached(gainRight);
                voice.rampRemaining -= static_cast<int32_t>(n);
                if (voice.rampRemaining == 0) {
                    voice.rampStepLeft = 0.0f;
                    voice.rampStepRight = 0.0f;
                    voice.levelLeft = voice.leftVolume * LEVEL_SCALE;
                    voice.levelRight = voice.rightVolume * LEVEL_SCALE;
                }
            } else if (voice.leftVolume == 0 && voice.rightVolume == 0) {
                // Silent (a replaced note fading nowhere, a keyed-off channel):
                // adding zeros changes no sum, so only the position moves, by
                // exactly what n single steps would give.
                position += static_cast<uint64_t>(n) * delta;
            } else {
                MixSteady(path, out, n, sample->data, position, delta, steadyLeft, steadyRight);
            }
            out += 2 * n;
            frames -= n;
        }
        if (atBoundary && !Fold(voice, position))
            break;
    }
    voice.position = static_cast<uint32_t>(position >> FRACTION_BITS);
    voice.positionFraction = static_cast<uint32_t>(position & FRACTION_MASK);
}

} // namespace

void MixVoices(float* buffer, int32_t frames) {
    if (frames < 1 || !buffer)
        return;
    const MixerPath path = MixingPath();
    for (Voice& voice : mixer.voices)
        if (voice.sample)
            MixVoice(path, voice, buffer, frames);
}
