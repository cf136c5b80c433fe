// One pass from the picture to the target: the whole-factor step only
// decides which source pixels a target pixel reads, so it costs nothing of
// its own. Source rows are scaled across once each into a span (a gather,
// the only per-pixel work that does not vectorise) and the target rows are
// either copies of a span or blends of two spans, a byte loop the compiler
// vectorises.
#include "platform/picture_scaler.h"

#include <cstring>

#include "platform/software_surface.h"

namespace {

constexpr uint32_t INDEX_MASK = 0xFFFFu;
constexpr int WEIGHT_SHIFT = 16;
constexpr uint32_t WEIGHT_ONE = 256; // weights are in 1/256

// One axis: for each of `placed` target pixels, the source pixel it starts
// from and the weight of the next one. The picture enlarged sharp by
// `factor` is `source * factor` pixels long; it is sampled linearly at the
// centre of each target pixel, (x + 0.5) * long / placed - 0.5, clamped at
// both ends. Pixel i of the sharp picture is source pixel i / factor, so
// the two neighbours read fall in one source pixel except where source
// pixels meet: only there does a weight remain.
void PlanAxis(std::vector<uint32_t>& out, int source, int factor, int placed) {
    out.resize(static_cast<size_t>(placed));
    const int64_t sharp = static_cast<int64_t>(source) * factor;
    const int64_t den = 2 * static_cast<int64_t>(placed);
    for (int x = 0; x < placed; ++x) {
        const int64_t num = (2 * static_cast<int64_t>(x) + 1) * sharp - placed;
        int64_t first = 0;
        uint32_t weight = 0;
        if (num > 0) {
            first = num / den;
            weight = static_cast<uint32_t>(((num % den) * WEIGHT_ONE + den / 2) / den);
            if (weight == WEIGHT_ONE) {
                ++first;
                weight = 0;
            }
        }
        if (first >= sharp - 1) { // the last sharp pixel: the edge is clamped
            first = sharp - 1;
            weight = 0;
        }
        const int64_t a = first / factor;
        if ((first + 1) / factor == a)
            weight = 0;
        out[static_cast<size_t>(x)] = static_cast<uint32_t>(a) | (weight << WEIGHT_SHIFT);
    }
}

// One source row scaled across: the two source pixels of every column
// gathered (the one step that does not vectorise: loads by index), then
// blended byte by byte with each column's weight, in 16-bit lanes
// (255 * 256 + 128 stays below 65536). A weight of 0 reads the first pixel
// twice.
void ScaleAcross(ScalePlan& plan, const uint32_t* source, uint32_t* span) {
    const int count = plan.placeWidth;
    const uint32_t* __restrict first = plan.firstColumns.data();
    const uint32_t* __restrict second = plan.secondColumns.data();
    uint32_t* __restrict firsts = plan.firsts.data();
    uint32_t* __restrict seconds = plan.seconds.data();
    for (int x = 0; x < count; ++x) {
        firsts[x] = source[first[x]];
        seconds[x] = source[second[x]];
    }
    const auto* __restrict p = reinterpret_cast<const uint8_t*>(firsts);
    const auto* __restrict q = reinterpret_cast<const uint8_t*>(seconds);
    const uint8_t* __restrict w = plan.columnWeights.data();
    auto* __restrict o = reinterpret_cast<uint8_t*>(span);
    const int bytes = count * 4;
    for (int i = 0; i < bytes; ++i) {
        const auto wb = static_cast<uint16_t>(w[i]);
        o[i] = static_cast<uint8_t>(static_cast<uint16_t>(p[i] * (256 - wb) + q[i] * wb + 128) >> 8);
    }
}

// Two spans blended byte by byte with one weight: 16-bit arithmetic the
// compiler turns into vector multiplies.
void BlendDown(const uint32_t* upper, const uint32_t* lower, uint32_t weight, int count, uint32_t* out) {
    const auto* __restrict a = reinterpret_cast<const uint8_t*>(upper);
    const auto* __restrict b = reinterpret_cast<const uint8_t*>(lower);
    auto* __restrict o = reinterpret_cast<uint8_t*>(out);
    const auto wb = static_cast<uint16_t>(weight);
    const auto wa = static_cast<uint16_t>(WEIGHT_ONE - weight);
    const int bytes = count * 4;
    for (int i = 0; i < bytes; ++i)
        o[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * wa + b[i] * wb + 128) >> 8);
}

// The span holding source row `row`, scaling it across when neither slot
// holds it; the slot `keep` (-1 for none) is not taken.
const uint32_t* Span(ScalePlan& plan, const uint32_t* source, int sourcePitch, int row, int keep, int* slot) {
    for (int s = 0; s < 2; ++s)
        if (plan.spanRow[s] == row) {
            *slot = s;
            return plan.spans.data() + static_cast<size_t>(s) * plan.placeWidth;
        }
    const int s = keep == 0 ? 1 : 0;
    uint32_t* span = plan.spans.data() + static_cast<size_t>(s) * plan.placeWidth;
    const auto* line = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(source) +
                                                         static_cast<size_t>(row) * sourcePitch);
    ScaleAcross(plan, line, span);
    plan.spanRow[s] = row;
    *slot = s;
    return span;
}

} // namespace

