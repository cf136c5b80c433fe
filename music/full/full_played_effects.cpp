/*
 * Decides from an effect's type, and for X also its parameter, whether the full player plays it;
 * every type up to EFFECT_SPEED_TEMPO passes.
 */
#include "music/full/full_played_effects.h"

#include "music/module.h"

namespace {

// X by the high nibble of its parameter.
constexpr uint8_t EXTRA_FINE_PORTA_UP = 1;
constexpr uint8_t EXTRA_FINE_PORTA_DOWN = 2;

} // namespace

bool FullPlaysEffect(uint8_t type, uint8_t parameter) {
    if (type <= EFFECT_SPEED_TEMPO)
        return true;
    switch (type) {
    case EFFECT_GLOBAL_VOLUME:
    case EFFECT_GLOBAL_VOLUME_SLIDE:
    case EFFECT_KEY_OFF:
    case EFFECT_ENVELOPE_POSITION:
    case EFFECT_PANNING_SLIDE:
    case EFFECT_MULTI_RETRIG:
    case EFFECT_TREMOR: return true;
    case EFFECT_EXTRA_FINE_PORTA:
        // The high nibble picks the X variant: 0x1F passes as up, 0x3F does not.
        return (parameter >> 4) == EXTRA_FINE_PORTA_UP || (parameter >> 4) == EXTRA_FINE_PORTA_DOWN;
    default: return false;
    }
}
