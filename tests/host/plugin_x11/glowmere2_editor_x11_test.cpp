// Our plug-in's editor as a host and a user meet it: loaded from the built
// file, opened in a window of the host's, driven with the pointer through
// XTest and watched through the host callback and the window's pixels.
#include "../../support/DisplayRun.h"
#include "EditorWindow.h"
#include "TestTone.h"
#include "key_watcher.h"
#include "x11_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using qeb::host::testing::Children;
using qeb::host::testing::Pointer;

// Places on the panel, in editor pixels.
struct Place
{
    int left, top, right, bottom;
    int centreX() const { return (left + right) / 2; }
    int centreY() const { return (top + bottom) / 2; }
};

// The "highFreq" knob (parameter 11) sits at (262, 199); its size is its
// strip's width by a 51st of its height.
constexpr int kKnobParameter = 11;
constexpr int kKnobLeft = 262, kKnobTop = 199, kKnobResource = 13178;
constexpr int kKnobFrames = 51;
// The about box's hot area, and the about picture shown from the editor's
// top-left corner.
constexpr Place kAboutHotArea {131, 374, 312, 391};
constexpr int kAboutResource = 13143;
constexpr int kBackgroundResource = 13128;
// The needle meters' faces at (50, 31) and (260, 31), 128 x 90 or so.
constexpr Place kMeters {50, 31, 388, 121};

// The "highFreq" read-out under it, the "low on" button, and the rocker's
// right half (the next preset).
constexpr Place kKnobReadout {253, 237, 308, 251};
constexpr Place kLowOn {97, 266, 134, 286};
constexpr Place kRockerRight {327, 398, 341, 412};
constexpr Place kRocker {310, 398, 341, 412};
// The preset bar's name field.
constexpr Place kNameField {171, 399, 289, 412};

// Keysyms of the keys that move the caret, end an edit, or hold a modifier.
constexpr xcb_keysym_t kHomeKey = 0xff50, kLeftKey = 0xff51, kEndKey = 0xff57, kDeleteKey = 0xffff;
constexpr xcb_keysym_t kReturnKey = 0xff0d, kEscapeKey = 0xff1b, kSpaceKey = ' ', kF5Key = 0xffc2;
constexpr xcb_keysym_t kControlKey = 0xffe3, kAltKey = 0xffe9, kUpKey = 0xff52, kTabKey = 0xff09;

// A linear drag counts 500 pixels for the whole range, moving up or right.
constexpr double kValuePerPixel = 1.0 / 500.0;

// Per colour channel, what a screenshot may differ from the reference by
// (anti-aliasing and font rasterising across library versions), and the
// share of pixels allowed beyond it.
constexpr int kReferenceTolerance = 8;
constexpr double kReferenceShareBeyond = 0.001;

std::string ResourcePath(int id) { return std::string(QEB_RESOURCES_DIR) + "/" + std::to_string(id) + ".png"; }

std::optional<RgbImage> Resource(int id)
{
    if (!std::filesystem::exists(ResourcePath(id)))
        return std::nullopt;
    RgbImage image = RgbImage::readPng(ResourcePath(id));
    if (image.empty())
        return std::nullopt;
    return image;
}

class Glowmere2EditorX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No stored default preset or bank of the user's may change what
        // the editor shows.
        char pattern[] = "/tmp/qeb-editor-x11-XXXXXX";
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
        window.reset();
        host.close();
        std::error_code ignored;
        std::filesystem::remove_all(config, ignored);
    }

    // Opens the editor and idles until it has drawn itself.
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

    // Idles until two screenshots in a row agree, and returns the last.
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

    // The part of a screenshot inside a place.
    static RgbImage Crop(const RgbImage& image, const Place& place)
    {
        RgbImage part {place.right - place.left, place.bottom - place.top, {}};
        for (int y = place.top; y < place.bottom; ++y)
            for (int x = place.left; x < place.right; ++x)
                part.pixels.push_back(image.at(x, y));
        return part;
    }

    // A left click at an editor point, each step handled by the editor.
    void Click(int x, int y)
    {
        Pointer pointer(window->connection(), window->window());
        pointer.MoveTo(x, y);
        window->turn();
        pointer.Press();
        window->turn();
        pointer.Release();
        window->turn();
    }

    // Keys through XTest, each pressed and let go and handled by the editor;
    // they go where the server's keyboard focus sends them.
    void Type(std::initializer_list<xcb_keysym_t> keysyms)
    {
        xcb_connection_t* connection = window->connection();
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        for (const xcb_keysym_t keysym : keysyms) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
            if (!codes || codes[0] == XCB_NO_SYMBOL) {
                ADD_FAILURE() << "no key for keysym 0x" << std::hex << keysym;
            } else {
                xcb_test_fake_input(connection, XCB_KEY_PRESS, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                xcb_test_fake_input(connection, XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                qeb::host::testing::Sync(connection);
                window->turn();
            }
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
    }

    std::string ProgramName()
    {
        char name[kVstMaxProgNameLen + 1] = {};
        host.dispatch(effGetProgramName, 0, 0, name);
        return name;
    }

    Place Knob() const
    {
        const std::optional<RgbImage> strip = Resource(kKnobResource);
        const int width = strip ? strip->width : 37;
        const int height = strip ? strip->height / kKnobFrames : 37;
        return {kKnobLeft, kKnobTop, kKnobLeft + width, kKnobTop + height};
    }

    Place About() const
    {
        const std::optional<RgbImage> about = Resource(kAboutResource);
        return {0, 0, about ? about->width : 416, about ? about->height : 120};
    }

    // A drag on the knob from its centre, `pixels` steps of `step` pixels
    // down (up where negative), each handled by the editor.
    void DragKnob(int step, int pixels)
    {
        Pointer pointer(window->connection(), window->window());
        const Place knob = Knob();
        pointer.MoveTo(knob.centreX(), knob.centreY());
        window->turn();
        pointer.Press();
        window->turn();
        for (int moved = 1; moved <= pixels; ++moved) {
            pointer.MoveTo(knob.centreX(), knob.centreY() + step * moved);
            window->turn();
        }
        pointer.Release();
        window->turn();
    }

    // The calls are one edit: its begin, automation only, and its end.
    static void ExpectOneEdit(const std::vector<VstHost::Call>& calls)
    {
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls.front().opcode, audioMasterBeginEdit);
        EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
        for (size_t i = 1; i + 1 < calls.size(); ++i)
            EXPECT_EQ(calls[i].opcode, audioMasterAutomate) << "call " << i;
    }

    std::vector<VstHost::Call> CallsFor(VstInt32 index) const
    {
        std::vector<VstHost::Call> found;
        for (const VstHost::Call& call : host.calls())
            if ((call.opcode == audioMasterBeginEdit || call.opcode == audioMasterAutomate ||
                 call.opcode == audioMasterEndEdit) &&
                call.index == index)
                found.push_back(call);
        return found;
    }

    std::string config;
    VstHost host;
    std::unique_ptr<EditorWindow> window;
    bool skipped = false;
};

