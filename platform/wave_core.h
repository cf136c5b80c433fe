// The waveform output device (waveOut) of the backends that stand in for it
// (headless, SDL, web): which handles are open, the prepared flag, the one
// buffer a device plays, and the failure each wrong call gets. A backend
// keeps only where the bytes go: the calls of its WaveBackend, which the
// core makes under its lock once a call's checks have passed, so a backend
// call never sees a half-made change. The Windows backend makes the real
// waveOut calls and does not use this.
//
// Failures, as waveOut gives them:
//   a handle that is not open (never opened, closed, NO_WAVEOUT)
//                                      RESULT_INVALIDHANDLE, before anything else
//   a missing argument, a format the device cannot play, every device
//   taken, an unprepared or empty header, a second write while one plays,
//   unpreparing the playing buffer or closing a playing device
//   (WAVERR_STILLPLAYING: reset first)  RESULT_FAILED
//   no sound device                    what the backend's open says (RESULT_NODEVICE)
// Handle numbers count up from 1 and are not reused, so a stale handle stays
// dead.
#pragma once

#include <mutex>

#include "platform/platform.h"

constexpr int WAVE_MAX_DEVICES = 4;

// One handle's bookkeeping.
struct WaveDevice {
    WaveOutHandle handle = NO_WAVEOUT; // NO_WAVEOUT: free
    WaveFormat format{};               // as opened; kept after Close
    const uint8_t* buffer = nullptr;   // the last buffer written; kept after Reset
    uint32_t length = 0;               // its bytes that play (whole frames, where the backend asks so)
    bool playing = false;              // written, and not reset since
    bool looping = false;              // written with WHDR_BEGINLOOP and WHDR_ENDLOOP
};

// What differs between the backends: how many devices, which formats, and
// where the bytes go. The calls run under the core's lock with the device's
// index (0 .. devices-1), so they must not call back into the core; a
// backend whose own thread reads the buffer (SDL's callback) must not take
// the core's lock there.
struct WaveBackend {
    int devices; // open at once, at most WAVE_MAX_DEVICES
    bool (*playable)(const WaveFormat& format);
    // Cut a written buffer to whole frames (the format's blockAlign), so a
    // device that loops it never splits a sample; a buffer shorter than one
    // frame is refused. Without it the bytes play as written.
    bool wholeFrames;
    // Opens the device for the format: RESULT_OK, or the failure to return
    // (RESULT_NODEVICE when there is no sound device).
    Result (*open)(int index, const WaveFormat& format);
    // The device starts playing device.buffer's first device.length bytes.
    void (*start)(int index, const WaveDevice& device);
    // Bytes played since the write (0 before it).
    uint32_t (*position)(int index, const WaveDevice& device);
    // Stops playing; the buffer is no longer read after this returns.
    void (*stop)(int index);
    void (*close)(int index);
};

// One per backend; `backend` is fixed, the rest starts empty.
struct WaveCore {
    explicit WaveCore(const WaveBackend& b) : backend(b) {}
    const WaveBackend& backend;
    std::mutex mutex; // guards `devices` and `lastHandle`
    WaveDevice devices[WAVE_MAX_DEVICES];
    WaveOutHandle lastHandle = NO_WAVEOUT;
};

// The formats of waveOut's PCM: mono or stereo, 8 or 16 bits, 1000 to
// 192000 frames a second, blockAlign and avgBytesPerSec as they follow.
bool WaveFormatAnyPcm(const WaveFormat& format);
// 16-bit stereo PCM (blockAlign 4) at 8000 to 192000 frames a second: what
// the devices that play through SDL or the page are opened for.
bool WaveFormatStereo16(const WaveFormat& format);

// The backend's one core, defined by each backend that uses it. The SDL and
// web backends take the waveOut calls of platform.h from
// wave_calls/wave_out_calls.cpp, which calls the core's below on it; the
// headless backend makes its own, to count calls and inject faults first.
WaveCore& BackendWaveCore();

// The waveOut calls (platform.h), each with the rules above.
Result WaveCoreOpen(WaveCore& core, WaveOutHandle* out, const WaveFormat* format);
Result WaveCorePrepareHeader(WaveCore& core, WaveOutHandle device, WaveHeader* header);
Result WaveCoreWrite(WaveCore& core, WaveOutHandle device, WaveHeader* header);
Result WaveCoreGetPositionBytes(WaveCore& core, WaveOutHandle device, uint32_t* bytes);
Result WaveCoreUnprepareHeader(WaveCore& core, WaveOutHandle device, WaveHeader* header);
Result WaveCoreReset(WaveCore& core, WaveOutHandle device);
Result WaveCoreClose(WaveCore& core, WaveOutHandle device);

// Forgets every device and starts the numbers again, as in a fresh process;
// no backend call is made (for the headless backend's reset).
void WaveCoreForget(WaveCore& core);
