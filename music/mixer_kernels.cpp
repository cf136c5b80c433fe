// The mixer's kernels: the loops that add one run of a voice into the
// output, one set for each instruction set, and the conversion to 16 bits.
// The only file of the mixer that knows the processor: everything x86 is
// inside `#if defined(__x86_64__) || defined(__i386__)` (the AVX2 and AVX-512
// passes, compiled for their instruction sets through target attributes and
// chosen at run time) or `#if defined(__SSE2__)` (the SSE2 passes, which a
// 32-bit x86 build without SSE2 leaves out); other processors (WebAssembly)
// build the scalar loops alone.
//
// Built with -ffp-contract=off (music/CMakeLists.txt): every path must sum to
// the bit as the scalar loops do, so no multiplication may be fused with an
// addition, which the AVX-512 target would otherwise allow the compiler.
#include "music/mixer_kernels.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr int FRACTION_BITS = 32;
constexpr uint64_t FRACTION_MASK = 0xFFFFFFFFull;
constexpr float INTERPOLATION_SCALE = 1.0f / 2147483648.0f; // top 31 fraction bits

// Linear interpolation between the value at the position and the next one.
inline float ValueAt(const int16_t* data, uint64_t position) {
    auto index = static_cast<uint32_t>(position >> FRACTION_BITS);
    float a = data[index];
    float b = data[index + 1];
    auto t = static_cast<float>(static_cast<uint32_t>(position & FRACTION_MASK) >> 1) * INTERPOLATION_SCALE;
    return a + (b - a) * t;
}

// Where a run's gains come from. A settled run has one pair of gains for
// every frame; a ramp run reads a pair per frame from a table laid out as the
// output frames are (left, right), so that one multiplication serves a whole
// register of output whichever way the gains came.
template <bool kRamp>
struct Gains {
    const float* pairs; // settled: one pair; ramp: a pair per frame

    float Left(int64_t frame) const { return pairs[kRamp ? 2 * frame : 0]; }
    float Right(int64_t frame) const { return pairs[kRamp ? 2 * frame + 1 : 1]; }
};

#if defined(__x86_64__) || defined(__i386__)
// The value at `index` and the one after it, in one 32-bit read: the low
// half is data[index], the high half data[index + 1].
inline int32_t PairAt(const int16_t* data, uint64_t position) {
    int32_t pair;
    std::memcpy(&pair, data + (position >> FRACTION_BITS), sizeof pair);
    return pair;
}

// A settled run's gains, left and right four times over, built in
// registers. Written as eight floats the compiler puts the pair on the
// stack four times and reads it back as one vector, a load that waits for
// those stores to land (they cannot be forwarded to it): a stall on every
// run, which short runs between the turns of a loop pay often.
__attribute__((target("avx2"))) inline __m256 SettledGains(float left, float right) {
    const __m128 pair = _mm_unpacklo_ps(_mm_set_ss(left), _mm_set_ss(right));
    return _mm256_castpd_ps(_mm256_broadcastsd_pd(_mm_castps_pd(pair)));
}

