// The display device: every set-up failure with its message, the silent
// second try in system memory, the bitmap loader's clean-up, the release
// order, and the answer to a lost primary.
#include "display/frame.h"
#include "display/pages.h"
#include "tools/writers/bmp_writer.h"
#include "platform/surface_core.h"
#include "tests/app/shell_fixture.h"

namespace {

// What was true while the error box was up.
bool displayHeldAtBox = true;
// Starts at -1 and is set back to -1 before each case, so a run whose error box never appears
// keeps -1 and fails the check that expects 0 live surfaces at the box.
int surfacesAtBox = -1;
// Hooked into the headless message box, so it runs while the box is up. The tests expect the
// display already let go and no surfaces alive there, which shows the release comes before the
// message, not after it.
void RecordAtBox() {
    displayHeldAtBox = HeadlessDisplayHeld();
    surfacesAtBox = HeadlessLiveSurfaceCount();
}

// Which scene state SetProgress sets up before a fault. Some failing steps only run when the
// set-up has a wipe or a closing to reapply, such as the VIEWPAGE and ANI fills with the LINEONE,
// LINETWO and ANI clear messages.
enum class Progress { None, WipeUnderWay, ClosingUnderWay };

// One set-up fault and the box text it must produce. Operation, target, mode and skip go straight
// to HeadlessInjectFault. Entries that share an operation and target differ in skip: the
// BACKGROUND ColorFill with skip 0 expects "Could not clean the surface!", while skip 1 and 47
// expect "Could not create background image!", so skip picks which of the repeated calls fails.
struct InitFailure {
    const char* operation;
    const char* target;
    // Every CreateSurface entry uses Always, so that the silent second try in system memory fails
    // as well and the step's own message is reached.
    FaultMode mode;
    int skip;
    Progress progress;
    // The box text without " Terminate application!", which the tests append themselves.
    const char* message;
};

// Each fault fails the one step it names; the set-up goes no further.
const InitFailure INIT_FAILURES[] = {
    {"DdCreate", "", FaultMode::Once, 0, Progress::None, "DirectDrawCreateEx failed!"},
    {"SetCooperativeLevel", "", FaultMode::Once, 0, Progress::None, "SetCooperativeLevel failed!"},
    {"SetDisplayMode", "", FaultMode::Once, 0, Progress::None, "SetDisplayMode failed! No 640x480x32bpp support!"},
    {"CreateSurface", "PRIMARY", FaultMode::Always, 0, Progress::None, "CreateSurface (PRIMARY) failed!"},
    {"ColorFill", "PRIMARY", FaultMode::Once, 0, Progress::None, "Could not clean the surface!"},
    {"GetAttached", "", FaultMode::Once, 0, Progress::None, "GetAttachedSurface failed!"},
    {"ColorFill", "BACKBUF", FaultMode::Once, 0, Progress::None, "Could not clean the surface!"},
    {"CreateSurface", "VIEWPAGE", FaultMode::Always, 0, Progress::None, "CreateSurface (VIEWPAGE) failed!"},
    {"CreateSurface", "ANI", FaultMode::Always, 0, Progress::None, "CreateSurface (ANI) failed!"},
    {"LoadBitmap", "ANI", FaultMode::Once, 0, Progress::None, "Could not load image (ANI) into the surface!"},
    {"GetDesc", "ANI", FaultMode::Once, 0, Progress::None, "Could not load image (ANI) into the surface!"},
    {"CreateSurface", "BACKGROUND", FaultMode::Always, 0, Progress::None, "CreateSurface (BACKGROUND) failed!"},
    {"ColorFill", "BACKGROUND", FaultMode::Once, 0, Progress::None, "Could not clean the surface!"},
    {"ColorFill", "BACKGROUND", FaultMode::Once, 1, Progress::None, "Could not create background image!"},
    {"ColorFill", "BACKGROUND", FaultMode::Once, 47, Progress::None, "Could not create background image!"},
    {"CreateSurface", "FPS", FaultMode::Always, 0, Progress::None, "CreateSurface (FPS) failed!"},
    {"LoadBitmap", "FPS", FaultMode::Once, 0, Progress::None, "Could not load image (FPS) into the surface!"},
    {"GetDC", "FPS", FaultMode::Once, 0, Progress::None, "Could not load image (FPS) into the surface!"},
    {"CreateCompatibleDC", "", FaultMode::Once, 1, Progress::None, "Could not load image (FPS) into the surface!"},
    {"CreateSurface", "FONT", FaultMode::Always, 0, Progress::None, "CreateSurface (FONT) failed!"},
    {"LoadBitmap", "FONT", FaultMode::Once, 0, Progress::None, "Could not load image (FONT) into the surface!"},
    {"BitBlt", "", FaultMode::Once, 2, Progress::None, "Could not load image (FONT) into the surface!"},
    {"CreateSurface", "PAGE", FaultMode::Always, 0, Progress::None, "CreateSurface (PAGE) failed!"},
    {"BltFast", "FONT>PAGE", FaultMode::Once, 5000, Progress::None, "Could not create pages!"},
    {"Lock", "PAGE", FaultMode::Once, 0, Progress::None, "Could not create pages!"},
    {"Unlock", "PAGE", FaultMode::Once, 0, Progress::None, "Could not create pages!"},
    {"BltFast", "PAGE>VIEWPAGE", FaultMode::Once, 0, Progress::None, "Could not copy viewpage!"},
    {"ColorFill", "VIEWPAGE", FaultMode::Once, 0, Progress::WipeUnderWay, "LINEONE->BACKBUF copy error!"},
    {"ColorFill", "VIEWPAGE", FaultMode::Once, 1, Progress::WipeUnderWay, "LINETWO->BACKBUF copy error!"},
    {"ColorFill", "VIEWPAGE", FaultMode::Once, 8, Progress::WipeUnderWay, "LINEONE->BACKBUF copy error!"},
    {"ColorFill", "ANI", FaultMode::Once, 0, Progress::ClosingUnderWay, "ANI clear error!"},
    {"ColorFill", "ANI", FaultMode::Once, 1, Progress::ClosingUnderWay, "ANI clear error!"},
};

// Puts the scene halfway through a wipe or a closing; with Progress::None the scene stays as
// ResetProcessState left it.
void SetProgress(Progress progress) {
    if (progress == Progress::WipeUnderWay) {
        // A symmetric pair on the 384 page rows: 10 from the top and 373 = 383 - 10 from the
        // bottom.
        scene.slideLine = 10;
        scene.slideLineBottom = 373;
        scene.pageSliding = true;
    } else if (progress == Progress::ClosingUnderWay) {
        // A symmetric band on the 64 ANI rows: 4 + 59 = 63, like the 3 and 60 used in the rebuild
        // test further down.
        scene.aniBandTop = 4;
        scene.aniBandBottom = 59;
        scene.quitRequested = true;
    }
}

// Adds nothing to ShellTest; it only gives these tests their own suite name.
class DisplayDeviceTest : public ShellTest {};

// Each case starts from a fresh process state. Progress, fault and box hook are all put in place
// before RunWinMain, so the failure happens during the ordinary start-up.
TEST_F(DisplayDeviceTest, EverySetupFailureShowsItsMessageOnceAfterReleasingAndEndsWithZero) {
    for (const InitFailure& c : INIT_FAILURES) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.target + " skip " + std::to_string(c.skip));
        ResetProcessState();
        SetProgress(c.progress);
        HeadlessInjectFault(c.operation, c.target, c.mode, c.skip);
        // Both values are set back here, so a value recorded by the previous case cannot make this
        // one pass.
        displayHeldAtBox = true;
        surfacesAtBox = -1;
        HeadlessOnMessageBox(RecordAtBox);

