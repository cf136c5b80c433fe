// Which loops the mixer runs on: the one choice the mixer, its kernels and
// its state share, apart from the rest of the mixer's interface.
#pragma once

#include <cstdint>

// The loops the mixer runs on, named by the widest instruction set they
// use, widest first; every path gives the same sums to the bit
// (mixer_kernels.h). In text they are written "avx512", "avx2", "sse2" and
// "scalar".
enum class MixerPath : uint8_t { Avx512, Avx2, Sse2, Scalar };