bool PlanScale(ScalePlan& plan, int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
    plan = ScalePlan{};
    const auto fits = [](int side) { return side >= 1 && side <= MAX_BUFFER_SIDE; };
    if (!fits(sourceWidth) || !fits(sourceHeight) || !fits(targetWidth) || !fits(targetHeight))
        return false;
    plan.sourceWidth = sourceWidth;
    plan.sourceHeight = sourceHeight;
    plan.targetWidth = targetWidth;
    plan.targetHeight = targetHeight;
    // The side that limits the scale is filled; the other keeps the aspect
    // (rounded down) and is centred, as SDL places a logical size.
    if (static_cast<int64_t>(targetWidth) * sourceHeight <= static_cast<int64_t>(targetHeight) * sourceWidth) {
        plan.placeWidth = targetWidth;
        plan.placeHeight = static_cast<int>(static_cast<int64_t>(sourceHeight) * targetWidth / sourceWidth);
    } else {
        plan.placeHeight = targetHeight;
        plan.placeWidth = static_cast<int>(static_cast<int64_t>(sourceWidth) * targetHeight / sourceHeight);
    }
    if (plan.placeWidth < 1)
        plan.placeWidth = 1;
    if (plan.placeHeight < 1)
        plan.placeHeight = 1;
    plan.placeX = (targetWidth - plan.placeWidth) / 2;
    plan.placeY = (targetHeight - plan.placeHeight) / 2;
    const int across = targetWidth / sourceWidth;
    const int down = targetHeight / sourceHeight;
    plan.factor = across < down ? across : down;
    if (plan.factor < 1)
        plan.factor = 1;
    PlanAxis(plan.columns, sourceWidth, plan.factor, plan.placeWidth);
    PlanAxis(plan.rows, sourceHeight, plan.factor, plan.placeHeight);
    plan.spans.assign(2 * static_cast<size_t>(plan.placeWidth), 0);
    plan.firsts.assign(static_cast<size_t>(plan.placeWidth), 0);
    plan.seconds.assign(static_cast<size_t>(plan.placeWidth), 0);
    plan.columnWeights.resize(4 * static_cast<size_t>(plan.placeWidth));
    plan.firstColumns.resize(static_cast<size_t>(plan.placeWidth));
    plan.secondColumns.resize(static_cast<size_t>(plan.placeWidth));
    for (size_t x = 0; x < plan.columns.size(); ++x) {
        const uint32_t weight = plan.columns[x] >> WEIGHT_SHIFT;
        plan.firstColumns[x] = plan.columns[x] & INDEX_MASK;
        plan.secondColumns[x] = plan.firstColumns[x] + (weight != 0);
        for (size_t byte = 0; byte < 4; ++byte)
            plan.columnWeights[4 * x + byte] = static_cast<uint8_t>(weight);
    }
    return true;
}

void ScalePlaced(ScalePlan& plan, const uint32_t* source, int sourcePitch, uint32_t* target, int targetPitch) {
    if (plan.placeWidth == 0)
        return;
    plan.spanRow[0] = plan.spanRow[1] = -1; // a new picture
    if (plan.placeWidth == plan.sourceWidth && plan.placeHeight == plan.sourceHeight) {
        // The picture at its own size: every weight is 0, every index its own.
        for (int y = 0; y < plan.placeHeight; ++y)
            std::memcpy(reinterpret_cast<uint8_t*>(target) + static_cast<size_t>(y) * targetPitch,
                        reinterpret_cast<const uint8_t*>(source) + static_cast<size_t>(y) * sourcePitch,
                        static_cast<size_t>(plan.placeWidth) * 4);
        return;
    }
    for (int y = 0; y < plan.placeHeight; ++y) {
        auto* out =
            reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target) + static_cast<size_t>(y) * targetPitch);
        const uint32_t e = plan.rows[static_cast<size_t>(y)];
        const int a = static_cast<int>(e & INDEX_MASK);
        const uint32_t weight = e >> WEIGHT_SHIFT;
        int slotA = 0;
        const uint32_t* upper = Span(plan, source, sourcePitch, a, -1, &slotA);
        if (weight == 0) {
            std::memcpy(out, upper, static_cast<size_t>(plan.placeWidth) * 4);
            continue;
        }
        int slotB = 0;
        const uint32_t* lower = Span(plan, source, sourcePitch, a + 1, slotA, &slotB);
        BlendDown(upper, lower, weight, plan.placeWidth, out);
    }
}

void ScalePicture(ScalePlan& plan, const uint32_t* source, int sourcePitch, uint32_t* target, int targetPitch) {
    if (plan.placeWidth == 0)
        return;
    const auto rowOf = [&](int y) {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target) + static_cast<size_t>(y) * targetPitch);
    };
    const size_t left = static_cast<size_t>(plan.placeX) * 4;
    const size_t right = static_cast<size_t>(plan.targetWidth - plan.placeX - plan.placeWidth) * 4;
    const size_t whole = static_cast<size_t>(plan.targetWidth) * 4;
    for (int y = 0; y < plan.targetHeight; ++y) {
        uint32_t* out = rowOf(y);
        if (y < plan.placeY || y >= plan.placeY + plan.placeHeight) {
            std::memset(out, 0, whole);
            continue;
        }
        std::memset(out, 0, left);
        std::memset(out + plan.placeX + plan.placeWidth, 0, right);
    }
    ScalePlaced(plan, source, sourcePitch, rowOf(plan.placeY) + plan.placeX, targetPitch);
}
