// For tests that look inside the audio output: its state record, to read
// the feeder's handshake and the fill position and to set them up.
// Nothing in the program includes this.
#pragma once

#include "music/audio_output_state.h"

// The output's one state record.
AudioOutput& OutputRecord();
