// A build's bundle in the host stand-in on a real (virtual) X display: the
// hosted plug-in's editor window appears beside the host window, hides and
// shows with it, and a Linux editor draws into the X window it is handed.
#include "../../support/DisplayRun.h"
#include "EditorSession.h"
#include "MockVst.h"
#include "ScreenShot.h"
#include "x11_support.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

// Our plug-in's editor draws its text through fontconfig, which keeps pieces
// of its configuration for the life of the process where LeakSanitizer cannot
// see them. The plug-in's own copy of this hook does not reach the program.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using qeb::os::Window;
using qeb::os::WindowRect;

// The wrapper build the bundle holds, and its hosted plug-in's file name.
constexpr const char* kProduct = "Qeb Lowfenn2";
constexpr std::uint32_t kMockEditorColour = 0x20C040;

// A bundle folder with the build's code and the given plug-in to host.
class Bundle
{
public:
    explicit Bundle(const std::filesystem::path& hosted)
    {
        char pattern[] = "/tmp/qeb-x11-XXXXXX";
        root_ = mkdtemp(pattern) ? pattern : "/tmp";
        folder_ = root_ / (std::string(kProduct) + ".dpm");
        std::filesystem::create_directories(folder_ / "Contents" / "x86_64-linux");
        std::filesystem::create_directories(folder_ / "Contents" / "Resources");
        std::filesystem::create_symlink(QEB_WRAPPER_MODULE,
                                        folder_ / "Contents" / "x86_64-linux" / (std::string(kProduct) + ".so"));
        std::filesystem::create_symlink(hosted, folder_ / "Contents" / "Resources" / (std::string(kProduct) + ".vst"));
    }
    ~Bundle()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::string Folder() const { return folder_.string(); }

private:
    std::filesystem::path root_;
    std::filesystem::path folder_;
};

class HostedEditorX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QEB_NEED_X_DISPLAY(shot.IsOpen());
    }

    // Opens the bundle, instantiates the stereo real-time type and shows its
    // editor beside the host window.
    void Show(const Bundle& bundle)
    {
        ASSERT_EQ(host.Open(bundle.Folder()), kPlugInNoErr) << host.LoadError();
        instance = host.Instantiate(1, dpl::Connections::Stereo);
        ASSERT_NE(instance, nullptr);
        std::string error;
        session = dpl::EditorSession::Open(*instance, "test", &error);
        ASSERT_NE(session, nullptr) << error;
        ASSERT_NE(session->EditorWindow(), nullptr);
    }

    // Turns the host's loop until the editor window's visibility is as wanted:
    // the wrapper's timer looks every 0.1 s.
    bool TurnUntilEditorVisible(bool visible)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (session->EditorWindow()->IsVisible() != visible && std::chrono::steady_clock::now() < end) {
            session->Turn(host);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        session->Screen().Sync();
        return session->EditorWindow()->IsVisible() == visible;
    }

    std::uint32_t Pixel(std::uint32_t rgb) { return session->Screen().PixelOf(rgb); }

    qeb::os::testing::ScreenShot shot;
    dpl::DplHost host;
    dpl::Instance* instance = nullptr;
    std::unique_ptr<dpl::EditorSession> session; // goes before the host
};

