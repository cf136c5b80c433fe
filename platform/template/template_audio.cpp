// Template backend: waveform output. There is no sound device, so open
// answers RESULT_NODEVICE (the program then runs silent) and no handle is
// ever valid. A backend that plays the bytes itself takes wave_core.h: the
// handles, the checks and the record of what was written, with a
// WaveBackend of its own that says where the bytes go.
#include "platform/platform.h"

Result WaveOutOpen(WaveOutHandle* out, const WaveFormat*) {
    if (!out)
        return RESULT_FAILED;
    *out = NO_WAVEOUT;
    return RESULT_NODEVICE;
}

Result WaveOutPrepareHeader(WaveOutHandle, WaveHeader*) { return RESULT_INVALIDHANDLE; }

Result WaveOutWrite(WaveOutHandle, WaveHeader*) { return RESULT_INVALIDHANDLE; }

Result WaveOutGetPositionBytes(WaveOutHandle, uint32_t*) { return RESULT_INVALIDHANDLE; }

Result WaveOutUnprepareHeader(WaveOutHandle, WaveHeader*) { return RESULT_INVALIDHANDLE; }

Result WaveOutReset(WaveOutHandle) { return RESULT_INVALIDHANDLE; }

Result WaveOutClose(WaveOutHandle) { return RESULT_INVALIDHANDLE; }
