// The window and its queue on the headless backend: peek leaves the message,
// get removes it and reports WM_QUIT as 0, dispatch reaches the class's
// procedure, DestroyWindow sends WM_DESTROY at once, DefWindowProc closes.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/window_core.h"
#include "tests/support/platform_fixture.h"

namespace {

// Every message RecordingProc receives, in order. It is cleared in SetUp and before each case that
// counts messages.
std::vector<Message> received;

// Records the message first and posts quit code 7 on WM_DESTROY. It then forwards to
// OsDefWindowProc, which is what turns WM_CLOSE into a destruction.
intptr_t RecordingProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    received.push_back(Message{window, message, wParam, lParam});
    if (message == WM_DESTROY)
        OsPostQuitMessage(7);
    return OsDefWindowProc(window, message, wParam, lParam);
}

// Before each test, registers a class using RecordingProc and makes a popup the size of the
// screen, which is 640 by 480 here.
class MessageQueueTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        received.clear();
        const WindowClass wc{CS_VREDRAW | CS_HREDRAW | CS_OWNDC, RecordingProc, OsModuleHandle(), "Quillon", "Quillon"};
        ASSERT_TRUE(OsRegisterClass(wc));
        window = OsCreateWindow(WS_EX_TOPMOST, "Quillon", "Quillon", WS_POPUP | WS_VISIBLE, 0, 0, OsScreenWidth(),
                                OsScreenHeight(), OsModuleHandle());
        ASSERT_NE(window, nullptr);
    }

    // One pass of the program's message step; returns the GetMessage result
    // or -2 when nothing waited.
    int Step(Message& msg) {
        // Peeking first means GetMessage is called only when a message waits.
        if (!OsPeekMessage(&msg))
            return -2;
        const int r = OsGetMessage(&msg);
        // Only positive results are translated and dispatched; a result of 0 comes with WM_QUIT.
        if (r > 0) {
            OsTranslateMessage(&msg);
            OsDispatchMessage(&msg);
        }
        return r;
    }

    Window* window = nullptr;
};

// A second class with the same name is refused, as are a class without a procedure and one without
// a name. No window can be made of a refused or unknown class.
TEST_F(MessageQueueTest, ClassAndWindowRules) {
    const WindowClass again{0, RecordingProc, nullptr, nullptr, "Quillon"};
    EXPECT_FALSE(OsRegisterClass(again)) << "a class name is registered once";
    EXPECT_FALSE(OsRegisterClass(WindowClass{0, nullptr, nullptr, nullptr, "NoProcedure"}));
    EXPECT_FALSE(OsRegisterClass(WindowClass{0, RecordingProc, nullptr, nullptr, nullptr})) << "a class needs a name";
    EXPECT_EQ(OsCreateWindow(0, "NoProcedure", "x", 0, 0, 0, 1, 1, nullptr), nullptr);
    EXPECT_EQ(OsCreateWindow(0, "Unknown", "x", 0, 0, 0, 1, 1, nullptr), nullptr);
    EXPECT_EQ(HeadlessWindow(), window);
    EXPECT_EQ(OsScreenWidth(), 640);
    EXPECT_EQ(OsScreenHeight(), 480);
    // Once it is gone another may be made, and the window keeps the place
    // and size it was made with (the program's tests read them back; a
    // place off the origin shows one that was not kept).
    ASSERT_TRUE(OsDestroyWindow(window));
    Window* moved = OsCreateWindow(0, "Quillon", "Moved", WS_POPUP, 12, 34, 56, 78, nullptr);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ((std::vector<int>{moved->x, moved->y, moved->width, moved->height}), (std::vector<int>{12, 34, 56, 78}));
}

