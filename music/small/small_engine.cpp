// The small player's rows and ticks: rows on tick 0, continuing effects on
// later ticks, the order position and its loop to the restart position. It
// only sets channel state and pending bits; UpdateVoice carries them to the
// voices.
#include "music/small/small_engine.h"

#include "music/engine_shared.h"
#include "music/mixer.h"
#include "music/pitch.h"
#include "music/small/small_internal.h"
#include "music/small/small_testing.h"
#include "music/song_position.h"
#include "music/song_position_state.h"

// The small engine's state: its channels and the empty instrument that unknown instrument numbers
// fall back to.
Playback playback;

namespace {

constexpr int32_t ENVELOPE_FULL = 64;

// The cells of the current row. The small player takes the order entry as
// it stands, songLength or not.
const Cell* CurrentRowCells(const Module* song) {
    return PatternRowCells(song, OrderPattern(song, songPosition.orderPosition), songPosition.row);
}

bool IsNote(uint8_t note) { return note >= 1 && note <= NOTE_LAST; }

} // namespace

const Instrument* ChannelInstrument(const Module* song, const Channel* channel) {
    // An instrument number at or past instrumentCount, or a song with no instrument array, gives
    // the empty instrument rather than null.
    if (channel->instrument < song->instrumentCount && song->instruments)
        return &song->instruments[channel->instrument];
    return &playback.emptyInstrument;
}

const Sample* ChannelSample(const Module* song, const Channel* channel) {
    return NoteSample(ChannelInstrument(song, channel), channel->note);
}

// Run for any cell with an instrument number, tone-portamento rows included: key-off ends and
// volume, panning, envelope, fadeout and vibrato restart.
void ResetChannel(Channel* channel, const Sample* sample) {
    channel->volume = sample->volume;
    channel->panning = sample->panning;
    channel->envelopeVolume = ENVELOPE_FULL;
    channel->keyOff = 0;
    channel->fadeoutVolume = FADEOUT_FULL;
    channel->vibratoPosition = 0;
    channel->pending |= PENDING_VOLUME | PENDING_PANNING;
}

void ProcessRow(const Module* song) {
    // Cleared before the row's effects run; PlayTick reads both afterwards, -1 meaning no jump.
    songPosition.nextRow = -1;
    songPosition.nextOrderPosition = -1;
    const Cell* cells = CurrentRowCells(song);
    if (!cells)
        return;
    int32_t count = ChannelCount(song);
    for (int32_t c = 0; c < count; ++c) {
        Channel* channel = &playback.channels[c];
        const Cell* cell = &cells[c];
        bool tonePortaRow = cell->effectType == EFFECT_TONE_PORTA || cell->effectType == EFFECT_TONE_PORTA_VOLUME_SLIDE;
        // Notes 98..254 never come from a valid file; they are no note.
        bool hasNote = IsNote(cell->note);
        // A tone-portamento row keeps the channel's instrument and note, so the sample looked up
        // below is still the one sliding.
        if (cell->instrument != 0 && !tonePortaRow)
            channel->instrument = static_cast<uint8_t>(cell->instrument - 1);
        if (hasNote && !tonePortaRow)
            channel->note = static_cast<uint8_t>(cell->note - 1);
        const Sample* sample = ChannelSample(song, channel);

        channel->pending = 0;
        if (hasNote) {
            // Cell note 49 with relativeNote 0 is real note 48, C-4: 1712 under the Amiga table,
            // 4608 under the linear one.
            auto realNote = static_cast<uint8_t>(cell->note - 1 + sample->relativeNote);
            channel->notePeriod = NotePeriod(song, realNote, sample->finetune);
            if (!tonePortaRow)
                channel->period = channel->notePeriod;
            channel->pending = PENDING_TRIGGER;
        }
        channel->periodOffset = 0;
        // Each row sends the voice a new frequency and volume, with or without a note.
        channel->pending |= PENDING_FREQUENCY | PENDING_VOLUME;
        if (cell->instrument != 0)
            ResetChannel(channel, sample);
        if (cell->note == NOTE_KEY_OFF || cell->effectType == EFFECT_KEY_OFF)
            channel->keyOff = 1;
        // keyOff lasts until an instrument number clears it, so envelope volume stays 0 and the
        // fadeout is lowered on each row and tick.
        if (channel->keyOff) {
            channel->envelopeVolume = 0;
            channel->fadeoutVolume = LowerFadeout(channel->fadeoutVolume, ChannelInstrument(song, channel));
            channel->pending |= PENDING_VOLUME;
        }
        // After the defaults, so 3xx can take back the trigger and frequency bits set above and
        // Cxx can overwrite the volume ResetChannel just gave.
        ApplyRowEffect(channel, cell);
        UpdateVoice(c, channel, sample, song);
    }
}

void ProcessTickEffects(const Module* song) {
    const Cell* cells = CurrentRowCells(song);
    if (!cells)
        return;
    int32_t count = ChannelCount(song);
    for (int32_t c = 0; c < count; ++c) {
        Channel* channel = &playback.channels[c];
        const Sample* sample = ChannelSample(song, channel);
        // Offsets from vibrato or arpeggio are rebuilt from zero every tick, and pending starts
        // empty.
        channel->periodOffset = 0;
        channel->pending = 0;
        if (channel->keyOff) {
            channel->fadeoutVolume = LowerFadeout(channel->fadeoutVolume, ChannelInstrument(song, channel));
            channel->pending = PENDING_VOLUME;
        }
        ApplyTickEffect(song, channel, &cells[c]);
        UpdateVoice(c, channel, sample, song);
    }
}

void PlayTick(const Module* song) {
    SongPosition& at = songPosition;
    if (at.tick != 0) {
        ProcessTickEffects(song);
    } else {
        if (at.nextOrderPosition >= 0)
            at.orderPosition = at.nextOrderPosition;
        if (at.nextRow >= 0)
            at.row = at.nextRow;
        // Fxx on this row writes songPosition.speed before the tick count below is checked against
        // it, so a new speed already governs this row.
        ProcessRow(song);
        if (at.nextRow == -1) {
            at.nextRow = at.row + 1;
            const Pattern* pattern = OrderPattern(song, at.orderPosition);
            int32_t rows = pattern ? pattern->rows : 0;
            if (at.nextRow >= rows) {
                int32_t next = at.orderPosition + 1;
                if (next >= song->songLength)
                    next = RestartOrder(song);
                at.nextOrderPosition = next;
                at.nextRow = 0;
            }
        }
    }
    at.tick += 1;
    // With speed 0 (F00) the tick becomes 1, is not below 0 and returns to 0, so every call plays
    // a new row.
    if (at.tick >= at.speed)
        at.tick = 0;
}

void StartSmallPlayer(const Module* song) {
    // Position first, with PlayTick as the tick routine, then the first channelCount channels
    // emptied and coarse ramps chosen.
    StartSongPosition(song, PlayTick);
    int32_t count = ChannelCount(song);
    for (int32_t i = 0; i < count; ++i)
        playback.channels[i] = Channel{};
    SetRampResolution(RAMP_COARSE);
}

void ResetSmallPlayer() { playback = Playback{}; }

// Channel `number` of the state record, 0-based, for tests to read and set.
Channel* SmallChannel(int32_t number) { return &playback.channels[number]; }
