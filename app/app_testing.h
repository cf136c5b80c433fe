// For the tests that look inside the shell (tests/app, tests/display): its
// own record and StopLoop, beside its public headers. No file of the
// program includes it.
#pragma once

#include "app/app_internal.h"
#include "app/app_state.h"
#include "app/win_main.h"
