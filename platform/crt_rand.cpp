/*
 * Keeps one process-wide seed that CrtRand steps; CrtSrand and ResetCrtRand just overwrite it.
 */
#include "platform/crt_rand.h"

namespace {
constexpr uint32_t START_SEED = 1;
uint32_t crtSeed = START_SEED;
} // namespace

void CrtSrand(uint32_t seed) { crtSeed = seed; }

void ResetCrtRand() { crtSeed = START_SEED; }

int CrtRand() {
    crtSeed = crtSeed * 214013u + 2531011u;
    return static_cast<int>((crtSeed >> 16) & 0x7FFFu);
}
