// The whole process back at its start: every library's own reset, top
// down, for the suites that link the shell, the display, one music library
// and the headless backend. A suite that links less resets less:
// platform_fixture.h (the platform alone).
#pragma once

// ResetMusic (the feeder ends), ResetDisplay (the surfaces are released
// while the backend still holds them, the scene goes back to its start),
// ResetApp (StopLoop installed again), then the platform's reset.
void ResetProcessState();
