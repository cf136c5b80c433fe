// The audio output's state record, for audio_output.cpp and the tests that
// look inside it (output_testing.h); other files go through audio_output.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

struct Module;

// The output's state: the device, the ring it loops over, the feeder thread
// and the handshake with it. One instance, private to audio_output.cpp.
struct AudioOutput {
    int32_t rate;        // frames per second of the open device (44100)
    int32_t blockFrames; // 20 ms rounded up to a multiple of 4 frames
    int32_t ringFrames;  // 100 blocks
    int32_t fillIndex;   // next block to fill
    const Module* song;  // the song being played, or null

    WaveOutHandle device;
    WaveHeader header;
    int16_t* ring; // ringBytes long; lives until the device is reset
    uint32_t ringBytes;
    bool ringWritten;    // the device has been given the ring and may loop over it
    void* mixAllocation; // what was allocated for the mix buffer
    float* mixBuffer;    // its 16-byte-aligned start: ringFrames stereo floats
    Thread* feeder;

    // The handshake between the main thread and the feeder: each flag has
    // one writer (stopRequested: main; feederBusy, feederExited: feeder) and
    // is read by the other side with acquire ordering.
    std::atomic<uint8_t> stopRequested;
    std::atomic<uint8_t> feederBusy;
    std::atomic<uint8_t> feederExited{1};
};