        // A set-up failure still ends WinMain with 0.
        EXPECT_EQ(RunWinMain(), 0);

        // Exactly one box: the set-up stops at the first failing step and shows no second message.
        // The checks after it show that the box has the window as its owner, and that everything
        // was released before the box appeared. They also show that the window was destroyed
        // afterwards, and that sound was never opened because the set-up ends before the sound
        // starts. No bitmap or device context is left behind.
        ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
        EXPECT_EQ(HeadlessMessageBoxes()[0].text, std::string(c.message) + " Terminate application!");
        EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "ERROR");
        EXPECT_TRUE(HeadlessMessageBoxes()[0].hadOwner);
        EXPECT_FALSE(displayHeldAtBox);
        EXPECT_EQ(surfacesAtBox, 0);
        EXPECT_TRUE(HeadlessWindowDestroyed());
        EXPECT_EQ(HeadlessCallCount("WaveOutOpen"), 0);
        EXPECT_FALSE(HeadlessAudioOpen());
        EXPECT_EQ(HeadlessLiveBitmaps(), 0);
        EXPECT_EQ(HeadlessLiveDeviceContexts(), 0);
    }
}

// The three cases show the load order ANI, FPS, FONT. With FONT and FPS both hidden, FPS fails
// first, so only its message appears, as one box.
TEST_F(DisplayDeviceTest, OfTwoMissingBitmapsOnlyTheFirstLoadedIsReported) {
    struct Case {
        const char* missing[2];
        const char* message;
    };
    const Case cases[] = {
        {{"ANI", "FPS"}, "Could not load image (ANI) into the surface!"},
        {{"FONT", "FPS"}, "Could not load image (FPS) into the surface!"},
        {{"FONT", "ANI"}, "Could not load image (ANI) into the surface!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ResetProcessState();
        // Both resources are hidden before the set-up runs, so only the order of the loads decides
        // which one is reported.
        HeadlessHideResource(c.missing[0]);
        HeadlessHideResource(c.missing[1]);
        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string(c.message) + " Terminate application!"});
    }
}

