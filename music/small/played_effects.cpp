/*
 * A switch on the effect type: nine types always count as played, and the extended type only when
 * its high nibble names fine portamento up.
 */
#include "music/small/played_effects.h"

#include "music/module.h"

bool SmallPlaysEffect(uint8_t type, uint8_t parameter) {
    switch (type) {
    case EFFECT_ARPEGGIO:
    case EFFECT_PORTA_UP:
    case EFFECT_PORTA_DOWN:
    case EFFECT_TONE_PORTA:
    case EFFECT_VIBRATO:
    case EFFECT_VOLUME_SLIDE:
    case EFFECT_SET_VOLUME:
    case EFFECT_SPEED_TEMPO:
    case EFFECT_KEY_OFF: return true;
    case EFFECT_EXTENDED: return (parameter >> 4) == EXTENDED_FINE_PORTA_UP;
    default: return false;
    }
}
