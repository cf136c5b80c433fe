// The border stars and the frames-per-second counter, drawn by every frame
// after the animation; the stars are first placed at start-up.
#include "display/stars.h"

#include "display/display_internal.h"
#include "display/error_exit.h"
#include "display/layout.h"
#include "platform/crt_rand.h"
#include "platform/platform.h"

namespace {

// Fills a one-pixel rectangle of BACKBUF with the star's grey, covering whatever that pixel held
// before.
bool DrawStar(const Star& star) {
    const Rect pixel{star.x, star.y, star.x + 1, star.y + 1};
    if (SurfaceColorFill(display.backbuf, &pixel, static_cast<uint32_t>(star.colour)) != RESULT_OK)
        return ErrorExit("STAR->BACK copy error!");
    return true;
}

// Three cases by x: still left of the screen (moved without drawing), on screen (drawn at its old
// x, then moved), or past the right edge (renewed, or left there for good once quit is requested).
// Example: x -3 with speed 5 becomes 2, and the next frame draws it at 2 and then moves it to 7.
bool UpdateTopStar(Star& star) {
    if (star.x < 0) {
        star.x += star.speed;
    } else if (star.x < SCREEN_WIDTH) {
        if (!DrawStar(star))
            return false;
        // Speed rises before the move, so during the closing a star of speed 3 moves 4, then 5,
        // then 6 pixels.
        if (scene.quitRequested)
            ++star.speed;
        star.x += star.speed;
    } else if (!scene.quitRequested) {
        RenewStar(star, true);
    }
    return true;
}

// Mirror of UpdateTopStar: the star enters from beyond the right edge, moves left, and is renewed
// or parked once x drops below 0.
bool UpdateBottomStar(Star& star) {
    if (star.x >= SCREEN_WIDTH) {
        star.x -= star.speed;
    } else if (star.x >= 0) {
        if (!DrawStar(star))
            return false;
        if (scene.quitRequested)
            ++star.speed;
        star.x -= star.speed;
    } else if (!scene.quitRequested) {
        RenewStar(star, false);
    }
    return true;
}

} // namespace

void RenewStar(Star& star, bool top) {
    const int r1 = CrtRand();
    const int r2 = CrtRand();
    const int r3 = CrtRand();
    const int r4 = CrtRand();
    // Example: r1 123 gives a top star x -23 and a bottom star x 663.
    star.x = top ? -(r1 % 50) : r1 % 50 + SCREEN_WIDTH;
    star.y = top ? r2 % STRIP_HEIGHT : r2 % STRIP_HEIGHT + BOTTOM_STRIP_Y;
    star.speed = r3 % 5 + 1;
    // Equal red, green and blue bytes: r4 % 245 of 90 gives g 100, which is 0x646464.
    star.colour = (r4 % 245 + 10) * 0x010101;
}

void PlaceStars() {
    for (int i = 0; i < STAR_COUNT; ++i) {
        RenewStar(scene.topStars[i], true);
        RenewStar(scene.bottomStars[i], false);
    }
}

bool UpdateStars() {
    for (int i = 0; i < STAR_COUNT; ++i) {
        if (!UpdateTopStar(scene.topStars[i]))
            return false;
        if (!UpdateBottomStar(scene.bottomStars[i]))
            return false;
    }
    return true;
}

void MeasureFps() {
    ++scene.frameCount;
    // An unsigned difference, so it stays correct when the millisecond clock wraps past 2^32.
    const uint32_t elapsed = OsTimeGetTime() - scene.fpsTime;
    if (elapsed > 1000) {
        // 64-bit product: frameCount * 1000 would wrap in 32 bits after
        // about 4.3 million frames without a measurement.
        scene.fps = static_cast<uint32_t>(uint64_t{scene.frameCount} * 1000 / elapsed);
        scene.fpsTime = OsTimeGetTime();
        scene.frameCount = 0;
    }
}

bool DrawFpsCounter() {
    if (!scene.showFps || scene.quitRequested || scene.fps >= 1000)
        return true;

    // Example: fps 87 gives the digits 0, 8, 7, so a leading zero is shown.
    const uint32_t digits[3] = {scene.fps / 100, scene.fps % 100 / 10, scene.fps % 10};
    bool copied = true;
    for (int slot = 0; slot < 3; ++slot) {
        const int sourceX = FPS_DIGITS_X + FPS_DIGIT_WIDTH * static_cast<int>(digits[slot]);
        const Rect digit{sourceX, 0, sourceX + FPS_DIGIT_WIDTH, FPS_HEIGHT};
        // All three copies are attempted even after one has failed.
        if (SurfaceBltFast(display.fps, FPS_SLOTS_X + FPS_DIGIT_WIDTH * slot, 0, display.fps, &digit,
                           DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY) != RESULT_OK)
            copied = false;
    }
    if (!copied)
        return ErrorExit("GFX->FPS copy error!");

    const Rect label{0, 0, FPS_LABEL_WIDTH, FPS_HEIGHT};
    // The source colour key lets the key-coloured pixels of the label area show the frame beneath.
    if (SurfaceBltFast(display.backbuf, FPS_SCREEN_X, FPS_SCREEN_Y, display.fps, &label,
                       DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY) != RESULT_OK)
        return ErrorExit("FPS->BACK copy error!");
    return true;
}
