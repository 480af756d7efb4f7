// A preset file made through our plug-in's editor on a real X display and
// loaded into a fresh instance: the buttons drive the same dialog program a
// user's desktop offers, here a stand-in `zenity` first on PATH (the module
// carries its own file chooser, so nothing else can answer for it).
#include "../../support/DisplayRun.h"
#include "EditorWindow.h"
#include "TestTone.h"
#include "x11_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using qeb::host::testing::Pointer;

// The preset bar's save and load preset buttons, in editor pixels.
constexpr int kSavePresetX = 94, kLoadPresetX = 153, kBarY = 405;
constexpr int kFrames = 8192;

class PresetFilesX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qeb-preset-x11-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::create_directories(folder + "/config");
        fs::create_directories(folder + "/bin");
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        // The stand-in dialog: notes its arguments and answers the path given
        // in the environment.
        const std::string zenity = folder + "/bin/zenity";
        std::ofstream(zenity) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$QEB_TEST_DIALOG_LOG\"\n"
                                 "printf '%s\\n' \"$QEB_TEST_DIALOG_ANSWER\"\n";
        fs::permissions(zenity, fs::perms::owner_all);
        const char* path = getenv("PATH");
        savedPath = path ? path : "";
        setenv("PATH", (folder + "/bin:" + savedPath).c_str(), 1);
        setenv("QEB_TEST_DIALOG_LOG", (folder + "/dialog.log").c_str(), 1);
        setenv("QEB_TEST_DIALOG_ANSWER", (folder + "/warm.qeb").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("QEB_TEST_DIALOG_LOG");
        unsetenv("QEB_TEST_DIALOG_ANSWER");
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Loads the plug-in afresh; false when there is nothing to test here.
    bool Load(VstHost& host)
    {
        if (!host.load(QEB_GLOWMERE2_SO)) {
            ADD_FAILURE() << host.error();
            return false;
        }
        host.open();
        host.setSampleRate(44100.0f);
        host.setBlockSize(512);
        return (host.effect()->flags & effFlagsHasEditor) != 0;
    }

    // Opens the editor, clicks at an editor point and closes the editor
    // again; false when it could not (noDisplay says whether for want of a
    // display).
    bool ClickInEditor(VstHost& host, int x, int y)
    {
        std::string error;
        EditorWindow::Failure why = EditorWindow::Failure::None;
        auto window = EditorWindow::open(host, "Qeb Glowmere2", &error, &why);
        noDisplay = why == EditorWindow::Failure::NoDisplay;
        if (noDisplay)
            return false;
        EXPECT_NE(window, nullptr) << error;
        if (!window)
            return false;
        for (int turn = 0; turn < 5; ++turn)
            window->turn();
        Pointer pointer(window->connection(), window->window());
        EXPECT_TRUE(pointer.Available());
        pointer.MoveTo(x, y);
        window->turn();
        pointer.Press();
        window->turn();
        pointer.Release();
        // The dialog runs inside the release's handling.
        for (int turn = 0; turn < 5; ++turn)
            window->turn();
        window->closeEditor();
        return true;
    }

    // The test tone's first frames through the effect.
    static std::vector<float> Render(VstHost& host)
    {
        host.resume();
        std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
        for (int i = 0; i < kFrames; ++i)
            inL[i] = inR[i] = TestTone::sample(i, 44100.0f);
        for (int at = 0; at < kFrames; at += 512) {
            float* in[] = {inL.data() + at, inR.data() + at};
            float* out[] = {outL.data() + at, outR.data() + at};
            host.processReplacing(in, out, 512);
        }
        outL.insert(outL.end(), outR.begin(), outR.end());
        return outL;
    }

    std::string folder;
    std::string savedPath;
    bool noDisplay = false;
};

} // namespace

TEST_F(PresetFilesX11Test, APresetSavedInTheEditorSoundsTheSameInAFreshInstance)
{
    std::vector<float> saved;
    {
        VstHost host;
        if (!Load(host))
            GTEST_SKIP() << "the plug-in has no editor";
        // A sound of its own: more drive, another curve, less output.
        host.setParameter(2, 0.83f);
        host.setParameter(5, 0.4f);
        host.setParameter(9, 0.3f);
        if (!ClickInEditor(host, kSavePresetX, kBarY)) {
            QEB_NEED_X_DISPLAY(!noDisplay);
            return;
        }
        saved = Render(host);
        host.close();
    }
    ASSERT_TRUE(fs::exists(folder + "/warm.qeb")) << "the save dialog was not answered";
    EXPECT_EQ(fs::file_size(folder + "/warm.qeb"), 141u);

    std::vector<float> untouched;
    {
        VstHost host;
        ASSERT_TRUE(Load(host));
        untouched = Render(host);
        host.close();
    }
    std::vector<float> loaded;
    {
        VstHost host;
        ASSERT_TRUE(Load(host));
        ASSERT_TRUE(ClickInEditor(host, kLoadPresetX, kBarY));
        EXPECT_EQ(host.getParameter(2), 0.83f);
        loaded = Render(host);
        host.close();
    }
    EXPECT_NE(untouched, saved) << "the saved preset must sound different for the test to mean anything";
    EXPECT_EQ(loaded, saved);

    // The two dialogs, as the stand-in was asked for them.
    std::ifstream log(folder + "/dialog.log");
    const std::string asked((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(asked.find("--title=Save preset\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("--title=Load preset\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("*.qeb"), std::string::npos) << asked;
    // The load dialog started on the file of the save (folder and name
    // remembered across instances through the preferences).
    EXPECT_NE(asked.find("--title=Load preset\n--filename=" + folder + "/warm.qeb\n"), std::string::npos)
        << asked;
}
