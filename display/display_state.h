// The display's hold on the device: giving back every surface and the
// device, and the window the display serves. Below the error exit, which
// releases the display before its box appears.
#pragma once

#include "platform/platform.h"

// Releases every surface, then the device. Does nothing when nothing is held.
// The window is kept: a rebuild and the error exit still need it.
void ReleaseDisplay();

// The program's one window, as handed to InitDisplay; null before that and
// after ResetDisplay.
Window* DisplayWindow();