#define SHOW_OR_SKIP()                    \
    do {                                  \
        if (!Show()) {                    \
            QEB_NEED_X_DISPLAY(!skipped); \
            return;                       \
        }                                 \
    } while (0)

TEST_F(Glowmere2EditorX11Test, TheEditorOpensInItsParentAtTheBackgroundsSize)
{
    SHOW_OR_SKIP();
    const ERect& rect = window->editorRect();
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    const std::optional<RgbImage> background = Resource(kBackgroundResource);
    if (background) {
        EXPECT_EQ(window->width(), background->width);
        EXPECT_EQ(window->height(), background->height);
    } else {
        ADD_FAILURE() << "no background picture at " << ResourcePath(kBackgroundResource);
    }
    // One child of the host's window, covering it.
    const std::vector<xcb_window_t> children = Children(window->connection(), window->window());
    ASSERT_EQ(children.size(), 1u);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
        window->connection(), xcb_get_geometry(window->connection(), children[0]), nullptr);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->x, 0);
    EXPECT_EQ(geometry->y, 0);
    EXPECT_EQ(geometry->width, window->width());
    EXPECT_EQ(geometry->height, window->height());
    std::free(geometry);
}

TEST_F(Glowmere2EditorX11Test, AParentThatIsNoWindowIsRefusedAndLeavesNothingOpen)
{
    SHOW_OR_SKIP();
    window->closeEditor();
    xcb_connection_t* connection = window->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t gone = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, gone, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_destroy_window(connection, gone);
    window->sync();
    const size_t topLevels = Children(connection, root).size();
    for (const std::uintptr_t id : {std::uintptr_t{gone}, std::uintptr_t{0x3fffffff}}) {
        EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(id)), 0) << "window 0x" << std::hex << id;
        host.editorIdle();
        window->sync();
        EXPECT_EQ(Children(connection, root).size(), topLevels);
        EXPECT_TRUE(Children(connection, window->window()).empty());
    }
    EXPECT_EQ(window->xErrors(), 0);

    // The host's own window still takes the editor.
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t{window->window()})), 1);
    host.editorIdle();
    window->sync();
    EXPECT_EQ(Children(connection, window->window()).size(), 1u);
    host.editorClose();
    window->sync();
    EXPECT_TRUE(Children(connection, window->window()).empty());
    EXPECT_EQ(window->xErrors(), 0);
}

TEST_F(Glowmere2EditorX11Test, ADraggedKnobMovesAndReachesTheHostAsBeginAutomateEnd)
{
    SHOW_OR_SKIP();
    Pointer pointer(window->connection(), window->window());
    ASSERT_TRUE(pointer.Available()) << "the X server has no XTest extension";
    const Place knob = Knob();
    const RgbImage before = Settle();
    const float start = host.getParameter(kKnobParameter);
    // Upwards from low values, downwards from high ones, 40 pixels.
    const int step = start < 0.5f ? -1 : 1;
    constexpr int kPixels = 40;
    host.clearCalls();
    DragKnob(step, kPixels);
    const RgbImage after = Settle();

    const float end = host.getParameter(kKnobParameter);
    EXPECT_NEAR(end - start, -step * kPixels * kValuePerPixel, 1e-3);
    const std::vector<VstHost::Call> calls = CallsFor(kKnobParameter);
    ExpectOneEdit(calls);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_FLOAT_EQ(calls[calls.size() - 2].opt, end);
    EXPECT_EQ(host.countCalls(audioMasterBeginEdit), 1);
    EXPECT_EQ(host.countCalls(audioMasterEndEdit), 1);
    // The knob shows another frame.
    EXPECT_GT(compareImages(Crop(before, knob), Crop(after, knob), 0).pixelsBeyond, 0);
}

TEST_F(Glowmere2EditorX11Test, HostAutomationMovesTheKnob)
{
    SHOW_OR_SKIP();
    const Place knob = Knob();
    host.setParameter(kKnobParameter, 0.0f);
    const RgbImage low = Settle();
    host.setParameter(kKnobParameter, 1.0f);
    const RgbImage high = Settle();
    EXPECT_GT(compareImages(Crop(low, knob), Crop(high, knob), 0).pixelsBeyond, 0);
    // Its read-out follows: "2000Hz" against "12000Hz".
    EXPECT_GT(compareImages(Crop(low, kKnobReadout), Crop(high, kKnobReadout), 0).pixelsBeyond, 0);
    host.setParameter(kKnobParameter, 0.0f);
    const RgbImage again = Settle();
    EXPECT_EQ(compareImages(Crop(low, knob), Crop(again, knob), 0).pixelsBeyond, 0);
    EXPECT_EQ(compareImages(Crop(low, kKnobReadout), Crop(again, kKnobReadout), 0).pixelsBeyond, 0);
}

TEST_F(Glowmere2EditorX11Test, AfterADragAClickAndAStepTheEditorLooksAsAFreshOneDoes)
{
    SHOW_OR_SKIP();
    Pointer pointer(window->connection(), window->window());
    ASSERT_TRUE(pointer.Available()) << "the X server has no XTest extension";
    // The rocker stepped to the next preset, a knob dragged up and back part
    // of the way, and the "low on" button switched.
    Click(kRockerRight.centreX(), kRockerRight.centreY());
    const float lowOn = host.getParameter(6);
    const float knobStart = host.getParameter(kKnobParameter);
    const Place knob = Knob();
    pointer.MoveTo(knob.centreX(), knob.centreY());
    window->turn();
    pointer.Press();
    window->turn();
    for (int moved = 1; moved <= 60; ++moved) {
        pointer.MoveTo(knob.centreX() + moved % 7, knob.centreY() - (moved <= 40 ? moved : 80 - moved));
        window->turn();
    }
    pointer.Release();
    window->turn();
    Click(kLowOn.centreX(), kLowOn.centreY());
    // The pointer away from everything, so that no hover image differs.
    pointer.MoveTo(5, 150);
    window->turn();
    const RgbImage used = Settle();
    EXPECT_EQ(host.getParameter(6), lowOn < 0.5f ? 1.0f : 0.0f);
    // It ended 24 pixels right and up of the press: (4 right) + (20 up).
    EXPECT_NEAR(host.getParameter(kKnobParameter) - knobStart, 24 * kValuePerPixel, 1e-3);

    // Closed and opened again, the editor draws everything afresh from the
    // effect's state: no trail of the drag, no stale image, the same preset.
    window.reset();
    SHOW_OR_SKIP();
    const RgbImage fresh = Settle();
    const ImageDifference difference = compareImages(used, fresh, 0);
    EXPECT_EQ(difference.pixelsBeyond, 0) << "largest channel difference " << difference.largestChannelDifference;
}

