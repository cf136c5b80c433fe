// The window procedure's table: each message under each condition, and the
// flags it must leave.
#include <algorithm>

#include "app/window_proc.h"

#include "shell_fixture.h"

namespace {

// The seven values the window procedure reads and changes, from both app and scene; the defaulted
// equality compares every field, so a row fails on any one of them.
struct Flags {
    bool active;
    bool showFps;
    bool quitRequested;
    bool pageSliding;
    uint8_t targetPage;
    bool revealing;
    uint8_t backgroundFrames;

    bool operator==(const Flags&) const = default;
};

// GoogleTest finds this overload to print Flags in a failed EXPECT_EQ; the two uint8_t fields go
// through int so they print as numbers rather than as characters.
void PrintTo(const Flags& f, std::ostream* os) {
    *os << "{active " << f.active << ", showFps " << f.showFps << ", quit " << f.quitRequested << ", sliding "
        << f.pageSliding << ", target " << int(f.targetPage) << ", revealing " << f.revealing << ", bgFrames "
        << int(f.backgroundFrames) << "}";
}

// The braces fill the fields in their declared order, so this list must follow the order of Flags.
Flags Current() {
    return {app.active,       scene.showFps,   scene.quitRequested,   scene.pageSliding,
            scene.targetPage, scene.revealing, scene.backgroundFrames};
}

// Every field is written, so each row starts from its own before state whatever the previous row
// left behind.
void Apply(const Flags& f) {
    app.active = f.active;
    scene.showFps = f.showFps;
    scene.quitRequested = f.quitRequested;
    scene.pageSliding = f.pageSliding;
    scene.targetPage = f.targetPage;
    scene.revealing = f.revealing;
    scene.backgroundFrames = f.backgroundFrames;
}

// A page shown in full, nothing under way.
constexpr Flags SHOWN{true, false, false, false, 1, false, 2};

// f is taken by value, so SHOWN itself is never changed; the lambdas in ROWS capture nothing and
// so convert to this function pointer.
Flags With(Flags f, void (*change)(Flags&)) {
    change(f);
    return f;
}

// One call of the window procedure with lParam 0; after is compared with the whole of Current()
// once the call returns.
struct Row {
    const char* name;
    uint32_t message;
    uintptr_t wParam;
    Flags before;
    Flags after;
};

// Rows whose before and after are equal check that the message is ignored in that state; in the
// others only the named fields differ, e.g. right button on page 4 turns targetPage 4 into 1 and
// sets pageSliding.
const Row ROWS[] = {
    {"minimise stops the frames", WM_SIZE, SIZE_MINIMIZED, SHOWN, With(SHOWN, [](Flags& f) { f.active = false; })},
    {"restore resumes them and redraws the background", WM_SIZE, SIZE_RESTORED,
     With(SHOWN, [](Flags& f) { f.active = false; }), With(SHOWN, [](Flags& f) { f.backgroundFrames = 0; })},
    {"maximise counts as a restore", WM_SIZE, SIZE_MAXIMIZED, With(SHOWN, [](Flags& f) { f.active = false; }),
     With(SHOWN, [](Flags& f) { f.backgroundFrames = 0; })},
    {"space shows the counter", WM_KEYDOWN, VK_SPACE, SHOWN, With(SHOWN, [](Flags& f) { f.showFps = true; })},
    {"space hides it again", WM_KEYDOWN, VK_SPACE, With(SHOWN, [](Flags& f) { f.showFps = true; }), SHOWN},
    {"space during the closing still toggles", WM_KEYDOWN, VK_SPACE,
     With(SHOWN,
          [](Flags& f) {
              f.quitRequested = true;
              f.pageSliding = true;
          }),
     With(SHOWN,
          [](Flags& f) {
              f.quitRequested = true;
              f.pageSliding = true;
              f.showFps = true;
          })},
    {"another key", WM_KEYDOWN, VK_ESCAPE, SHOWN, SHOWN},
    {"space released", WM_KEYUP, VK_SPACE, SHOWN, SHOWN},
    {"a character", WM_CHAR, ' ', SHOWN, SHOWN},
    {"left button on a shown page", WM_LBUTTONDOWN, 0, SHOWN, With(SHOWN, [](Flags& f) { f.quitRequested = true; })},
    {"left button during a reveal", WM_LBUTTONDOWN, 0, With(SHOWN, [](Flags& f) { f.revealing = true; }),
     With(SHOWN, [](Flags& f) { f.revealing = true; })},
    {"left button during a wipe", WM_LBUTTONDOWN, 0, With(SHOWN, [](Flags& f) { f.pageSliding = true; }),
     With(SHOWN, [](Flags& f) { f.pageSliding = true; })},
    {"left button again after it was accepted", WM_LBUTTONDOWN, 0,
     With(SHOWN, [](Flags& f) { f.quitRequested = true; }), With(SHOWN, [](Flags& f) { f.quitRequested = true; })},
    {"right button on page 1", WM_RBUTTONDOWN, 0, SHOWN,
     With(SHOWN,
          [](Flags& f) {
              f.targetPage = 2;
              f.pageSliding = true;
          })},
    {"right button on page 3", WM_RBUTTONDOWN, 0, With(SHOWN, [](Flags& f) { f.targetPage = 3; }),
     With(SHOWN,
          [](Flags& f) {
              f.targetPage = 4;
              f.pageSliding = true;
          })},
    {"right button on page 4 wraps to 1", WM_RBUTTONDOWN, 0, With(SHOWN, [](Flags& f) { f.targetPage = 4; }),
     With(SHOWN,
          [](Flags& f) {
              f.targetPage = 1;
              f.pageSliding = true;
          })},
    {"right button during a reveal", WM_RBUTTONDOWN, 0, With(SHOWN, [](Flags& f) { f.revealing = true; }),
     With(SHOWN, [](Flags& f) { f.revealing = true; })},
    {"right button during a wipe", WM_RBUTTONDOWN, 0,
     With(SHOWN,
          [](Flags& f) {
              f.pageSliding = true;
              f.targetPage = 2;
          }),
     With(SHOWN,
          [](Flags& f) {
              f.pageSliding = true;
              f.targetPage = 2;
          })},
    {"right button during the closing", WM_RBUTTONDOWN, 0, With(SHOWN, [](Flags& f) { f.quitRequested = true; }),
     With(SHOWN, [](Flags& f) { f.quitRequested = true; })},
    {"left button released", WM_LBUTTONUP, 0, SHOWN, SHOWN},
    {"right button released", WM_RBUTTONUP, 0, SHOWN, SHOWN},
    {"middle button", WM_MBUTTONDOWN, 0, SHOWN, SHOWN},
};

class WindowProcTest : public ShellTest {};

TEST_F(WindowProcTest, EveryRowOfTheTable) {
    // All rows share one window and display; Apply resets the flags, but anything outside Flags
    // carries over from row to row.
    StartWindowAndDisplay();
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.name);
        Apply(row.before);
        WindowProc(DisplayWindow(), row.message, row.wParam, 0);
        EXPECT_EQ(Current(), row.after);
        // No row may end the program, so running must stay true after each message.
        EXPECT_TRUE(app.running);
    }
    // After all rows the display is still held and no WM_QUIT was posted, which would not be so if
    // any row had started a shutdown.
    EXPECT_TRUE(HeadlessDisplayHeld());
    for (const Message& queued : HeadlessQueuedMessages())
        EXPECT_NE(queued.message, WM_QUIT);
}

