/*
 * Carries out the waveOut rules for the backends that share this core. Each device call takes the
 * core's mutex, looks the handle up among the first `backend.devices` slots, checks its arguments,
 * and only then changes the slot and calls the backend's hook. Open needs a free slot and the
 * backend's consent before a handle number is handed out. Write stores the one buffer a device
 * plays. Reset clears `playing`, which lets Unprepare of that buffer and Close succeed.
 */
#include "platform/wave_core.h"

namespace {

using Lock = std::lock_guard<std::mutex>;

// The index of the open device with that handle, or -1. Under the lock.
int Find(const WaveCore& core, WaveOutHandle handle) {
    // NO_WAVEOUT marks a free slot, so it is refused first; otherwise it would match an empty
    // slot.
    if (handle == NO_WAVEOUT)
        return -1;
    for (int i = 0; i < core.backend.devices; ++i)
        if (core.devices[i].handle == handle)
            return i;
    return -1;
}

} // namespace

bool WaveFormatAnyPcm(const WaveFormat& f) {
    // Example: stereo, 16 bits, 44100 Hz needs blockAlign 2*16/8 = 4 and avgBytesPerSec 44100*4 =
    // 176400.
    return f.formatTag == WAVE_FORMAT_PCM && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSec >= 1000 && f.samplesPerSec <= 192000 &&
           f.blockAlign == f.channels * f.bitsPerSample / 8 && f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

bool WaveFormatStereo16(const WaveFormat& f) {
    return f.formatTag == WAVE_FORMAT_PCM && f.channels == 2 && f.bitsPerSample == 16 && f.blockAlign == 4 &&
           f.samplesPerSec >= 8000 && f.samplesPerSec <= 192000;
}

Result WaveCoreOpen(WaveCore& core, WaveOutHandle* out, const WaveFormat* format) {
    if (!out)
        return RESULT_FAILED;
    *out = NO_WAVEOUT;
    // These checks run before the lock, so a bad format never touches the slots.
    if (!format || !core.backend.playable(*format))
        return RESULT_FAILED;
    Lock lock(core.mutex);
    int index = 0;
    while (index < core.backend.devices && core.devices[index].handle != NO_WAVEOUT)
        ++index;
    if (index == core.backend.devices)
        return RESULT_FAILED; // every device taken
    // The backend opens before a number is given; if it fails, the slot stays free and *out stays
    // NO_WAVEOUT.
    const Result opened = core.backend.open(index, *format);
    if (opened != RESULT_OK)
        return opened;
    // If the counter comes round to NO_WAVEOUT, that value is skipped so a live handle never reads
    // as free.
    if (++core.lastHandle == NO_WAVEOUT)
        ++core.lastHandle;
    WaveDevice& d = core.devices[index];
    // Clears whatever the slot's previous handle left behind.
    d = WaveDevice{};
    d.handle = core.lastHandle;
    d.format = *format;
    *out = d.handle;
    return RESULT_OK;
}

Result WaveCorePrepareHeader(WaveCore& core, WaveOutHandle device, WaveHeader* header) {
    Lock lock(core.mutex);
    if (Find(core, device) < 0)
        return RESULT_INVALIDHANDLE;
    if (!header || !header->data || header->bufferLength == 0)
        return RESULT_FAILED;
    // Only the flag is set; the data is not copied.
    header->flags |= WHDR_PREPARED;
    return RESULT_OK;
}

Result WaveCoreWrite(WaveCore& core, WaveOutHandle device, WaveHeader* header) {
    Lock lock(core.mutex);
    const int index = Find(core, device);
    if (index < 0)
        return RESULT_INVALIDHANDLE;
    WaveDevice& d = core.devices[index];
    // A device plays one buffer at a time, so a second write fails until Reset.
    if (!header || !(header->flags & WHDR_PREPARED) || d.playing)
        return RESULT_FAILED;
    uint32_t length = header->bufferLength;
    if (core.backend.wholeFrames) {
        // Example: blockAlign 4 and 10 bytes give 8; 3 bytes give 0 and are refused.
        length -= length % d.format.blockAlign;
        if (length == 0)
            return RESULT_FAILED;
    }
    d.buffer = header->data;
    d.length = length;
    d.playing = true;
    d.looping = (header->flags & WHDR_BEGINLOOP) && (header->flags & WHDR_ENDLOOP);
    // The slot is filled in before `start`, so the backend reads the new buffer and length.
    core.backend.start(index, d);
    return RESULT_OK;
}

Result WaveCoreGetPositionBytes(WaveCore& core, WaveOutHandle device, uint32_t* bytes) {
    Lock lock(core.mutex);
    const int index = Find(core, device);
    if (index < 0)
        return RESULT_INVALIDHANDLE;
    if (!bytes)
        return RESULT_FAILED;
    *bytes = core.backend.position(index, core.devices[index]);
    return RESULT_OK;
}

Result WaveCoreUnprepareHeader(WaveCore& core, WaveOutHandle device, WaveHeader* header) {
    Lock lock(core.mutex);
    const int index = Find(core, device);
    if (index < 0)
        return RESULT_INVALIDHANDLE;
    if (!header)
        return RESULT_FAILED;
    const WaveDevice& d = core.devices[index];
    // Only the buffer now playing is held; other headers unprepare freely.
    if (d.playing && header->data == d.buffer)
        return RESULT_FAILED; // WAVERR_STILLPLAYING
    header->flags &= ~WHDR_PREPARED;
    return RESULT_OK;
}

Result WaveCoreReset(WaveCore& core, WaveOutHandle device) {
    Lock lock(core.mutex);
    const int index = Find(core, device);
    if (index < 0)
        return RESULT_INVALIDHANDLE;
    core.devices[index].playing = false;
    core.backend.stop(index);
    return RESULT_OK;
}

Result WaveCoreClose(WaveCore& core, WaveOutHandle device) {
    Lock lock(core.mutex);
    const int index = Find(core, device);
    if (index < 0)
        return RESULT_INVALIDHANDLE;
    WaveDevice& d = core.devices[index];
    if (d.playing)
        return RESULT_FAILED; // WAVERR_STILLPLAYING: reset first
    core.backend.close(index);
    // The slot is freed, but `lastHandle` keeps counting, so this number is not handed out again.
    d.handle = NO_WAVEOUT;
    return RESULT_OK;
}

void WaveCoreForget(WaveCore& core) {
    Lock lock(core.mutex);
    for (WaveDevice& d : core.devices)
        d = WaveDevice{};
    // The next Open hands out 1 again.
    core.lastHandle = NO_WAVEOUT;
}