// The release text must be there, as raw data of exactly 10240 bytes: a
// short or long block would be read past its end or cut off. Each fault is
// one set-up failure with its message, after everything is released.
TEST_F(DisplayDeviceTest, AMissingOrMisshapenTextResourceEndsTheSetUp) {
    // hidden removes the TEXT resource; otherwise TEXT is replaced by size bytes of 'A' stored
    // under type.
    struct Case {
        const char* what;
        bool hidden;
        uint32_t type;
        size_t size;
    };
    // Each case fails by one thing: missing, RELEASE_TEXT_SIZE - 1 bytes, + 1 bytes, a quarter of
    // it, or the right size under the bitmap type.
    const Case cases[] = {
        {"missing", true, RT_RCDATA_TYPE, 0},
        {"one byte short", false, RT_RCDATA_TYPE, RELEASE_TEXT_SIZE - 1},
        {"one byte long", false, RT_RCDATA_TYPE, RELEASE_TEXT_SIZE + 1},
        {"a page only", false, RT_RCDATA_TYPE, RELEASE_TEXT_SIZE / 4},
        {"a bitmap, not raw data", false, RT_BITMAP_TYPE, RELEASE_TEXT_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetProcessState();
        if (c.hidden)
            HeadlessHideResource("TEXT");
        else
            HeadlessSetResource("TEXT", c.type, std::vector<uint8_t>(c.size, 'A'));
        displayHeldAtBox = true;
        surfacesAtBox = -1;
        HeadlessOnMessageBox(RecordAtBox);
        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"TEXT resource error! Terminate application!"});
        EXPECT_FALSE(displayHeldAtBox);
        EXPECT_EQ(surfacesAtBox, 0);
        EXPECT_TRUE(HeadlessWindowDestroyed());
        EXPECT_EQ(HeadlessCallCount("WaveOutOpen"), 0);
        // After the failure the display keeps no pointer to the text.
        EXPECT_EQ(display.text, nullptr);
    }
}

TEST_F(DisplayDeviceTest, TheScreenIsTakenExclusivelyFullScreenAt640x480) {
    StartWindowAndDisplay();
    ASSERT_NE(display.dd, nullptr);
    EXPECT_EQ(display.dd->cooperativeWindow, HeadlessWindow());
    EXPECT_EQ(display.dd->cooperativeFlags, 0x13u); // exclusive, full screen, reboot allowed
    EXPECT_EQ(display.dd->modeWidth, 640);
    EXPECT_EQ(display.dd->modeHeight, 480);
    EXPECT_EQ(display.dd->modeRefreshRate, 0); // whatever rate the monitor runs 640x480 at
}

