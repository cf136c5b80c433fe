// The small player's own record and the routines its files share: the row
// and tick handling (small_engine.cpp), the effects (small_effects.cpp) and
// the voice update (small_voice.cpp). Nothing outside music/small/ includes
// it but its tests, through small_testing.h.
#pragma once

#include <cstdint>

#include "music/module.h"

// What UpdateVoice must carry to the channel's voice this tick.
constexpr uint8_t PENDING_FREQUENCY = 1;
constexpr uint8_t PENDING_VOLUME = 2;
constexpr uint8_t PENDING_PANNING = 4;
constexpr uint8_t PENDING_TRIGGER = 8;

struct Channel {
    uint8_t note;    // 0..95: cell note - 1 of the last note taken
    uint8_t pending; // PENDING_* bits
    int32_t period;  // linear: PERIOD_PER_SEMITONE units per semitone; smaller is higher
    int32_t volume;
    int32_t panning;
    int32_t periodOffset;   // this tick's arpeggio / vibrato offset
    int32_t envelopeVolume; // 64 after an instrument reset, 0 once keyed off
    int32_t fadeoutVolume;  // FADEOUT_FULL after an instrument reset
    uint8_t keyOff;
    uint8_t instrument;     // 0-based
    int32_t notePeriod;     // period of the last note read
    uint8_t portaDownSpeed; // effect memories: written only by non-zero parameters
    uint8_t portaUpSpeed;
    uint8_t volumeSlideSpeed;
    int32_t portaTarget;
    uint8_t portaSpeed;
    int8_t vibratoPosition; // -32..31
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
    uint8_t finePortaUpSpeed;
    // What the voice was last given: its volume (0..127 for channel volumes
    // up to 64) and its panning (0..255, 255 fully left). Each update of one
    // splits the volume again with the other.
    int32_t voiceVolume;
    int32_t voicePanning;
};

// The small player's state.
struct Playback {
    Channel channels[MAX_SONG_CHANNELS];
    // Stands for every instrument number beyond the song's instruments.
    Instrument emptyInstrument;
};

extern Playback playback;

// The tick routine: tick 0 runs ProcessRow and decides the next position,
// later ticks run ProcessTickEffects. Called before the tick's frames are mixed.
void PlayTick(const Module* song);
void ProcessRow(const Module* song);
void ProcessTickEffects(const Module* song);
// Instrument reset from the selected sample: volume, panning, envelope and
// fadeout levels, key-off and vibrato position.
void ResetChannel(Channel* channel, const Sample* sample);

// The instrument and the sample a channel plays now (emptyInstrument /
// emptySample for numbers beyond the song). Never null.
const Instrument* ChannelInstrument(const Module* song, const Channel* channel);
const Sample* ChannelSample(const Module* song, const Channel* channel);

// Carries channel->pending to the voice of channel `number`: the frequency
// (skipped while period + periodOffset is 0), the volume and the panning
// split into the voice's levels, and a note start of `sample`.
void UpdateVoice(int32_t number, Channel* channel, const Sample* sample, const Module* song);

// The tick-0 part of the cell's effect (F writes the song position), run by ProcessRow after the note,
// instrument and key-off handling and before UpdateVoice.
void ApplyRowEffect(Channel* channel, const Cell* cell);
// The later-tick part, run by ProcessTickEffects with the current row's cell.
void ApplyTickEffect(const Module* song, Channel* channel, const Cell* cell);

// One step of tone portamento toward portaTarget by 4 * portaSpeed, never
// past it; always asks for a frequency update.
void TonePortamentoStep(Channel* channel);
// periodOffset from the vibrato position and depth (the position does not move).
void ApplyVibrato(Channel* channel);
// |sin(2 * position * 0.049087375)| * 256, truncated: 0..255.
int32_t VibratoSine(int32_t position);
