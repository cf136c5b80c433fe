// The virtual waveform-audio device: it plays nothing; the test moves the
// byte position that WaveOutGetPositionBytes reports. The checks and the
// device record are the shared core's (wave_core.h); the position is this
// device's own. The feeder thread asks for the position while the test's
// thread moves it, so the position is an atomic and the record is read under
// the core's lock.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/headless/headless.h"
#include "platform/headless/headless_internal.h"
#include "platform/wave_core.h"

namespace {

// The byte position, as the test has moved it.
std::atomic<uint32_t> played{0};

Result Open(int, const WaveFormat&) {
    played.store(0, std::memory_order_relaxed);
    return RESULT_OK;
}

void Start(int, const WaveDevice&) { played.store(0, std::memory_order_release); }

uint32_t Position(int, const WaveDevice&) { return played.load(std::memory_order_acquire); }

void Stop(int) { played.store(0, std::memory_order_release); }

void Close(int) { HeadlessLogRelease("waveOut"); }

// One device, any PCM format, the bytes as written.
const WaveBackend VIRTUAL_DEVICE{.devices = 1,
                                 .playable = WaveFormatAnyPcm,
                                 .wholeFrames = false,
                                 .open = Open,
                                 .start = Start,
                                 .position = Position,
                                 .stop = Stop,
                                 .close = Close};

// The one device's record; under the core's lock.
const WaveDevice& Device() { return BackendWaveCore().devices[0]; }

using Lock = std::lock_guard<std::mutex>;

} // namespace

WaveCore& BackendWaveCore() {
    static WaveCore core(VIRTUAL_DEVICE);
    return core;
}

// Each call counts (and may fail) in the fault injection before the core
// checks it; a faulted open still clears the caller's handle.
Result WaveOutOpen(WaveOutHandle* out, const WaveFormat* format) {
    if (out && HeadlessFaultHit("WaveOutOpen")) {
        *out = NO_WAVEOUT;
        return RESULT_NODEVICE;
    }
    return WaveCoreOpen(BackendWaveCore(), out, format);
}

Result WaveOutPrepareHeader(WaveOutHandle device, WaveHeader* header) {
    if (HeadlessFaultHit("WaveOutPrepareHeader"))
        return RESULT_FAILED;
    return WaveCorePrepareHeader(BackendWaveCore(), device, header);
}

Result WaveOutWrite(WaveOutHandle device, WaveHeader* header) {
    if (HeadlessFaultHit("WaveOutWrite"))
        return RESULT_FAILED;
    return WaveCoreWrite(BackendWaveCore(), device, header);
}

Result WaveOutGetPositionBytes(WaveOutHandle device, uint32_t* bytes) {
    if (HeadlessFaultHit("WaveOutGetPosition"))
        return RESULT_FAILED;
    return WaveCoreGetPositionBytes(BackendWaveCore(), device, bytes);
}

Result WaveOutUnprepareHeader(WaveOutHandle device, WaveHeader* header) {
    return WaveCoreUnprepareHeader(BackendWaveCore(), device, header);
}

Result WaveOutReset(WaveOutHandle device) { return WaveCoreReset(BackendWaveCore(), device); }

Result WaveOutClose(WaveOutHandle device) { return WaveCoreClose(BackendWaveCore(), device); }

bool HeadlessAudioOpen() {
    Lock lock(BackendWaveCore().mutex);
    return Device().handle != NO_WAVEOUT;
}

void HeadlessAudioSetPosition(uint32_t bytes) { played.store(bytes, std::memory_order_release); }

void HeadlessAudioAdvance(uint32_t bytes) {
    Lock lock(BackendWaveCore().mutex);
    const WaveDevice& d = Device();
    uint32_t position = played.load(std::memory_order_acquire) + bytes;
    if (d.playing && !d.looping && position > d.length)
        position = d.length; // played once to its end: the count stands still
    played.store(position, std::memory_order_release);
}

uint32_t HeadlessAudioPosition() { return played.load(std::memory_order_acquire); }

const uint8_t* HeadlessAudioBuffer() {
    Lock lock(BackendWaveCore().mutex);
    return Device().buffer;
}

uint32_t HeadlessAudioBufferLength() {
    Lock lock(BackendWaveCore().mutex);
    return Device().length;
}

void HeadlessAudioPlay(uint32_t bytes, uint8_t* out) {
    Lock lock(BackendWaveCore().mutex);
    const WaveDevice& d = Device();
    if (!d.playing || d.buffer == nullptr || d.length == 0) {
        std::memset(out, 0, bytes);
        return;
    }
    uint32_t position = played.load(std::memory_order_acquire);
    for (uint32_t done = 0; done < bytes;) {
        if (!d.looping && position >= d.length) {
            std::memset(out + done, 0, bytes - done);
            break;
        }
        const uint32_t at = position % d.length;
        const uint32_t n = std::min(bytes - done, d.length - at);
        std::memcpy(out + done, d.buffer + at, n);
        done += n;
        position += n;
    }
    played.store(position, std::memory_order_release);
}

bool HeadlessAudioPlaying() {
    Lock lock(BackendWaveCore().mutex);
    return Device().playing;
}

WaveFormat HeadlessAudioFormat() {
    Lock lock(BackendWaveCore().mutex);
    return Device().format;
}

void HeadlessResetAudio() {
    WaveCoreForget(BackendWaveCore());
    played.store(0, std::memory_order_relaxed);
}
