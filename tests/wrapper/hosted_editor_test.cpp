// The hosted plug-in's editor through the host stand-in's view port, on the
// headless window model: the host's window system is the one the wrapper
// bundle makes its editor window in.
#include "DplHost.h"
#include "WrapperTestSupport.h"

#include "Window.h"

#include <gtest/gtest.h>

namespace {

using qeb::os::Window;
using qeb::os::WindowRect;
using qeb::os::WindowSystem;
using wrappertest::MockVst;
using wrappertest::TempBundle;
using Opcodes = std::vector<int32_t>;

class HostedEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bundle.PlaceWrapper(wrappertest::BuildModule("Qeb Brightwick2"));
        bundle.PlaceHosted(QEB_MOCK_VST);
        mock->flags |= effFlagsHasEditor;
        ASSERT_EQ(dplHost.Open(bundle.Folder().string()), kPlugInNoErr) << dplHost.LoadError();
        host->Show();
    }

    Window* EditorWindow() const
    {
        for (Window* window : system.WindowsFrontToBack())
            if (window != host)
                return window;
        return nullptr;
    }

    MockVst mock;
    TempBundle bundle {"Qeb Brightwick2"};
    WindowSystem system;
    Window* host = system.CreateWindow(qeb::os::kDocumentWindowClass, 0, {300, 0, 500, 600});
    dpl::DplHost dplHost; // goes first: its instances close their editors
};

TEST_F(HostedEditorTest, TheViewPortOpensTheEditorAgainstTheHostWindowAndTakingItCloses)
{
    const std::pair<long, WindowRect> types[] = {{1, {350, 150, 500, 450}}, {2, {318, 150, 468, 450}}};
    for (const auto& [type, expected] : types) {
        dpl::Instance* instance = dplHost.Instantiate(type, dpl::Connections::Stereo);
        ASSERT_NE(instance, nullptr);
        Rect view {};
        ASSERT_EQ(instance->Process()->HostGetViewRect(&view), kPlugInNoErr);
        EXPECT_EQ(view.bottom, 150);
        EXPECT_EQ(view.right, 300);
        GrafPort port {host};
        ASSERT_EQ(instance->Process()->HostSetViewPort(&port), kPlugInNoErr);
        ASSERT_NE(EditorWindow(), nullptr) << "type " << type;
        EXPECT_EQ(EditorWindow()->Bounds(), expected) << "type " << type;
        mock->calls.clear();
        instance->Process()->HostIdle();
        EXPECT_EQ(mock->DispatchOpcodes(), (Opcodes {effEditIdle}));
        ASSERT_EQ(instance->Process()->HostSetViewPort(nullptr), kPlugInNoErr);
        EXPECT_EQ(EditorWindow(), nullptr);
        dplHost.Release(instance);
    }
}

TEST_F(HostedEditorTest, ReleasingTheInstanceClosesItsEditor)
{
    dpl::Instance* instance = dplHost.Instantiate(1, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    GrafPort port {host};
    instance->Process()->HostSetViewPort(&port);
    ASSERT_NE(EditorWindow(), nullptr);
    dplHost.Release(instance);
    EXPECT_EQ(EditorWindow(), nullptr);
    EXPECT_EQ(host->Group(), system.ClassGroup(qeb::os::kDocumentWindowClass));
}

} // namespace
