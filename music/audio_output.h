// Audio output: the looping ring of blocks on the platform's wave device,
// the block filler and the feeder thread that keeps the ring one full length
// ahead of the play position.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct Module;

// The song being played (PlaySong to StopSong), or null.
const Module* PlayingSong();
// The open output's frames per second, and its block and ring lengths in
// frames (0 before OpenOutput).
int32_t OutputRate();
int32_t OutputBlockFrames();
int32_t OutputRingFrames();

// Fails, touching nothing, unless the five stream operations are installed.
// Gives the mixer the rate and a silent set of voices.
bool OpenOutput(int32_t rate);
void CloseOutput();
// Starts the song on the player (ContentPlayer: the content's PLAYER, else
// PlayerStart()), pre-fills the whole ring, starts the device looping over it
// and starts the feeder. False when no song is given.
bool PlaySong(const Module* song);
// Ends the feeder and releases the mix buffer; the song may then be freed.
// False when no song is given.
bool StopSong(const Module* song);
// Mixes the block at fillIndex into the ring and advances fillIndex.
void FillBlock();
// The block loop of FillBlock, on buffers of the caller's: clears `mix`
// (frames stereo floats), runs the song's tick routine whenever the frames
// of the previous tick are used up, mixes at most one tick's worth of frames
// at a time, and converts the whole block into `pcm`.
void MixBlock(const Module* song, float* mix, int16_t* pcm, int32_t frames);
uint32_t FeederThread(void* parameter);

// One pass of the feeder for a reported device position in bytes played:
// refills every block from fillIndex up to, not into, the block being played.
// Returns the number of blocks filled. The feeder thread calls it every 5 ms;
// tests and xmrender call it directly, with no feeder thread running.
int32_t FeederPass(uint32_t positionBytes);

// blockFrames and ringFrames for a rate: a block is 20 ms rounded up to a
// multiple of 4 frames, the ring twice the blocks of one second.
int32_t BlockFramesFor(int32_t rate);
int32_t RingFramesFor(int32_t rate);
// ringFrames / blockFrames: 100 at every rate of 50 Hz or more.
int32_t BlockCount();
// The block that the device plays at a reported byte position.
int32_t PlayingBlock(uint32_t positionBytes);

// The ring the device loops over (ringFrames stereo 16-bit frames) and the
// float mix area of block k (blockFrames stereo frames, as last mixed). Null
// while no song plays.
const int16_t* OutputRing();
const float* MixArea(int32_t block);

// Back to the state of a fresh process: the feeder ended, the device reset,
// the ring and the mix buffer released (ResetMusic).
void ResetAudioOutput();