TEST_F(Glowmere2EditorX11Test, RockerStepsReachTheHostAsTheChangedParametersOnly)
{
    SHOW_OR_SKIP();
    Pointer pointer(window->connection(), window->window());
    ASSERT_TRUE(pointer.Available()) << "the X server has no XTest extension";
    host.clearCalls();
    // "Current" to "Default", the same values; then to "preamp1", which
    // differs only in its saturation.
    Click(kRockerRight.centreX(), kRockerRight.centreY());
    Click(kRockerRight.centreX(), kRockerRight.centreY());
    // The pointer away from the rocker, so that no hover image stays for the
    // pictures of the tests after this one.
    pointer.MoveTo(5, 150);
    window->turn();
    std::vector<std::pair<VstInt32, float>> told;
    for (const VstHost::Call& call : host.calls())
        if (call.opcode == audioMasterAutomate)
            told.emplace_back(call.index, call.opt);
    EXPECT_EQ(told, (std::vector<std::pair<VstInt32, float>> {{4, 0.75f}}));
    EXPECT_EQ(host.getParameter(4), 0.75f);
}

// A user clicks into the name field, edits the name in its middle with the
// caret keys and then clicks into another window: the name is the program's,
// and the field shows it as a freshly opened editor does, without a caret.
TEST_F(Glowmere2EditorX11Test, ANameEditedAtTheCaretIsKeptWhenAnotherWindowTakesTheFocus)
{
    SHOW_OR_SKIP();
    Pointer pointer(window->connection(), window->window());
    ASSERT_TRUE(pointer.Available()) << "the X server has no XTest extension";
    const std::string name = ProgramName();
    ASSERT_GE(name.size(), 2u);
    Click(kNameField.centreX(), kNameField.centreY());
    pointer.MoveTo(5, 150);
    window->turn();
    // The first letter replaced by "k", and an "x" before the last.
    Type({kHomeKey, kDeleteKey, 'k', kEndKey, kLeftKey, 'x'});
    const std::string edited = "k" + name.substr(1, name.size() - 2) + "x" + name.back();
    EXPECT_EQ(ProgramName(), name) << "nothing is committed while the field is edited";

    xcb_connection_t* connection = window->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t other = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, other, root, 600, 600, 20, 20, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection, other);
    window->sync();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, other, XCB_CURRENT_TIME);
    window->sync();
    const RgbImage left = Settle();
    EXPECT_EQ(ProgramName(), edited);
    EXPECT_EQ(qeb::host::testing::InputFocus(connection), other) << "the edit's end took the focus back";
    xcb_destroy_window(connection, other);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    window->sync();
    EXPECT_EQ(window->xErrors(), 0);

    window.reset();
    SHOW_OR_SKIP();
    const RgbImage fresh = Settle();
    EXPECT_EQ(compareImages(Crop(left, kNameField), Crop(fresh, kNameField), 0).pixelsBeyond, 0);
}

// --- keys the editor does not take are the host's -------------------------------

// A spot of bare panel: a click there is a click on no control.
constexpr Place kPanel {0, 145, 10, 155};

// What the user does, in turn: a click on a place, or keys held together
// (pressed in order, let go in the reverse order, or in the same order).
struct KeyStep
{
    std::optional<Place> click;
    std::vector<xcb_keysym_t> chord;
    bool letGoInOrder = false;
};
KeyStep ClickOn(const Place& place) { return {place, {}}; }
KeyStep Keys(std::vector<xcb_keysym_t> chord) { return {std::nullopt, std::move(chord)}; }
KeyStep KeysLetGoInOrder(std::vector<xcb_keysym_t> chord) { return {std::nullopt, std::move(chord), true}; }

struct HostKeyCase
{
    const char* name;
    std::vector<KeyStep> steps;
    // The presses the host's window got, in order; each with its release.
    std::vector<std::string> hostGets;
    // What the program name became: the old one with this after it.
    std::string appended;
};

void PrintTo(const HostKeyCase& c, std::ostream* out) { *out << c.name; }

const HostKeyCase kHostKeyCases[] = {
    {"NoViewEditedKeysPassTheEditor", {Keys({'s'}), Keys({kSpaceKey})}, {"s", "space"}, ""},
    {"ReturnEndsTheRenameAndSpaceIsTheHostsAgain",
     {ClickOn(kNameField), Keys({'k'}), Keys({kReturnKey}), Keys({kSpaceKey})}, {"space"}, "k"},
    {"EscapeEndsTheRenameAndSpaceIsTheHostsAgain",
     {ClickOn(kNameField), Keys({'k'}), Keys({kEscapeKey}), Keys({kSpaceKey})}, {"space"}, ""},
    {"AClickOnThePanelEndsTheRenameAndSpaceIsTheHostsAgain",
     {ClickOn(kNameField), Keys({'k'}), ClickOn(kPanel), Keys({kSpaceKey})}, {"space"}, "k"},
    {"CtrlSDuringTheRenameIsTheHostsAndTypesNothing",
     {ClickOn(kNameField), Keys({kControlKey, 's'}), Keys({'k'}), Keys({kReturnKey})}, {"Control_L", "C-s"}, "k"},
    {"AltXDuringTheRenameIsTheHostsAndTypesNothing",
     {ClickOn(kNameField), Keys({kAltKey, 'x'}), Keys({kReturnKey})}, {"Alt_L", "A-x"}, ""},
    {"AFunctionKeyDuringTheRenameIsTheHosts", {ClickOn(kNameField), Keys({kF5Key}), Keys({kReturnKey})}, {"F5"}, ""},
    {"UpAndTabDuringTheRenameAreTheHosts",
     {ClickOn(kNameField), Keys({kUpKey}), Keys({kTabKey}), Keys({'k'}), Keys({kReturnKey})}, {"Up", "Tab"}, "k"},
    {"CtrlSLetGoCtrlFirstDuringTheRenameIsTheHosts",
     {ClickOn(kNameField), KeysLetGoInOrder({kControlKey, 's'}), Keys({kReturnKey})}, {"Control_L", "C-s"}, ""},
    {"AHostsKeyHeldWhileReturnEndsTheRenameIsTheHostsWhole",
     {ClickOn(kNameField), Keys({kF5Key, kReturnKey}), Keys({kSpaceKey})}, {"F5", "space"}, ""},
    {"AKeyPressedWhileTheReturnThatEndedTheRenameIsHeldIsTheHosts",
     {ClickOn(kNameField), Keys({'k'}), Keys({kReturnKey, kF5Key}), Keys({kSpaceKey})}, {"F5", "space"}, "k"},
    {"AKeyHeldWhileEscapeEndsTheRenameAndLetGoLastIsTheHosts",
     {ClickOn(kNameField), KeysLetGoInOrder({kEscapeKey, 's'}), Keys({kSpaceKey})}, {"s", "space"}, ""},
};