// In each case the display starts normally, then its primary is marked lost and Restore is made to
// fail, so the next frame rebuilds everything and meets the injected fault. The frame gives up,
// flips nothing and shows two boxes: the step's own message, then the restore message.
TEST_F(DisplayDeviceTest, EverySetupFailureOfARebuildIsFollowedByTheRestoreMessage) {
    // The same steps failing when a lost display is rebuilt inside a frame:
    // the step's own message, then the frame's, and no picture.
    for (const InitFailure& c : INIT_FAILURES) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.target + " skip " + std::to_string(c.skip));
        ResetProcessState();
        StartWindowAndDisplay();
        SetProgress(c.progress);
        // This order matters: the lost primary and the failing Restore send the frame into the
        // full rebuild, and only then does the case's fault apply to the rebuild's steps.
        HeadlessSetPrimaryLost(true);
        HeadlessInjectFault("Restore");
        HeadlessInjectFault(c.operation, c.target, c.mode, c.skip);
        const int flips = HeadlessFlipCount();

        EXPECT_FALSE(ComposeFrame());

        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{std::string(c.message) + " Terminate application!",
                                                        "Could not restore all objects! Terminate application!"}));
        EXPECT_EQ(HeadlessFlipCount(), flips);
        EXPECT_FALSE(HeadlessDisplayHeld());
        EXPECT_TRUE(HeadlessWindowDestroyed());
    }
}

// Here the display is set up without WinMain, so the module handle is set by hand. Creation of
// FONT fails, so FONT and PAGE never exist. The log is the full release order (see the release
// test below) with those two taken out: PRIMARY first, then BACKGROUND, VIEWPAGE, ANI, FPS, and
// DirectDraw last.
TEST_F(DisplayDeviceTest, AFailureReleasesWhatExistsSoFarInOrder) {
    app.instance = OsModuleHandle();
    Window* window = CreateMainWindow();
    ASSERT_NE(window, nullptr);
    HeadlessInjectFault("CreateSurface", "FONT", FaultMode::Always);
    EXPECT_FALSE(InitDisplay(window));
    EXPECT_EQ(HeadlessReleaseLog(),
              (std::vector<std::string>{"PRIMARY", "BACKGROUND", "VIEWPAGE", "ANI", "FPS", "DirectDraw"}));
}

// The six surfaces below the primary. With PRIMARY and its attached back buffer they make the 8
// live surfaces the set-up test counts.
const char* const OFFSCREEN[] = {"VIEWPAGE", "ANI", "BACKGROUND", "FPS", "FONT", "PAGE"};

// Each label in turn is refused video memory. The set-up shows no box, and only that one surface
// ends up outside video memory, while the other five stay in it.
TEST_F(DisplayDeviceTest, ASurfaceRefusedInVideoMemoryIsMadeInSystemMemorySilently) {
    for (const char* label : OFFSCREEN) {
        SCOPED_TRACE(label);
        ResetProcessState();
        HeadlessInjectFault("CreateSurfaceVideo", label, FaultMode::Always);
        StartWindowAndDisplay();
        EXPECT_TRUE(HeadlessMessageBoxes().empty());
        for (const char* other : OFFSCREEN) {
            Surface* surface = HeadlessSurface(other);
            ASSERT_NE(surface, nullptr) << other;
            EXPECT_EQ(HeadlessInVideoMemory(surface), std::string(other) != label) << other;
        }
        // Released before the next reset, so each label's case starts from no surfaces.
        ReleaseDisplay();
    }

    ResetProcessState();
    // The empty target refuses every label, so all six surfaces end up in system memory.
    HeadlessInjectFault("CreateSurfaceVideo", "", FaultMode::Always);
    StartWindowAndDisplay();
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    for (const char* label : OFFSCREEN)
        EXPECT_FALSE(HeadlessInVideoMemory(HeadlessSurface(label))) << label;
    // The content is the same wherever the surface lives.
    EXPECT_EQ(HeadlessPixel(display.background, 0, 24), 0x010004u);
    EXPECT_EQ(HeadlessPixel(display.background, 639, 46), 0x52165Au);
}

// A cursor count of -1 means the cursor was hidden once.
TEST_F(DisplayDeviceTest, SetupLeavesTheSurfacesFilledAndTheCursorHidden) {
    StartWindowAndDisplay();
    EXPECT_EQ(HeadlessLiveSurfaceCount(), 8);
    EXPECT_EQ(HeadlessCursorCount(), -1);
    EXPECT_EQ(HeadlessPixel(display.primary, 320, 240), 0u);
    EXPECT_EQ(HeadlessPixel(display.backbuf, 639, 479), 0u);
    // Page 1 in view, its reveal prepared.
    for (int y : {0, 100, 383})
        for (int x : {0, 333, 639})
            EXPECT_EQ(HeadlessPixel(display.viewpage, x, y), HeadlessPixel(display.page, x, y)) << x << "," << y;
    EXPECT_EQ(scene.slideLine, 0);
    EXPECT_EQ(scene.slideLineBottom, 383);
    EXPECT_EQ(scene.revealLines[31].delay, 62);
    // The background: black border strips, bars, middle field.
    EXPECT_EQ(HeadlessPixel(display.background, 5, 23), 0u);
    EXPECT_EQ(HeadlessPixel(display.background, 5, 455), 0x010004u);
    EXPECT_EQ(HeadlessPixel(display.background, 5, 200), MIDDLE_COLOUR);
}

