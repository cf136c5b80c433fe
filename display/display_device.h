// The DirectDraw device and the eight surfaces of the scene: set-up, the
// answer to a lost display, and the display's one reset.
#pragma once

#include "display/display_state.h"
#include "platform/platform.h"

// Takes the screen for `window`, which the display keeps from then on as
// the program's one window (DisplayWindow), creates and fills every
// surface, and puts the scene back on it (ReplayScene: page targetPage into
// view, a wipe or closing in progress re-applied). On failure it has gone
// through ErrorExit (display released, window destroyed): false.
bool InitDisplay(Window* window);
// Answer to a lost primary: restore it, or release and rebuild everything
// for the same window.
bool RestoreDisplay();
// Fills the whole surface with 0; "Could not clean the surface!" on failure.
bool ClearSurface(Surface* surface);
// Copies the bitmap resource `name` into the surface at the surface's size.
// Reports nothing; leaks nothing on any path.
bool LoadBitmapToSurface(Surface* surface, const char* name);
// The display as at process start: releases whatever it holds, forgets every
// reference (the window's too), puts the scene back to its start and
// removes the error exit's stop-loop hook. Run while the platform backend
// still holds the objects (before its own reset).
void ResetDisplay();
