/*
 * Holds the shell's one record; StopLoop ends the frame loop on a fatal error, and ResetApp
 * restores the record and reinstalls that hook.
 */
#include "app/app_state.h"

#include "app/app_internal.h"
#include "display/error_exit.h"

App app;

void StopLoop() {
    app.running = false;
    app.active = false;
    app.errorExitTaken = true;
}

void ResetApp() {
    app = App{};
    SetStopLoopHook(StopLoop);
}