// The last frames of a run, fewer than eight, as one pass of eight whose
// lanes beyond the run are neither read from the output nor stored (masked
// loads and stores) and repeat the last frame's position, so that they read
// inside the sample where the run does. The lanes that count go through the
// passes' operations, so their sums are the scalar loop's. Short runs between
// close loop ends (a short ping-pong loop turns every hundred frames or so)
// end this way each time, where one four-, one two- and one one-frame pass
// would cost several times more.
template <bool kRamp>
__attribute__((target("avx2"))) int64_t Avx2Tail(float* __restrict out, int64_t frames, const int16_t* __restrict data,
                                                 uint64_t& position, uint64_t delta, Gains<kRamp> gains) {
    if (frames <= 0)
        return 0;
    const uint64_t p = position;
    const uint64_t last = static_cast<uint64_t>(frames - 1);
    // Positions built in registers: written to memory and read back as one
    // vector they would wait for the eight writes to land.
    auto at = [&](uint64_t k) { return p + (k < last ? k : last) * delta; };
    const uint64_t q0 = at(0), q1 = at(1), q2 = at(2), q3 = at(3), q4 = at(4), q5 = at(5), q6 = at(6), q7 = at(7);
    position = p + static_cast<uint64_t>(frames) * delta;
    __m256i pair = _mm256_setr_epi32(PairAt(data, q0), PairAt(data, q1), PairAt(data, q2), PairAt(data, q3),
                                     PairAt(data, q4), PairAt(data, q5), PairAt(data, q6), PairAt(data, q7));
    auto fraction = [](uint64_t q) { return static_cast<int32_t>(static_cast<uint32_t>(q) >> 1); };
    __m256i fractions = _mm256_setr_epi32(fraction(q0), fraction(q1), fraction(q2), fraction(q3), fraction(q4),
                                          fraction(q5), fraction(q6), fraction(q7));
    __m256 a = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16));
    __m256 b = _mm256_cvtepi32_ps(_mm256_srai_epi32(pair, 16));
    __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(fractions), _mm256_set1_ps(INTERPOLATION_SCALE));
    __m256 s = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
    __m256 first = _mm256_permutevar8x32_ps(s, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
    __m256 second = _mm256_permutevar8x32_ps(s, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
    // Two floats a frame: the first register holds frames 0..3, the second 4..7.
    const __m256i values = _mm256_set1_epi32(static_cast<int32_t>(2 * frames));
    const __m256i maskFirst = _mm256_cmpgt_epi32(values, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i maskSecond = _mm256_cmpgt_epi32(values, _mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15));
    const __m256 settled = SettledGains(gains.Left(0), gains.Right(0));
    __m256 gainsFirst = kRamp ? _mm256_maskload_ps(gains.pairs, maskFirst) : settled;
    __m256 gainsSecond = kRamp ? _mm256_maskload_ps(gains.pairs + 8, maskSecond) : settled;
    _mm256_maskstore_ps(out, maskFirst,
                        _mm256_add_ps(_mm256_maskload_ps(out, maskFirst), _mm256_mul_ps(first, gainsFirst)));
    _mm256_maskstore_ps(out + 8, maskSecond,
                        _mm256_add_ps(_mm256_maskload_ps(out + 8, maskSecond), _mm256_mul_ps(second, gainsSecond)));
    return frames;
}

// Eight frames per pass on processors with AVX2: the fractions advance in
// four 64-bit lanes beside the scalar positions that read the value pairs.
// The arithmetic is the scalar loop's, operation for operation, so the sums
// are identical.
//
// kMaxStep 1 (steps up to one frame): the pass's span is at most nine
// neighbouring values, so two loads of eight, widened, and one permutation
// each take the place of the eight loads. kMaxStep 2 (up to two frames): a
// span of at most 16 values plus the next, read with four loads and a blend
// of two permutations for each value. kMaxStep 0 (any step): each frame's
// pair is loaded on its own.
template <bool kRamp, int kMaxStep>
__attribute__((target("avx2"))) int64_t Avx2Passes(float* __restrict out, int64_t frames,
                                                   const int16_t* __restrict data, uint64_t& position, uint64_t delta,
                                                   Gains<kRamp> gains) {
    int64_t passes = frames >> 3;
    if (passes == 0)
        return Avx2Tail(out, frames, data, position, delta, gains);
    uint64_t p = position;
    // Frames 0 1 4 5 in one register and 2 3 6 7 in the other, so that
    // taking the high halves of both lane by lane gives the indices of
    // frames 0..7 in order.
    auto at = [&](uint64_t k) { return static_cast<int64_t>(p + k * delta); };
    __m256i low = _mm256_setr_epi64x(at(0), at(1), at(4), at(5));
    __m256i high = _mm256_setr_epi64x(at(2), at(3), at(6), at(7));
    const __m256i eight = _mm256_set1_epi64x(static_cast<int64_t>(8 * delta));
    // The fractions, the positions' low halves, in frame order: they
    // advance by the step's low half modulo 2^32 whatever carries into the
    // index, so 32-bit additions keep them without a shuffle per pass (the
    // shuffle unit is what these passes wait for).
    const auto lowStep = static_cast<uint32_t>(delta);
    auto lowAt = [&](uint32_t k) { return static_cast<int32_t>(static_cast<uint32_t>(p) + k * lowStep); };
    __m256i fractions =
        _mm256_setr_epi32(lowAt(0), lowAt(1), lowAt(2), lowAt(3), lowAt(4), lowAt(5), lowAt(6), lowAt(7));
    const __m256i eightSteps = _mm256_set1_epi32(static_cast<int32_t>(8 * lowStep));
    // Each value twice, for the left and right output of its frame.
    const __m256i firstFour = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i lastFour = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    const __m256 settled = SettledGains(gains.Left(0), gains.Right(0));
    const float* table = gains.pairs;
    const __m256 scale = _mm256_set1_ps(INTERPOLATION_SCALE);
    for (int64_t i = 0; i < passes; ++i) {
        __m256i fraction = _mm256_srli_epi32(fractions, 1);
        fractions = _mm256_add_epi32(fractions, eightSteps);
        __m256 a;
        __m256 b;
        if constexpr (kMaxStep != 0) {
            // The lowest index of the pass is the first frame's going forward,
            // the last one's going backward; the others lie within the span
            // above it.
            uint64_t last = p + 7 * delta;
            uint32_t first = static_cast<uint32_t>(p >> FRACTION_BITS);
            uint32_t lowest = static_cast<uint32_t>(last >> FRACTION_BITS);
            lowest = first < lowest ? first : lowest;
            __m256i index = _mm256_castps_si256(
                _mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), _MM_SHUFFLE(3, 1, 3, 1)));
            __m256i offset = _mm256_sub_epi32(index, _mm256_set1_epi32(static_cast<int32_t>(lowest)));
            __m256i here = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + lowest)));
            __m256i next = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + lowest + 1)));
            __m256i valueA = _mm256_permutevar8x32_epi32(here, offset);
            __m256i valueB = _mm256_permutevar8x32_epi32(next, offset);
            if constexpr (kMaxStep == 2) {
                // Offsets 8..15 take their values from the next eight (a
                // permutation reads only the offset's low three bits).
                __m256i upper = _mm256_cmpgt_epi32(offset, _mm256_set1_epi32(7));
                __m256i hereHigh =
                    _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + lowest + 8)));
                __m256i nextHigh =
                    _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + lowest + 9)));
                valueA = _mm256_blendv_epi8(valueA, _mm256_permutevar8x32_epi32(hereHigh, offset), upper);
                valueB = _mm256_blendv_epi8(valueB, _mm256_permutevar8x32_epi32(nextHigh, offset), upper);
            }
            a = _mm256_cvtepi32_ps(valueA);
            b = _mm256_cvtepi32_ps(valueB);
            p += 8 * delta;
        } else {
            // Plain loads: a gather is slower than eight of them on many processors.
            uint64_t q = p;
            int32_t v0 = PairAt(data, q);
            int32_t v1 = PairAt(data, q += delta);
            int32_t v2 = PairAt(data, q += delta);
            int32_t v3 = PairAt(data, q += delta);
            int32_t v4 = PairAt(data, q += delta);
            int32_t v5 = PairAt(data, q += delta);
            int32_t v6 = PairAt(data, q += delta);
            int32_t v7 = PairAt(data, q += delta);
            p = q + delta;
            __m256i pair = _mm256_setr_epi32(v0, v1, v2, v3, v4, v5, v6, v7);
            a = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16));
            b = _mm256_cvtepi32_ps(_mm256_srai_epi32(pair, 16));
        }
        __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(fraction), scale);
        __m256 s = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
        __m256 first = _mm256_permutevar8x32_ps(s, firstFour);
        __m256 second = _mm256_permutevar8x32_ps(s, lastFour);
        __m256 gainsFirst = kRamp ? _mm256_loadu_ps(table) : settled;
        __m256 gainsSecond = kRamp ? _mm256_loadu_ps(table + 8) : settled;
        _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(first, gainsFirst)));
        _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), _mm256_mul_ps(second, gainsSecond)));
        out += 16;
        if constexpr (kRamp)
            table += 16;
        if constexpr (kMaxStep != 0) {
            low = _mm256_add_epi64(low, eight);
            high = _mm256_add_epi64(high, eight);
        }
    }
    position = p;
    int64_t done = passes * 8;
    if constexpr (kRamp)
        gains.pairs += 2 * done;
    return done + Avx2Tail(out, frames - done, data, position, delta, gains);
}

