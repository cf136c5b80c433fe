// The display's record and its release.
#include "display/display_state.h"

#include "display/display_internal.h"

Display display;

namespace {

void ReleaseSurface(Surface*& surface) {
    if (surface != nullptr) {
        SurfaceRelease(surface);
        surface = nullptr;
    }
}

} // namespace

void ReleaseDisplay() {
    if (display.dd == nullptr) {
        return;
    }
    // The back buffer belongs to the primary's flip chain and goes with it;
    // its reference is dropped so nothing can reach the released surface.
    ReleaseSurface(display.primary);
    display.backbuf = nullptr;
    ReleaseSurface(display.font);
    ReleaseSurface(display.background);
    ReleaseSurface(display.page);
    ReleaseSurface(display.viewpage);
    ReleaseSurface(display.ani);
    ReleaseSurface(display.fps);
    // Gives the desktop its display mode back.
    DdRelease(display.dd);
    display.dd = nullptr;
}

Window* DisplayWindow() { return display.window; }
