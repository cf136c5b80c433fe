// The application shell's reset. Its record is its own (app_internal.h).
#pragma once

// The shell as at process start, with StopLoop installed as the error
// exit's first step. Run after ResetDisplay, which removes that hook.
void ResetApp();