// Only ANI and FPS carry a source colour key, and it is black both low and high. The copy check
// fills the back buffer with 0x123456, then sets source pixel 0 to black and pixel 1 to white.
// After the keyed 2x1 copy, pixel 0 is still 0x123456 and pixel 1 is 0xFFFFFF.
TEST_F(DisplayDeviceTest, BlackIsTransparentInAniAndFpsOnly) {
    StartWindowAndDisplay();
    const struct {
        Surface* source;
        bool blackIsTransparent;
    } cases[] = {{display.ani, true},   {display.fps, true},         {display.viewpage, false},
                 {display.font, false}, {display.background, false}, {display.page, false}};
    for (const auto& c : cases) {
        SurfaceDesc desc{};
        ASSERT_GE(SurfaceGetDesc(c.source, &desc), 0);
        EXPECT_EQ((desc.flags & DDSD_CKSRCBLT) != 0, c.blackIsTransparent);
        if (!c.blackIsTransparent)
            continue;
        EXPECT_EQ(desc.colorKeyLow, 0u);
        EXPECT_EQ(desc.colorKeyHigh, 0u);
        // A keyed copy leaves the destination where the source is black.
        ASSERT_EQ(SurfaceColorFill(display.backbuf, nullptr, 0x123456), RESULT_OK);
        HeadlessSetPixel(c.source, 0, 0, 0x000000);
        HeadlessSetPixel(c.source, 1, 0, 0xFFFFFF);
        const Rect two{0, 0, 2, 1};
        ASSERT_EQ(SurfaceBltFast(display.backbuf, 0, 0, c.source, &two, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT),
                  RESULT_OK);
        EXPECT_EQ(HeadlessPixel(display.backbuf, 0, 0), 0x123456u);
        EXPECT_EQ(HeadlessPixel(display.backbuf, 1, 0), 0xFFFFFFu);
    }
}

// operation is the fault handed to HeadlessInjectFault with no target; loaded is whether
// LoadBitmapToSurface must succeed.
struct LoadCase {
    const char* operation; // fault injected, or "" for none
    bool loaded;
};

// Each case paints a marker at (100,4) of FPS first. A successful load paints over it, and a
// failed one leaves it in place. Either way no bitmap or device context may stay alive.
TEST_F(DisplayDeviceTest, LoadingABitmapLeaksNothingOnAnyPath) {
    StartWindowAndDisplay();
    const LoadCase cases[] = {
        {"", true},       {"GetDesc", false}, {"LoadBitmap", false}, {"CreateCompatibleDC", false},
        {"GetDC", false}, {"BitBlt", false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.operation);
        // Clears the previous case's fault, so each case fails only at its own step.
        HeadlessClearFaults();
        if (*c.operation)
            HeadlessInjectFault(c.operation);
        HeadlessSetPixel(display.fps, 100, 4, 0x123456);
        EXPECT_EQ(LoadBitmapToSurface(display.fps, "FPS"), c.loaded);
        EXPECT_EQ(HeadlessLiveBitmaps(), 0);
        EXPECT_EQ(HeadlessLiveDeviceContexts(), 0);
        EXPECT_EQ(HeadlessPixel(display.fps, 100, 4) != 0x123456u, c.loaded);
    }
    HeadlessClearFaults();
    // A hidden resource makes the load return false without a box; the set-up, as the earlier
    // tests show, is the one that reports it.
    HeadlessHideResource("FONT");
    EXPECT_FALSE(LoadBitmapToSurface(display.font, "FONT"));
    EXPECT_EQ(HeadlessLiveBitmaps(), 0);
    EXPECT_EQ(HeadlessLiveDeviceContexts(), 0);
    EXPECT_TRUE(HeadlessMessageBoxes().empty()); // the loader reports nothing itself
}

