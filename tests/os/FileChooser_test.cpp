/*
 * Checks how a file request becomes a zenity or kdialog command line, how that program is run and
 * how its answer is taken back. The argument builders are first compared with literal vectors;
 * later they supply the expected arguments when ProgramFileChooser runs shell scripts from a
 * temporary search path. Those scripts and the tests share one args file, which holds the latest
 * run. RunProgramForOutput is tried alone on system programs, and a scripted chooser is put in
 * place through SetFileChooser and reached through CurrentFileChooser.
 */
#include "FileChooser.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qeb::os {
namespace {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

// The default name is empty, so the folder itself is proposed, with its trailing slash kept:
// "/home/u/banks/".
FileChooserRequest OpenBank()
{
    return {FileChooserMode::Open, "Load bank", "/home/u/banks/", "", "QEB Bank", "qbk"};
}

// The load after a save of that preset: the last file is proposed again.
FileChooserRequest OpenPreset()
{
    return {FileChooserMode::Open, "Load preset", "/home/u/presets/", "warm.qeb", "QEB Preset", "qeb"};
}

// This folder has no trailing slash, so the expected "/home/u/presets/warm.qeb" shows that the
// separator is added when it is missing.
FileChooserRequest SavePreset()
{
    return {FileChooserMode::Save, "Save preset", "/home/u/presets", "warm.qeb", "QEB Preset", "qeb"};
}

TEST(FileChooserArguments, ZenityAndKdialogVectorsAreExact)
{
    // Order matters as much as content. zenity takes the title and path as single "--name=value"
    // words and a filter with label and pattern; kdialog takes them as separate words, with the
    // path and filter following the mode option.
    const struct { const char* what; Args actual; Args expected; } cases[] = {
        {"zenity open", ZenityArguments(OpenBank()),
         {"zenity", "--file-selection", "--title=Load bank", "--filename=/home/u/banks/",
          "--file-filter=QEB Bank (*.qbk) | *.qbk"}},
        {"zenity save", ZenityArguments(SavePreset()),
         {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=Save preset",
          "--filename=/home/u/presets/warm.qeb", "--file-filter=QEB Preset (*.qeb) | *.qeb"}},
        {"zenity open proposing a name", ZenityArguments(OpenPreset()),
         {"zenity", "--file-selection", "--title=Load preset", "--filename=/home/u/presets/warm.qeb",
          "--file-filter=QEB Preset (*.qeb) | *.qeb"}},
        {"kdialog open", KdialogArguments(OpenBank()),
         {"kdialog", "--title", "Load bank", "--getopenfilename", "/home/u/banks/", "QEB Bank (*.qbk)"}},
        {"kdialog open proposing a name", KdialogArguments(OpenPreset()),
         {"kdialog", "--title", "Load preset", "--getopenfilename", "/home/u/presets/warm.qeb",
          "QEB Preset (*.qeb)"}},
        {"kdialog save", KdialogArguments(SavePreset()),
         {"kdialog", "--title", "Save preset", "--getsavefilename", "/home/u/presets/warm.qeb",
          "QEB Preset (*.qeb)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(FileChooserArguments, StoredValuesCannotTurnIntoOptionsOrFolders)
{
    FileChooserRequest request = SavePreset();
    // For zenity the title stays glued to "--title=", and for kdialog it directly follows
    // "--title", so in both it is a value.
    request.title = "--help";
    request.startDirectory = "-rf";           // relative: not a start folder
    request.defaultName = "../../etc/passwd"; // only the name part is proposed
    // Without an extension the filter argument is dropped altogether, so the expected vectors end
    // at the path.
    request.extension.clear();
    // The relative start folder is rejected, so the expected folder is an absolute HOME, or else
    // the root: HOME=/home/u gives "/home/u/passwd", no HOME gives "/passwd".
    const char* home = std::getenv("HOME");
    const std::string folder = std::string(home && home[0] == '/' ? home : "") + "/";
    EXPECT_EQ(ZenityArguments(request),
              (Args{"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=--help",
                    "--filename=" + folder + "passwd"}));
    EXPECT_EQ(KdialogArguments(request),
              (Args{"kdialog", "--title", "--help", "--getsavefilename", folder + "passwd"}));
    // An open proposes the name part alone too.
    request.mode = FileChooserMode::Open;
    EXPECT_EQ(ZenityArguments(request), (Args{"zenity", "--file-selection", "--title=--help",
                                              "--filename=" + folder + "passwd"}));
    EXPECT_EQ(KdialogArguments(request),
              (Args{"kdialog", "--title", "--help", "--getopenfilename", folder + "passwd"}));
}

TEST(FileChooserArguments, StartFolderFallsBackToHomeThenRoot)
{
    // Puts HOME back when the test ends, because other tests in this process read it too.
    const testing::ScopedEnvironment home("HOME");
    FileChooserRequest request = OpenBank();
    request.startDirectory = "";
    home.Set("/home/someone");
    EXPECT_EQ(ChooserStartFolder(request), "/home/someone/");
    home.Clear();
    EXPECT_EQ(ChooserStartFolder(request), "/");
    request.startDirectory = "/a/b";
    EXPECT_EQ(ChooserStartFolder(request), "/a/b/");
}

// Stand-in dialog programs in a folder of their own, used as the search path.
class FakeDialogPrograms : public ::testing::Test
{
protected:
    // The program records each argument on a line of its own, then runs body.
    void Install(const std::string& name, const std::string& body, bool executable = true)
    {
        const std::string path = dir + "/" + name;
        // For a "#!" script $0 is the path it was executed by, so the first recorded line is a
        // full path. The temporary stream closes at the end of this statement; a file still open
        // for writing could not be executed.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << argsFile << "'\n" << body << "\n";
        chmod(path.c_str(), executable ? 0755 : 0644);
    }

    // Gives an empty list if no program has run. An argument containing a newline would come back
    // as two entries.
    Args RecordedArguments() const
    {
        std::ifstream in(argsFile);
        Args lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // These three members are initialized in this order, each from the one before, so they must
    // not be rearranged.
    testing::TemporaryFolder folder;
    const std::string dir = folder.Path();
    const std::string argsFile = dir + "/args";
};

TEST_F(FakeDialogPrograms, AnswerIsTheAbsolutePathWithoutItsNewline)
{
    Install("zenity", "printf '/home/u/banks/my bank.qbk\\n'");
    ProgramFileChooser chooser(dir);
    EXPECT_EQ(chooser.Choose(OpenBank()), "/home/u/banks/my bank.qbk");
    Args expected = ZenityArguments(OpenBank());
    // The builder names the program bare, while the script records the full path found in the
    // search path.
    expected.front() = dir + "/zenity";
    EXPECT_EQ(RecordedArguments(), expected);
}

TEST_F(FakeDialogPrograms, ArgumentsReachTheProgramUntouchedByAnyShell)
{
    Install("kdialog", "printf '/x\\n'");
    FileChooserRequest request = OpenBank();
    // A shell on the way would strip the quotes, expand $HOME and run the substitutions. The
    // recorded words match the built ones only if the vector reaches the program as it is.
    request.title = "it's \"$(touch /tmp/pwned)\"; `id` * $HOME";
    request.startDirectory = "/tmp/a b/$c;d";
    ProgramFileChooser chooser(dir);
    EXPECT_EQ(chooser.Choose(request), "/x");
    Args expected = KdialogArguments(request);
    expected.front() = dir + "/kdialog";
    EXPECT_EQ(RecordedArguments(), expected);
}

TEST_F(FakeDialogPrograms, CancelAndUnusableAnswersGiveNothing)
{
    // Both the exit status and the text must be good: "cancel after printing" has a usable path
    // but status 1, while "two files" exits with 0 but holds a newline between two paths.
    const struct { const char* what; const char* body; } cases[] = {
        {"cancel", "exit 1"},
        {"cancel after printing", "printf '/a/b.qbk\\n'; exit 1"},
        {"empty answer", "exit 0"},
        {"relative answer", "printf 'b.qbk\\n'"},
        {"two files", "printf '/a/b.qbk\\n/a/c.qbk\\n'"},
        {"killed", "kill -9 $$"},
    };
    for (const auto& c : cases) {
        Install("zenity", c.body);
        ProgramFileChooser chooser(dir);
        EXPECT_FALSE(chooser.Choose(OpenBank()).has_value()) << c.what;
    }
}

TEST_F(FakeDialogPrograms, ZenityIsPreferredAndKdialogIsTheFallback)
{
    // One chooser serves the whole test, so it must search again on each call; a result remembered
    // from the empty folder would hide the programs installed later.
    ProgramFileChooser chooser(dir);
    EXPECT_TRUE(chooser.CommandFor(OpenBank()).empty());
    EXPECT_FALSE(chooser.Choose(OpenBank()).has_value());
    EXPECT_FALSE(chooser.HasDialog());

    Install("zenity", "printf '/z\\n'", false); // present but not executable
    EXPECT_FALSE(chooser.HasDialog());
    Install("kdialog", "printf '/k\\n'");
    EXPECT_TRUE(chooser.HasDialog());
    EXPECT_EQ(chooser.CommandFor(OpenBank()).front(), dir + "/kdialog");
    EXPECT_EQ(chooser.Choose(OpenBank()), "/k");

    Install("zenity", "printf '/z\\n'");
    EXPECT_EQ(chooser.CommandFor(OpenBank()).front(), dir + "/zenity");
    EXPECT_EQ(chooser.Choose(OpenBank()), "/z");
}

TEST_F(FakeDialogPrograms, RelativeAndEmptySearchPathEntriesAreSkipped)
{
    Install("zenity", "printf '/z\\n'");
    const auto saved = fs::current_path();
    fs::current_path(dir);
    // Splits into "", "." and "bin". The working directory holds an executable zenity, so reading
    // either of the first two as the current folder would find it.
    ProgramFileChooser chooser(":.:bin");
    EXPECT_TRUE(chooser.CommandFor(OpenBank()).empty());
    EXPECT_FALSE(chooser.HasDialog());
    fs::current_path(saved);
}

TEST(RunProgramForOutput, CollectsOutputAndRefusesTooMuch)
{
    // The output "a b" plus newline is 4 bytes: a limit of 100 admits it, and a limit of 3 gives
    // no result rather than a shortened one.
    EXPECT_EQ(RunProgramForOutput("/bin/echo", {"echo", "a b"}, 100), "a b\n");
    EXPECT_FALSE(RunProgramForOutput("/bin/echo", {"echo", "a b"}, 3).has_value());
    EXPECT_FALSE(RunProgramForOutput("/nonexistent/program", {"program"}, 100).has_value());
    EXPECT_FALSE(RunProgramForOutput("/bin/false", {"false"}, 100).has_value());
}

TEST(RunProgramForOutput, ProgramStartsWithNoSignalBlocked)
{
    // A signal mask is inherited through fork and exec, so SIGTERM blocked here would stay blocked
    // in the program unless the runner clears it.
    sigset_t blocked, saved;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &saved), 0);
    // /proc/self is grep's own entry, so this reads the started program's mask. An inherited
    // SIGTERM, signal 15, would show as 0000000000004000.
    const auto status = RunProgramForOutput("/bin/grep", {"grep", "^SigBlk", "/proc/self/status"}, 1000);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    EXPECT_EQ(status, "SigBlk:\t0000000000000000\n");
}

TEST(ScriptedFileChooser, StandsInForTheDesktopChooser)
{
    ScriptedFileChooser scripted;
    scripted.QueueAnswer("/a/b/c.qbk");
    scripted.QueueAnswer(std::nullopt);
    SetFileChooser(&scripted);
    EXPECT_EQ(CurrentFileChooser().Choose(OpenBank()), "/a/b/c.qbk");
    EXPECT_FALSE(CurrentFileChooser().Choose(SavePreset()).has_value());
    EXPECT_FALSE(CurrentFileChooser().Choose(OpenBank()).has_value()); // nothing queued: cancel
    // The chooser was installed by address and is a local, so it must be taken out before it goes
    // out of scope.
    SetFileChooser(nullptr);
    EXPECT_NE(&CurrentFileChooser(), static_cast<FileChooser*>(&scripted));

    // The request answered from the empty queue is recorded too, hence three requests for two
    // queued answers.
    ASSERT_EQ(scripted.Requests().size(), 3u);
    EXPECT_EQ(scripted.Requests()[1].title, "Save preset");
    EXPECT_EQ(scripted.Requests()[1].defaultName, "warm.qeb");
    EXPECT_EQ(scripted.Requests()[1].mode, FileChooserMode::Save);
}

} // namespace
} // namespace qeb::os