// Sixteen frames per pass on processors with AVX-512, for steps of at most
// two frames: the AVX2 passes' operations, twice as wide, lane for lane the
// scalar loop's (the build keeps the compiler from fusing a multiplication
// with an addition, which AVX-512 would allow). The positions advance in
// two registers of eight 64-bit lanes (frames 0..7 and 8..15); one
// permutation across both takes the fractions in frame order, another the
// indices.
//
// kMaxStep 1 (steps up to one frame): the pass's span is at most 17
// neighbouring values, two loads of sixteen, widened, and a permutation
// each. kMaxStep 2 (over one frame, up to two): a span of at most 32
// values, loaded as two registers, and a two-register permutation picks
// each frame's value and the next. The reads stay within the sample's spare
// values: the highest index read is at most 16 above the pass's highest
// frame with either step (a step over one frame puts the last frame at
// least 15 values away from the first).
//
// The last frames of a run, fewer than sixteen, go through one more pass
// whose loads and stores are masked to them: the sample values it loads end
// with the one after its last frame's, the output and the ramp's gains with
// its last frame. Its other lanes compute whatever they compute and are
// never stored. A run between the turns of a short loop (every hundred
// frames or so) ends this way each time.
//
// GCC 12's AVX-512 headers start several results from a value set to
// itself, which its own uninitialised-use warning then reports (clang has
// no such warning).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// An AVX-512 pass's sixteen interpolated values, from the positions (frames
// 0..7 in `low`, 8..15 in `high`) and the sample values loaded at `lowest`
// (here and next: the values from lowest and from lowest + 1 for kMaxStep
// 1; from lowest and from lowest + 16 for kMaxStep 2).
template <int kMaxStep>
__attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl"), always_inline)) inline __m512
InterpolateSixteen(__m512i low, __m512i high, __m512i here, __m512i next, uint32_t lowest) {
    const __m512i fractionLanes = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i indexLanes = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    const __m512i fraction = _mm512_srli_epi32(_mm512_permutex2var_epi32(low, fractionLanes, high), 1);
    const __m512i index = _mm512_permutex2var_epi32(low, indexLanes, high);
    const __m512i offset = _mm512_sub_epi32(index, _mm512_set1_epi32(static_cast<int32_t>(lowest)));
    __m512i valueA;
    __m512i valueB;
    if constexpr (kMaxStep == 1) {
        valueA = _mm512_permutexvar_epi32(offset, here);
        valueB = _mm512_permutexvar_epi32(offset, next);
    } else {
        // Offsets reach 30 at most, so offset + 1 stays inside the two registers.
        valueA = _mm512_permutex2var_epi32(here, offset, next);
        valueB = _mm512_permutex2var_epi32(here, _mm512_add_epi32(offset, _mm512_set1_epi32(1)), next);
    }
    const __m512 a = _mm512_cvtepi32_ps(valueA);
    const __m512 b = _mm512_cvtepi32_ps(valueB);
    const __m512 t = _mm512_mul_ps(_mm512_cvtepi32_ps(fraction), _mm512_set1_ps(INTERPOLATION_SCALE));
    return _mm512_add_ps(a, _mm512_mul_ps(_mm512_sub_ps(b, a), t));
}

