// For the tests that look inside the display (tests/display, tests/app):
// the display's own records and routines, beside its public headers. No
// file of the program includes it.
#pragma once

#include "display/display_device.h"
#include "display/display_internal.h"
#include "display/display_state.h"
#include "display/scene.h"
#include "display/stars.h"
