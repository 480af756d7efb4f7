// The built plug-in in a real host: Ardour's headless session tool loads it
// from a scan folder of the test's own, puts it on a stereo bus of a new
// session (dummy audio back end, real time), automates "saturation", saves the
// session and reloads it in a second process. ardour_session.lua drives
// Ardour and leaves what it heard in files; this test checks them.
//
// Everything Ardour writes (configuration, plug-in cache, the session) goes
// into a folder of the test's own under the build tree: HOME and the XDG
// folders point there, so the user's own Ardour set-up is never touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRegionLength = 48000; // frames per channel in each pass file, as ardour_session.lua writes them
constexpr int kMiddle = kRegionLength / 2;

// The anti-denormal noise generators run on whatever the effect processed
// before, which differs from pass to pass and process to process; the noise
// is far below what a float carries, so anything beyond rounding is a real
// difference.
constexpr double kSame = 1e-6;
constexpr double kChanged = 1e-2;

std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs a program with the given environment additions, its output into a log
// file; returns its exit status (-1 when it died of a signal).
int run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
        const fs::path& log)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (!env.count(key))
            environment.push_back(entry);
    }
    for (const auto& [key, value] : env)
        environment.push_back(key + "=" + value);
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -2;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A pass file: the region's frames, left channel then right, 32-bit floats.
std::vector<float> readPass(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<float> frames(2 * kRegionLength);
    in.read(reinterpret_cast<char*>(frames.data()), static_cast<std::streamsize>(frames.size() * sizeof(float)));
    if (in.gcount() != static_cast<std::streamsize>(frames.size() * sizeof(float)))
        return {};
    return frames;
}

// The largest difference between two passes over frames [from, to) of both channels.
double largestDifference(const std::vector<float>& a, const std::vector<float>& b, int from, int to)
{
    double largest = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = from; frame < to; ++frame) {
            const size_t at = static_cast<size_t>(channel * kRegionLength + frame);
            largest = std::max(largest, std::fabs(static_cast<double>(a[at]) - b[at]));
        }
    return largest;
}

struct Parameter
{
    std::string name;
    bool automatable;
    std::string value;
    bool operator==(const Parameter&) const = default;
};

// ardour_session.lua's parameter file: "count N", then index, name, automatable, value.
std::vector<Parameter> readParameters(const fs::path& file, int& count)
{
    std::ifstream in(file);
    std::string line;
    count = -1;
    if (std::getline(in, line))
        std::sscanf(line.c_str(), "count %d", &count);
    std::vector<Parameter> parameters;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        std::string field;
        while (std::getline(row, field, '\t'))
            fields.push_back(field);
        if (fields.size() != 4)
            return {};
        parameters.push_back({fields[1], fields[2] == "1", fields[3]});
    }
    return parameters;
}

// The plug-in's chunk as Ardour keeps it in a session file (base64 text).
std::vector<std::string> chunksOf(const fs::path& sessionFile)
{
    const std::string xml = readText(sessionFile);
    const std::regex chunk("<chunk[^>]*>([^<]*)</chunk>");
    std::vector<std::string> chunks;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), chunk); it != std::sregex_iterator(); ++it)
        chunks.push_back((*it)[1]);
    return chunks;
}

size_t base64Length(const std::string& text)
{
    size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it)
        ++padding;
    return text.size() / 4 * 3 - padding;
}

std::string tail(const fs::path& log)
{
    const std::string text = readText(log);
    return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

} // namespace

