// vst-host's editor window on a real (virtual) X display, with the mock
// plug-in's X11 editor: the window takes the editor's rectangle, the editor
// gets the window's id and draws in it, a screenshot shows what it drew,
// and closing leaves no window and no X error behind.
#include "../../support/DisplayRun.h"
#include "EditorWindow.h"
#include "MockVst.h"
#include "TestTone.h"
#include "x11_support.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using qeb::host::testing::Children;

constexpr std::uint32_t kMockColour = 0x20C040;
constexpr ERect kMockRect {0, 0, 90, 160}; // top, left, bottom, right

// The mock plug-in, made to have an X11 editor before the host loads it.
class EditorWindowX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library = dlopen(QEB_MOCK_VST, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        reinterpret_cast<MockVstResetProc>(dlsym(library, "QebMockVstReset"))();
        state = reinterpret_cast<MockVstStateProc>(dlsym(library, "QebMockVstState"))();
        state->flags |= effFlagsHasEditor;
        state->x11Editor = true;
        state->editorRect = kMockRect;
        state->editorRgb = kMockColour;
        state->logProcess = false;
        ASSERT_TRUE(host.load(QEB_MOCK_VST)) << host.error();
        host.open();
        host.setSampleRate(44100.0f);
        host.setBlockSize(256);
        host.resume();
    }

    void TearDown() override
    {
        window.reset();
        host.close();
    }

    // Opens the window and idles until the editor's window is up.
    void Show()
    {
        std::string error;
        EditorWindow::Failure why = EditorWindow::Failure::None;
        window = EditorWindow::open(host, "mock", &error, &why);
        QEB_NEED_X_DISPLAY(why != EditorWindow::Failure::NoDisplay);
        ASSERT_NE(window, nullptr) << error;
        window->turn();
        window->sync();
    }

    static bool AllOf(const RgbImage& image, std::uint32_t rgb)
    {
        return !image.empty() && std::all_of(image.pixels.begin(), image.pixels.end(),
                                             [rgb](std::uint32_t p) { return p == rgb; });
    }

    VstHost host; // closed before the mock library goes
    void* library = nullptr;
    MockVstState* state = nullptr;
    std::unique_ptr<EditorWindow> window;
};

TEST_F(EditorWindowX11Test, TheWindowHasTheEditorsSizeAndTheEditorGetsItsId)
{
    Show();
    if (!window)
        return;
    EXPECT_EQ(window->width(), 160);
    EXPECT_EQ(window->height(), 90);
    EXPECT_EQ(state->editOpenPtr, static_cast<intptr_t>(window->window()));
    ASSERT_NE(state->x11EditorWindow, 0u);
    EXPECT_EQ(Children(window->connection(), window->window()), std::vector<xcb_window_t> {state->x11EditorWindow});

    std::string error;
    const RgbImage shot = window->capture(&error);
    ASSERT_FALSE(shot.empty()) << error;
    EXPECT_EQ(shot.width, 160);
    EXPECT_EQ(shot.height, 90);
    EXPECT_TRUE(AllOf(shot, kMockColour)) << std::hex << shot.at(0, 0);
}

TEST_F(EditorWindowX11Test, TheScreenshotFileHoldsTheWindowsPixels)
{
    Show();
    if (!window)
        return;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("editor-" + std::to_string(getpid()) + ".png")).string();
    std::string error;
    ASSERT_TRUE(window->capture(&error).writePng(path, &error)) << error;
    const RgbImage file = RgbImage::readPng(path, &error);
    std::filesystem::remove(path);
    EXPECT_EQ(file.width, 160);
    EXPECT_EQ(file.height, 90);
    EXPECT_TRUE(AllOf(file, kMockColour));
}