TEST_F(WindowProcTest, PagesCycleOneToFourAndBackToOne) {
    StartWindowAndDisplay();
    Apply(SHOWN);
    // From page 1, five presses go to 2, 3, 4, wrap to 1, then 2.
    const uint8_t expected[] = {2, 3, 4, 1, 2};
    for (uint8_t page : expected) {
        WindowProc(DisplayWindow(), WM_RBUTTONDOWN, 0, 0);
        EXPECT_EQ(scene.targetPage, page);
        EXPECT_TRUE(scene.pageSliding);
        // A second press while the wipe runs changes nothing.
        WindowProc(DisplayWindow(), WM_RBUTTONDOWN, 0, 0);
        EXPECT_EQ(scene.targetPage, page);
        scene.pageSliding = false; // the wipe and reveal have ended
    }
}

TEST_F(WindowProcTest, AutoRepeatedSpaceTogglesEachTime) {
    StartWindowAndDisplay();
    // Drain whatever the window's creation queued.
    int exitCode = -1;
    while (!HeadlessQueuedMessages().empty())
        ASSERT_FALSE(MessageStep(&exitCode));

    // Held down: the first key-down, then auto-repeated ones (bit 30 of
    // lParam set), each with the character that TranslateMessage makes of it.
    for (int i = 0; i < 5; ++i) {
        // In lParam the low 16 bits hold the repeat count (1) and bit 30 says the key was already
        // down, so 0x40000001 marks an auto-repeat.
        HeadlessPostInput(WM_KEYDOWN, VK_SPACE, i == 0 ? 1 : 0x40000001);
        while (!HeadlessQueuedMessages().empty())
            ASSERT_FALSE(MessageStep(&exitCode));
        // Every key-down toggles, repeats included: on after the first, off after the second, so
        // the counter is shown when i is even.
        EXPECT_EQ(scene.showFps, i % 2 == 0) << "key-down " << i;
    }
}

TEST_F(WindowProcTest, DestroyShutsEverythingDown) {
    StartWindowAndDisplay();
    // Either MusicStart reports success or the device was opened once; the next assertion needs it
    // open either way.
    ASSERT_TRUE(MusicStart() || HeadlessCallCount("WaveOutOpen") == 1);
    ASSERT_TRUE(HeadlessAudioOpen());
    // The log is emptied so that only what WM_DESTROY releases is checked.
    HeadlessClearReleaseLog();
    WindowProc(DisplayWindow(), WM_DESTROY, 0, 0);

    // The music stops (its feeder ended, the device closed) before the
    // display goes, and the DirectDraw object is the last thing released.
    const auto released = HeadlessReleaseLog();
    // At least three releases: the audio device first, the DirectDraw object last, the surfaces
    // between them.
    ASSERT_GE(released.size(), 3u);
    EXPECT_EQ(released.front(), "waveOut");
    EXPECT_EQ(released.back(), "DirectDraw");
    EXPECT_EQ(std::count(released.begin(), released.end(), "waveOut"), 1);

    EXPECT_FALSE(app.running);
    EXPECT_FALSE(app.active);
    EXPECT_FALSE(HeadlessDisplayHeld());
    EXPECT_EQ(HeadlessLiveSurfaceCount(), 0);
    EXPECT_FALSE(HeadlessAudioOpen());
    EXPECT_FALSE(HeadlessAudioPlaying());
    // The quit is the last thing queued, with 0 as its code.
    const auto queued = HeadlessQueuedMessages();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().message, WM_QUIT);
    EXPECT_EQ(queued.back().wParam, 0u);
}

TEST_F(WindowProcTest, CloseGoesThroughTheDefaultProcedureToDestroy) {
    StartWindowAndDisplay();
    // The procedure's handling of WM_CLOSE must end with the window destroyed and the same
    // shutdown that WM_DESTROY brings.
    WindowProc(DisplayWindow(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(HeadlessWindowDestroyed());
    EXPECT_FALSE(app.running);
    EXPECT_FALSE(HeadlessDisplayHeld());
}

} // namespace