// Three peeks show the same head and remove nothing, so both messages are still queued.
TEST_F(MessageQueueTest, PeekLeavesGetRemovesInOrder) {
    Message msg{};
    EXPECT_FALSE(OsPeekMessage(&msg));
    HeadlessPostInput(WM_RBUTTONDOWN);
    ASSERT_TRUE(OsPostMessage(window, WM_KEYDOWN, VK_SPACE, 0));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(OsPeekMessage(&msg));
        EXPECT_EQ(msg.message, WM_RBUTTONDOWN);
    }
    EXPECT_EQ(HeadlessQueuedMessages().size(), 2u);
    // These two steps dispatch the click and then the key down.
    ASSERT_GT(Step(msg), 0);
    ASSERT_GT(Step(msg), 0);
    // TranslateMessage turned the space key into WM_CHAR, queued behind.
    ASSERT_GT(Step(msg), 0);
    // -2 means the queue is empty, which is different from a quit.
    EXPECT_EQ(Step(msg), -2);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].message, WM_RBUTTONDOWN);
    EXPECT_EQ(received[1].message, WM_KEYDOWN);
    EXPECT_EQ(received[1].wParam, VK_SPACE);
    EXPECT_EQ(received[2].message, WM_CHAR);
    EXPECT_EQ(received[2].wParam, static_cast<uintptr_t>(' '));
}

// TranslateMessage makes a WM_CHAR of the keys that type something, as
// Windows does for an unshifted keyboard; the others give none.
TEST_F(MessageQueueTest, TranslateMessageMakesTheCharactersOfTypingKeys) {
    struct Case {
        const char* name;
        uintptr_t key;
        int character; // -1: no WM_CHAR
    };
    // A letter key gives its lower case, as 'Q' gives 'q', while F1 and shift type nothing.
    const Case cases[] = {
        {"space", VK_SPACE, ' '}, {"digit", '7', '7'},         {"letter, lower case", 'Q', 'q'},
        {"return", 0x0D, '\r'},   {"escape", VK_ESCAPE, 0x1B}, {"F1", 0x70, -1},
        {"shift", 0x10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        ASSERT_TRUE(OsPostMessage(window, WM_KEYDOWN, c.key, 0));
        Message msg{};
        // Steps until -2, the empty queue, dispatching the key and any WM_CHAR it produced.
        while (Step(msg) > 0) {
        }
        ASSERT_EQ(received.size(), c.character < 0 ? 1u : 2u);
        if (c.character >= 0) {
            EXPECT_EQ(received[1].message, WM_CHAR);
            EXPECT_EQ(received[1].wParam, static_cast<uintptr_t>(c.character));
        }
    }
}

// The quit sits between two clicks. The first step dispatches a click; the second returns 0 with
// WM_QUIT and code 3 and removes only the quit, so the later click stays queued.
TEST_F(MessageQueueTest, QuitMessageGivesZeroAndItsExitCode) {
    HeadlessPostInput(WM_LBUTTONDOWN);
    OsPostQuitMessage(3);
    HeadlessPostInput(WM_LBUTTONDOWN);
    Message msg{};
    EXPECT_GT(Step(msg), 0);
    EXPECT_EQ(Step(msg), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(HeadlessQueuedMessages().size(), 1u);
}

TEST_F(MessageQueueTest, DestroyWindowSendsDestroyAtOnceAndOnlyOnce) {
    HeadlessPostInput(WM_LBUTTONDOWN);
    ASSERT_TRUE(OsDestroyWindow(window));
    ASSERT_EQ(received.size(), 1u) << "WM_DESTROY is sent before DestroyWindow returns";
    EXPECT_EQ(received[0].message, WM_DESTROY);
    EXPECT_TRUE(HeadlessWindowDestroyed());
    EXPECT_EQ(HeadlessWindow(), nullptr);
    // A destroyed window and a null window are both refused.
    EXPECT_FALSE(OsDestroyWindow(window));
    EXPECT_FALSE(OsDestroyWindow(nullptr));
    EXPECT_FALSE(OsPostMessage(window, WM_SIZE, SIZE_RESTORED, 0)) << "a destroyed window takes no messages";
    // The click queued before the destruction goes nowhere; the quit
    // message posted by WM_DESTROY follows it.
    Message msg{};
    // The click still leaves the queue, but no procedure sees it; the next step brings the quit
    // with RecordingProc's code 7.
    EXPECT_GT(Step(msg), 0);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(Step(msg), 0);
    EXPECT_EQ(msg.wParam, 7u);
}

// WM_CLOSE reaches RecordingProc, which forwards it to OsDefWindowProc. That destroys the window,
// so WM_DESTROY arrives within the same step and the next step finds the quit.
TEST_F(MessageQueueTest, DefWindowProcClosesOnWmClose) {
    HeadlessPostInput(WM_CLOSE);
    Message msg{};
    ASSERT_GT(Step(msg), 0);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, WM_CLOSE);
    EXPECT_EQ(received[1].message, WM_DESTROY);
    EXPECT_TRUE(HeadlessWindowDestroyed());
    EXPECT_EQ(Step(msg), 0);
}

TEST_F(MessageQueueTest, CursorCountAndMessageBoxes) {
    // The count starts at 0; each call moves it by one and returns the new value.
    EXPECT_EQ(OsShowCursor(false), -1);
    EXPECT_EQ(OsShowCursor(false), -2);
    EXPECT_EQ(OsShowCursor(true), -1);
    EXPECT_EQ(HeadlessCursorCount(), -1);

    // Static so that the captureless callback can reach it; it is set to 0 on each run.
    static int callbacks;
    callbacks = 0;
    HeadlessOnMessageBox([] { ++callbacks; });
    OsMessageBox(window, "SetDisplayMode failed! Terminate application!", "ERROR");
    OsMessageBox(nullptr, "second", "ERROR");
    ASSERT_EQ(HeadlessMessageBoxes().size(), 2u);
    // hadOwner records whether a window was passed: true for the first box and false for the one
    // given null.
    EXPECT_TRUE(HeadlessMessageBoxes()[0].hadOwner);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, "SetDisplayMode failed! Terminate application!");
    EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "ERROR");
    EXPECT_FALSE(HeadlessMessageBoxes()[1].hadOwner);
    EXPECT_EQ(callbacks, 2);
    // A reset clears the recorded boxes and puts the cursor count back to 0.
    HeadlessReset();
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_EQ(HeadlessCursorCount(), 0);
}