class HostKeysX11Test : public Glowmere2EditorX11Test, public ::testing::WithParamInterface<HostKeyCase>
{
protected:
    void Chord(const std::vector<xcb_keysym_t>& keysyms, bool letGoInOrder)
    {
        xcb_connection_t* connection = window->connection();
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        std::vector<xcb_keycode_t> held;
        for (const xcb_keysym_t keysym : keysyms) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
            if (!codes || codes[0] == XCB_NO_SYMBOL)
                ADD_FAILURE() << "no key for keysym 0x" << std::hex << keysym;
            else
                held.push_back(codes[0]);
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
        for (const xcb_keycode_t code : held) {
            xcb_test_fake_input(connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            qeb::host::testing::Sync(connection);
            window->turn();
        }
        if (!letGoInOrder)
            std::reverse(held.begin(), held.end());
        for (const xcb_keycode_t code : held) {
            xcb_test_fake_input(connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            qeb::host::testing::Sync(connection);
            window->turn();
        }
    }
};

// The host's window holds the keyboard focus and the pointer rests on the
// editor, as in a host's plug-in window. Whatever the user does there, the
// host gets every key the editor does not use as the key it was, its
// release too, and nothing of a key the editor took; once no name is being
// edited the focus is the host's window's again.
TEST_P(HostKeysX11Test, TheHostGetsTheKeysTheEditorDoesNotTake)
{
    const HostKeyCase& c = GetParam();
    SHOW_OR_SKIP();
    Pointer pointer(window->connection(), window->window());
    ASSERT_TRUE(pointer.Available()) << "the X server has no XTest extension";
    qeb::host::testing::KeyWatcher hostKeys(window->window());
    ASSERT_TRUE(hostKeys.Listening());
    xcb_connection_t* connection = window->connection();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window->window(), XCB_CURRENT_TIME);
    window->sync();
    const std::string name = ProgramName();
    const std::vector<xcb_window_t> editor = Children(connection, window->window());
    ASSERT_EQ(editor.size(), 1u);

    for (const KeyStep& step : c.steps) {
        if (step.click) {
            Click(step.click->centreX(), step.click->centreY());
        } else {
            pointer.MoveTo(kPanel.centreX(), kPanel.centreY());
            window->turn();
            Chord(step.chord, step.letGoInOrder);
        }
    }
    window->sync();
    window->turn();
    EXPECT_EQ(hostKeys.Presses(), c.hostGets);
    EXPECT_EQ(hostKeys.Unpaired(), std::vector<std::string>{}) << "a host that tracks held keys sees these";
    for (const xcb_window_t child : hostKeys.Children())
        EXPECT_EQ(child, editor.front()) << "the key came through the editor's window, as X hands it on";
    EXPECT_EQ(qeb::host::testing::InputFocus(connection), window->window());
    EXPECT_EQ(ProgramName(), name + c.appended);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    window->sync();
    EXPECT_EQ(window->xErrors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, HostKeysX11Test, ::testing::ValuesIn(kHostKeyCases),
                         [](const ::testing::TestParamInfo<HostKeyCase>& info) { return info.param.name; });

// A program name of 24 characters fills its record: Home, a letter and
// Return in the plug-in's own field leave the name as it was, and the field
// shows it as a freshly opened editor does.
TEST_F(Glowmere2EditorX11Test, AFullNameRefusesALetterTypedIntoIt)
{
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWX";
    std::string hostName = full;
    host.dispatch(effSetProgramName, 0, 0, hostName.data());
    ASSERT_EQ(ProgramName(), full);
    SHOW_OR_SKIP();
    Pointer pointer(window->connection(), window->window());
    ASSERT_TRUE(pointer.Available()) << "the X server has no XTest extension";
    Click(kNameField.centreX(), kNameField.centreY());
    pointer.MoveTo(5, 150);
    window->turn();
    Type({kHomeKey, 'k', kReturnKey});
    EXPECT_EQ(ProgramName(), full);
    const RgbImage renamed = Settle();
    EXPECT_EQ(window->xErrors(), 0);

    window.reset();
    SHOW_OR_SKIP();
    EXPECT_EQ(compareImages(Crop(renamed, kNameField), Crop(Settle(), kNameField), 0).pixelsBeyond, 0);
}

TEST_F(Glowmere2EditorX11Test, TheAboutBoxOpensOnAClickOnItsHotAreaAndClosesOnAClickOnIt)
{
    SHOW_OR_SKIP();
    const Place about = About();
    const RgbImage before = Settle();
    Click(kAboutHotArea.centreX(), kAboutHotArea.centreY());
    const RgbImage shown = Settle();
    const std::optional<RgbImage> picture = Resource(kAboutResource);
    if (picture) {
        // The about picture over the panel's top-left corner (away from the
        // version text at its right).
        const Place corner {0, 0, std::min(about.right, 300), std::min(about.bottom, 100)};
        EXPECT_LE(compareImages(Crop(shown, corner), Crop(*picture, corner), kReferenceTolerance).pixelsBeyond, 10);
    }
    EXPECT_GT(compareImages(Crop(before, about), Crop(shown, about), 0).pixelsBeyond, 0);

    Click(about.centreX(), about.centreY());
    const RgbImage closed = Settle();
    EXPECT_EQ(compareImages(before, closed, kReferenceTolerance).pixelsBeyond, 0);
    EXPECT_EQ(window->xErrors(), 0);
}

TEST_F(Glowmere2EditorX11Test, TheMetersMoveWithTheToneFromAnAudioThread)
{
    host.resume();
    SHOW_OR_SKIP();
    const RgbImage rest = Settle();
    TestTone tone(host, 44100.0f, 512);
    tone.start();
    // A third of a second of tone, whatever the machine's speed, with the
    // editor idled as a host idles it.
    while (tone.blocksProcessed() < 30)
        window->run(0.05);
    window->sync();
    const RgbImage moving = window->capture();
    window->closeEditor();
    tone.stop();
    host.suspend();
    ASSERT_FALSE(moving.empty());
    EXPECT_GT(compareImages(Crop(rest, kMeters), Crop(moving, kMeters), kReferenceTolerance).pixelsBeyond, 0);
}

TEST_F(Glowmere2EditorX11Test, TenOpenCloseCyclesLeaveNoWindowAndNoXError)
{
    for (int cycle = 0; cycle < 10; ++cycle) {
        SHOW_OR_SKIP();
        qeb::host::testing::ExpectCleanClose(*window, cycle);
        window.reset();
    }
}

// --- a host that opens the editor from inside its own close -----------------------

// What the user is in the middle of when the host closes the editor, and the
// call that close makes to the host, which answers it by opening the editor
// in a new window of its own.
enum class Unfinished {
    kKnobPressed, // the knob's edit, ended by the close
    kNameEdited,  // a name typed, kept by the close
};

struct ReopenCase
{
    const char* name;
    Unfinished unfinished;
    VstInt32 answeredCall;
};

void PrintTo(const ReopenCase& c, std::ostream* out) { *out << c.name; }

const ReopenCase kReopenCases[] = {
    {"KnobPressedOpenAtItsEndEdit", Unfinished::kKnobPressed, audioMasterEndEdit},
    {"NameEditedOpenAtTheRenamesDisplayUpdate", Unfinished::kNameEdited, audioMasterUpdateDisplay},
};

class HostOpensInsideItsCloseX11Test : public Glowmere2EditorX11Test,
                                       public ::testing::WithParamInterface<ReopenCase>
{
};

TEST_P(HostOpensInsideItsCloseX11Test, TheEditorOpenedThereStaysWorksAndGoesAtItsOwnClose)
{
    SHOW_OR_SKIP();
    // On the first window's connection, which goes with it.
    std::optional<Pointer> pressing(std::in_place, window->connection(), window->window());
    ASSERT_TRUE(pressing->Available()) << "the X server has no XTest extension";
    host.setParameter(kKnobParameter, 0.25f);
    const std::string name = ProgramName();
    if (GetParam().unfinished == Unfinished::kKnobPressed) {
        const Place knob = Knob();
        pressing->MoveTo(knob.centreX(), knob.centreY());
        window->turn();
        host.clearCalls();
        pressing->Press();
        window->turn();
        ASSERT_EQ(host.countCalls(audioMasterBeginEdit), 1) << "the press began no edit";
    } else {
        Click(kNameField.centreX(), kNameField.centreY());
        Type({'k'});
    }

    std::unique_ptr<EditorWindow> reopened;
    int answers = 0;
    host.setReaction([&](const VstHost::Call& call) {
        if (call.opcode != GetParam().answeredCall || answers++)
            return;
        std::string error;
        reopened = EditorWindow::open(host, "Qeb Glowmere2", &error);
        EXPECT_NE(reopened, nullptr) << error;
    });
    const xcb_window_t closedParent = window->window();
    window->closeEditor();
    host.setReaction(nullptr);
    pressing->Release();
    pressing.reset();
    ASSERT_EQ(answers, 1) << "the close made no such call";
    ASSERT_NE(reopened, nullptr);
    window->sync();
    EXPECT_TRUE(Children(window->connection(), closedParent).empty()) << "the closed window stays";
    EXPECT_EQ(window->xErrors(), 0);
    window = std::move(reopened);
    if (GetParam().unfinished == Unfinished::kNameEdited) {
        EXPECT_EQ(ProgramName(), name + "k") << "the closed window's name is kept";
    }
    Settle();
    EXPECT_EQ(Children(window->connection(), window->window()).size(), 1u);

    // The mouse: a drag on the knob is heard as one edit, and "low on" switches.
    const float knobStart = host.getParameter(kKnobParameter);
    constexpr int kPixels = 20;
    host.clearCalls();
    DragKnob(-1, kPixels);
    EXPECT_NEAR(host.getParameter(kKnobParameter) - knobStart, kPixels * kValuePerPixel, 1e-3);
    ExpectOneEdit(CallsFor(kKnobParameter));
    const float lowOn = host.getParameter(6);
    Click(kLowOn.centreX(), kLowOn.centreY());
    EXPECT_EQ(host.getParameter(6), lowOn < 0.5f ? 1.0f : 0.0f);

    // The keys: a letter typed into the name field and committed by Return.
    const std::string before = ProgramName();
    Click(kNameField.centreX(), kNameField.centreY());
    Type({'x', kReturnKey});
    EXPECT_EQ(ProgramName(), before + "x");

    // The window's own timers run: a wheel step on the rocker goes to the
    // next preset and tilts the rocker, which rests again a moment later.
    Pointer pointer(window->connection(), window->window());
    pointer.MoveTo(kPanel.centreX(), kPanel.centreY());
    const RgbImage atRest = Crop(Settle(), kRocker);
    const std::string renamed = ProgramName();
    pointer.MoveTo(kRockerRight.centreX(), kRockerRight.centreY());
    window->turn();
    pointer.Press(5);
    pointer.Release(5);
    window->turn();
    pointer.MoveTo(kPanel.centreX(), kPanel.centreY());
    EXPECT_NE(ProgramName(), renamed) << "the wheel chose no other preset";
    bool rested = false;
    for (int turn = 0; turn < 200 && !rested; ++turn) {
        usleep(10000);
        window->turn();
        rested = Crop(window->capture(), kRocker).pixels == atRest.pixels;
    }
    EXPECT_TRUE(rested) << "the rocker stays tilted";

    // It draws what a fresh editor draws, and its own close takes its window.
    const RgbImage used = Settle();
    qeb::host::testing::ExpectCleanClose(*window, 0);
    window.reset();
    SHOW_OR_SKIP();
    const RgbImage fresh = Settle();
    const ImageDifference difference = compareImages(used, fresh, 0);
    EXPECT_EQ(difference.pixelsBeyond, 0) << "largest channel difference " << difference.largestChannelDifference;
}

INSTANTIATE_TEST_SUITE_P(Unfinished, HostOpensInsideItsCloseX11Test, ::testing::ValuesIn(kReopenCases),
                         [](const ::testing::TestParamInfo<ReopenCase>& info) { return info.param.name; });

// --- a host that closes the editor from inside a call the editor makes -----------

// A gesture on each kind of control. All of a gesture waits on the editor's
// connection before an idle request (a host's key: one key request), so
// that the calls it makes come in the middle of one dispatch.
enum class Gesture {
    kKnobDrag,           // pressed and dragged upwards
    kKnobWheel,          // one wheel step
    kKnobControlClick,   // back to its default value
    kKnobAltPress,       // the other knob mode: jumps to the pointer's angle
    kOnOffClick,         // the "low on" button
    kKickRecall,         // memory A recalled, after a store and a host write
    kRockerStep,         // the next preset
    kMenuChoice,         // the preset menu's next entry
    kNameReturnKey,      // the edited name committed by Return on the keyboard
    kNameHostReturnKey,  // ... by Return handed in by the host
    kNameClickElsewhere, // ... by a click on the panel
    kNameFocusLoss,      // ... by another window taking the keyboard focus
};

struct GestureCase
{
    const char* name;
    Gesture gesture;
};

void PrintTo(const GestureCase& c, std::ostream* out) { *out << c.name; }

const GestureCase kGestures[] = {
    {"KnobDrag", Gesture::kKnobDrag},
    {"KnobWheel", Gesture::kKnobWheel},
    {"KnobControlClick", Gesture::kKnobControlClick},
    {"KnobAltPress", Gesture::kKnobAltPress},
    {"OnOffClick", Gesture::kOnOffClick},
    {"KickRecall", Gesture::kKickRecall},
    {"RockerStep", Gesture::kRockerStep},
    {"MenuChoice", Gesture::kMenuChoice},
    {"NameReturnKey", Gesture::kNameReturnKey},
    {"NameHostReturnKey", Gesture::kNameHostReturnKey},
    {"NameClickElsewhere", Gesture::kNameClickElsewhere},
    {"NameFocusLoss", Gesture::kNameFocusLoss},
};

// The memory buttons A, the preset menu (its entries are 16 pixels high, the
// current one opens under the pointer), and a place on the panel away from
// every control.
constexpr Place kStoreA {349, 398, 361, 412};
constexpr Place kRecallA {371, 398, 383, 412};
constexpr Place kPresetMenu {290, 397, 300, 411};
constexpr int kMenuEntryHeight = 16;
constexpr int kAwayX = 5, kAwayY = 150;
// Return as a host hands it in: the 2.x virtual key.
constexpr VstIntPtr kHostReturnKey = 4;
constexpr VstInt32 kLowOnParameter = 6;
constexpr VstInt32 kHostParameters = 28;

// What a host can read of the effect.
struct EffectState
{
    std::vector<float> parameters;
    std::string name;
    VstInt32 program = 0;
    bool operator==(const EffectState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EffectState& state)
{
    out << "program " << state.program << " \"" << state.name << "\":";
    for (const float value : state.parameters)
        out << ' ' << value;
    return out;
}

std::string Describe(const VstHost::Call& call)
{
    return "{opcode " + std::to_string(call.opcode) + ", index " + std::to_string(call.index) + ", value " +
           std::to_string(call.value) + ", opt " + std::to_string(call.opt) + "}";
}

class HostClosesEditorX11Test : public Glowmere2EditorX11Test, public ::testing::WithParamInterface<GestureCase>
{
protected:
    // Not what the knob's default or the next preset ("Default") holds, so
    // that a Ctrl-click, a preset step and a recall change it.
    static constexpr float kOffPreset = 0.123f;
    static constexpr float kHostWrite = 0.9f;
    static constexpr int kDragPixels = 4;

    // What the host does at the call it reacts to.
    enum class Answer { kNone, kClose, kCloseAndOpen };

    // The tests close every window between two openings: a connection of
    // their own keeps the X server from resetting, as it does when its last
    // client goes, and from refusing the next opening meanwhile. One that
    // comes during such a reset is refused; a few tries get past it.
    static void SetUpTestSuite()
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            keeper = xcb_connect(nullptr, nullptr);
            if (!xcb_connection_has_error(keeper))
                return;
            xcb_disconnect(keeper);
            keeper = nullptr;
            usleep(20000);
        }
    }

    static void TearDownTestSuite()
    {
        if (keeper)
            xcb_disconnect(keeper);
        keeper = nullptr;
    }

    void SetUp() override
    {
        Glowmere2EditorX11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        host.setParameter(kKnobParameter, kOffPreset);
        void* data = nullptr;
        const VstIntPtr size = host.getChunk(&data);
        ASSERT_GT(size, 0);
        start.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        startState = State();
    }

    EffectState State()
    {
        EffectState state;
        for (VstInt32 i = 0; i < kHostParameters; ++i)
            state.parameters.push_back(host.getParameter(i));
        state.name = ProgramName();
        state.program = host.getProgram();
        return state;
    }

    void FakeKey(xcb_keysym_t keysym, uint8_t type)
    {
        xcb_connection_t* connection = window->connection();
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        if (!codes || codes[0] == XCB_NO_SYMBOL)
            ADD_FAILURE() << "no key for keysym 0x" << std::hex << keysym;
        else
            xcb_test_fake_input(connection, type, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(codes);
        xcb_key_symbols_free(symbols);
        qeb::host::testing::Sync(connection);
    }

    struct At
    {
        int x, y;
    };
    // Where the gesture's control is.
    At Target() const
    {
        switch (GetParam().gesture) {
        case Gesture::kOnOffClick: return {kLowOn.centreX(), kLowOn.centreY()};
        case Gesture::kKickRecall: return {kRecallA.centreX(), kRecallA.centreY()};
        case Gesture::kRockerStep: return {kRockerRight.centreX(), kRockerRight.centreY()};
        case Gesture::kMenuChoice: return {kPresetMenu.centreX(), kPresetMenu.centreY()};
        case Gesture::kNameReturnKey:
        case Gesture::kNameHostReturnKey:
        case Gesture::kNameClickElsewhere:
        case Gesture::kNameFocusLoss: return {kAwayX, kAwayY};
        default: return {Knob().centreX(), Knob().centreY()};
        }
    }

    // What comes before the gesture and makes no call of its own but sets it
    // up: the memory stored and a host write it will undo, or the name field
    // being edited.
    void Prepare()
    {
        switch (GetParam().gesture) {
        case Gesture::kKickRecall:
            Click(kStoreA.centreX(), kStoreA.centreY());
            host.setParameter(kKnobParameter, kHostWrite);
            break;
        case Gesture::kNameReturnKey:
        case Gesture::kNameHostReturnKey:
        case Gesture::kNameClickElsewhere:
        case Gesture::kNameFocusLoss:
            Click(kNameField.centreX(), kNameField.centreY());
            Type({'k'});
            break;
        default:
            break;
        }
        const At target = Target();
        Pointer(window->connection(), window->window()).MoveTo(target.x, target.y);
        window->turn();
    }

    void Play()
    {
        Pointer pointer(window->connection(), window->window());
        const auto [x, y] = Target();
        std::optional<xcb_window_t> other;
        switch (GetParam().gesture) {
        case Gesture::kKnobDrag:
            pointer.Press();
            for (int moved = 1; moved <= kDragPixels; ++moved)
                pointer.MoveTo(x, y - moved);
            pointer.Release();
            break;
        case Gesture::kKnobWheel:
            pointer.Press(4);
            pointer.Release(4);
            break;
        case Gesture::kKnobControlClick:
        case Gesture::kKnobAltPress: {
            const xcb_keysym_t modifier = GetParam().gesture == Gesture::kKnobAltPress ? kAltKey : kControlKey;
            FakeKey(modifier, XCB_KEY_PRESS);
            pointer.Press();
            pointer.Release();
            FakeKey(modifier, XCB_KEY_RELEASE);
            break;
        }
        case Gesture::kMenuChoice:
            pointer.Press();
            pointer.MoveTo(x, y + kMenuEntryHeight);
            pointer.Release();
            break;
        case Gesture::kNameReturnKey:
            FakeKey(kReturnKey, XCB_KEY_PRESS);
            FakeKey(kReturnKey, XCB_KEY_RELEASE);
            break;
        case Gesture::kNameHostReturnKey:
            host.dispatch(effEditKeyDown, 0, kHostReturnKey);
            host.dispatch(effEditKeyUp, 0, kHostReturnKey);
            break;
        case Gesture::kNameFocusLoss: {
            xcb_connection_t* connection = window->connection();
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            other = xcb_generate_id(connection);
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, *other, root, 600, 600, 20, 20, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_map_window(connection, *other);
            window->sync();
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, *other, XCB_CURRENT_TIME);
            break;
        }
        default: // a click
            pointer.Press();
            pointer.Release();
            break;
        }
        // The server hands the events over in its own time: a while for them
        // to arrive, so that they come in one idle, and two more idles for
        // any that come late.
        for (int turn = 0; turn < 3; ++turn) {
            window->sync();
            usleep(turn == 0 ? 20000 : 10000);
            host.editorIdle();
        }
        if (other) {
            xcb_connection_t* connection = window->connection();
            xcb_destroy_window(connection, *other);
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                                XCB_CURRENT_TIME);
            window->sync();
        }
    }

