// The application shell's own record, for the shell's files only: the
// module, the show command and the two flags of the frame loop. One
// instance, on the main thread only. The window is not here: the display
// keeps it (DisplayWindow). Tests that look inside use app_testing.h.
#pragma once

#include "platform/platform.h"

struct App {
    Instance* instance = nullptr;
    int showCommand = 0;
    bool running = true;         // the frame loop goes on while set
    bool active = true;          // frames are composed only while set
    bool errorExitTaken = false; // ErrorExit ran: the run ends with exit code 0
};

// Defined in app_state.cpp.
extern App app;

// The shell's part in a fatal error (display/error_exit.h): the loop stops,
// no more frames are composed, and the run ends with exit code 0.
void StopLoop();