TEST_F(EditorWindowX11Test, ClosingSendsEditorCloseThenEffectCloseAndLeavesNoWindowOrError)
{
    Show();
    if (!window)
        return;
    const xcb_window_t parent = window->window();
    window->run(0.05, 100.0);
    window->closeEditor();
    window->sync();
    EXPECT_TRUE(Children(window->connection(), parent).empty());
    EXPECT_FALSE(window->editorIsOpen());
    window->closeEditor(); // a second close asks nothing more of the plug-in
    EXPECT_EQ(window->xErrors(), 0);
    window.reset();
    host.close();

    const std::vector<int32_t> opcodes = state->DispatchOpcodes();
    const auto at = [&](int32_t opcode) { return std::find(opcodes.begin(), opcodes.end(), opcode) - opcodes.begin(); };
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), effEditOpen), 1);
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), effEditClose), 1);
    EXPECT_GE(std::count(opcodes.begin(), opcodes.end(), effEditIdle), 1);
    EXPECT_LT(at(effEditGetRect), at(effEditOpen));
    EXPECT_LT(at(effEditOpen), at(effEditIdle));
    EXPECT_LT(at(effEditIdle), at(effEditClose));
    EXPECT_LT(at(effEditClose), at(effClose));
    EXPECT_EQ(state->x11Errors, 0);
}

TEST_F(EditorWindowX11Test, IdleRequestsComeAtTheChosenRateWithoutBursts)
{
    Show();
    if (!window)
        return;
    // The window's own clock, moved only by its waits: each wait may
    // overshoot by a given time, as on a busy machine.
    double clock = 0.0, overshoot = 0.0;
    window->setPacing({[&] { return clock; }, [&](double until) { clock = std::max(clock, until) + overshoot; }});
    const auto idlesDuring = [&](double seconds, double hz) {
        const auto count = [&] {
            const std::vector<int32_t> opcodes = state->DispatchOpcodes();
            return std::count(opcodes.begin(), opcodes.end(), effEditIdle);
        };
        const auto before = count();
        window->run(seconds, hz);
        return count() - before;
    };
    EXPECT_EQ(idlesDuring(1.0, 32.0), 32);
    EXPECT_EQ(idlesDuring(0.5, 64.0), 32);
    EXPECT_NEAR(idlesDuring(2.0, EditorWindow::kDefaultIdleHz), 60, 1);
    // Waits three idle periods too long: every fourth period gets its idle,
    // and the missed ones are not made up for.
    overshoot = 3.0 / 32.0;
    EXPECT_EQ(idlesDuring(1.0, 32.0), 8);
}

TEST_F(EditorWindowX11Test, RunWithoutATimeEndsWhenTheWindowIsClosed)
{
    Show();
    if (!window)
        return;
    qeb::host::testing::RequestClose(window->connection(), window->window());
    window->run(0.0);
    EXPECT_TRUE(window->closeRequested());
    EXPECT_TRUE(window->editorIsOpen()); // the caller closes the editor
}

TEST_F(EditorWindowX11Test, TheToneRunsThroughThePlugInWhileTheEditorIsOpen)
{
    Show();
    if (!window)
        return;
    TestTone tone(host, 44100.0f, 256);
    tone.start();
    while (tone.blocksProcessed() < 3)
        window->run(0.02);
    window->closeEditor();
    tone.stop();
    const std::int64_t blocks = tone.blocksProcessed();
    EXPECT_EQ(state->processCalls.load(), blocks);
    EXPECT_EQ(state->largestProcess, 256);
    EXPECT_EQ(state->processWhileClosed.load(), 0);
}

TEST_F(EditorWindowX11Test, TenOpenCloseCyclesLeaveNothingBehind)
{
    for (int cycle = 0; cycle < 10; ++cycle) {
        Show();
        if (!window)
            return;
        window->turn();
        qeb::host::testing::ExpectCleanClose(*window, cycle);
        window.reset();
    }
    EXPECT_EQ(state->x11Errors, 0);
}

TEST_F(EditorWindowX11Test, APlugInWithoutAnEditorGetsNoWindow)
{
    host.close();
    reinterpret_cast<MockVstResetProc>(dlsym(library, "QebMockVstReset"))();
    VstHost plain;
    ASSERT_TRUE(plain.load(QEB_MOCK_VST));
    plain.open();
    std::string error;
    EditorWindow::Failure why = EditorWindow::Failure::None;
    EXPECT_EQ(EditorWindow::open(plain, "mock", &error, &why), nullptr);
    EXPECT_EQ(why, EditorWindow::Failure::NoEditor);
    EXPECT_EQ(error, "the plug-in has no editor");
    plain.close();
    const std::vector<int32_t> opcodes = state->DispatchOpcodes();
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), effEditOpen), 0);
}

} // namespace
