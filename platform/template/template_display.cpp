// Template backend: DirectDraw. There is no display (DdCreate answers
// RESULT_NODEVICE) and there are no surfaces, so every surface call fails
// with RESULT_FAILED, as the shared core answers a dead handle. A backend
// whose surfaces are plain memory takes surface_core.h for the device
// record, the surfaces and the flip chain, display_mode.h for the modes it
// offers and memory/memory_surface_calls.cpp for fill, copy, lock and the
// GDI calls, and adds only how the primary's picture reaches the screen
// (at SurfaceFlip).
#include "platform/platform.h"

Result DdCreate(DirectDraw** out) {
    if (!out)
        return RESULT_FAILED;
    *out = nullptr;
    return RESULT_NODEVICE;
}

Result DdSetCooperativeLevel(DirectDraw*, Window*, uint32_t) { return RESULT_FAILED; }

Result DdSetDisplayMode(DirectDraw*, int, int, int, int, uint32_t) { return RESULT_FAILED; }

Result DdCreateSurface(DirectDraw*, const SurfaceDesc*, Surface** out) {
    if (out)
        *out = nullptr;
    return RESULT_FAILED;
}

void DdRelease(DirectDraw*) {}

Result SurfaceGetAttached(Surface*, uint32_t, Surface** out) {
    if (out)
        *out = nullptr;
    return RESULT_FAILED;
}

Result SurfaceColorFill(Surface*, const Rect*, uint32_t) { return RESULT_FAILED; }

Result SurfaceBltFast(Surface*, int, int, Surface*, const Rect*, uint32_t) { return RESULT_FAILED; }

Result SurfaceLock(Surface*, SurfaceDesc*) { return RESULT_FAILED; }

Result SurfaceUnlock(Surface*) { return RESULT_FAILED; }

Result SurfaceFlip(Surface*) { return RESULT_FAILED; }

Result SurfaceIsLost(Surface*) { return RESULT_FAILED; }

Result SurfaceRestore(Surface*) { return RESULT_FAILED; }

Result SurfaceGetDesc(Surface*, SurfaceDesc*) { return RESULT_FAILED; }

void SurfaceRelease(Surface*) {}
