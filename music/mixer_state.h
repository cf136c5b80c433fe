// The mixer's state, for the mixer's own files (mixer.cpp, mixer_runs.cpp,
// voice_control.cpp); other layers go through mixer.h, tests through
// mixer_testing.h.
#pragma once

#include <cstdint>

#include "music/mixer_path.h"
#include "music/module.h"

struct Voice {
    int32_t index;        // own number among the voices
    const Sample* sample; // null: idle, not mixed
    int32_t leftVolume;   // target levels, in VOICE_LEVEL_FULL units
    int32_t rightVolume;
    uint32_t position; // 32.32 play position in sample frames
    uint32_t positionFraction;
    uint32_t stepFraction; // 32.32 step per output frame; stepInteger < 256
    uint32_t stepInteger;
    int32_t direction;      // 1 forward, 2 backward
    int32_t rampLeftTarget; // the levels the running ramp was set up for
    int32_t rampRightTarget;
    int32_t levelLeft; // level reached, in 1/256 of leftVolume's unit
    int32_t levelRight;
    float rampStepLeft; // gain change per output frame while ramping
    float rampStepRight;
    int32_t rampRemaining; // frames left in the ramp; 0 when none runs
};

// Every channel has two voices: channel c plays on voice c or its partner
// c + MAX_SONG_CHANNELS, where the note it replaced fades out (ControlVoice).
constexpr int32_t VOICE_COUNT = 2 * MAX_SONG_CHANNELS;
static_assert(VOICE_COUNT <= 256, "a channel's voice number is kept in 8 bits");

constexpr int32_t DIRECTION_FORWARD = 1;
constexpr int32_t DIRECTION_BACKWARD = 2;

// The mixer's state: the voices, which voice each channel plays on, the
// values of the open output (SetMixerRate), the ramp resolution of the
// player that started the song and the path the runs are mixed on.
struct Mixer {
    Voice voices[VOICE_COUNT];
    uint8_t channelVoice[MAX_SONG_CHANNELS]; // voice c or c + MAX_SONG_CHANNELS
    int32_t rate;                            // output frames per second
    int32_t rampFrames;                      // volume ramp length: rate * 128 / 44100
    float rampScale;                         // 1 / rampFrames, single precision
    int32_t rampShift;                       // RAMP_FINE or RAMP_COARSE (SetRampResolution)
    // The widest path the runs may take (SetMixerPath); MixingPath narrows
    // it to what the processor has, so a fresh process's zeroed record
    // (Avx512) mixes on the widest path there is.
    MixerPath path;
};

extern Mixer mixer;

// The path the runs are mixed on now.
MixerPath MixingPath();

// The voice channel `channel` plays on now, and its partner.
Voice* ChannelVoice(int32_t channel);
Voice* PartnerVoice(int32_t channel);
