#include "FileChooser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

extern char** environ;

namespace qeb::os {

namespace {

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

FileChooser* gChooser = nullptr;

std::string FileNameOnly(const std::string& name)
{
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// "Description (*.ext)", the form both programs show as a filter name.
std::string FilterLabel(const FileChooserRequest& request)
{
    return request.typeDescription + " (*." + request.extension + ")";
}

// The start folder with the proposed name, as one file path. Tried with the
// real zenity: the dialog opens in the last folder with the last file
// selected, and Escape cancels it. kdialog was not at hand (it brings a KDE
// stack with it): its argument vectors are checked exactly by the tests, but
// that it takes a file path, not only a folder, as the start of
// --getopenfilename has not been tried with the program itself.
std::string StartPath(const FileChooserRequest& request)
{
    return ChooserStartFolder(request) + FileNameOnly(request.defaultName);
}

void CloseQuietly(int fd)
{
    if (fd >= 0)
        close(fd);
}

} // namespace

std::string ChooserStartFolder(const FileChooserRequest& request)
{
    std::string folder = request.startDirectory;
    if (folder.empty() || folder.front() != '/') {
        const char* home = std::getenv("HOME");
        folder = home && home[0] == '/' ? home : "/";
    }
    if (folder.back() != '/')
        folder.push_back('/');
    return folder;
}

std::vector<std::string> ZenityArguments(const FileChooserRequest& request)
{
    // Every value goes glued to its option, so none can be read as an option.
    std::vector<std::string> args{"zenity", "--file-selection"};
    if (request.mode == FileChooserMode::Save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    args.push_back("--title=" + request.title);
    args.push_back("--filename=" + StartPath(request));
    if (!request.extension.empty())
        args.push_back("--file-filter=" + FilterLabel(request) + " | *." + request.extension);
    return args;
}

std::vector<std::string> KdialogArguments(const FileChooserRequest& request)
{
    // The start path is absolute, so it cannot be mistaken for an option.
    std::vector<std::string> args{"kdialog", "--title", request.title,
                                  request.mode == FileChooserMode::Save ? "--getsavefilename" : "--getopenfilename",
                                  StartPath(request)};
    if (!request.extension.empty())
        args.push_back(FilterLabel(request));
    return args;
}

ProgramFileChooser::ProgramFileChooser()
{
    const char* path = std::getenv("PATH");
    searchPath_ = path ? path : "";
}

ProgramFileChooser::ProgramFileChooser(std::string searchPath) : searchPath_(std::move(searchPath)) {}

std::string ProgramFileChooser::FindProgram(const std::string& name) const
{
    std::size_t start = 0;
    while (start <= searchPath_.size()) {
        const auto end = std::min(searchPath_.find(':', start), searchPath_.size());
        const std::string folder = searchPath_.substr(start, end - start);
        // Empty and relative entries would make the answer depend on the
        // working folder; they are skipped.
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + name;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::vector<std::string> ProgramFileChooser::CommandFor(const FileChooserRequest& request) const
{
    if (const auto zenity = FindProgram("zenity"); !zenity.empty()) {
        auto args = ZenityArguments(request);
        args.front() = zenity;
        return args;
    }
    if (const auto kdialog = FindProgram("kdialog"); !kdialog.empty()) {
        auto args = KdialogArguments(request);
        args.front() = kdialog;
        return args;
    }
    return {};
}

bool ProgramFileChooser::HasDialog() const
{
    return !CommandFor(FileChooserRequest{}).empty();
}

std::optional<std::string> ProgramFileChooser::Choose(const FileChooserRequest& request)
{
    auto command = CommandFor(request);
    if (command.empty())
        return std::nullopt;
    const std::string program = command.front();
    command.front() = FileNameOnly(program);
    auto output = RunProgramForOutput(program, command, kMaxAnswerBytes);
    if (!output)
        return std::nullopt;
    while (!output->empty() && (output->back() == '\n' || output->back() == '\r'))
        output->pop_back();
    // One absolute path: no second line, no relative answer.
    if (output->empty() || output->front() != '/' || output->find('\n') != std::string::npos ||
        output->find('\0') != std::string::npos)
        return std::nullopt;
    return output;
}

std::optional<std::string> ScriptedFileChooser::Choose(const FileChooserRequest& request)
{
    requests_.push_back(request);
    if (answers_.empty())
        return std::nullopt;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

FileChooser& CurrentFileChooser()
{
    if (gChooser)
        return *gChooser;
    static ProgramFileChooser desktop;
    return desktop;
}

void SetFileChooser(FileChooser* chooser)
{
    gChooser = chooser;
}

std::optional<std::string> RunProgramForOutput(const std::string& program, const std::vector<std::string>& arguments,
                                               std::size_t maxOutput)
{
    if (program.empty() || arguments.empty())
        return std::nullopt;
    int pipeFds[2] = {-1, -1};
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The host may block or ignore signals on its threads; the program starts
    // with none blocked and the usual dispositions.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const bool hasSlash = program.find('/') != std::string::npos;
    const int spawned = hasSlash ? posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                                 : posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    CloseQuietly(pipeFds[1]);
    if (spawned != 0) {
        CloseQuietly(pipeFds[0]);
        return std::nullopt;
    }

    std::string output;
    bool tooLong = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (output.size() + static_cast<std::size_t>(n) > maxOutput)
            tooLong = true; // keep reading so the program is never blocked on a full pipe
        else
            output.append(buffer, static_cast<std::size_t>(n));
    }
    CloseQuietly(pipeFds[0]);

    int status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || tooLong)
        return std::nullopt;
    return output;
}

} // namespace qeb::os