TEST_F(HostedEditorX11Test, TheEditorWindowAppearsBelowTheHostWindowAndHidesWithIt)
{
    Bundle bundle(QEB_GLOWMERE2_SO);
    Show(bundle);
    // The effect's own editor, 440 x 420: lower than the host window, so just
    // below it, centred.
    const WindowRect& h = session->HostWindow()->Bounds();
    const WindowRect& e = session->EditorWindow()->Bounds();
    EXPECT_EQ(e, (WindowRect {h.bottom + 2, h.left + 100, h.bottom + 422, h.left + 540}));

    const int editorX = (e.left + e.right) / 2, editorY = (e.top + e.bottom) / 2;
    const int hostX = h.left + 10, hostY = h.top + 10;
    const std::uint32_t hostColour = Pixel(dpl::EditorSession::kHostColour);
    // The editor paints at its idle, which the host's turns deliver.
    for (int i = 0; i < 10; ++i) {
        session->Turn(host);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    session->Screen().Sync();
    const std::uint32_t shown = shot.Pixel(editorX, editorY);
    EXPECT_NE(shown, 0u) << "the panel is drawn";
    EXPECT_NE(shown, hostColour);
    EXPECT_EQ(shot.Pixel(hostX, hostY), hostColour);

    session->HostWindow()->Hide();
    ASSERT_TRUE(TurnUntilEditorVisible(false));
    EXPECT_NE(shot.Pixel(editorX, editorY), shown);
    EXPECT_NE(shot.Pixel(hostX, hostY), hostColour);

    session->HostWindow()->Show();
    ASSERT_TRUE(TurnUntilEditorVisible(true));

    instance->Process()->HostSetViewPort(nullptr);
    session->Screen().Sync();
    EXPECT_EQ(session->EditorWindow(), nullptr);
    EXPECT_EQ(session->Screen().ErrorCount(), 0);
}

TEST_F(HostedEditorX11Test, ALinuxEditorDrawsIntoTheXWindowItIsHanded)
{
    void* mockHandle = dlopen(QEB_MOCK_VST, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mockHandle, nullptr) << dlerror();
    reinterpret_cast<MockVstResetProc>(dlsym(mockHandle, "QebMockVstReset"))();
    MockVstState& mock = *reinterpret_cast<MockVstStateProc>(dlsym(mockHandle, "QebMockVstState"))();
    mock.flags |= effFlagsHasEditor;
    mock.x11Editor = true;
    mock.editorRgb = kMockEditorColour;

    {
        Bundle bundle(QEB_MOCK_VST);
        Show(bundle);
        const Window* editor = session->EditorWindow();
        EXPECT_EQ(mock.editOpenPtr, static_cast<intptr_t>(editor->NativeHandle()));
        EXPECT_NE(mock.x11EditorWindow, 0u);
        const WindowRect& h = session->HostWindow()->Bounds();
        const WindowRect& e = editor->Bounds();
        EXPECT_EQ(e, (WindowRect {h.bottom + 2, h.left + 170, h.bottom + 152, h.left + 470}));
        EXPECT_EQ(shot.Pixel(e.left + 1, e.top + 1), Pixel(kMockEditorColour));
        EXPECT_EQ(shot.Pixel(e.right - 1, e.bottom - 1), Pixel(kMockEditorColour));

        session->HostWindow()->Hide();
        ASSERT_TRUE(TurnUntilEditorVisible(false));
        EXPECT_NE(shot.Pixel(e.left + 1, e.top + 1), Pixel(kMockEditorColour));

        instance->Process()->HostSetViewPort(nullptr);
        session->Screen().Sync();
        EXPECT_EQ(mock.x11EditorWindow, 0u);
        EXPECT_EQ(mock.x11Errors, 0);
        EXPECT_EQ(session->Screen().ErrorCount(), 0);
        session.reset();
        host.Close();
    }
    dlclose(mockHandle);
}

// Each write of a control is a change the host records: a preset step writes
// each control it changed once, whether the plug-in's display update or its
// notice of the change reaches the control first, and no other control; also
// where the host hands the writes back only once the plug-in's call returned.
class PresetStepX11Test : public HostedEditorX11Test, public ::testing::WithParamInterface<bool>
{
};

TEST_P(PresetStepX11Test, APresetStepInTheEditorReachesTheHostsControls)
{
    Bundle bundle(QEB_GLOWMERE2_SO);
    Show(bundle);
    host.SetDeferredHandBack(GetParam());
    // "saturation", parameter 4, is the process's control 6.
    constexpr long kSaturationControl = 4 + 2;
    EXPECT_EQ(instance->ControlText(kSaturationControl), "20.00  %     ");
    for (int i = 0; i < 10; ++i)
        session->Turn(host);
    qeb::host::testing::Pointer pointer(shot.Connection(),
                                        static_cast<xcb_window_t>(session->EditorWindow()->NativeHandle()));
    ASSERT_TRUE(pointer.Available()) << "the X server has no XTest extension";
    const auto controls = [&] {
        std::vector<int32_t> values;
        for (long control = 1; control <= instance->Process()->HostGetNumControls(); ++control)
            values.push_back(instance->GetControl(control));
        return values;
    };
    // Steps right on the preset bar's rocker from "Current": to "Default"
    // (the same values), "preamp1" (saturation 0.75), "preamp2" (saturation
    // and shape), then "mix1", which changes nine values.
    const size_t changes[] = {0, 1, 2, 9};
    for (size_t step = 0; step < std::size(changes); ++step) {
        const std::vector<int32_t> before = controls();
        host.ClearAutomationLog();
        pointer.MoveTo(334, 405);
        session->Turn(host);
        pointer.Press();
        session->Turn(host);
        pointer.Release();
        for (int i = 0; i < 5; ++i)
            session->Turn(host);
        const std::vector<int32_t> after = controls();
        std::vector<std::pair<long, int32_t>> changed;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i])
                changed.emplace_back(static_cast<long>(i) + 1, after[i]);
        std::vector<std::pair<long, int32_t>> written;
        for (const dpl::AutomationEntry& entry : host.AutomationLog())
            written.emplace_back(entry.index, entry.value);
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, changed) << "step " << step;
        EXPECT_EQ(changed.size(), changes[step]) << "step " << step;
        if (step == 1) {
            EXPECT_EQ(instance->ControlText(kSaturationControl), "75.00  %     ");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HandBack, PresetStepX11Test, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Later" : "AtOnce"; });

TEST_F(HostedEditorX11Test, ClosingTheHostWindowEndsTheSession)
{
    Bundle bundle(QEB_GLOWMERE2_SO);
    Show(bundle);
    shot.RequestClose(static_cast<xcb_window_t>(session->HostWindow()->NativeHandle()));
    shot.Sync();
    session->Screen().Sync();

    session->Run(host, 0.0); // until the host window is closed
    EXPECT_TRUE(session->HostWindowClosed());
}

} // namespace
