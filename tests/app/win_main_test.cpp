// WinMain from start to end, in-process against the headless backend: the
// window set-up, the seeding of the stars, the exact pre-roll, the frame
// loop and the exit codes.
#include "display/error_exit.h"
#include "display/frame.h"
#include "platform/window_core.h"
#include "shell_fixture.h"

namespace {

// A message the window procedure ignores, to fill pre-roll passes.
constexpr uint32_t FILLER = WM_MBUTTONDOWN;

class WinMainTest : public ShellTest {
protected:
    static void PostFillers(int count) {
        for (int i = 0; i < count; ++i)
            HeadlessPostInput(FILLER);
    }

    // Fillers that make the next posted message the first one after `passes`
    // pre-roll passes, counting what the backend queued during start-up.
    static void FillPasses(int passes) { PostFillers(passes - static_cast<int>(HeadlessQueuedMessages().size())); }
};

TEST_F(WinMainTest, TheWindowIsATopMostPopUpCoveringTheScreen) {
    HeadlessSetScreenSize(1920, 1080);
    app.instance = OsModuleHandle();
    Window* created = CreateMainWindow();
    Window* window = HeadlessWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, created);
    EXPECT_EQ(window->className, "Quillon");
    EXPECT_EQ(window->title, "Quillon");
    EXPECT_EQ(window->exStyle, WS_EX_TOPMOST);
    EXPECT_EQ(window->style, WS_POPUP | WS_VISIBLE);
    EXPECT_TRUE(window->visible);
    EXPECT_TRUE(window->focused) << "the space bar reaches it";
    EXPECT_EQ(window->x, 0);
    EXPECT_EQ(window->y, 0);
    EXPECT_EQ(window->width, 1920);
    EXPECT_EQ(window->height, 1080);
}

struct SetupFailure {
    const char* operation;
    const char* message;
};

TEST_F(WinMainTest, WindowSetupFailuresEndWithZero) {
    const SetupFailure cases[] = {
        {"RegisterClass", "Could not register window class! Terminate application!"},
        {"CreateWindow", "Could not create main window! Terminate application!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        ResetProcessState();
        HeadlessInjectFault(c.operation);
        EXPECT_EQ(RunWinMain(), 0);
        ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
        EXPECT_EQ(HeadlessMessageBoxes()[0].text, c.message);
        EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "ERROR");
        EXPECT_FALSE(HeadlessMessageBoxes()[0].hadOwner);
        EXPECT_EQ(HeadlessCallCount("DdCreate"), 0);
        EXPECT_EQ(HeadlessCallCount("WaveOutOpen"), 0);
    }
}

