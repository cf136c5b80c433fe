// The scene's state as the layers above see it: what input asks of the next
// frames, and what a driver of the presentation may ask about where it
// stands. The state itself (display_internal.h) is the display's own.
#pragma once

#include <cstdint>

// Back to the values at program start; part of ResetDisplay.
void ResetScene();

// What the window procedure asks of the next frames. Each does nothing when
// the scene cannot take it at that moment, as stated.
//
// Both buffers of the flip chain need the whole background again.
void RepaintBackground();
// Shows the frames-per-second counter when hidden, hides it when shown.
void ToggleFpsCounter();
// Starts the closing (the animation eaten away, the page wiped, the end),
// unless a reveal or a wipe is under way.
void RequestQuit();
// Wipes to the next page (4 wraps to 1), unless a reveal, a wipe or the
// closing is under way.
void RequestNextPage();

// Where the scene stands.
//
// A reveal or a page wipe is under way.
bool SceneMoving();
// The closing has been asked for (RequestQuit).
bool SceneQuitRequested();
// The page in view or being wiped to, 1..4.
int ScenePage();
// The last measured frames per second; 0 before the first measurement.
uint32_t SceneFps();
// The animation frame the open box shows, 0..39, or -1 while it still opens.
int SceneAnimationFrame();
