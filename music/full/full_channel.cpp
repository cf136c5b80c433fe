// The full player's state and the operations on a channel that both the
// row handling (full_engine.cpp) and the effects (full_effects.cpp) use.
#include "music/full/full_engine.h"

#include "music/full/full_internal.h"
#include "music/full/full_testing.h"

// Holds the single full-player state that the row handling and effects share, and gives them the
// instrument lookup, key-off, retrigger and the reset that StartFullPlayer runs before each song.
FullPlayer fullPlayer;

const Instrument* FullInstrument(const Module* song, const FullChannel* channel) {
    // Index -1, which the reset sets, gives null.
    if (channel->instrument < 0 || channel->instrument >= song->instrumentCount || !song->instruments)
        return nullptr;
    return &song->instruments[channel->instrument];
}

void KeyOff(const Module* song, FullChannel* channel) {
    channel->keyOff = true;
    const Instrument* instrument = FullInstrument(song, channel);
    // Without a volume envelope nothing would fade the note, so key-off silences it at once.
    if (!instrument || !(instrument->volumeType & ENVELOPE_ON))
        channel->volume = 0;
}

void Retrigger(FullChannel* channel) {
    channel->trigger = true;
    // Playback restarts from the sample's start.
    channel->startOffset = 0;
}

void ResetFullPlayer() {
    for (FullChannel& channel : fullPlayer.channels) {
        channel = FullChannel{};
        channel.instrument = -1;
        channel.sample = &emptySample;
        channel.fadeout = FADEOUT_FULL;
        channel.panning = 128;
    }
    fullPlayer.patternDelay = 0;
    fullPlayer.repeatingRow = false;
}

FullChannel* FullPlayerChannel(int32_t number) { return &fullPlayer.channels[number]; }
