// The waveOut calls of platform.h for the backends that stand in for the
// device (headless, SDL, web): each is the wave core's, on the backend's one
// core (BackendWaveCore). Compiled into each of those backends, not into the
// common library, since the Windows backend defines these calls itself.
#include "platform/platform.h"
#include "platform/wave_core.h"

Result WaveOutOpen(WaveOutHandle* out, const WaveFormat* format) {
    return WaveCoreOpen(BackendWaveCore(), out, format);
}

Result WaveOutPrepareHeader(WaveOutHandle device, WaveHeader* header) {
    return WaveCorePrepareHeader(BackendWaveCore(), device, header);
}

Result WaveOutWrite(WaveOutHandle device, WaveHeader* header) {
    return WaveCoreWrite(BackendWaveCore(), device, header);
}

Result WaveOutGetPositionBytes(WaveOutHandle device, uint32_t* bytes) {
    return WaveCoreGetPositionBytes(BackendWaveCore(), device, bytes);
}

Result WaveOutUnprepareHeader(WaveOutHandle device, WaveHeader* header) {
    return WaveCoreUnprepareHeader(BackendWaveCore(), device, header);
}

Result WaveOutReset(WaveOutHandle device) { return WaveCoreReset(BackendWaveCore(), device); }

Result WaveOutClose(WaveOutHandle device) { return WaveCoreClose(BackendWaveCore(), device); }
