// The display's own records, for the display's files only: the device with
// its surfaces (`display`) and the scene's state (`scene`). One instance
// each, on the main thread only. The layers above reach them through the
// narrow functions of display_device.h, display_state.h, scene.h and
// stars.h; the tests that look inside use display_testing.h.
#pragma once

#include <cstdint>

#include "display/layout.h"
#include "platform/platform.h"

constexpr int STAR_COUNT = 15; // in each strip

struct Display {
    // The window the display serves, the program's one window: set by
    // InitDisplay and kept by ReleaseDisplay, as a rebuild and the error
    // exit still need it.
    Window* window = nullptr;
    DirectDraw* dd = nullptr;
    Surface* primary = nullptr;
    Surface* backbuf = nullptr;    // belongs to primary's flip chain
    Surface* viewpage = nullptr;   // 640x384, the page in view
    Surface* ani = nullptr;        // 5120x64, black transparent
    Surface* background = nullptr; // 640x480
    Surface* fps = nullptr;        // 170x8, black transparent
    Surface* font = nullptr;       // 784x12
    Surface* page = nullptr;       // 640x1536, the four pages
    // The release text the pages are rendered from (the TEXT resource,
    // RELEASE_TEXT_SIZE bytes), found at set-up; not owned.
    const uint8_t* text = nullptr;
};

// Defined in display_state.cpp.
extern Display display;

struct RevealLine {
    uint32_t step; // index into REVEAL_OFFSETS, 0..97
    uint8_t delay; // ticks the line still waits before it moves
};

struct Star {
    int32_t x;
    int32_t y;
    int32_t speed;
    int32_t colour; // 0x00gggggg
};

struct Scene {
    // Set by the window procedure, read by the frame.
    bool showFps = false;
    bool quitRequested = false;
    bool pageSliding = false;
    uint8_t targetPage = 1; // 1..4
    bool revealing = true;
    bool exitNow = false;
    uint8_t backgroundFrames = 0;

    // Frame composition.
    bool nextPageAfterSlide = true;
    int slideLine = PAGE_HEIGHT;              // next VIEWPAGE row of the downward sweep; 384: no wipe
    int slideLineBottom = 0;                  // next VIEWPAGE row of the upward sweep
    int aniFrameX = 0;                        // 0, 128, ..., 4992
    int aniInset = ANI_FRAME_HEIGHT / 2 - 1;  // rows hidden at top and bottom while the box opens
    int aniBandTop = 0;                       // ANI rows cleared from the top, 0..32
    int aniBandBottom = ANI_FRAME_HEIGHT - 1; // next ANI row to clear from the bottom
    uint32_t transitionTime = 0;
    uint32_t aniTime = 0;
    RevealLine revealLines[PAGE_LINES] = {};

    // Border stars and frame counter.
    Star topStars[STAR_COUNT] = {};
    Star bottomStars[STAR_COUNT] = {};
    uint32_t frameCount = 0;
    uint32_t fpsTime = 0;
    uint32_t fps = 0;
};

// Defined in scene.cpp.
extern Scene scene;
