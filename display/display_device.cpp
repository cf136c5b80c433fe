/*
 * Sets up the DirectDraw device for one window: exclusive full-screen mode at the screen size, a
 * primary surface with one attached back buffer, then six off-screen surfaces that are loaded from
 * bitmap resources, cleared or drawn into before the scene is replayed onto them. Most failing
 * steps leave through ErrorExit, which shows the cursor, releases the display and destroys the
 * window, so the caller just returns false. RestoreDisplay falls back on the same InitDisplay for
 * a full rebuild, and ResetDisplay takes the display and the scene back to their start.
 */
#include "display/display_device.h"

#include "display/display_internal.h"
#include "display/display_state.h"
#include "display/error_exit.h"
#include "display/layout.h"
#include "display/pages.h"
#include "display/scene.h"
#include "display/scene_replay.h"

namespace {

// An off-screen surface of the scene: its size, whether black is its source
// colour key, and the label its messages and diagnostics use.
struct OffscreenLayout {
    const char* label;
    uint32_t width;
    uint32_t height;
    // When true, CreateOffscreen asks for a source colour key; frame.cpp's BLT_KEYED blits then
    // leave black pixels of the surface out.
    bool blackIsTransparent;
};

constexpr OffscreenLayout VIEWPAGE_LAYOUT{"VIEWPAGE", PAGE_WIDTH, PAGE_HEIGHT, false};
// The animation frames side by side in one strip; DrawAnimation picks a frame by aniFrameX and
// blits it keyed over the background.
constexpr OffscreenLayout ANI_LAYOUT{"ANI", ANI_STRIP_WIDTH, ANI_FRAME_HEIGHT, true};
constexpr OffscreenLayout BACKGROUND_LAYOUT{"BACKGROUND", SCREEN_WIDTH, SCREEN_HEIGHT, false};
constexpr OffscreenLayout FPS_LAYOUT{"FPS", FPS_WIDTH, FPS_HEIGHT, true};
constexpr OffscreenLayout FONT_LAYOUT{"FONT", FONT_WIDTH, GLYPH_HEIGHT, false};
constexpr OffscreenLayout PAGE_LAYOUT{"PAGE", PAGE_WIDTH, PAGES_HEIGHT, false};

// Video memory first; when that is refused, system memory, silently. Each
// surface chooses by itself, so some may end up in either. Null only when
// both tries failed.
Surface* CreateOffscreen(const OffscreenLayout& layout) {
    // Zero-initialised, so every field the flags do not name, the colour key range included, is
    // zero.
    SurfaceDesc desc{};
    desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.width = layout.width;
    desc.height = layout.height;
    desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    desc.label = layout.label;
    if (layout.blackIsTransparent) {
        desc.flags |= DDSD_CKSRCBLT; // the zeroed key range: black alone
    }
    Surface* surface = nullptr;
    // First try with video memory.
    if (DdCreateSurface(display.dd, &desc, &surface) == RESULT_OK) {
        return surface;
    }
    // The same description again with only the memory caps changed.
    desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if (DdCreateSurface(display.dd, &desc, &surface) == RESULT_OK) {
        return surface;
    }
    return nullptr;
}

// Creates the surface into `slot` or reports `message`.
bool CreateOffscreenOrExit(const OffscreenLayout& layout, Surface** slot, const char* message) {
    *slot = CreateOffscreen(layout);
    // ErrorExit returns false, which the caller passes straight up.
    if (*slot == nullptr) {
        return ErrorExit(message);
    }
    return true;
}

// One back buffer in the primary's flip chain; no size is given, so the primary takes the display
// mode's size. Reports nothing itself: InitDisplay turns false into ErrorExit. display.primary is
// set only on success.
bool CreatePrimary() {
    SurfaceDesc desc{};
    desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.backBufferCount = 1;
    desc.label = "PRIMARY";
    Surface* surface = nullptr;
    if (DdCreateSurface(display.dd, &desc, &surface) != RESULT_OK) {
        return false;
    }
    display.primary = surface;
    return true;
}

} // namespace

bool ClearSurface(Surface* surface) {
    // A null rectangle fills the whole surface.
    if (SurfaceColorFill(surface, nullptr, 0) != RESULT_OK) {
        return ErrorExit("Could not clean the surface!");
    }
    return true;
}

