// The template backend (platform/template/): every call of platform.h is
// defined there, so this program links against it alone; and every call
// fails the way the interface says a call fails, without touching what it is
// handed beyond the out-arguments it clears. A call added to platform.h
// without a definition in the template fails this program's link.
#include <gtest/gtest.h>

#include <functional>

#include "platform/platform.h"

namespace {

// Handles no backend ever made: the template must not look behind them.
Window* const someWindow = reinterpret_cast<Window*>(0x10);
DirectDraw* const someDevice = reinterpret_cast<DirectDraw*>(0x20);
Surface* const someSurface = reinterpret_cast<Surface*>(0x30);
DeviceContext* const someContext = reinterpret_cast<DeviceContext*>(0x40);
Bitmap* const someBitmap = reinterpret_cast<Bitmap*>(0x50);
Thread* const someThread = reinterpret_cast<Thread*>(0x60);

TEST(TemplateBackend, DisplayAndAudioCallsAnswerTheirFailure) {
    SurfaceDesc desc{DDSD_CAPS, 0, 0, 0, 0, DDSCAPS_PRIMARYSURFACE, 0, 0, nullptr, "PRIMARY"};
    Rect rect{0, 0, 1, 1};
    uint8_t bytes[16] = {};
    WaveHeader header{bytes, sizeof bytes, 0, 0, WHDR_PREPARED, 0};
    uint32_t position = 0;
    const WaveOutHandle handle = 1;
    struct Case {
        const char* call;
        std::function<Result()> run;
        Result expected;
    };
    const Case cases[] = {
        {"DdSetCooperativeLevel",
         [] { return DdSetCooperativeLevel(someDevice, someWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN); },
         RESULT_FAILED},
        {"DdSetDisplayMode", [] { return DdSetDisplayMode(someDevice, 640, 480, 32, 0, 0); }, RESULT_FAILED},
        {"SurfaceColorFill", [&] { return SurfaceColorFill(someSurface, &rect, 0); }, RESULT_FAILED},
        {"SurfaceBltFast", [&] { return SurfaceBltFast(someSurface, 0, 0, someSurface, &rect, 0); }, RESULT_FAILED},
        {"SurfaceLock", [&] { return SurfaceLock(someSurface, &desc); }, RESULT_FAILED},
        {"SurfaceUnlock", [] { return SurfaceUnlock(someSurface); }, RESULT_FAILED},
        {"SurfaceFlip", [] { return SurfaceFlip(someSurface); }, RESULT_FAILED},
        {"SurfaceIsLost", [] { return SurfaceIsLost(someSurface); }, RESULT_FAILED},
        {"SurfaceRestore", [] { return SurfaceRestore(someSurface); }, RESULT_FAILED},
        {"SurfaceGetDesc", [&] { return SurfaceGetDesc(someSurface, &desc); }, RESULT_FAILED},
        {"WaveOutPrepareHeader", [&] { return WaveOutPrepareHeader(handle, &header); }, RESULT_INVALIDHANDLE},
        {"WaveOutWrite", [&] { return WaveOutWrite(handle, &header); }, RESULT_INVALIDHANDLE},
        {"WaveOutGetPositionBytes", [&] { return WaveOutGetPositionBytes(handle, &position); }, RESULT_INVALIDHANDLE},
        {"WaveOutUnprepareHeader", [&] { return WaveOutUnprepareHeader(handle, &header); }, RESULT_INVALIDHANDLE},
        {"WaveOutReset", [] { return WaveOutReset(handle); }, RESULT_INVALIDHANDLE},
        {"WaveOutClose", [] { return WaveOutClose(handle); }, RESULT_INVALIDHANDLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.call;
    EXPECT_EQ(desc.surface, nullptr) << "a failed Lock hands out no pixels";
    EXPECT_EQ(header.flags, WHDR_PREPARED) << "a refused header keeps its flags";
}

// Calls with an out-argument clear it, so a caller that ignores the result
// still holds no handle.
TEST(TemplateBackend, CallsThatMakeSomethingHandNothingOut) {
    DirectDraw* dd = someDevice;
    EXPECT_EQ(DdCreate(&dd), RESULT_NODEVICE) << "no display";
    EXPECT_EQ(dd, nullptr);
    EXPECT_EQ(DdCreate(nullptr), RESULT_FAILED);

    SurfaceDesc desc{DDSD_CAPS, 0, 0, 0, 0, DDSCAPS_OFFSCREENPLAIN, 0, 0, nullptr, "PAGE"};
    Surface* surface = someSurface;
    EXPECT_EQ(DdCreateSurface(someDevice, &desc, &surface), RESULT_FAILED);
    EXPECT_EQ(surface, nullptr);
    surface = someSurface;
    EXPECT_EQ(SurfaceGetAttached(someSurface, DDSCAPS_BACKBUFFER, &surface), RESULT_FAILED);
    EXPECT_EQ(surface, nullptr);
    DeviceContext* dc = someContext;
    EXPECT_EQ(SurfaceGetDC(someSurface, &dc), RESULT_FAILED);
    EXPECT_EQ(dc, nullptr);

    WaveOutHandle wave = 7;
    const WaveFormat cd{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    EXPECT_EQ(WaveOutOpen(&wave, &cd), RESULT_NODEVICE) << "no sound device: the program runs silent";
    EXPECT_EQ(wave, NO_WAVEOUT);
    EXPECT_EQ(WaveOutOpen(nullptr, &cd), RESULT_FAILED);

    ResourceBytes found{reinterpret_cast<const uint8_t*>("x"), 1};
    EXPECT_FALSE(OsFindResource(nullptr, "SONG", RT_RCDATA_TYPE, &found));
    EXPECT_EQ(found.data, nullptr);
    EXPECT_EQ(found.size, 0u);

    EXPECT_EQ(OsLoadBitmap(nullptr, "PAGE", 640, 480), nullptr);
    EXPECT_EQ(GdiCreateCompatibleDC(), nullptr);
    EXPECT_EQ(GdiBitBlt(someContext, 0, 0, 1, 1, someContext, 0, 0), 0) << "nothing copied";
    EXPECT_EQ(OsCreateThread([](void*) -> uint32_t { return 0; }, nullptr), nullptr);
    EXPECT_EQ(OsCreateWindow(WS_EX_TOPMOST, "Quillon", "Quillon", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr),
              nullptr);
}

// The window side: nothing registers, nothing is queued, and a program that
// reads the queue anyway is told to quit. The calls without a result are
// made once each, with handles no backend made, and must simply return.
TEST(TemplateBackend, WindowCallsRefuseAndTheQueueStaysEmpty) {
    const WindowClass windowClass{CS_OWNDC, [](Window*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; },
                                  nullptr, nullptr, "Quillon"};
    EXPECT_FALSE(OsRegisterClass(windowClass));
    EXPECT_FALSE(OsDestroyWindow(someWindow));
    EXPECT_FALSE(OsPostMessage(someWindow, WM_CLOSE, 0, 0));
    Message msg{someWindow, WM_KEYDOWN, VK_ESCAPE, 0};
    EXPECT_FALSE(OsPeekMessage(&msg));
    EXPECT_EQ(OsGetMessage(&msg), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(OsDispatchMessage(&msg), 0);
    EXPECT_EQ(OsDefWindowProc(someWindow, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(OsScreenWidth(), 0);
    EXPECT_EQ(OsScreenHeight(), 0);
    EXPECT_FALSE(OsSetThreadPriorityTimeCritical(someThread));

    OsShowWindow(someWindow, SW_SHOWNORMAL);
    OsUpdateWindow(someWindow);
    OsSetFocus(someWindow);
    OsTranslateMessage(&msg);
    OsPostQuitMessage(0);
    EXPECT_FALSE(OsPeekMessage(&msg)) << "a quit message is not queued where there is no queue";
    OsShowCursor(false);
    OsSleep(1);
    OsCloseThread(someThread);
    GdiSelectBitmap(someContext, someBitmap);
    GdiDeleteBitmap(someBitmap);
    GdiDeleteDC(someContext);
    SurfaceReleaseDC(someSurface, someContext);
    SurfaceRelease(someSurface);
    DdRelease(someDevice);
    EXPECT_EQ(OsModuleHandle(), nullptr);
    (void)OsTimeGetTime();
}

// The error box: no box, but the text on stderr, as every backend writes it.
TEST(TemplateBackend, MessageBoxWritesTheTextToStderr) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(OsMessageBox(nullptr, "DirectDraw init failed", "Quillon"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "DirectDraw init failed\n");
}

} // namespace
