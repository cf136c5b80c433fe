// The display modes the memory-surface backends (headless, SDL, web) let the
// program set, and what a wrong request fails with. Their picture is scaled
// to the window, so every size a surface can have is offered, at 32 bits per
// pixel only. The Windows backend asks DirectDraw itself.
#pragma once

#include "platform/platform.h"

struct DirectDraw;

// DdSetDisplayMode's checks, in the order they are made; each failure is
// RESULT_FAILED with `*reason` (when `reason` is not null) saying why:
//   dd is no live device                             null
//   not 32 bits per pixel, or a side outside
//   1..MAX_BUFFER_SIDE                               "only 32 bits per pixel are offered"
//   dd does not hold the screen (`holdsScreen`
//   false: no exclusive cooperative level)           "SetDisplayMode needs exclusive mode first"
// RESULT_OK (and `*reason` null) when the mode may be set.
Result CheckDisplayMode(const DirectDraw* dd, bool holdsScreen, int width, int height, int bitsPerPixel,
                        const char** reason);