// Sixteen sample values from `at`, widened; `lanes` says which are read.
__attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl"), always_inline)) inline __m512i
LoadSixteen(const int16_t* at, __mmask16 lanes) {
    return _mm512_cvtepi16_epi32(_mm256_maskz_loadu_epi16(lanes, at));
}

// Adds a pass's values, each twice (left and right), times their gains to
// 32 floats of output, the lanes of `first` and `second` only.
__attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl"), always_inline)) inline void
AddSixteen(float* out, __m512 s, __m512 gainsFirst, __m512 gainsSecond, __mmask16 first, __mmask16 second) {
    const __m512i firstHalf = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const __m512i secondHalf = _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    _mm512_mask_storeu_ps(out, first,
                          _mm512_add_ps(_mm512_maskz_loadu_ps(first, out),
                                        _mm512_mul_ps(_mm512_permutexvar_ps(firstHalf, s), gainsFirst)));
    _mm512_mask_storeu_ps(out + 16, second,
                          _mm512_add_ps(_mm512_maskz_loadu_ps(second, out + 16),
                                        _mm512_mul_ps(_mm512_permutexvar_ps(secondHalf, s), gainsSecond)));
}

// The mask of the first `count` of sixteen lanes.
inline __mmask16 FirstLanes(uint32_t count) {
    return static_cast<__mmask16>(count >= 16 ? 0xFFFFu : (1u << count) - 1);
}

