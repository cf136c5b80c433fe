// The mixer: the voices, which the engines control through ControlVoice;
// MixVoices resamples every sounding voice with linear interpolation into a
// stereo float buffer, following loops and ramping every volume change;
// ConvertToPcm16 turns the floats into 16-bit output. Its files, by job:
// mixer.cpp (the state, its set-up and the path choice), mixer_runs.cpp
// (each voice's runs: loops, ramps), voice_control.cpp (ControlVoice and
// the partner voices), mixer_kernels.cpp (the loops a run is mixed with, one
// set per instruction set).
#pragma once

#include <cstdint>

#include "music/mixer_path.h"

struct Sample;

// Levels of a voice count VOICE_LEVEL_FULL to full gain (a sample value
// added as it is): fine enough that the quietest channel volume of the full
// player still sounds; the small player's levels of 0..127 in steps of 1/255
// are these counts divided by 256, exactly.
constexpr int32_t VOICE_LEVEL_FULL = 255 * 256;

// Which fields of a VoiceControl apply this tick.
constexpr uint8_t VOICE_TRIGGER = 1;   // start `sample` at `startOffset`
constexpr uint8_t VOICE_FREQUENCY = 2; // a new `frequency`
constexpr uint8_t VOICE_LEVELS = 4;    // new `left` and `right` levels
// After the changes above: the partner voice, once its ramp down has ended
// and it adds only zeros, is stopped, so the mixer no longer follows its
// loops. (It never sounds again: a note start takes it over from position 0.)
constexpr uint8_t VOICE_RELEASE = 8;

// What either engine asks of a channel's voice on one tick.
struct VoiceControl {
    uint8_t changes;      // VOICE_* bits
    const Sample* sample; // VOICE_TRIGGER: the sample to start
    uint32_t startOffset; // ... at this frame; at or past its end the voice stays silent
    double frequency;     // VOICE_FREQUENCY: in Hz, at least 100
    int32_t left;         // VOICE_LEVELS: in VOICE_LEVEL_FULL units
    int32_t right;
};

// How finely a volume ramp follows its levels: RAMP_FINE keeps the level
// reached to 1/256 of a level unit; RAMP_COARSE, the small player's, to
// 1/255 of full gain (256 units), and starts each ramp from the level cut
// down to such a step.
constexpr int32_t RAMP_FINE = 0;
constexpr int32_t RAMP_COARSE = 8;

// Carries one tick's changes to channel `channel`'s voice. A trigger while
// the voice still sounds moves the channel to its partner voice, which takes
// the old voice's step and levels; the old voice ramps down to silence.
void ControlVoice(int32_t channel, const VoiceControl& control);
// Adds every sounding voice into frames stereo frames of buffer (left
// first) and advances them. frames < 1 does nothing. Allocates nothing.
void MixVoices(float* buffer, int32_t frames);
// 2 * frames floats rounded to nearest (ties to even) and clamped into
// -32768..32767. Nothing for frames < 1 or a null pointer.
void ConvertToPcm16(int16_t* destination, const float* source, int32_t frames);

// The values of an output opened at `rate` frames per second.
void SetMixerRate(int32_t rate);
// Output frames per second (0 until SetMixerRate).
int32_t MixerRate();
// RAMP_FINE or RAMP_COARSE, for the ramps that start from now on; each
// player sets its own when it starts a song.
void SetRampResolution(int32_t resolution);

// The widest path this processor runs: the mixer's own choice.
MixerPath WidestMixerPath();
// Mixes on `path` from now on; false, changing nothing, when the processor
// (or this build, for SSE2 on a 32-bit x86 build without it) lacks it.
bool SetMixerPath(MixerPath path);
MixerPath CurrentMixerPath();
// "avx512", "avx2", "sse2" or "scalar".
const char* MixerPathName(MixerPath path);
// The path a name of MixerPathName stands for; false for any other text.
bool MixerPathNamed(const char* name, MixerPath& path);

// Every voice silent: zero except index i and a step of 1; channel i on voice i.
void ResetVoices();
// Back to a fresh process: no rate, fine ramps, the widest path.
void ResetMixer();