    // The effect as the test started, an editor opened on it and the gesture
    // set up and played; the host answers the gesture's call number `at`
    // (from 1) as told. The calls the gesture made.
    std::vector<VstHost::Call> PlayAnswering(size_t at, Answer answer)
    {
        window.reset();
        std::vector<char> state = start;
        host.setChunk(state.data(), static_cast<VstIntPtr>(state.size()));
        EXPECT_EQ(State(), startState);
        if (!Show()) {
            ADD_FAILURE() << "the editor did not open";
            return {};
        }
        Prepare();
        const xcb_window_t parent = window->window();
        size_t seen = 0;
        host.clearCalls();
        host.setReaction([&, parent](const VstHost::Call& call) {
            if (++seen != at)
                return;
            closingCall = call;
            if (answer == Answer::kClose) {
                window->closeEditor();
            } else if (answer == Answer::kCloseAndOpen) {
                host.editorClose();
                EXPECT_TRUE(host.editorOpen(reinterpret_cast<void*>(std::uintptr_t {parent})));
            }
            heardBeforeAnswer = host.calls().size();
            stateAtAnswer = State();
            childrenAtAnswer = Children(window->connection(), parent);
        });
        Play();
        host.setReaction(nullptr);
        return host.calls();
    }

    // After the host's answer: nothing the gesture does reaches the host, and
    // the effect stays as it was when the answer returned.
    void ExpectNothingHeardAfterTheAnswer()
    {
        const std::vector<VstHost::Call> calls = host.calls();
        ASSERT_GE(calls.size(), heardBeforeAnswer);
        for (size_t i = heardBeforeAnswer; i < calls.size(); ++i)
            ADD_FAILURE() << "heard after the answer to " << Describe(closingCall) << ": " << Describe(calls[i]);
        EXPECT_EQ(State(), stateAtAnswer);
    }