template <bool kRamp, int kMaxStep>
__attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl"))) int64_t
Avx512Passes(float* __restrict out, int64_t frames, const int16_t* __restrict data, uint64_t& position, uint64_t delta,
             Gains<kRamp> gains) {
    const int64_t passes = frames >> 4;
    const int64_t rest = frames & 15;
    uint64_t p = position;
    // p + k * delta for k = 0..15, modulo 2^64 as the scalar sums are.
    const __m512i steps =
        _mm512_mullo_epi64(_mm512_set1_epi64(static_cast<int64_t>(delta)), _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7));
    __m512i low = _mm512_add_epi64(_mm512_set1_epi64(static_cast<int64_t>(p)), steps);
    __m512i high = _mm512_add_epi64(low, _mm512_set1_epi64(static_cast<int64_t>(8 * delta)));
    const __m512i sixteen = _mm512_set1_epi64(static_cast<int64_t>(16 * delta));
    const float gl = gains.Left(0);
    const float gr = gains.Right(0);
    const __m512 settled = _mm512_setr_ps(gl, gr, gl, gr, gl, gr, gl, gr, gl, gr, gl, gr, gl, gr, gl, gr);
    const float* table = gains.pairs;
    const uint32_t second = kMaxStep == 1 ? 1 : 16; // where the second register's values start
    const __mmask16 all = 0xFFFF;
    for (int64_t i = 0; i < passes; ++i) {
        // The lowest index of the pass is the first frame's going forward,
        // the last one's going backward.
        const auto first = static_cast<uint32_t>(p >> FRACTION_BITS);
        auto lowest = static_cast<uint32_t>((p + 15 * delta) >> FRACTION_BITS);
        lowest = first < lowest ? first : lowest;
        const __m512 s = InterpolateSixteen<kMaxStep>(low, high, LoadSixteen(data + lowest, all),
                                                      LoadSixteen(data + lowest + second, all), lowest);
        p += 16 * delta;
        const __m512 gainsFirst = kRamp ? _mm512_loadu_ps(table) : settled;
        const __m512 gainsSecond = kRamp ? _mm512_loadu_ps(table + 16) : settled;
        AddSixteen(out, s, gainsFirst, gainsSecond, all, all);
        out += 32;
        if constexpr (kRamp)
            table += 32;
        low = _mm512_add_epi64(low, sixteen);
        high = _mm512_add_epi64(high, sixteen);
    }
    if (rest > 0) {
        const auto first = static_cast<uint32_t>(p >> FRACTION_BITS);
        const auto last = static_cast<uint32_t>((p + static_cast<uint64_t>(rest - 1) * delta) >> FRACTION_BITS);
        const uint32_t lowest = first < last ? first : last;
        const uint32_t highest = first < last ? last : first;
        // Values lowest .. highest + 1: at most 16 for kMaxStep 1 (14 steps
        // of up to one frame), at most 30 for kMaxStep 2.
        const uint32_t needed = highest + 2 - lowest;
        const __m512i here = LoadSixteen(data + lowest, FirstLanes(kMaxStep == 1 ? needed - 1 : needed));
        const __m512i next = LoadSixteen(data + lowest + second,
                                         FirstLanes(kMaxStep == 1 ? needed - 1 : (needed > 16 ? needed - 16 : 0)));
        const __m512 s = InterpolateSixteen<kMaxStep>(low, high, here, next, lowest);
        const auto values = static_cast<uint32_t>(2 * rest);
        const __mmask16 maskFirst = FirstLanes(values);
        const __mmask16 maskSecond = FirstLanes(values > 16 ? values - 16 : 0);
        const __m512 gainsFirst = kRamp ? _mm512_maskz_loadu_ps(maskFirst, table) : settled;
        const __m512 gainsSecond = kRamp ? _mm512_maskz_loadu_ps(maskSecond, table + 16) : settled;
        AddSixteen(out, s, gainsFirst, gainsSecond, maskFirst, maskSecond);
        p += static_cast<uint64_t>(rest) * delta;
    }
    position = p;
    return frames;
}

