// Waveform audio in the browser: one device, an AudioWorkletNode of the
// page's AudioContext (made at the visitor's start gesture, at the format's
// rate) whose processor (quillon-audio.js) plays what the page sends it
// through its message port and reports how much it has played.
//
// The device reads ahead of the loudspeaker, as a sound card's DMA does:
// the page copies the written ring, from where it last stopped, into
// messages for the processor, always up to half the ring beyond what the
// processor has played, and the position this backend gives
// is the number of bytes copied so far. So every byte behind the position
// has been read for good and the feeder may rewrite it, and the bytes the
// page copies next are those the feeder wrote a lap before. The copying
// happens at each position query (the feeder's pass) and at the write;
// the processor reports its progress several times per second, which also
// wakes the program's waits, so a hidden page keeps the feeder going.
//
// While the page records a video (web_record.cpp) the device is a virtual
// one that plays the frame's share of the ring at each Flip, and the page
// gets no sound of its own.
//
// The checks, the handle and the record of what was written are the shared
// core's (wave_core.h); this file hands the bytes to the page.
//
// If the page is held up for longer than half the ring, the processor
// runs dry and plays silence until data comes: a gap, never a repeat,
// since the copy goes on from where it stopped.
#include <emscripten.h>

#include "platform/platform.h"
#include "platform/wave_core.h"
#include "platform/web/web_internal.h"

namespace {

Result Open(int, const WaveFormat& format) {
    if (WebRecording()) {
        WebRecordAudioOpen(format.samplesPerSec);
        return RESULT_OK;
    }
    // 0 when the page has no context at that rate.
    const int made =
        EM_ASM_INT({ return Module['quillonOpenAudio'] ? Module['quillonOpenAudio']($0) : 0; }, format.samplesPerSec);
    return made ? RESULT_OK : RESULT_NODEVICE;
}

void Start(int, const WaveDevice& written) {
    if (WebRecording()) {
        WebRecordAudioWrite(written.buffer, written.length);
        return;
    }
    EM_ASM({ Module['quillonAudioWrite']($0, $1); }, written.buffer, written.length);
}

uint32_t Position(int, const WaveDevice& device) {
    if (!device.playing)
        return 0;
    if (WebRecording())
        return WebRecordAudioPosition();
    return static_cast<uint32_t>(EM_ASM_INT({ return Module['quillonAudioPosition'](); }));
}

// After this the page reads the ring no more, so it may be released.
void Stop(int) {
    if (WebRecording()) {
        WebRecordAudioReset();
        return;
    }
    EM_ASM({ Module['quillonAudioReset'](); });
}

void Close(int) {
    if (WebRecording())
        WebRecordAudioClose();
    else
        EM_ASM({
            if (Module['quillonCloseAudio'])
                Module['quillonCloseAudio']();
        });
}

// One device, 16-bit stereo, whole frames (the loop never splits a sample).
const WaveBackend PAGE_DEVICE{.devices = 1,
                              .playable = WaveFormatStereo16,
                              .wholeFrames = true,
                              .open = Open,
                              .start = Start,
                              .position = Position,
                              .stop = Stop,
                              .close = Close};

} // namespace

WaveCore& BackendWaveCore() {
    static WaveCore core(PAGE_DEVICE);
    return core;
}
