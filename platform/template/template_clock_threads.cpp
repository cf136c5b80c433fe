// Template backend: the clock, Sleep and threads. The clock stands at 0 and
// no thread starts; thread_core.h has std::thread behind the thread calls,
// which a backend with threads takes as it is.
#include "platform/platform.h"

uint32_t OsTimeGetTime() { return 0; }

void OsSleep(uint32_t) {}

Thread* OsCreateThread(ThreadProc, void*) { return nullptr; }

bool OsSetThreadPriorityTimeCritical(Thread*) { return false; }

void OsCloseThread(Thread*) {}