#pragma GCC diagnostic pop

bool ProcessorHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool ProcessorHasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    return has;
}

// A whole run on the AVX2 or AVX-512 path: the size of the step decides
// which passes suit it (`delta` is the step, or its negation going
// backward). Steps over two frames take AVX2's passes on both paths.
template <bool kRamp>
__attribute__((target("avx2"))) int64_t VectorPasses(MixerPath path, float* __restrict out, int64_t frames,
                                                     const int16_t* __restrict data, uint64_t& position, uint64_t delta,
                                                     Gains<kRamp> gains) {
    const uint64_t step = delta < 0 - delta ? delta : 0 - delta;
    const bool avx512 = path == MixerPath::Avx512;
    if (step <= (1ull << FRACTION_BITS))
        return avx512 ? Avx512Passes<kRamp, 1>(out, frames, data, position, delta, gains)
                      : Avx2Passes<kRamp, 1>(out, frames, data, position, delta, gains);
    if (step <= (2ull << FRACTION_BITS))
        return avx512 ? Avx512Passes<kRamp, 2>(out, frames, data, position, delta, gains)
                      : Avx2Passes<kRamp, 2>(out, frames, data, position, delta, gains);
    return Avx2Passes<kRamp, 0>(out, frames, data, position, delta, gains);
}

// ConvertPcm16's passes of sixteen values with AVX2: the SSE2 passes'
// operations, twice as wide. Returns the values converted.
__attribute__((target("avx2"))) int32_t ConvertAvx2(int16_t* destination, const float* source, int32_t count) {
    const __m256 top = _mm256_set1_ps(32767.0f);
    const __m256 bottom = _mm256_set1_ps(-32768.0f);
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256 a = _mm256_max_ps(_mm256_min_ps(_mm256_loadu_ps(source + i), top), bottom);
        __m256 b = _mm256_max_ps(_mm256_min_ps(_mm256_loadu_ps(source + i + 8), top), bottom);
        // Packing works within each half: a0 b0 a1 b1, put back in order.
        __m256i packed = _mm256_packs_epi32(_mm256_cvtps_epi32(a), _mm256_cvtps_epi32(b));
        packed = _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i), packed);
    }
    return i;
}

#if defined(__SSE2__)
constexpr bool BUILT_WITH_SSE2 = true;

