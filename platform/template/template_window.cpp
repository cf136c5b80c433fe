// Template backend: the window, the message queue and the screen (USER32).
// Every call fails the way its Windows original does when it cannot do its
// job, so the program stops at its first step (RegisterClass) and reports
// it. A memory-surface backend takes window_core.h's classes, window and
// queue instead of writing its own; see README.md.
#include <cstdio>

#include "platform/platform.h"

Instance* OsModuleHandle() { return nullptr; } // the program's module may be null

bool OsRegisterClass(const WindowClass&) { return false; }

Window* OsCreateWindow(uint32_t, const char*, const char*, uint32_t, int, int, int, int, Instance*) { return nullptr; }

void OsShowWindow(Window*, int) {}

void OsUpdateWindow(Window*) {}

void OsSetFocus(Window*) {}

bool OsDestroyWindow(Window*) { return false; }

bool OsPeekMessage(Message*) { return false; }

// Never called while OsPeekMessage finds nothing; should it be, the program
// is told to quit rather than handed a message that was never posted.
int OsGetMessage(Message* msg) {
    if (msg)
        *msg = Message{nullptr, WM_QUIT, 0, 0};
    return 0;
}

void OsTranslateMessage(const Message*) {}

intptr_t OsDispatchMessage(const Message*) { return 0; }

bool OsPostMessage(Window*, uint32_t, uintptr_t, intptr_t) { return false; }

void OsPostQuitMessage(int) {}

intptr_t OsDefWindowProc(Window*, uint32_t, uintptr_t, intptr_t) { return 0; }

// No box to show; the text still reaches stderr, as on every backend, so a
// backend under construction already says why the program stopped. 0 is
// MessageBoxA's failure.
int OsMessageBox(Window*, const char* text, const char*) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
    return 0;
}

int OsShowCursor(bool) { return 0; }

// GetSystemMetrics answers 0 when it has no answer.
int OsScreenWidth() { return 0; }

int OsScreenHeight() { return 0; }