    bool IsPresetAction() const
    {
        const Gesture g = GetParam().gesture;
        return g == Gesture::kKickRecall || g == Gesture::kRockerStep || g == Gesture::kMenuChoice;
    }

    static std::vector<std::pair<VstInt32, float>> Automations(const std::vector<VstHost::Call>& calls)
    {
        std::vector<std::pair<VstInt32, float>> told;
        for (const VstHost::Call& call : calls)
            if (call.opcode == audioMasterAutomate)
                told.emplace_back(call.index, call.opt);
        return told;
    }

    // A preset action is one change of the effect: whole before the host
    // hears of it, and told whole whatever the host answers. It plays what
    // it plays when nobody closes anything, the chunk the host saves
    // restores that, and the host has heard each parameter it changed once.
    void ExpectThePresetActionWhole()
    {
        EXPECT_EQ(stateAtAnswer, recordedState) << "the effect was not whole at " << Describe(closingCall);
        EXPECT_EQ(State(), recordedState);
        const auto told = Automations(host.calls());
        EXPECT_EQ(told, Automations(recorded));
        std::vector<VstInt32> indices;
        for (const auto& t : told)
            indices.push_back(t.first);
        std::sort(indices.begin(), indices.end());
        EXPECT_EQ(std::adjacent_find(indices.begin(), indices.end()), indices.end()) << "a parameter told twice";
        void* data = nullptr;
        const VstIntPtr size = host.getChunk(&data);
        ASSERT_GT(size, 0);
        std::vector<char> saved(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        host.setChunk(saved.data(), static_cast<VstIntPtr>(saved.size()));
        EXPECT_EQ(State(), recordedState) << "the saved chunk restores something else than what played";
    }

    // Where the gesture stops once the host has answered: a preset action
    // goes on to its end, any other gesture ends at the answer.
    void ExpectTheGestureToEndAsItShould()
    {
        if (IsPresetAction())
            ExpectThePresetActionWhole();
        else
            ExpectNothingHeardAfterTheAnswer();
    }

    // The editor shown now works: a click on "low on" switches it, heard as
    // one edit of parameter 6.
    void ExpectTheEditorToWork()
    {
        host.clearCalls();
        const float before = host.getParameter(kLowOnParameter);
        Click(kLowOn.centreX(), kLowOn.centreY());
        EXPECT_EQ(host.getParameter(kLowOnParameter), before < 0.5f ? 1.0f : 0.0f);
        const std::vector<VstHost::Call> calls = CallsFor(kLowOnParameter);
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit);
        EXPECT_EQ(calls[1].opcode, audioMasterAutomate);
        EXPECT_EQ(calls[2].opcode, audioMasterEndEdit);
    }

