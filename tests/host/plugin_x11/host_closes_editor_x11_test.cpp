// A host that closes our plug-in's editor from inside a call the editor makes
// to it, while a pointer gesture of the user's is being handled: the editor's
// window is gone when the close returns, the rest of the gesture reaches
// nothing, and the editor opens again and draws as before.
#include "EditorWindow.h"
#include "x11_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using qeb::host::testing::Children;
using qeb::host::testing::Pointer;

// The "highFreq" knob (parameter 11) and its size, 37 pixels square; the
// rocker's right half (the next preset).
constexpr VstInt32 kKnobParameter = 11;
constexpr int kKnobX = 262 + 18, kKnobY = 199 + 18;
constexpr int kRockerRightX = 334, kRockerRightY = 405;
// Not what the next preset ("Default") holds, so that the step changes it.
constexpr float kOffPreset = 0.123f;

struct Gesture
{
    int x, y;
    // Pixels dragged upwards after the press; none is a click.
    int dragged;
};
constexpr Gesture kKnobDrag {kKnobX, kKnobY, 12};
constexpr Gesture kRockerStep {kRockerRightX, kRockerRightY, 0};

struct CloseCase
{
    const char* name;
    // The host closes the editor when the plug-in first makes this call.
    VstInt32 opcode;
    Gesture gesture;
    // A drag whose first step closed the editor: the rest of it moves nothing.
    bool dragStopsAtClose;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

const CloseCase kCases[] = {
    {"AutomateOfAKnobDrag", audioMasterAutomate, kKnobDrag, true},
    {"BeginEditOfAKnobPress", audioMasterBeginEdit, kKnobDrag, true},
    {"AutomateOfARockerStep", audioMasterAutomate, kRockerStep, false},
    {"UpdateDisplayOfARockerStep", audioMasterUpdateDisplay, kRockerStep, false},
};

class HostClosesEditorX11Test : public ::testing::TestWithParam<CloseCase>
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qeb-host-closes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config = pattern;
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("HOME", config.c_str(), 1);
        ASSERT_TRUE(host.load(QEB_GLOWMERE2_SO)) << host.error();
        host.open();
        host.setSampleRate(44100.0f);
        host.setBlockSize(512);
        if (!(host.effect()->flags & effFlagsHasEditor))
            GTEST_SKIP() << "the plug-in has no editor yet";
    }

    void TearDown() override
    {
        host.setReaction(nullptr);
        window.reset();
        host.close();
        std::error_code ignored;
        std::filesystem::remove_all(config, ignored);
    }

    bool Show()
    {
        std::string error;
        EditorWindow::Failure why = EditorWindow::Failure::None;
        window = EditorWindow::open(host, "Qeb Glowmere2", &error, &why);
        if (why == EditorWindow::Failure::NoDisplay) {
            skipped = true;
            return false;
        }
        EXPECT_NE(window, nullptr) << error;
        if (window)
            Settle();
        return window != nullptr;
    }

    RgbImage Settle()
    {
        RgbImage last;
        for (int turn = 0; turn < 60; ++turn) {
            window->turn();
            window->sync();
            std::string error;
            RgbImage now = window->capture(&error);
            EXPECT_FALSE(now.empty()) << error;
            if (turn >= 2 && now.pixels == last.pixels)
                return now;
            last = std::move(now);
            usleep(10000);
        }
        return last;
    }

    std::string config;
    VstHost host;
    std::unique_ptr<EditorWindow> window;
    bool skipped = false;
};

#define SHOW_OR_SKIP()                          \
    do {                                        \
        if (!Show()) {                          \
            if (skipped)                        \
                GTEST_SKIP() << "no X display"; \
            return;                             \
        }                                       \
    } while (0)

