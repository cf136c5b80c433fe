// Waveform audio on SDL2: one SDL audio device per open handle, opened for
// the format's rate, signed 16-bit little-endian stereo with no format
// change allowed (SDL converts for the hardware if it must). After
// WaveOutWrite the device's callback plays the one buffer in an endless
// loop and counts the bytes it has handed to SDL.
//
// The checks, the handles and the record of what was written are the shared
// core's (wave_core.h); this file opens the SDL device and feeds it.
//
// Threads. Three parties touch a device: the main thread (open, write,
// reset, close), the music feeder thread (GetPositionBytes, then refilling
// the blocks already played), and SDL's audio thread (the callback). The
// first two meet under the core's lock; the callback never takes it.
//  - The callback's copy of the buffer pointer, its length, the play offset
//    and `playing` change only under SDL_LockAudioDevice, the lock SDL holds
//    around each callback, so the callback sees them consistently and never
//    after Reset returns.
//  - The byte counter is written by the callback alone: a release store
//    after it has copied the bytes it counts. GetPositionBytes loads it with
//    acquire, so once the feeder has seen a count, the callback's reads of
//    those bytes happen before the feeder's rewriting of them.
//  - The other direction: the feeder writes a block, and the callback reads
//    it a lap later. GetPositionBytes, which the feeder calls on every pass,
//    does a release read-modify-write on `handOver`, and the callback
//    acquire-loads `handOver` before it copies. Every block the feeder wrote
//    before its last position query is thereby visible to the callback (the
//    feeder only rewrites blocks behind the play position, which the
//    callback reaches again only much later), and ThreadSanitizer sees the
//    happens-before edge instead of a race on the ring.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/wave_core.h"

namespace {

struct AudioDevice {
    SDL_AudioDeviceID id = 0; // 0: not open
    // Under the device lock:
    const uint8_t* ring = nullptr;
    uint32_t length = 0;
    uint32_t offset = 0;
    bool playing = false;
    // Lock-free, see above:
    std::atomic<uint32_t> bytesPlayed{0};
    std::atomic<uint32_t> handOver{0};
};

AudioDevice devices[WAVE_MAX_DEVICES];

void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
    auto* d = static_cast<AudioDevice*>(userdata);
    if (!d->playing || !d->ring || d->length == 0 || len <= 0) {
        std::memset(stream, 0, static_cast<size_t>(len > 0 ? len : 0));
        return;
    }
    (void)d->handOver.load(std::memory_order_acquire);
    uint32_t left = static_cast<uint32_t>(len);
    uint8_t* to = stream;
    while (left > 0) {
        const uint32_t run = std::min(left, d->length - d->offset);
        std::memcpy(to, d->ring + d->offset, run);
        to += run;
        left -= run;
        d->offset = (d->offset + run) % d->length;
    }
    d->bytesPlayed.store(d->bytesPlayed.load(std::memory_order_relaxed) + static_cast<uint32_t>(len),
                         std::memory_order_release);
}

Result Open(int index, const WaveFormat& format) {
    AudioDevice& slot = devices[index];
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.samplesPerSec);
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Callback;
    want.userdata = &slot;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = 0;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (id == 0)
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    if (id == 0) {
        // Said once per process: the music opens its device once, but a
        // test may open many.
        static std::atomic<bool> toldSilent{false};
        if (!toldSilent.exchange(true))
            std::fputs("no sound device: the presentation runs silent\n", stderr);
        return RESULT_NODEVICE;
    }
    slot.id = id;
    slot.ring = nullptr;
    slot.length = 0;
    slot.offset = 0;
    slot.playing = false;
    slot.bytesPlayed.store(0, std::memory_order_relaxed);
    return RESULT_OK;
}

void Start(int index, const WaveDevice& written) {
    AudioDevice& d = devices[index];
    SDL_LockAudioDevice(d.id);
    d.ring = written.buffer;
    d.length = written.length;
    d.offset = 0;
    d.playing = true;
    d.bytesPlayed.store(0, std::memory_order_release);
    SDL_UnlockAudioDevice(d.id);
    SDL_PauseAudioDevice(d.id, 0);
}

uint32_t Position(int index, const WaveDevice&) {
    AudioDevice& d = devices[index];
    d.handOver.fetch_add(1, std::memory_order_release);
    return d.bytesPlayed.load(std::memory_order_acquire);
}

void Stop(int index) {
    AudioDevice& d = devices[index];
    SDL_PauseAudioDevice(d.id, 1);
    SDL_LockAudioDevice(d.id);
    d.playing = false;
    d.ring = nullptr;
    d.length = 0;
    d.offset = 0;
    d.bytesPlayed.store(0, std::memory_order_release);
    SDL_UnlockAudioDevice(d.id);
}

void Close(int index) {
    AudioDevice& d = devices[index];
    SDL_CloseAudioDevice(d.id);
    d.id = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Up to four devices, 16-bit stereo, whole frames (the loop never splits a
// sample).
const WaveBackend SDL_DEVICE{.devices = WAVE_MAX_DEVICES,
                             .playable = WaveFormatStereo16,
                             .wholeFrames = true,
                             .open = Open,
                             .start = Start,
                             .position = Position,
                             .stop = Stop,
                             .close = Close};

} // namespace

WaveCore& BackendWaveCore() {
    static WaveCore core(SDL_DEVICE);
    return core;
}