TEST(HeadlessClock, ScriptedAutoAdvancingAndVirtualSleep) {
    HeadlessReset();
    EXPECT_EQ(OsTimeGetTime(), 0u);
    // 0xFFFFFFF0 + 0x20 = 0x100000010, and keeping 32 bits leaves 0x10.
    HeadlessSetTime(0xFFFFFFF0u);
    HeadlessAdvanceTime(0x20);
    EXPECT_EQ(OsTimeGetTime(), 0x10u) << "the clock wraps at 32 bits";
    // Each read advances the clock by 5 before returning it, so the very first read already gives
    // 0x15.
    HeadlessSetAutoAdvance(5);
    EXPECT_EQ(OsTimeGetTime(), 0x15u);
    EXPECT_EQ(OsTimeGetTime(), 0x1Au);
    HeadlessSetAutoAdvance(0);
    // With virtual sleep on, OsSleep moves the clock forward by its length instead of waiting.
    HeadlessSetVirtualSleep(true);
    OsSleep(1000);
    EXPECT_EQ(OsTimeGetTime(), 0x1Au + 1000);
    HeadlessReset();
}

TEST(HeadlessThreads, RunAndJoinOnClose) {
    HeadlessReset();
    // Static so that the captureless thread function can reach them.
    static std::atomic<int> value;
    static int threadParameter = 42;
    value = 0;
    Thread* t = OsCreateThread(
        [](void* p) -> uint32_t {
            OsSleep(2);
            value.store(*static_cast<int*>(p));
            return 0;
        },
        &threadParameter);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(OsSetThreadPriorityTimeCritical(t));
    // The value is read right after the close with no other wait, so the close must let the thread
    // finish first.
    OsCloseThread(t);
    EXPECT_EQ(value.load(), 42);
}

} // namespace
