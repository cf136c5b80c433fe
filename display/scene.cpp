// The scene's one record and what the layers above may ask of it.
#include "display/scene.h"

#include "display/display_internal.h"

Scene scene;

// Replaces the whole record with a value-initialised Scene, so no field keeps a value from before
// the reset.
void ResetScene() { scene = Scene{}; }

void RepaintBackground() { scene.backgroundFrames = 0; }

void ToggleFpsCounter() { scene.showFps = !scene.showFps; }

void RequestQuit() {
    if (!scene.revealing && !scene.pageSliding) {
        scene.quitRequested = true;
    }
}

void RequestNextPage() {
    if (!scene.revealing && !scene.pageSliding && !scene.quitRequested) {
        // Counts from targetPage: with targetPage 2 the wipe goes to 3, and with 4 it goes back to
        // 1.
        scene.targetPage = scene.targetPage < PAGE_COUNT ? static_cast<uint8_t>(scene.targetPage + 1) : 1;
        scene.pageSliding = true;
    }
}

bool SceneMoving() { return scene.revealing || scene.pageSliding; }

bool SceneQuitRequested() { return scene.quitRequested; }

int ScenePage() { return scene.targetPage; }

uint32_t SceneFps() { return scene.fps; }

// While aniInset is above 0 the box is still opening, so no frame is reported.
int SceneAnimationFrame() { return scene.aniInset > 0 ? -1 : scene.aniFrameX / ANI_FRAME_WIDTH; }