// 170 pixels at 4 bits make 85 bytes a row, which a BMP pads to 88, so a loader that gets the row
// stride wrong shows here. Pixel (x,y) has colour (x+y)%16 from a palette of 0x101010*i +
// 0x000301. For example, (5,3) gives index 8, which is 0x808381.
TEST_F(DisplayDeviceTest, ALoadedBitmapLandsPixelForPixel) {
    // 16 colours on diagonals: a copy shifted by a pixel either way, or cut
    // short by one, shows at once.
    IndexedImage image;
    image.width = 170;
    image.height = 8;
    image.bitsPerPixel = 4;
    for (uint32_t i = 0; i < 16; ++i)
        image.palette.push_back(0x101010 * i + 0x000301);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 170; ++x)
            image.pixels.push_back(static_cast<uint8_t>((x + y) % 16));
    // Replaces the FPS resource before the set-up, so the loader reads this picture.
    HeadlessSetResource("FPS", RT_BITMAP_TYPE, EncodeBmp(image));
    StartWindowAndDisplay();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 170; ++x)
            ASSERT_EQ(HeadlessPixel(display.fps, x, y), image.palette[(x + y) % 16]) << x << "," << y;
}

// The first call releases in the logged order and nulls the pointers it frees. The second call
// therefore finds nothing to release and logs nothing.
TEST_F(DisplayDeviceTest, ReleaseFollowsItsOrderAndASecondCallDoesNothing) {
    StartWindowAndDisplay();
    HeadlessClearReleaseLog();
    ReleaseDisplay();
    EXPECT_EQ(HeadlessReleaseLog(), (std::vector<std::string>{"PRIMARY", "FONT", "BACKGROUND", "PAGE", "VIEWPAGE",
                                                              "ANI", "FPS", "DirectDraw"}));
    EXPECT_FALSE(HeadlessDisplayHeld());
    EXPECT_EQ(HeadlessLiveSurfaceCount(), 0);
    EXPECT_EQ(display.dd, nullptr);
    EXPECT_EQ(display.primary, nullptr);
    EXPECT_EQ(display.backbuf, nullptr);
    EXPECT_EQ(display.page, nullptr);

    HeadlessClearReleaseLog();
    ReleaseDisplay();
    EXPECT_TRUE(HeadlessReleaseLog().empty());
}

// A primary that restores in place needs nothing else: no release, and no new creations, locks or
// copies. A marker painted into VIEWPAGE at (7,7) survives, and the copy of the display struct
// shows the surface pointers unchanged.
TEST_F(DisplayDeviceTest, ARestoredPrimaryLeavesTheOffscreenSurfacesAlone) {
    StartWindowAndDisplay();
    const Display before = display;
    const int creates = HeadlessCallCount("CreateSurface");
    const int locks = HeadlessCallCount("Lock");
    const int copies = HeadlessCallCount("BltFast");
    HeadlessSetPixel(display.viewpage, 7, 7, 0xABCDEF);
    HeadlessClearReleaseLog();
    HeadlessSetPrimaryLost(true);

    EXPECT_TRUE(RestoreDisplay());
    EXPECT_EQ(SurfaceIsLost(display.primary), RESULT_OK);
    EXPECT_TRUE(HeadlessReleaseLog().empty());
    EXPECT_EQ(HeadlessCallCount("CreateSurface"), creates);
    EXPECT_EQ(HeadlessCallCount("Lock"), locks);
    EXPECT_EQ(HeadlessCallCount("BltFast"), copies);
    EXPECT_EQ(display.viewpage, before.viewpage);
    EXPECT_EQ(display.page, before.page);
    EXPECT_EQ(display.ani, before.ani);
    EXPECT_EQ(HeadlessPixel(display.viewpage, 7, 7), 0xABCDEFu);
}