TEST_F(WinMainTest, DestroyDuringThePreRollEndsWithZeroWithoutMusic) {
    // Input during the pre-roll reaches the window procedure at once: space
    // toggles the counter, the buttons are ignored while page 1 is revealed.
    RunStartUp();
    HeadlessPostInput(WM_KEYDOWN, VK_SPACE);
    HeadlessPostInput(WM_LBUTTONDOWN);
    HeadlessPostInput(WM_RBUTTONDOWN);
    HeadlessPostInput(WM_DESTROY);

    EXPECT_EQ(MainLoop(), 0);
    EXPECT_TRUE(scene.showFps);
    EXPECT_FALSE(scene.quitRequested);
    EXPECT_FALSE(scene.pageSliding);
    EXPECT_EQ(scene.targetPage, 1);
    EXPECT_EQ(HeadlessCallCount("WaveOutOpen"), 0);
    EXPECT_EQ(HeadlessFlipCount(), 0);
    EXPECT_FALSE(HeadlessDisplayHeld());
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

struct PreRollCase {
    int fillers; // counted from the end of the pre-roll: 0 = exactly 500000 passes
    int exitCode;
    bool musicStarted;
};

TEST_F(WinMainTest, ThePreRollIsExactly500000Passes) {
    const PreRollCase cases[] = {
        // WM_DESTROY is the first message after the pre-roll: the music
        // starts, a frame is composed, the destroy ends the loop.
        {0, 1, true},
        // WM_DESTROY in the last pass: its quit message is still queued when
        // the pre-roll ends; the music must not start after the shutdown.
        {-1, 0, false},
        // WM_DESTROY one pass earlier: the last pass retrieves the quit.
        {-2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fillers);
        ResetProcessState();
        HeadlessSetAutoAdvance(7);
        RunStartUp();
        FillPasses(PRE_ROLL_PASSES + c.fillers);
        HeadlessPostInput(WM_DESTROY);
        EXPECT_EQ(MainLoop(), c.exitCode);
        EXPECT_EQ(HeadlessCallCount("WaveOutOpen"), c.musicStarted ? 1 : 0);
        EXPECT_EQ(HeadlessFlipCount(), c.musicStarted ? 1 : 0);
        EXPECT_FALSE(HeadlessAudioOpen());
        EXPECT_FALSE(HeadlessDisplayHeld());
        EXPECT_TRUE(HeadlessMessageBoxes().empty());
    }
}

TEST_F(WinMainTest, TheOrdinaryEndReturnsOne) {
    // As if the left button had been accepted: the closing effect eats the
    // animation, the final wipe runs, and the frame then posts WM_DESTROY.
    scene.quitRequested = true;
    HeadlessSetAutoAdvance(7);

    EXPECT_EQ(RunWinMain(), 1);
    EXPECT_TRUE(scene.exitNow);
    EXPECT_EQ(scene.aniBandTop, 32);
    EXPECT_GT(HeadlessFlipCount(), 192);
    EXPECT_EQ(HeadlessCallCount("WaveOutOpen"), 1);
    EXPECT_FALSE(HeadlessAudioOpen());
    EXPECT_FALSE(HeadlessDisplayHeld());
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_FALSE(HeadlessWindowDestroyed()); // the ordinary end only posts WM_DESTROY
}

void PostKeyWhileBoxIsUp() { HeadlessPostInput(WM_KEYDOWN, VK_SPACE); }

TEST_F(WinMainTest, AFatalErrorInAFrameEndsWithZero) {
    struct Case {
        const char* name;
        bool inputAheadOfQuit;
        bool onlyWinMainInstallsTheStop; // as in the program, where no test reset ran
    };
    const Case cases[] = {
        {"nothing else queued", false, false},
        {"a key pressed while the box was up", true, false},
        {"a key pressed while the box was up, stop installed by WinMain", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProcessState();
        if (c.onlyWinMainInstallsTheStop)
            SetStopLoopHook(nullptr);
        HeadlessSetAutoAdvance(7);
        HeadlessInjectFault("Flip", "", FaultMode::Always);
        if (c.inputAheadOfQuit)
            HeadlessOnMessageBox(PostKeyWhileBoxIsUp);

        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Could not flip to primary surface! Terminate application!"});
        EXPECT_EQ(HeadlessCallCount("WaveOutOpen"), 1);
        EXPECT_FALSE(HeadlessAudioOpen());
        EXPECT_FALSE(HeadlessDisplayHeld());
        EXPECT_TRUE(HeadlessWindowDestroyed());
    }
}

TEST_F(WinMainTest, AMinimisedWindowComposesNoFrames) {
    HeadlessSetAutoAdvance(7);
    RunStartUp();
    FillPasses(PRE_ROLL_PASSES);
    // Frame loop, one message per pass: a frame, then the minimise; ten
    // passes without frames; the restore (no frame in its pass); five
    // passes with frames; the destroy after the sixth.
    HeadlessPostInput(WM_SIZE, SIZE_MINIMIZED);
    PostFillers(10);
    HeadlessPostInput(WM_SIZE, SIZE_RESTORED);
    PostFillers(5);
    HeadlessPostInput(WM_DESTROY);

    EXPECT_EQ(MainLoop(), 1);
    EXPECT_EQ(HeadlessFlipCount(), 1 + 6);
}

// Where the border stars stand, worked out once from the C runtime
// generator and the stars' rules (clock 0x12345678 at start-up, 100000 for
// the second seed) and confirmed by the program as it was written: a
// star's four draws are x, y, speed and grey, a top star then the bottom
// star of the same index; after 150 frames top star 0 (speed 5) has left
// the screen and been renewed from the generator, the others have moved.
struct PinnedStar {
    uint32_t clock; // OsTimeGetTime at StartUp: the seed
    int frames;     // ComposeFrame calls after StartUp
    int index;
    bool top;
    int32_t x, y, speed, colour;
};

constexpr PinnedStar PINNED_STARS[] = {
    {0x12345678, 0, 0, true, -39, 7, 5, 0xF7F7F7},     {0x12345678, 0, 0, false, 686, 477, 4, 0x3C3C3C},
    {0x12345678, 0, 1, true, -23, 13, 1, 0x707070},    {0x12345678, 0, 1, false, 669, 471, 3, 0xDEDEDE},
    {0x12345678, 0, 14, true, -11, 12, 1, 0xE2E2E2},   {0x12345678, 0, 14, false, 657, 457, 4, 0xDBDBDB},
    {100000, 0, 0, true, -34, 14, 4, 0x3C3C3C},        {100000, 0, 0, false, 651, 472, 2, 0x242424},
    {100000, 0, 14, true, -20, 8, 5, 0x414141},        {100000, 0, 14, false, 673, 471, 5, 0x474747},
    {0x12345678, 150, 0, true, -4, 8, 1, 0x474747},    {0x12345678, 150, 0, false, 86, 477, 4, 0x3C3C3C},
    {0x12345678, 150, 1, true, 127, 13, 1, 0x707070},  {0x12345678, 150, 1, false, 219, 471, 3, 0xDEDEDE},
    {0x12345678, 150, 14, true, 139, 12, 1, 0xE2E2E2}, {0x12345678, 150, 14, false, 57, 457, 4, 0xDBDBDB},
};

TEST_F(WinMainTest, StarsAreSeededFromTheClockTopThenBottom) {
    for (const PinnedStar& row : PINNED_STARS) {
        SCOPED_TRACE(testing::Message() << "clock " << row.clock << ", " << row.frames << " frames, "
                                        << (row.top ? "top" : "bottom") << " star " << row.index);
        ResetProcessState();
        HeadlessSetTime(row.clock);
        RunStartUp();
        for (int f = 0; f < row.frames; ++f)
            ASSERT_TRUE(ComposeFrame());
        const Star& star = row.top ? scene.topStars[row.index] : scene.bottomStars[row.index];
        EXPECT_EQ(star.x, row.x);
        EXPECT_EQ(star.y, row.y);
        EXPECT_EQ(star.speed, row.speed);
        EXPECT_EQ(star.colour, row.colour);
    }
}

} // namespace