TEST_P(HostClosesEditorX11Test, TheWindowGoesAtOnceTheGestureEndsThereAndTheEditorOpensAgain)
{
    const CloseCase& c = GetParam();
    host.setParameter(kKnobParameter, kOffPreset);
    SHOW_OR_SKIP();
    Pointer pointer(window->connection(), window->window());
    ASSERT_TRUE(pointer.Available()) << "the X server has no XTest extension";
    const xcb_window_t parent = window->window();

    std::optional<VstHost::Call> closing;
    std::optional<size_t> childrenAtClose;
    host.setReaction([&](const VstHost::Call& call) {
        if (closing || call.opcode != c.opcode)
            return;
        closing = call;
        window->closeEditor();
        // The host may take its own window away now.
        childrenAtClose = Children(window->connection(), parent).size();
    });

    host.clearCalls();
    // The whole gesture waits on the editor's connection before the editor
    // sees any of it, so the close comes in the middle of one pass over it.
    pointer.MoveTo(c.gesture.x, c.gesture.y);
    window->turn();
    pointer.Press();
    for (int moved = 1; moved <= c.gesture.dragged; ++moved)
        pointer.MoveTo(c.gesture.x, c.gesture.y - moved);
    pointer.Release();
    window->sync();
    host.editorIdle();
    ASSERT_TRUE(closing.has_value()) << "the gesture made no such call";
    host.setReaction(nullptr);
    EXPECT_EQ(childrenAtClose, 0u) << "the editor's window outlived the close";
    EXPECT_FALSE(window->editorIsOpen());
    // A host may go on idling a closed editor.
    for (int turn = 0; turn < 3; ++turn)
        host.editorIdle();
    window->sync();
    EXPECT_TRUE(Children(window->connection(), parent).empty());
    EXPECT_EQ(window->xErrors(), 0);
    if (c.dragStopsAtClose) {
        EXPECT_EQ(host.countCalls(audioMasterAutomate), c.opcode == audioMasterAutomate ? 1 : 0);
        if (c.opcode == audioMasterAutomate) {
            EXPECT_EQ(host.getParameter(kKnobParameter), closing->opt);
        }
    }

    // Opened again in a new window of the host's, the editor draws the
    // effect's state as every later opening does.
    window.reset();
    SHOW_OR_SKIP();
    EXPECT_EQ(Children(window->connection(), window->window()).size(), 1u);
    pointer = Pointer(window->connection(), window->window());
    pointer.MoveTo(5, 150);
    const RgbImage reopened = Settle();
    window.reset();
    SHOW_OR_SKIP();
    const RgbImage again = Settle();
    ASSERT_FALSE(reopened.empty());
    EXPECT_EQ(compareImages(reopened, again, 0).pixelsBeyond, 0);
    EXPECT_NE(std::count(reopened.pixels.begin(), reopened.pixels.end(), reopened.pixels.front()),
              static_cast<long>(reopened.pixels.size()))
        << "the reopened editor shows one colour";
}

TEST_P(HostClosesEditorX11Test, AnEditorOpenedAgainInsideTheSameCallIsAFreshOne)
{
    const CloseCase& c = GetParam();
    host.setParameter(kKnobParameter, kOffPreset);
    SHOW_OR_SKIP();
    Pointer pointer(window->connection(), window->window());
    ASSERT_TRUE(pointer.Available()) << "the X server has no XTest extension";
    const xcb_window_t parent = window->window();

    bool reopened = false;
    std::vector<xcb_window_t> atReopen;
    host.setReaction([&](const VstHost::Call& call) {
        if (reopened || call.opcode != c.opcode)
            return;
        reopened = true;
        host.editorClose();
        EXPECT_TRUE(host.editorOpen(reinterpret_cast<void*>(std::uintptr_t {parent})));
        atReopen = Children(window->connection(), parent);
    });
    pointer.MoveTo(c.gesture.x, c.gesture.y);
    window->turn();
    host.clearCalls();
    pointer.Press();
    for (int moved = 1; moved <= c.gesture.dragged; ++moved)
        pointer.MoveTo(c.gesture.x, c.gesture.y - moved);
    pointer.Release();
    window->sync();
    host.editorIdle();
    ASSERT_TRUE(reopened) << "the gesture made no such call";
    host.setReaction(nullptr);
    // One window of the editor's (the server may give the new one the old
    // one's id), and it stays.
    ASSERT_EQ(atReopen.size(), 1u);
    pointer.MoveTo(5, 150);
    const RgbImage shown = Settle();
    EXPECT_EQ(Children(window->connection(), parent), atReopen);
    if (c.dragStopsAtClose) {
        // The rest of the gesture reached neither the old knob nor the new one.
        EXPECT_EQ(host.countCalls(audioMasterAutomate), c.opcode == audioMasterAutomate ? 1 : 0);
    }
    window.reset();
    SHOW_OR_SKIP();
    const RgbImage again = Settle();
    EXPECT_EQ(compareImages(shown, again, 0).pixelsBeyond, 0);
    EXPECT_EQ(window->xErrors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, HostClosesEditorX11Test, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

} // namespace
