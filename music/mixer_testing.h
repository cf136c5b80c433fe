// For tests and benchmarks that look inside the mixer: its voices, to set a
// voice up or read where it got to, and the values the set-up left.
// Nothing in the program includes this.
#pragma once

#include <cstdint>

#include "music/mixer_state.h"

// Voice `index`, 0..VOICE_COUNT-1.
Voice& MixerVoice(int32_t index);
// Puts channel `channel` on voice `voice` (its own or its partner).
void SetChannelVoice(int32_t channel, int32_t voice);
// The ramp length in frames and its reciprocal (SetMixerRate), and the ramp
// resolution (SetRampResolution).
int32_t MixerRampFrames();
float MixerRampScale();
int32_t RampResolution();
