/*
 * Checks a requested display mode for the memory-surface backends in a fixed order: device
 * liveness, then format and size, then screen ownership. Refusals are reported through an optional
 * reason pointer.
 */
#include "platform/display_mode.h"

#include "platform/software_surface.h"
#include "platform/surface_core.h"

namespace {

Result Refuse(const char* why, const char** reason) {
    if (reason)
        *reason = why;
    return RESULT_FAILED;
}

} // namespace

Result CheckDisplayMode(const DirectDraw* dd, bool holdsScreen, int width, int height, int bitsPerPixel,
                        const char** reason) {
    if (reason)
        *reason = nullptr;
    // A dead device fails with no reason, so *reason stays null.
    if (!CoreDirectDrawLive(dd))
        return RESULT_FAILED;
    if (bitsPerPixel != 32 || width < 1 || height < 1 || width > MAX_BUFFER_SIDE || height > MAX_BUFFER_SIDE)
        return Refuse("only 32 bits per pixel are offered", reason);
    if (!holdsScreen)
        return Refuse("SetDisplayMode needs exclusive mode first", reason);
    return RESULT_OK;
}
