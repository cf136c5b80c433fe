// The base of the platform suites' fixtures: the platform layer alone back
// at its start. Suites that link nothing above the platform use it.
#pragma once

#include <gtest/gtest.h>

#include "platform/crt_rand.h"
#include "platform/headless/headless.h"

// The platform's reset: the headless backend with its shared cores (every
// window, surface, bitmap, clock, wave device and fault forgotten) and the C
// runtime generator at seed 1.
inline void ResetPlatformState() {
    HeadlessReset();
    ResetCrtRand();
}

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPlatformState(); }
    void TearDown() override { ResetPlatformState(); }
};
