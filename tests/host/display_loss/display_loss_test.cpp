// vst-host --editor, run as the README shows, on an X server that then goes
// away under it: the host notices the broken connection, closes the editor,
// stops the audio, closes the effect and exits with code 4, and the plug-in's
// own editor connection neither hangs nor crashes on the way out.
#include "../../support/DisplayRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Bounds on waiting, far beyond what a working run needs: they only keep a
// broken host from hanging the test.
constexpr auto kServerStart = std::chrono::seconds(20);
constexpr auto kEditorShown = std::chrono::seconds(30);
constexpr auto kExitAfterLoss = std::chrono::seconds(30);

constexpr int kNoDisplayExit = 4;
constexpr int kNoEditorExit = 3;

std::optional<std::string> FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// Starts a program with the given environment; stdout and stderr go to
// `output` when one is named. -1 when it cannot be started.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& output = {})
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The process's exit status once it has ended within `bound`; nothing when
// it is still running then.
std::optional<int> WaitFor(pid_t pid, Clock::duration bound)
{
    const auto deadline = Clock::now() + bound;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An Xvfb of the test's own, on the first free display number it finds.
class PrivateServer
{
public:
    bool Start(const std::string& program)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return false;
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry)
            environment.emplace_back(*entry);
        pid = Spawn({program, "-displayfd", std::to_string(ready[1]), "-screen", "0", "1024x768x24", "-nolisten",
                     "tcp"},
                    environment, "/dev/null");
        close(ready[1]);
        // The server writes its display number when it takes connections.
        std::string number;
        const auto deadline = Clock::now() + kServerStart;
        while (pid > 0 && Clock::now() < deadline && number.find('\n') == std::string::npos) {
            pollfd wait {ready[0], POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0)
                continue;
            char chunk[16];
            const ssize_t got = read(ready[0], chunk, sizeof chunk);
            if (got <= 0)
                break;
            number.append(chunk, static_cast<size_t>(got));
        }
        close(ready[0]);
        if (number.find('\n') == std::string::npos)
            return false;
        display = ":" + number.substr(0, number.find('\n'));
        return true;
    }
    // Ends the server the way a session's end does.
    void Stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        if (!WaitFor(pid, kServerStart)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~PrivateServer() { Stop(); }

    std::string display;

private:
    pid_t pid = -1;
};

struct Run
{
    const char* seconds; // vst-host --editor SECONDS
    const char* what;
};

void PrintTo(const Run& run, std::ostream* out) { *out << "--editor " << run.seconds; }

class VstHostDisplayLoss : public ::testing::TestWithParam<Run>
{
protected:
    void SetUp() override
    {
        const std::optional<std::string> xvfb = FindProgram("Xvfb");
        if (!xvfb)
            QEB_EXCUSED_SKIP() << "Xvfb is not installed: cannot end a display under vst-host";
        ASSERT_TRUE(server.Start(*xvfb)) << "Xvfb did not start";
        char pattern[] = "/tmp/qeb-display-loss-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        if (host > 0) {
            kill(host, SIGKILL);
            waitpid(host, nullptr, 0);
        }
        server.Stop();
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    PrivateServer server;
    std::string folder;
    pid_t host = -1;
};

TEST_P(VstHostDisplayLoss, ExitsWithCode4WhenItsDisplayGoesAway)
{
    // The plug-in reads and writes its preferences: in a folder of the test's.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "XDG_CONFIG_HOME=", 16) != 0)
            environment.emplace_back(*entry);
    environment.push_back("DISPLAY=" + server.display);
    environment.push_back("XDG_CONFIG_HOME=" + folder);
    const std::string log = folder + "/vst-host.log";
    host = Spawn({QEB_VST_HOST, "--editor", GetParam().seconds, QEB_GLOWMERE2_SO}, environment, log);
    ASSERT_GT(host, 0) << "cannot start " << QEB_VST_HOST;

    // The editor is up once vst-host names its window.
    const auto shownBy = Clock::now() + kEditorShown;
    while (ReadFile(log).find("in X11 window") == std::string::npos) {
        if (const std::optional<int> ended = WaitFor(host, std::chrono::milliseconds(0))) {
            host = -1;
            if (WIFEXITED(*ended) && WEXITSTATUS(*ended) == kNoEditorExit)
                GTEST_SKIP() << "the plug-in has no editor";
            FAIL() << "vst-host ended before showing the editor:\n" << ReadFile(log);
        }
        ASSERT_LT(Clock::now(), shownBy) << "no editor shown:\n" << ReadFile(log);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Let the tone and a few idle requests run through the open editor.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    server.Stop();
    const std::optional<int> status = WaitFor(host, kExitAfterLoss);
    ASSERT_TRUE(status) << "vst-host still runs after its display went away:\n" << ReadFile(log);
    host = -1;
    const std::string said = ReadFile(log);
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0) << ":\n"
                                    << said;
    EXPECT_EQ(WEXITSTATUS(*status), kNoDisplayExit) << said;
    EXPECT_NE(said.find("vst-host: the X display went away"), std::string::npos) << said;
    // The audio thread ran and was stopped before the effect was closed.
    EXPECT_NE(said.find("audio: "), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Runs, VstHostDisplayLoss,
                         ::testing::Values(Run {"0", "UntilTheWindowCloses"}, Run {"600", "ForTenMinutes"}),
                         [](const ::testing::TestParamInfo<Run>& info) { return std::string(info.param.what); });

} // namespace