    // The gesture's calls when nobody closes anything.
    std::vector<VstHost::Call> Record()
    {
        const std::vector<VstHost::Call> calls = PlayAnswering(0, Answer::kNone);
        EXPECT_FALSE(calls.empty()) << "the gesture made no call";
        return calls;
    }

    // Records the gesture's calls, then plays it once for each of them with
    // the host answering that call, and checks after each play.
    void AtEachCall(Answer answer, const std::function<void()>& check)
    {
        ASSERT_TRUE(Pointer(window->connection(), window->window()).Available())
            << "the X server has no XTest extension";
        recorded = Record();
        recordedState = State();
        for (size_t at = 1; at <= recorded.size(); ++at) {
            SCOPED_TRACE(testing::Message() << (answer == Answer::kClose ? "closed" : "closed and opened again")
                                            << " at call " << at << " of " << recorded.size());
            const std::vector<VstHost::Call> calls = PlayAnswering(at, answer);
            ASSERT_GE(calls.size(), at);
            EXPECT_EQ(calls[at - 1].opcode, recorded[at - 1].opcode) << "the gesture went another way";
            check();
        }
    }

    static inline xcb_connection_t* keeper = nullptr;
    std::vector<char> start;
    EffectState startState;
    // The gesture's calls when nobody closes anything, and the effect after them.
    std::vector<VstHost::Call> recorded;
    EffectState recordedState;
    VstHost::Call closingCall {};
    size_t heardBeforeAnswer = 0;
    EffectState stateAtAnswer;
    std::vector<xcb_window_t> childrenAtAnswer;
};