// Four frames per pass with SSE2, which every 64-bit x86 processor has: the
// scalar loop's operations, lane for lane. Returns the frames mixed (whole
// passes only).
template <bool kRamp>
int64_t Sse2Passes(float* __restrict out, int64_t frames, const int16_t* __restrict data, uint64_t& position,
                   uint64_t delta, Gains<kRamp> gains) {
    uint64_t p = position;
    const __m128 settled = _mm_setr_ps(gains.Left(0), gains.Right(0), gains.Left(0), gains.Right(0));
    const __m128 scale = _mm_set1_ps(INTERPOLATION_SCALE);
    // The fractions are the positions' low 32 bits, which advance by the
    // step's low 32 bits modulo 2^32 whatever the carries into the index:
    // four lanes of 32-bit additions keep them beside the scalar indices.
    const auto lowStep = static_cast<uint32_t>(delta);
    const auto low = static_cast<uint32_t>(p);
    __m128i fraction = _mm_setr_epi32(static_cast<int32_t>(low), static_cast<int32_t>(low + lowStep),
                                      static_cast<int32_t>(low + 2 * lowStep), static_cast<int32_t>(low + 3 * lowStep));
    const __m128i advance = _mm_set1_epi32(static_cast<int32_t>(4 * lowStep));
    for (int64_t quads = frames >> 2; quads > 0; --quads) {
        uint64_t p0 = p;
        uint64_t p1 = p0 + delta;
        uint64_t p2 = p1 + delta;
        uint64_t p3 = p2 + delta;
        p = p3 + delta;
        // Each pair loaded straight into a register (a load, where going
        // through a general register would take the shuffle unit too).
        auto load = [data](uint64_t q) { return _mm_loadu_si32(data + (q >> FRACTION_BITS)); };
        __m128i pair =
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(load(p0), load(p1)), _mm_unpacklo_epi32(load(p2), load(p3)));
        __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pair, 16), 16));
        __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(pair, 16));
        __m128i fractions = _mm_srli_epi32(fraction, 1);
        fraction = _mm_add_epi32(fraction, advance);
        __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(fractions), scale);
        __m128 s = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t));
        __m128 gainsFirst = kRamp ? _mm_loadu_ps(gains.pairs) : settled;
        __m128 gainsSecond = kRamp ? _mm_loadu_ps(gains.pairs + 4) : settled;
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(_mm_unpacklo_ps(s, s), gainsFirst)));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(_mm_unpackhi_ps(s, s), gainsSecond)));
        out += 8;
        if constexpr (kRamp)
            gains.pairs += 8;
    }
    position = p;
    return frames & ~int64_t{3};
}

// ConvertPcm16's passes of eight values with SSE2: clamped, converted in the
// default rounding mode (to nearest, ties to even, as lrint) and packed to
// 16 bits. Returns the values converted.
int32_t ConvertSse2(int16_t* destination, const float* source, int32_t count) {
    const __m128 top = _mm_set1_ps(32767.0f);
    const __m128 bottom = _mm_set1_ps(-32768.0f);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128 a = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(source + i), top), bottom);
        __m128 b = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(source + i + 4), top), bottom);
        __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), packed);
    }
    return i;
}
#else
constexpr bool BUILT_WITH_SSE2 = false;
template <bool kRamp>
int64_t Sse2Passes(float*, int64_t, const int16_t*, uint64_t&, uint64_t, Gains<kRamp>) {
    return 0;
}
int32_t ConvertSse2(int16_t*, const float*, int32_t) { return 0; }
#endif
#else
// Not x86: the scalar loops alone.
constexpr bool BUILT_WITH_SSE2 = false;
bool ProcessorHasAvx2() { return false; }
bool ProcessorHasAvx512() { return false; }
template <bool kRamp>
int64_t VectorPasses(MixerPath, float*, int64_t, const int16_t*, uint64_t&, uint64_t, Gains<kRamp>) {
    return 0;
}
int32_t ConvertAvx2(int16_t*, const float*, int32_t) { return 0; }
template <bool kRamp>
int64_t Sse2Passes(float*, int64_t, const int16_t*, uint64_t&, uint64_t, Gains<kRamp>) {
    return 0;
}
int32_t ConvertSse2(int16_t*, const float*, int32_t) { return 0; }
#endif

