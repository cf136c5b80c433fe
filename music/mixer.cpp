// The mixer's state and its set-up: the rate, the ramp resolution, the path
// the runs are mixed on; ConvertToPcm16. The runs themselves are in
// mixer_runs.cpp, the voices' control in voice_control.cpp, the loops in
// mixer_kernels.cpp.
#include "music/mixer.h"

#include <cstring>

#include "music/mixer_kernels.h"
#include "music/mixer_state.h"
#include "music/mixer_testing.h"

Mixer mixer;

namespace {

// MixerPathName indexes PATH_NAMES by the enum's value, so its order must follow MixerPath's;
// PATHS lists the paths widest first, the order WidestMixerPath tries them in.
const char* const PATH_NAMES[] = {"avx512", "avx2", "sse2", "scalar"};
constexpr MixerPath PATHS[] = {MixerPath::Avx512, MixerPath::Avx2, MixerPath::Sse2, MixerPath::Scalar};

} // namespace

MixerPath WidestMixerPath() {
    for (MixerPath path : PATHS)
        if (ProcessorHasPath(path))
            return path;
    return MixerPath::Scalar;
}

MixerPath MixingPath() {
    // The processor's widest path is found once; a lower MixerPath value is a wider path, so a
    // chosen path wider than the processor's widest mixes on that widest instead (Avx512 on an
    // AVX2-only processor gives Avx2).
    static const MixerPath widest = WidestMixerPath();
    return mixer.path < widest ? widest : mixer.path;
}

bool SetMixerPath(MixerPath path) {
    if (!ProcessorHasPath(path))
        return false;
    mixer.path = path;
    return true;
}

MixerPath CurrentMixerPath() { return MixingPath(); }

const char* MixerPathName(MixerPath path) { return PATH_NAMES[static_cast<int>(path)]; }

bool MixerPathNamed(const char* name, MixerPath& path) {
    for (MixerPath candidate : PATHS)
        if (name && std::strcmp(name, MixerPathName(candidate)) == 0) {
            path = candidate;
            return true;
        }
    return false;
}

void ConvertToPcm16(int16_t* destination, const float* source, int32_t frames) {
    if (frames < 1 || !destination || !source)
        return;
    // Stereo output has two interleaved floats per frame.
    ConvertPcm16(MixingPath(), destination, source, 2 * frames);
}

void SetMixerRate(int32_t rate) {
    mixer.rate = rate;
    // Ramps last 128 frames at 44100 Hz, scaled to the rate: 48000 gives 6144000 / 44100 = 139.
    // Below 345 this is 0, and the scale stays 0 rather than dividing by zero.
    mixer.rampFrames = rate * 128 / 44100;
    mixer.rampScale = mixer.rampFrames > 0 ? 1.0f / static_cast<float>(mixer.rampFrames) : 0.0f;
}

int32_t MixerRate() { return mixer.rate; }

void SetRampResolution(int32_t resolution) { mixer.rampShift = resolution; }

void ResetVoices() {
    for (int32_t i = 0; i < VOICE_COUNT; ++i) {
        mixer.voices[i] = Voice{};
        mixer.voices[i].index = i;
        mixer.voices[i].stepInteger = 1;
    }
    // Each channel starts on the voice of its own number.
    for (int32_t c = 0; c < MAX_SONG_CHANNELS; ++c)
        mixer.channelVoice[c] = static_cast<uint8_t>(c);
}

void ResetMixer() {
    mixer = Mixer{};
    // The path is the widest this processor runs, whatever Mixer{} holds for it.
    mixer.path = WidestMixerPath();
    ResetVoices();
}

// mixer_testing.h
Voice& MixerVoice(int32_t index) { return mixer.voices[index]; }

void SetChannelVoice(int32_t channel, int32_t voice) { mixer.channelVoice[channel] = static_cast<uint8_t>(voice); }

int32_t MixerRampFrames() { return mixer.rampFrames; }

float MixerRampScale() { return mixer.rampScale; }

int32_t RampResolution() { return mixer.rampShift; }
