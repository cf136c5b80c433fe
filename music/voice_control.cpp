// Voice control: what the engines ask of a channel's voice each tick
// (ControlVoice), and the two voices of each channel, the one it plays on
// and the partner where the note it replaced fades out.
#include "music/mixer.h"
#include "music/mixer_state.h"
#include "music/module.h"

namespace {

// Stops the partner voice of the channel once its ramp down has ended and
// it adds only zeros.
void ReleaseFadedPartner(int32_t channel) {
    Voice& partner = *PartnerVoice(channel);
    if (partner.sample && partner.leftVolume == 0 && partner.rightVolume == 0 && partner.rampRemaining == 0 &&
        partner.levelLeft == 0 && partner.levelRight == 0)
        partner.sample = nullptr;
}

} // namespace

Voice* ChannelVoice(int32_t channel) { return &mixer.voices[mixer.channelVoice[channel]]; }

Voice* PartnerVoice(int32_t channel) {
    return &mixer.voices[(ChannelVoice(channel)->index + VOICE_COUNT / 2) % VOICE_COUNT];
}

void ControlVoice(int32_t channel, const VoiceControl& control) {
    Voice* voice = ChannelVoice(channel);
    if (control.changes & VOICE_TRIGGER) {
        // The old sound stays on its voice and ramps down there; the new note
        // starts on the partner, from the levels and step the old one had.
        if (voice->sample) {
            Voice* partner = PartnerVoice(channel);
            int32_t index = partner->index;
            *partner = *voice;
            partner->index = index;
            voice->leftVolume = 0;
            voice->rightVolume = 0;
            mixer.channelVoice[channel] = static_cast<uint8_t>(index);
            voice = partner;
        }
        const Sample* sample = control.sample;
        voice->sample = sample && control.startOffset < sample->length ? sample : nullptr;
        voice->position = control.startOffset;
        voice->positionFraction = 0;
        voice->direction = DIRECTION_FORWARD;
        voice->levelLeft = 0;
        voice->levelRight = 0;
        voice->rampRemaining = 0;
    }
    if (control.changes & VOICE_LEVELS) {
        voice->leftVolume = control.left;
        voice->rightVolume = control.right;
    }
    if ((control.changes & VOICE_FREQUENCY) && mixer.rate > 0) {
        // Steps stay below 256 frames per output frame, so that a run's
        // travel fits in 64 bits (FramesToBoundary); faster notes are held
        // just below.
        double top = 256.0 * mixer.rate;
        int64_t frequency =
            control.frequency >= top ? static_cast<int64_t>(top) : static_cast<int64_t>(control.frequency);
        if (frequency > static_cast<int64_t>(top) - 1)
            frequency = static_cast<int64_t>(top) - 1;
        voice->stepInteger = static_cast<uint32_t>(frequency / mixer.rate);
        voice->stepFraction = static_cast<uint32_t>(((frequency % mixer.rate) << 32) / mixer.rate);
    }
    if (control.changes & VOICE_RELEASE)
        ReleaseFadedPartner(channel);
}
