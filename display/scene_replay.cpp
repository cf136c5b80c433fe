// Run by InitDisplay as its last surface step, on the first run and in every
// rebuild after a lost display.
#include "display/scene_replay.h"

#include "display/display_internal.h"
#include "display/error_exit.h"
#include "display/pages.h"

namespace {

// Paints again the VIEWPAGE rows that an interrupted wipe had already
// turned to the middle colour: the even rows from the top and the odd rows
// from the bottom, as far as slideLine had come.
bool ReapplyWipe() {
    for (int i = 0; i < scene.slideLine; i += 2) {
        const Rect top{0, i, PAGE_WIDTH, i + 1};
        if (SurfaceColorFill(display.viewpage, &top, MIDDLE_COLOUR) != RESULT_OK) {
            return ErrorExit("LINEONE->BACKBUF copy error!");
        }
        const Rect bottom{0, PAGE_HEIGHT - 1 - i, PAGE_WIDTH, PAGE_HEIGHT - i};
        if (SurfaceColorFill(display.viewpage, &bottom, MIDDLE_COLOUR) != RESULT_OK) {
            return ErrorExit("LINETWO->BACKBUF copy error!");
        }
    }
    return true;
}

// Clears again the ANI rows that the closing effect had already eaten away.
bool ReapplyClosing() {
    if (scene.aniBandTop <= 0) {
        return true;
    }
    const Rect top{0, 0, ANI_STRIP_WIDTH, scene.aniBandTop};
    if (SurfaceColorFill(display.ani, &top, 0) != RESULT_OK) {
        return ErrorExit("ANI clear error!");
    }
    const Rect bottom{0, scene.aniBandBottom + 1, ANI_STRIP_WIDTH, ANI_FRAME_HEIGHT};
    if (SurfaceColorFill(display.ani, &bottom, 0) != RESULT_OK) {
        return ErrorExit("ANI clear error!");
    }
    return true;
}

} // namespace

bool ReplayScene() {
    // On the first run slideLine is 384 here, so this copy also starts the
    // reveal of the page; in a rebuild during a wipe it leaves the wipe be.
    if (!CopyPage(scene.targetPage)) {
        return ErrorExit("Could not copy viewpage!");
    }
    // A rebuild continues the picture where it stood.
    return ReapplyWipe() && ReapplyClosing();
}
