#include "app/window_proc.h"

#include "app/app_internal.h"
#include "display/display_state.h"
#include "display/scene.h"
#include "music/music.h"

intptr_t WindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_DESTROY:
        // The one shutdown path: the ordinary end (posted by the frame) and
        // the error exit (DestroyWindow) both come here.
        app.running = false;
        app.active = false;
        MusicStop();
        ReleaseDisplay();
        OsPostQuitMessage(0);
        break;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) {
            app.active = false;
        } else {
            // Both buffers of the flip chain need the whole background again.
            RepaintBackground();
            app.active = true;
        }
        break;
    case WM_KEYDOWN:
        // Auto-repeat arrives as further key-downs, each toggling again.
        if (wParam == VK_SPACE) {
            ToggleFpsCounter();
        }
        break;
    case WM_LBUTTONDOWN: RequestQuit(); break;
    case WM_RBUTTONDOWN: RequestNextPage(); break;
    default: break;
    }
    return OsDefWindowProc(window, message, wParam, lParam);
}