TEST_P(HostClosesEditorX11Test, AtEachCallTheWindowGoesAtOnceAndTheGestureEndsAsItShould)
{
    SHOW_OR_SKIP();
    AtEachCall(Answer::kClose, [&] {
        EXPECT_TRUE(childrenAtAnswer.empty()) << "the editor's window outlived the close";
        ExpectTheGestureToEndAsItShould();
        // A host may go on idling a closed editor.
        for (int turn = 0; turn < 3; ++turn)
            host.editorIdle();
        window->sync();
        EXPECT_TRUE(Children(window->connection(), window->window()).empty());
        EXPECT_EQ(window->xErrors(), 0);
        ExpectTheGestureToEndAsItShould();

        // Opened again, it works.
        window.reset();
        SHOW_OR_SKIP();
        EXPECT_EQ(Children(window->connection(), window->window()).size(), 1u);
        ExpectTheEditorToWork();
    });
}

TEST_P(HostClosesEditorX11Test, AtEachCallAnEditorOpenedAgainInsideItWorks)
{
    SHOW_OR_SKIP();
    AtEachCall(Answer::kCloseAndOpen, [&] {
        // One window of the editor's (the server may give the new one the
        // old one's id), and it stays.
        ASSERT_EQ(childrenAtAnswer.size(), 1u);
        Pointer(window->connection(), window->window()).MoveTo(kAwayX, kAwayY);
        const RgbImage shown = Settle();
        EXPECT_EQ(Children(window->connection(), window->window()), childrenAtAnswer);
        EXPECT_EQ(window->xErrors(), 0);
        ExpectTheGestureToEndAsItShould();

        // It draws the effect's state as another opening does, and works.
        window.reset();
        SHOW_OR_SKIP();
        const RgbImage again = Settle();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(compareImages(shown, again, 0).pixelsBeyond, 0);
        EXPECT_NE(std::count(shown.pixels.begin(), shown.pixels.end(), shown.pixels.front()),
                  static_cast<long>(shown.pixels.size()))
            << "the editor shows one colour";
        ExpectTheEditorToWork();
    });
}

INSTANTIATE_TEST_SUITE_P(Gestures, HostClosesEditorX11Test, ::testing::ValuesIn(kGestures),
                         [](const ::testing::TestParamInfo<GestureCase>& info) { return info.param.name; });

TEST_F(Glowmere2EditorX11Test, TheDefaultEditorLooksLikeItsReference)
{
    SHOW_OR_SKIP();
    const RgbImage shot = Settle();
    const std::string reference = std::string(QEB_REFERENCE_DIR) + "/editor_default.png";
    const std::string actual = std::string(QEB_ACTUAL_DIR) + "/editor_default.actual.png";
    std::string error;
    ASSERT_TRUE(shot.writePng(actual, &error)) << error;
    if (const char* update = std::getenv("QEB_UPDATE_REFERENCE"); update && std::string(update) == "1") {
        std::filesystem::create_directories(QEB_REFERENCE_DIR);
        ASSERT_TRUE(shot.writePng(reference, &error)) << error;
        QEB_EXCUSED_SKIP() << "wrote the reference " << reference;
    }
    const RgbImage expected = RgbImage::readPng(reference, &error);
    ASSERT_FALSE(expected.empty()) << error << "\nrun the test with QEB_UPDATE_REFERENCE=1 to write it from "
                                   << actual;
    const ImageDifference difference = compareImages(expected, shot, kReferenceTolerance);
    ASSERT_TRUE(difference.sameSize) << expected.width << " x " << expected.height << " against " << shot.width
                                     << " x " << shot.height;
    const auto allowed = static_cast<long>(kReferenceShareBeyond * static_cast<double>(shot.pixels.size()));
    EXPECT_LE(difference.pixelsBeyond, allowed)
        << "largest channel difference " << difference.largestChannelDifference << "; the screenshot is " << actual;
}

} // namespace
