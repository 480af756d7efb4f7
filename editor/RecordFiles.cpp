#include "RecordFiles.h"

#include "ErrorSink.h"
#include "FolderSync.h"
#include "XPlat.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

void reportSaveFailure(const std::string& path, const char* what)
{
    qeb::os::WriteStandardError("Qeb Glowmere2: could not save \"" + path + "\": " + what + "\n");
}

// A name of fixed length, so that the temporary path fits wherever the
// target's own does not come close to the path limit.
std::string temporaryName(unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned long long mix = static_cast<unsigned long long>(now) ^
                                   (static_cast<unsigned long long>(getpid()) << 32) ^
                                   (static_cast<unsigned long long>(counter++) << 16) ^ attempt;
    char name[40];
    std::snprintf(name, sizeof name, ".qeb-save-%08llx.tmp", mix & 0xffffffffull);
    return name;
}

// As many links as the system itself follows before it calls it a loop.
constexpr int kMaxLinksFollowed = 40;

// The folder part of a path, with its '/'; empty without one.
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct SaveTarget
{
    std::string path;
    // What is there now (never a link); nothing when there is none yet.
    std::optional<struct stat> existing;
};

constexpr const char* kPlantedLink = "a link another user made in a shared folder";

// Whether the system would follow the link `path` (described by `link`) in an
// open of this process: in a folder that anyone may write to and where each
// user's entries are his own (sticky, as /tmp), only a link of the follower
// or of the folder's owner, as another user could plant one there that points
// at a file of the follower's. The system decides so only where it is told
// to; a save that follows links by hand decides so always. Nothing, with
// errno set, when the folder cannot be looked at.
std::optional<bool> mayFollowLink(const std::string& path, const struct stat& link)
{
    // The system compares the link's owner with the user that file access
    // runs as (the effective user, unless the process set it apart); asking to
    // become an invalid user changes nothing and tells who that is.
    const uid_t follower = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1)));
    if (link.st_uid == follower)
        return true;
    const std::string folder = folderOf(path);
    struct stat info {};
    if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0)
        return std::nullopt;
    const bool shared = (info.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || link.st_uid == info.st_uid;
}

// Puts the parts of `path` (its names between slashes) in front of `pending`,
// which holds the next part last. A path that ends in '/' (or is no more than
// one) ends in the folder it names: a "." stands for that, so that the name
// before it has to be a folder, as it has to for the system.
void queueParts(const std::string& path, std::vector<std::string>& pending)
{
    if (path.empty() || path.back() == '/')
        pending.emplace_back(".");
    size_t end = path.size();
    while (end > 0) {
        const auto slash = path.rfind('/', end - 1);
        const size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (begin < end)
            pending.push_back(path.substr(begin, end - begin));
        end = slash == std::string::npos ? 0 : slash;
    }
}

// Where a save onto `path` has to write so that a symbolic link there stays
// a link to the saved file: the end of its chain of links (a relative target
// counts from its link's folder), or path itself when it is no link. A
// dangling link gives the name it points at, to be created there. The path
// is walked one name at a time, so that every link on the way is looked at
// before it is followed, those that lead to its folders as well as the
// file's own: the answer goes through no link at all. Nothing, with the
// reason in `why`, for a link that cannot be read, one the system would not
// follow (above), a chain that does not end (a loop), or folders that are
// not there.
std::optional<SaveTarget> resolveSaveTarget(const std::string& path, const char*& why)
{
    std::vector<std::string> pending;
    queueParts(path, pending);
    // The folders walked so far, each a real folder (no link) and each with
    // its '/'; ".." and "." stay as they are, for the system to take from the
    // real folder they follow, as it does after a link. Empty: the current
    // folder.
    std::string walked = !path.empty() && path.front() == '/' ? "/" : "";
    int followed = 0;
    for (;;) {
        const std::string next = walked + pending.back();
        pending.pop_back();
        const bool last = pending.empty();
        struct stat info {};
        if (lstat(next.c_str(), &info) != 0) {
            // A missing file is saved under this name (an error of its own
            // shows when the file is made); a missing folder is the end.
            if (last)
                return SaveTarget{next, std::nullopt};
            why = std::strerror(errno);
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (last)
                return SaveTarget{next, info};
            if (!S_ISDIR(info.st_mode)) {
                why = std::strerror(ENOTDIR);
                return std::nullopt;
            }
            walked = next + "/";
            continue;
        }
        if (++followed > kMaxLinksFollowed) {
            why = std::strerror(ELOOP);
            return std::nullopt;
        }
        const std::optional<bool> mayFollow = mayFollowLink(next, info);
        if (!mayFollow || !*mayFollow) {
            why = mayFollow ? kPlantedLink : std::strerror(errno);
            return std::nullopt;
        }
        std::vector<char> target(kXPlatPathBufferSize);
        const ssize_t length = readlink(next.c_str(), target.data(), target.size());
        if (length < 0) {
            why = std::strerror(errno);
            return std::nullopt;
        }
        if (length == 0 || static_cast<size_t>(length) >= target.size()) {
            why = std::strerror(ENAMETOOLONG);
            return std::nullopt;
        }
        const std::string linked(target.data(), static_cast<size_t>(length));
        // An absolute target starts again at the root (assigned by count: GCC
        // 12 wrongly warns that copying "/" in may overlap).
        if (linked.front() == '/')
            walked.assign(1, '/');
        queueParts(linked, pending);
    }
}