// The surface's own size decides the size the bitmap is loaded at and copied with. A failing step
// returns false without a message; InitDisplay reports it.
bool LoadBitmapToSurface(Surface* surface, const char* name) {
    SurfaceDesc desc{};
    if (SurfaceGetDesc(surface, &desc) < 0) {
        return false;
    }
    const int width = static_cast<int>(desc.width);
    const int height = static_cast<int>(desc.height);

    // Whatever was obtained is given back on every path, success or not.
    bool copied = false;
    Bitmap* bitmap = OsLoadBitmap(OsModuleHandle(), name, width, height);
    DeviceContext* memoryDc = nullptr;
    DeviceContext* surfaceDc = nullptr;
    // Each step runs only when the one before it succeeded, so the later null checks tell exactly
    // what must be given back.
    if (bitmap != nullptr) {
        memoryDc = GdiCreateCompatibleDC();
    }
    if (memoryDc != nullptr) {
        GdiSelectBitmap(memoryDc, bitmap);
        // A failed GetDC leaves surfaceDc null, so no DC is released that was never obtained.
        if (SurfaceGetDC(surface, &surfaceDc) < 0) {
            surfaceDc = nullptr;
        }
    }
    if (surfaceDc != nullptr) {
        copied = GdiBitBlt(surfaceDc, 0, 0, width, height, memoryDc, 0, 0) != 0;
    }

    // Given back in the reverse order: the surface's DC, then the memory DC, and the bitmap last,
    // once the DC it was selected into is gone.
    if (surfaceDc != nullptr) {
        SurfaceReleaseDC(surface, surfaceDc);
    }
    if (memoryDc != nullptr) {
        GdiDeleteDC(memoryDc);
    }
    if (bitmap != nullptr) {
        GdiDeleteBitmap(bitmap);
    }
    return copied;
}

bool InitDisplay(Window* window) {
    // Kept before anything can fail, so ErrorExit's box and OsDestroyWindow find the window even
    // when DdCreate fails.
    display.window = window;
    DirectDraw* dd = nullptr;
    if (DdCreate(&dd) != RESULT_OK) {
        return ErrorExit("DirectDrawCreateEx failed!");
    }
    display.dd = dd;
    // Exclusive full-screen must be granted before the display mode can be changed.
    if (DdSetCooperativeLevel(display.dd, display.window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT) !=
        RESULT_OK) {
        return ErrorExit("SetCooperativeLevel failed!");
    }
    if (DdSetDisplayMode(display.dd, SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_BITS_PER_PIXEL, 0, 0) != RESULT_OK) {
        return ErrorExit("SetDisplayMode failed! No 640x480x32bpp support!");
    }

    if (!CreatePrimary()) {
        return ErrorExit("CreateSurface (PRIMARY) failed!");
    }
    // Both buffers of the flip chain start black, so the first flips show no leftover picture.
    if (!ClearSurface(display.primary)) {
        return false;
    }
    Surface* backbuf = nullptr;
    if (SurfaceGetAttached(display.primary, DDSCAPS_BACKBUFFER, &backbuf) != RESULT_OK) {
        return ErrorExit("GetAttachedSurface failed!");
    }
    display.backbuf = backbuf;
    if (!ClearSurface(display.backbuf)) {
        return false;
    }

    if (!CreateOffscreenOrExit(VIEWPAGE_LAYOUT, &display.viewpage, "CreateSurface (VIEWPAGE) failed!")) {
        return false;
    }

    if (!CreateOffscreenOrExit(ANI_LAYOUT, &display.ani, "CreateSurface (ANI) failed!")) {
        return false;
    }
    if (!LoadBitmapToSurface(display.ani, "ANI")) {
        return ErrorExit("Could not load image (ANI) into the surface!");
    }

    if (!CreateOffscreenOrExit(BACKGROUND_LAYOUT, &display.background, "CreateSurface (BACKGROUND) failed!")) {
        return false;
    }
    // Cleared first, then DrawBackground draws the background picture into it.
    if (!ClearSurface(display.background)) {
        return false;
    }
    if (!DrawBackground()) {
        return ErrorExit("Could not create background image!");
    }

    if (!CreateOffscreenOrExit(FPS_LAYOUT, &display.fps, "CreateSurface (FPS) failed!")) {
        return false;
    }
    if (!LoadBitmapToSurface(display.fps, "FPS")) {
        return ErrorExit("Could not load image (FPS) into the surface!");
    }

    if (!CreateOffscreenOrExit(FONT_LAYOUT, &display.font, "CreateSurface (FONT) failed!")) {
        return false;
    }
    if (!LoadBitmapToSurface(display.font, "FONT")) {
        return ErrorExit("Could not load image (FONT) into the surface!");
    }

    if (!CreateOffscreenOrExit(PAGE_LAYOUT, &display.page, "CreateSurface (PAGE) failed!")) {
        return false;
    }
    // Finds the TEXT resource into display.text; RenderPages renders the pages from it, so the
    // order is fixed.
    if (!FindReleaseText()) {
        return ErrorExit("TEXT resource error!");
    }
    if (!RenderPages()) {
        return ErrorExit("Could not create pages!");
    }

    // Runs once every surface exists; it reports its own failure, so no message is added here.
    if (!ReplayScene()) {
        return false;
    }

    // Hidden only on success; ErrorExit shows the cursor again.
    OsShowCursor(false);
    return true;
}

// Restoring the primary is tried first. With no primary (already released) or a failed restore,
// everything is released and rebuilt for the same window, which ReleaseDisplay keeps.
bool RestoreDisplay() {
    if (display.primary != nullptr && SurfaceRestore(display.primary) == RESULT_OK) {
        return true;
    }
    ReleaseDisplay();
    return InitDisplay(display.window);
}

void ResetDisplay() {
    // Released before the record is overwritten, or the surfaces and device would be lost
    // unreleased.
    ReleaseDisplay();
    display = Display{};
    ResetScene();
    SetStopLoopHook(nullptr);
}