TEST(ArdourSession, ParametersAutomationAndReload)
{
#ifdef QEB_SANITIZED
    GTEST_SKIP() << "a sanitizer build's plug-in cannot be loaded into an uninstrumented host";
#endif
    const std::string ardourLua = findOnPath("ardour7-lua");
    if (ardourLua.empty())
        GTEST_SKIP() << "ardour7-lua is not installed (Debian package ardour; tools/deps installs it)";
    // Ardour scans VST 2.x plug-ins with its own scanner and keeps what it
    // found in its cache; the session tool only reads that cache.
    const fs::path scanner = "/usr/lib/ardour7/ardour-vst-scanner";
    ASSERT_EQ(access(scanner.c_str(), X_OK), 0) << "ardour7-lua is there, but not Ardour's plug-in scanner " << scanner;

    const fs::path work = QEB_ARDOUR_WORK;
    fs::remove_all(work);
    const fs::path home = work / "home", scan = work / "scan", out = work / "out", sessions = work / "sessions";
    for (const fs::path& folder : {home, scan, out, sessions})
        fs::create_directories(folder);
    const fs::path plugin = scan / "Qeb Glowmere2.so";
    fs::copy_file(QEB_GLOWMERE2_SO, plugin);
    // Ardour trusts a cache entry only when it is newer than the plug-in, and
    // the scanner stamps it in whole seconds: a copy made within the same
    // second would look newer than what was found in it.
    fs::last_write_time(plugin, fs::last_write_time(plugin) - std::chrono::seconds(2));

    const std::map<std::string, std::string> env = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_CACHE_HOME", home / ".cache"},
        {"XDG_DATA_HOME", home / ".local/share"},
        {"LXVST_PATH", scan},
        {"VST_PATH", scan},
        {"LD_LIBRARY_PATH", "/usr/lib/ardour7"},
    };
    const fs::path log = out / "ardour.log";
    ASSERT_EQ(run({scanner, "-f", "-q", plugin}, env, log), 0) << tail(log);

    const fs::path sessionDir = sessions / "glow";
    const std::string script = QEB_ARDOUR_SCRIPT;
    ASSERT_EQ(run({ardourLua, script, "create", sessionDir, "glow", out}, env, log), 0) << tail(log);
    ASSERT_EQ(run({ardourLua, script, "reload", sessionDir, "glow", out}, env, log), 0) << tail(log);
    EXPECT_EQ(readText(log).find("Ignored automation data"), std::string::npos) << tail(log);

    // The 28 parameters with their names, each one automatable, and after
    // the reload the same names and values.
    const char* const kNames[16] = {"process",  "input",    "mix",          "output",    "saturation",    "shape",
                                    "lowOn",    "lowFreq",  "lowWarmth",    "lowLevel",  "highOn",        "highFreq",
                                    "highSoftness", "highLevel", "outSaturation", "pre/post"};
    int count = 0, reloadedCount = 0;
    const std::vector<Parameter> parameters = readParameters(out / "create.params", count);
    const std::vector<Parameter> reloaded = readParameters(out / "reload.params", reloadedCount);
    EXPECT_EQ(count, 28);
    ASSERT_EQ(parameters.size(), 28u);
    for (size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(parameters[i].name, i < 16 ? kNames[i] : "") << i;
        EXPECT_TRUE(parameters[i].automatable) << parameters[i].name << " (" << i << ")";
    }
    EXPECT_EQ(reloadedCount, 28);
    EXPECT_EQ(reloaded, parameters);

    const std::vector<float> bypassedIn = readPass(out / "bypassed.source.f32");
    const std::vector<float> bypassedOut = readPass(out / "bypassed.f32");
    ASSERT_FALSE(bypassedIn.empty());
    ASSERT_FALSE(bypassedOut.empty());
    // With the plug-in deactivated the recorder hears exactly what the source
    // sent, frame for frame: input and output line up.
    EXPECT_EQ(bypassedOut, bypassedIn);
    EXPECT_GT(largestDifference(bypassedIn, std::vector<float>(bypassedIn.size()), 0, kRegionLength), 0.3);

    const std::vector<float> plain = readPass(out / "plain.f32");
    const std::vector<float> automated = readPass(out / "automated.f32");
    const std::vector<float> again = readPass(out / "reloaded.f32");
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(automated.empty());
    ASSERT_FALSE(again.empty());
    for (const char* pass : {"plain", "automated", "reloaded"})
        EXPECT_EQ(readPass(out / (std::string(pass) + ".source.f32")), bypassedIn) << pass << ": another input";
    EXPECT_GT(largestDifference(plain, bypassedIn, 0, kRegionLength), kChanged) << "the effect changed nothing";

    // The line is flat until the middle of the region and rises after it.
    EXPECT_LE(largestDifference(automated, plain, 0, kMiddle), kSame);
    EXPECT_GT(largestDifference(automated, plain, kMiddle, kRegionLength), kChanged);

    // Reloaded in a second process: the same chunk and the same output.
    const std::vector<std::string> savedChunks = chunksOf(sessionDir / "glow.ardour");
    const std::vector<std::string> reloadedChunks = chunksOf(sessionDir / "reloaded.ardour");
    ASSERT_EQ(savedChunks.size(), 1u);
    EXPECT_EQ(base64Length(savedChunks[0]), 4792u);
    EXPECT_EQ(reloadedChunks, savedChunks);
    EXPECT_LE(largestDifference(again, automated, 0, kRegionLength), kSame);
}