// Only a regular file may be replaced: a pipe, a device or a socket there
// would become a plain file (as root, a save onto /dev/null would replace the
// system's). A folder is left to the rename, which refuses it with its own
// reason.
bool replaceable(const struct stat& existing)
{
    return S_ISREG(existing.st_mode) || S_ISDIR(existing.st_mode);
}

// A file system that keeps no permission bits (vfat, some network shares)
// refuses to set them; the saved bytes are what counts there.
bool modesNotKept(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
}

// The permission bits of the saved file: those of the file it replaces, or
// those the umask leaves a new one. Nothing when the umask cannot be read:
// the file then stays as private as the temporary file was made.
std::optional<unsigned> savedMode(const std::optional<struct stat>& existing)
{
    if (existing)
        return existing->st_mode & 07777;
    unsigned mode = 0;
    if (XPlatGetNewFileMode(&mode))
        return mode;
    return std::nullopt;
}

} // namespace

std::optional<std::vector<unsigned char>> readRecordFile(const char* dir, const char* name, size_t size)
{
    XPlatFile file = nullptr;
    XPlatFileOpen(name, dir, &file, false);
    if (!file)
        return std::nullopt;
    // One byte more than the record tells a longer file from one of the right size.
    std::vector<unsigned char> bytes(size + 1);
    const int64_t count = XPlatFileRead(file, bytes.data(), static_cast<int64_t>(bytes.size()));
    XPlatFileClose(file);
    if (count < static_cast<int64_t>(size))
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

bool saveRecordFile(const char* dir, const char* name, const void* bytes, size_t size)
{
    const std::string chosen = std::string(dir) + name;
    // The temporary file is made beside the file that is really replaced, so
    // that the rename lands on it and not on a link in front of it.
    const char* why = nullptr;
    const std::optional<SaveTarget> target = resolveSaveTarget(chosen, why);
    if (!target) {
        reportSaveFailure(chosen, why);
        return false;
    }
    const std::optional<struct stat>& existing = target->existing;
    if (existing && !replaceable(*existing)) {
        reportSaveFailure(chosen, "not a regular file");
        return false;
    }
    // A file the user may not write stays, as it would if it were opened for
    // writing: a folder that allows the rename is no leave to replace a file
    // made read-only.
    if (existing && faccessat(AT_FDCWD, target->path.c_str(), W_OK, AT_EACCESS) != 0) {
        reportSaveFailure(chosen, std::strerror(errno));
        return false;
    }
    const std::string targetDir = folderOf(target->path);
    XPlatFile file = nullptr;
    std::string temporary;
    for (unsigned attempt = 0; attempt < 8 && !file; ++attempt) {
        temporary = temporaryName(attempt);
        if (targetDir.size() + temporary.size() >= kXPlatPathBufferSize) {
            errno = ENAMETOOLONG;
            break;
        }
        XPlatFileCreateNew(temporary.c_str(), targetDir.c_str(), &file);
    }
    if (!file) {
        reportSaveFailure(chosen, std::strerror(errno));
        return false;
    }
    const std::string temporaryPath = targetDir + temporary;
    // The saved file keeps the owner, group and permission bits of the one it
    // replaces; until it has them it is its owner's alone. Owner and group
    // come first, as changing them clears the setuid and setgid bits. Only
    // root may give a file away (others only to a group of their own): where
    // the process may not, the file stays the saver's, and the save goes on.
    if (existing)
        XPlatFileSetOwner(file, existing->st_uid, existing->st_gid);
    const std::optional<unsigned> mode = savedMode(existing);
    bool done = !mode || XPlatFileSetMode(file, *mode) || modesNotKept(errno);
    done = done && XPlatFileWrite(file, bytes, static_cast<int64_t>(size)) == static_cast<int64_t>(size);
    // On the disk before it takes the name: a machine that stops right after
    // the save then holds the old file or the new one, never an empty one.
    done = done && XPlatFileSync(file);
    int error = errno;
    const bool closed = XPlatFileClose(file);
    if (done && !closed)
        error = errno;
    if (!done || !closed) {
        std::remove(temporaryPath.c_str());
        reportSaveFailure(chosen, std::strerror(error));
        return false;
    }
    if (std::rename(temporaryPath.c_str(), target->path.c_str()) != 0) {
        const int renameError = errno;
        std::remove(temporaryPath.c_str());
        reportSaveFailure(chosen, std::strerror(renameError));
        return false;
    }
    qeb::os::SyncFolder(targetDir);
    return true;
}