// Mixes a run on `path`: AVX-512's or AVX2's passes take the whole run; on
// the SSE2 path its passes take all but the last frames; the scalar loop,
// two frames per pass and then the odd one, takes what is left. Every path
// does the same operations in the same order, so the sums are identical.
template <bool kRamp>
void MixFrames(MixerPath path, float* __restrict out, int64_t frames, const int16_t* __restrict data,
               uint64_t& position, uint64_t delta, Gains<kRamp> gains) {
    int64_t done = 0;
    if (path <= MixerPath::Avx2) // as wide as AVX2 or wider
        done = VectorPasses(path, out, frames, data, position, delta, gains);
    else if (path == MixerPath::Sse2)
        done = Sse2Passes(out, frames, data, position, delta, gains);
    out += 2 * done;
    frames -= done;
    if constexpr (kRamp)
        gains.pairs += 2 * done;
    uint64_t p = position;
    for (int64_t pairs = frames >> 1; pairs > 0; --pairs) {
        float s0 = ValueAt(data, p);
        p += delta;
        float s1 = ValueAt(data, p);
        p += delta;
        out[0] += s0 * gains.Left(0);
        out[1] += s0 * gains.Right(0);
        out[2] += s1 * gains.Left(1);
        out[3] += s1 * gains.Right(1);
        out += 4;
        if constexpr (kRamp)
            gains.pairs += 4;
    }
    if (frames & 1) {
        float s = ValueAt(data, p);
        p += delta;
        out[0] += s * gains.Left(0);
        out[1] += s * gains.Right(0);
    }
    position = p;
}

// Frames of a ramp whose gains are worked out ahead of the mixing, at a time.
constexpr int64_t RAMP_CHUNK = 64;

} // namespace

bool ProcessorHasPath(MixerPath path) {
    switch (path) {
    case MixerPath::Scalar: return true;
    case MixerPath::Sse2: return BUILT_WITH_SSE2;
    case MixerPath::Avx2: return ProcessorHasAvx2();
    case MixerPath::Avx512: return ProcessorHasAvx2() && ProcessorHasAvx512();
    }
    return false;
}

void MixSteady(MixerPath path, float* __restrict out, int64_t frames, const int16_t* __restrict data,
               uint64_t& position, uint64_t delta, float gainLeft, float gainRight) {
    const float pair[2] = {gainLeft, gainRight};
    MixFrames(path, out, frames, data, position, delta, Gains<false>{pair});
}

void MixRamp(MixerPath path, float* __restrict out, int64_t frames, const int16_t* __restrict data, uint64_t& position,
             uint64_t delta, float& gainLeft, float& gainRight, float stepLeft, float stepRight) {
    float gl = gainLeft;
    float gr = gainRight;
    if (path == MixerPath::Scalar) {
        // One frame at a time, the gains beside the mixing: the loop the
        // other paths' table must match.
        uint64_t p = position;
        for (int64_t i = 0; i < frames; ++i) {
            float s = ValueAt(data, p);
            p += delta;
            out[0] += s * gl;
            out[1] += s * gr;
            gl += stepLeft;
            gr += stepRight;
            out += 2;
        }
        position = p;
    } else {
        // The chain of gains alone first, into a table, then the frames
        // mixed as a settled run is, reading their gains from it.
        alignas(32) float table[2 * RAMP_CHUNK];
        while (frames > 0) {
            int64_t n = frames < RAMP_CHUNK ? frames : RAMP_CHUNK;
            for (int64_t i = 0; i < n; ++i) {
                table[2 * i] = gl;
                table[2 * i + 1] = gr;
                gl += stepLeft;
                gr += stepRight;
            }
            MixFrames(path, out, n, data, position, delta, Gains<true>{table});
            out += 2 * n;
            frames -= n;
        }
    }
    gainLeft = gl;
    gainRight = gr;
}

void ConvertPcm16(MixerPath path, int16_t* destination, const float* source, int32_t count) {
    int32_t i = 0;
    if (path <= MixerPath::Avx2)
        i = ConvertAvx2(destination, source, count);
    if (path <= MixerPath::Sse2)
        i += ConvertSse2(destination + i, source + i, count - i);
    for (; i < count; ++i) {
        float v = source[i];
        // Clamped first, so the conversion never sees a value it cannot hold;
        // rounding follows the default mode, to nearest with ties to even.
        v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
        destination[i] = static_cast<int16_t>(std::lrint(v));
    }
}