// Palette index 0 is black. Row y uses index 1+y, with colour 0x400000 + 0x300*y + 1; for example,
// row 10 is 0x401E01. No row is black, so each cleared row shows as 0.
TEST_F(DisplayDeviceTest, AnUnrestorablePrimaryRebuildsEverythingWithTheProgressReapplied) {
    // An animation strip with a colour of its own on every row, so that
    // each cleared row shows.
    IndexedImage strip;
    strip.width = 5120;
    strip.height = 64;
    strip.palette.push_back(0);
    for (uint32_t y = 0; y < 64; ++y)
        strip.palette.push_back(0x400000 + 0x000300 * y + 1);
    for (int y = 0; y < 64; ++y)
        strip.pixels.insert(strip.pixels.end(), 5120, static_cast<uint8_t>(1 + y));
    HeadlessSetResource("ANI", RT_BITMAP_TYPE, EncodeBmp(strip));
    StartWindowAndDisplay();

    // Halfway through a wipe to page 2 during the closing.
    scene.targetPage = 2;
    // The wipe is halfway: 100 from the top, and 283 = 383 - 100 from the bottom. The closing band
    // runs from row 3 to row 60.
    scene.pageSliding = true;
    scene.slideLine = 100;
    scene.slideLineBottom = 283;
    scene.quitRequested = true;
    scene.aniBandTop = 3;
    scene.aniBandBottom = 60;
    HeadlessClearReleaseLog();
    HeadlessSetPrimaryLost(true);
    // Restore fails, so the whole display is released and built again.
    HeadlessInjectFault("Restore");
    const int creates = HeadlessCallCount("CreateSurface");

    EXPECT_TRUE(RestoreDisplay());
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_EQ(HeadlessReleaseLog(), (std::vector<std::string>{"PRIMARY", "FONT", "BACKGROUND", "PAGE", "VIEWPAGE",
                                                              "ANI", "FPS", "DirectDraw"}));
    // There are 8 live surfaces, but the back buffer comes from GetAttached. That leaves 7
    // creations: PRIMARY and the six off-screen surfaces.
    EXPECT_EQ(HeadlessCallCount("CreateSurface"), creates + 7);
    EXPECT_EQ(HeadlessLiveSurfaceCount(), 8);
    EXPECT_EQ(SurfaceIsLost(display.primary), RESULT_OK);
    // The wipe's own state is left for the frame to continue.
    EXPECT_EQ(scene.slideLine, 100);
    EXPECT_EQ(scene.slideLineBottom, 283);

    // VIEWPAGE: page 2, with rows 0, 2, ..., 98 and 383, 381, ..., 285 in
    // the middle colour.
    for (int y = 0; y < 384; ++y) {
        // Even rows above 100 (0 to 98) and odd rows below 283 (285 to 383) are wiped. For
        // example, row 98 is wiped and row 99 is not, and row 285 is wiped and row 284 is not. The
        // other rows show page 2, which sits at rows 384 and on in PAGE.
        const bool wiped = (y < 100 && y % 2 == 0) || (y > 283 && y % 2 == 1);
        for (int x : {0, 17, 320, 639}) {
            const uint32_t expected = wiped ? MIDDLE_COLOUR : HeadlessPixel(display.page, x, 384 + y);
            ASSERT_EQ(HeadlessPixel(display.viewpage, x, y), expected) << x << "," << y;
        }
    }
    // ANI: reloaded, rows 0..2 and 61..63 cleared again.
    for (int y = 0; y < 64; ++y) {
        // The band from 3 to 60 clears rows 0 to 2 and 61 to 63. The check samples every 7th
        // column of the 5120.
        const bool cleared = y < 3 || y > 60;
        for (int x = 0; x < 5120; x += 7)
            ASSERT_EQ(HeadlessPixel(display.ani, x, y), cleared ? 0u : strip.palette[1 + y]) << x << "," << y;
    }
}

// PAGE can never be created during the rebuild. RestoreDisplay shows only the step's own box; the
// restore message seen earlier comes from the frame. Afterwards nothing is held and the app stops
// running.
TEST_F(DisplayDeviceTest, AFailedRebuildIsReportedAndLeavesNothingHeld) {
    StartWindowAndDisplay();
    HeadlessSetPrimaryLost(true);
    HeadlessInjectFault("Restore");
    HeadlessInjectFault("CreateSurface", "PAGE", FaultMode::Always);

    EXPECT_FALSE(RestoreDisplay());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"CreateSurface (PAGE) failed! Terminate application!"});
    EXPECT_FALSE(HeadlessDisplayHeld());
    EXPECT_EQ(HeadlessLiveSurfaceCount(), 0);
    EXPECT_FALSE(app.running);
}

} // namespace
