/*
 * Resets each linked library from the top down, ending with the platform beneath them.
 */
#include "tests/support/process_state.h"

#include "app/app_state.h"
#include "display/display_device.h"
#include "music/music.h"
#include "tests/support/platform_fixture.h"

void ResetProcessState() {
    ResetMusic();
    ResetDisplay();
    ResetApp();
    ResetPlatformState();
}
