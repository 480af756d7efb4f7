#include "../os/TestSupport.h"
#include "../support/FileSizeLimit.h"

#include <ErrorSink.h>
#include <RecordFiles.h>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the stand-ins for the system's fchmod and fchown below do: the save
// reaches them through the platform layer. Idle, they only pass the call on.
struct FileCallFake
{
    bool recording = false;
    // The permission bits each file had when fchmod was asked to change them.
    std::vector<mode_t> modesBefore;
    // Answered with -1 and this errno in place of the call, when not 0.
    int fchmodError = 0;
    int fchownError = 0;
};
FileCallFake fileCalls;

// Arms the fake for one scope.
struct ScopedFileCallFake
{
    explicit ScopedFileCallFake(int fchmodError = 0, int fchownError = 0)
    {
        fileCalls = FileCallFake{true, {}, fchmodError, fchownError};
    }
    ~ScopedFileCallFake() { fileCalls = FileCallFake{}; }
    ScopedFileCallFake(const ScopedFileCallFake&) = delete;
    ScopedFileCallFake& operator=(const ScopedFileCallFake&) = delete;
};

} // namespace

// These take the place of the C library's for every caller in this program.
extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    if (fileCalls.recording) {
        struct stat info {};
        if (fstat(fd, &info) == 0)
            fileCalls.modesBefore.push_back(info.st_mode & 07777);
    }
    if (fileCalls.fchmodError != 0) {
        errno = fileCalls.fchmodError;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fchmod, fd, mode));
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept
{
    if (fileCalls.fchownError != 0) {
        errno = fileCalls.fchownError;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fchown, fd, owner, group));
}

namespace {

class RecordFilesTest : public ::testing::Test
{
protected:
    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name)
    {
        std::ifstream in(dir + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> names(const std::string& sub = "")
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir + sub))
            out.push_back(entry.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    mode_t modeOf(const std::string& name)
    {
        struct stat info {};
        EXPECT_EQ(stat((dir + name).c_str(), &info), 0) << name;
        return info.st_mode & 07777;
    }
    // What a save run as an ordinary user answered; nothing when it could
    // not run to its end.
    struct OrdinaryUserSave
    {
        std::optional<bool> saved;
        // Why this process may not act as that user, where that is so: a
        // limit of the machine the tests run on, not a fault of the save.
        std::string unavailable;
    };
    // Runs `save` as a user who may write only what the permission bits let
    // him: himself, or, when the tests run as root (who may write any file),
    // a child process as the user "nobody", to whom the folder and all in it
    // are given first. Root may be refused both (a container that maps no
    // such user, or that took the capabilities away): the answer says so.
    // Anything else that goes wrong fails the test.
    OrdinaryUserSave asOrdinaryUser(const std::function<bool()>& save)
    {
        if (geteuid() != 0)
            return {save(), {}};
        constexpr uid_t kNobody = 65534;
        constexpr int kCannotBecomeNobody = 2;
        std::vector<std::string> paths{dir};
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            paths.push_back(entry.path());
        for (const std::string& path : paths) {
            if (lchown(path.c_str(), kNobody, kNobody) == 0)
                continue;
            const int error = errno;
            if (error == EPERM || error == EINVAL)
                return {std::nullopt, std::string("root may not give files to user 65534 here: ") +
                                          std::strerror(error)};
            ADD_FAILURE() << "lchown " << path << ": " << std::strerror(error);
            return {};
        }
        const pid_t pid = fork();
        if (pid < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            return {};
        }
        if (pid == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(kCannotBecomeNobody);
            _exit(save() ? 1 : 0);
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            ADD_FAILURE() << "the save as user 65534 did not end normally (status " << status << ")";
            return {};
        }
        if (WEXITSTATUS(status) == kCannotBecomeNobody)
            return {std::nullopt, "this process may not become user 65534"};
        if (WEXITSTATUS(status) > 1) {
            ADD_FAILURE() << "the save as user 65534 exited with " << WEXITSTATUS(status);
            return {};
        }
        return {WEXITSTATUS(status) == 1, {}};
    }

    qeb::os::testing::TemporaryFolder folder;
    std::string dir = folder.Path() + "/";
};

std::string pattern(size_t n, char seed = 'a')
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(seed + i % 26);
    return s;
}

} // namespace

TEST_F(RecordFilesTest, ReadsExactlyTheRecordAndRefusesShortFiles)
{
    struct Case
    {
        size_t fileSize;
        bool accepted;
    } cases[] = {{141, true}, {142, true}, {1000, true}, {140, false}, {0, false}};
    for (const Case& c : cases) {
        write("p.qeb", pattern(c.fileSize));
        const auto bytes = readRecordFile(dir.c_str(), "p.qeb", 141);
        ASSERT_EQ(bytes.has_value(), c.accepted) << c.fileSize;
        if (bytes) {
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), pattern(141)) << c.fileSize;
        }
    }
    EXPECT_FALSE(readRecordFile(dir.c_str(), "missing.qeb", 141));
}

TEST_F(RecordFilesTest, SaveReplacesTheFileWithExactlyTheBytes)
{
    write("b.qbk", pattern(6000, 'A'));
    const std::string bytes = pattern(4765);
    EXPECT_TRUE(saveRecordFile(dir.c_str(), "b.qbk", bytes.data(), bytes.size()));
    EXPECT_EQ(read("b.qbk"), bytes);
    EXPECT_TRUE(saveRecordFile(dir.c_str(), "new.qeb", bytes.data(), 141));
    EXPECT_EQ(read("new.qeb"), bytes.substr(0, 141));
    // No temporary file is left behind.
    EXPECT_EQ(names(), (std::vector<std::string>{"b.qbk", "new.qeb"}));
}

// A write that fails for real: the file may not grow past 100 bytes. The bank
// overflows the stream's buffer and fails at the write; the preset sits in the
// buffer and fails when it is written out before the rename.
TEST_F(RecordFilesTest, FailedSaveKeepsTheOldFileAndSaysSo)
{
    const std::string old = pattern(50, 'A');
    for (size_t size : {size_t{4765}, size_t{141}}) {
        write("keep.qbk", old);
        const std::string bytes = pattern(size);
        bool saved = true;
        std::string message;
        {
            qeb::os::StandardErrorCapture capture;
            qeb::testing::ScopedFileSizeLimit limit(100);
            ASSERT_TRUE(limit.Active());
            saved = saveRecordFile(dir.c_str(), "keep.qbk", bytes.data(), bytes.size());
            message = capture.Text();
        }
        EXPECT_FALSE(saved) << size;
        EXPECT_EQ(read("keep.qbk"), old) << size;
        EXPECT_EQ(names(), std::vector<std::string>{"keep.qbk"}) << size;
        EXPECT_NE(message.find("could not save \"" + dir + "keep.qbk\""), std::string::npos) << message;
        EXPECT_EQ(message.back(), '\n');
    }
}

TEST_F(RecordFilesTest, FailedRenameLeavesNoTemporaryFile)
{
    // A folder in the target's place cannot be replaced by a file.
    fs::create_directory(dir + "taken.qeb");
    write("taken.qeb/inside", "x");
    qeb::os::StandardErrorCapture capture;
    const std::string bytes = pattern(141);
    EXPECT_FALSE(saveRecordFile(dir.c_str(), "taken.qeb", bytes.data(), bytes.size()));
    EXPECT_EQ(names(), std::vector<std::string>{"taken.qeb"});
    EXPECT_EQ(read("taken.qeb/inside"), "x");
    EXPECT_NE(capture.Text().find("could not save"), std::string::npos);
}

TEST_F(RecordFilesTest, MissingFolderFailsWithAMessage)
{
    qeb::os::StandardErrorCapture capture;
    const std::string missing = dir + "no/such/";
    EXPECT_FALSE(saveRecordFile(missing.c_str(), "x.qeb", "abc", 3));
    EXPECT_NE(capture.Text().find("could not save \"" + missing + "x.qeb\""), std::string::npos);
}

TEST_F(RecordFilesTest, SaveOntoALinkReplacesTheFileItEndsOn)
{
    using Names = std::vector<std::string>;
    fs::create_directory(dir + "real");
    fs::create_directory(dir + "saves");
    const std::string old = pattern(20, 'A');
    const std::string bytes = pattern(141);
    const struct
    {
        const char* what;
        // (link, target) pairs, made in this order beside the old file
        // real/warm.qeb; the save goes onto saves/warm.qeb.
        std::vector<std::pair<std::string, std::string>> links;
        const char* written; // the file that must now hold the bytes
        Names inReal;        // what real/ holds afterwards (saves/ holds warm.qeb alone)
    } cases[] = {
        {"plain file", {}, "saves/warm.qeb", {"warm.qeb"}},
        {"link to a file", {{"saves/warm.qeb", dir + "real/warm.qeb"}}, "real/warm.qeb", {"warm.qeb"}},
        {"relative link", {{"saves/warm.qeb", "../real/warm.qeb"}}, "real/warm.qeb", {"warm.qeb"}},
        {"chain of links",
         {{"real/mid.qeb", "warm.qeb"}, {"saves/warm.qeb", "../real/mid.qeb"}},
         "real/warm.qeb",
         {"mid.qeb", "warm.qeb"}},
        {"dangling link", {{"saves/warm.qeb", "../real/new.qeb"}}, "real/new.qeb", {"new.qeb", "warm.qeb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* sub : {"saves", "real"})
            for (const auto& entry : fs::directory_iterator(dir + sub))
                fs::remove(entry.path());
        write("real/warm.qeb", old);
        if (c.links.empty())
            write("saves/warm.qeb", old);
        for (const auto& [link, target] : c.links)
            fs::create_symlink(target, dir + link);

        const std::string saves = dir + "saves/";
        ASSERT_TRUE(saveRecordFile(saves.c_str(), "warm.qeb", bytes.data(), bytes.size()));
        EXPECT_EQ(read(c.written), bytes);
        EXPECT_EQ(read("saves/warm.qeb"), bytes) << "read through the link";
        if (std::string(c.written) != "real/warm.qeb") {
            EXPECT_EQ(read("real/warm.qeb"), old);
        }
        // Every link is still the same link, and no temporary file stays.
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir + link)) << link;
            EXPECT_EQ(fs::read_symlink(dir + link), target) << link;
        }
        EXPECT_EQ(names("saves"), Names{"warm.qeb"});
        EXPECT_EQ(names("real"), c.inReal);
    }
}

TEST_F(RecordFilesTest, LinksThatLeadNowhereFailAndStay)
{
    fs::create_symlink("no/such/folder/x.qeb", dir + "lost.qeb");
    fs::create_symlink("loop-b.qeb", dir + "loop-a.qeb");
    fs::create_symlink("loop-a.qeb", dir + "loop-b.qeb");
    const std::string bytes = pattern(141);
    for (const char* name : {"lost.qeb", "loop-a.qeb"}) {
        SCOPED_TRACE(name);
        qeb::os::StandardErrorCapture capture;
        EXPECT_FALSE(saveRecordFile(dir.c_str(), name, bytes.data(), bytes.size()));
        EXPECT_NE(capture.Text().find("could not save \"" + dir + name + "\""), std::string::npos)
            << capture.Text();
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"loop-a.qeb", "loop-b.qeb", "lost.qeb"}));
    EXPECT_TRUE(fs::is_symlink(dir + "lost.qeb"));
    EXPECT_EQ(fs::read_symlink(dir + "lost.qeb"), "no/such/folder/x.qeb");
}

TEST_F(RecordFilesTest, SaveKeepsThePermissionBitsOfTheFileItReplaces)
{
    const mode_t savedMask = umask(022);
    const std::string bytes = pattern(141);
    // 0666 and 0755 are more than the umask would let a new file have.
    for (const mode_t mode : {0600, 0640, 0660, 0666, 0755}) {
        SCOPED_TRACE(mode);
        write("p.qeb", pattern(20, 'A'));
        ASSERT_EQ(chmod((dir + "p.qeb").c_str(), mode), 0);
        EXPECT_TRUE(saveRecordFile(dir.c_str(), "p.qeb", bytes.data(), bytes.size()));
        EXPECT_EQ(read("p.qeb"), bytes);
        EXPECT_EQ(modeOf("p.qeb"), mode);
    }
    umask(savedMask);
}

TEST_F(RecordFilesTest, ANewFileGetsTheModeTheUmaskLeaves)
{
    const std::string bytes = pattern(141);
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(mask);
        const mode_t savedMask = umask(mask);
        const std::string name = "new-" + std::to_string(mask) + ".qeb";
        EXPECT_TRUE(saveRecordFile(dir.c_str(), name.c_str(), bytes.data(), bytes.size()));
        umask(savedMask);
        EXPECT_EQ(modeOf(name), 0666 & ~mask);
    }
}

// The link's own bits say nothing: the file it ends on keeps its own.
TEST_F(RecordFilesTest, SaveThroughALinkKeepsTheModeOfTheFileItEndsOn)
{
    fs::create_directory(dir + "real");
    write("real/warm.qeb", pattern(20, 'A'));
    ASSERT_EQ(chmod((dir + "real/warm.qeb").c_str(), 0600), 0);
    fs::create_symlink("real/warm.qeb", dir + "warm.qeb");
    const std::string bytes = pattern(141);
    EXPECT_TRUE(saveRecordFile(dir.c_str(), "warm.qeb", bytes.data(), bytes.size()));
    EXPECT_TRUE(fs::is_symlink(dir + "warm.qeb"));
    EXPECT_EQ(read("real/warm.qeb"), bytes);
    EXPECT_EQ(modeOf("real/warm.qeb"), 0600);
}

// A file the user made read-only stays as it is, although the folder would
// let a rename replace it: that is what opening it for writing would do.
TEST_F(RecordFilesTest, AReadOnlyFileIsNotReplaced)
{
    const std::string old = pattern(20, 'A');
    write("ro.qeb", old);
    ASSERT_EQ(chmod((dir + "ro.qeb").c_str(), 0444), 0);
    const std::string bytes = pattern(141);
    qeb::os::StandardErrorCapture capture;
    const OrdinaryUserSave run =
        asOrdinaryUser([&] { return saveRecordFile(dir.c_str(), "ro.qeb", bytes.data(), bytes.size()); });
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(run.saved.has_value()) << "the save as an ordinary user did not run to its end";
    EXPECT_FALSE(*run.saved);
    EXPECT_EQ(read("ro.qeb"), old);
    EXPECT_EQ(modeOf("ro.qeb"), 0444);
    EXPECT_EQ(names(), std::vector<std::string>{"ro.qeb"});
    EXPECT_EQ(capture.Text(), "Qeb Glowmere2: could not save \"" + dir + "ro.qeb\": Permission denied\n");
}

namespace {

// A unix socket's file at path, left behind by a socket bound there.
bool makeSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// The kind of file at path (no link followed) and, for a device, which one.
std::pair<mode_t, dev_t> kindOf(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return {0, 0};
    return {info.st_mode & S_IFMT, info.st_rdev};
}

} // namespace

// None of these may become a plain file: reading the saved preset back from
// a pipe would hang, and a device replaced by root stays replaced.
TEST_F(RecordFilesTest, OnlyARegularFileIsReplaced)
{
    const std::string bytes = pattern(141);
    const auto refused = [&](const std::string& name) {
        qeb::os::StandardErrorCapture capture;
        const bool saved = saveRecordFile(dir.c_str(), name.c_str(), bytes.data(), bytes.size());
        EXPECT_FALSE(saved);
        EXPECT_EQ(capture.Text(),
                  "Qeb Glowmere2: could not save \"" + dir + name + "\": not a regular file\n");
    };
    const struct
    {
        const char* what;
        const char* node; // the file that must stay as it is
        std::function<bool(const std::string&)> make;
        const char* saveOnto; // the node itself, or a chain of links to it
    } cases[] = {
        {"named pipe", "pipe.qeb", [](const std::string& path) { return mkfifo(path.c_str(), 0666) == 0; },
         "pipe.qeb"},
        {"device node", "null.qeb",
         [](const std::string& path) { return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "null.qeb"},
        {"socket", "socket.qeb", makeSocket, "socket.qeb"},
        {"chain of links to a pipe", "end.fifo",
         [&](const std::string& path) {
             return mkfifo(path.c_str(), 0666) == 0 && symlink("end.fifo", (dir + "mid.qeb").c_str()) == 0 &&
                    symlink("mid.qeb", (dir + "chain.qeb").c_str()) == 0;
         },
         "chain.qeb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string node = dir + c.node;
        if (!c.make(node)) {
            // Only a device node needs privileges (root, with leave to make
            // devices); the link to /dev/null below stands in for it then.
            ASSERT_EQ(kindOf(node).first, 0u) << std::strerror(errno);
            ASSERT_EQ(std::string(c.node), "null.qeb") << std::strerror(errno);
            continue;
        }
        const auto kind = kindOf(node);
        const std::vector<std::string> before = names();
        refused(c.saveOnto);
        EXPECT_EQ(kindOf(node), kind);
        EXPECT_EQ(names(), before) << "no temporary file stays, every link stays";
    }

    // The system's own /dev/null through a link, but only once the nodes of
    // this test's own have shown that a save leaves such a file alone: run as
    // root, a save that replaced it would break the machine.
    ASSERT_FALSE(HasFailure()) << "not tried on /dev/null";
    const auto devNull = kindOf("/dev/null");
    if (devNull != std::pair<mode_t, dev_t>{S_IFCHR, makedev(1, 3)})
        GTEST_SKIP() << "/dev/null is no null device here";
    fs::create_symlink("/dev/null", dir + "to-null.qeb");
    refused("to-null.qeb");
    EXPECT_EQ(kindOf("/dev/null"), devNull);
    EXPECT_EQ(fs::read_symlink(dir + "to-null.qeb"), "/dev/null");
}

// Root saving onto another user's private file must not take it from him.
TEST_F(RecordFilesTest, RootSaveKeepsTheOwnerAndGroupOfTheFileItReplaces)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const std::string bytes = pattern(141);
    const struct
    {
        uid_t owner;
        gid_t group;
        mode_t mode;
    } cases[] = {
        {65534, 65534, 0600},
        {0, 65534, 0640},
        // Changing the owner clears these bits: they are given after it.
        {65534, 0, 06755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.owner << ":" << c.group << " " << std::oct << c.mode);
        write("theirs.qeb", pattern(20, 'A'));
        const std::string path = dir + "theirs.qeb";
        if (chown(path.c_str(), c.owner, c.group) != 0)
            GTEST_SKIP() << "root may not give files to user 65534 here: " << std::strerror(errno);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        EXPECT_TRUE(saveRecordFile(dir.c_str(), "theirs.qeb", bytes.data(), bytes.size()));
        EXPECT_EQ(read("theirs.qeb"), bytes);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
}

// Whatever the umask and the final bits, no one but its owner can open the
// temporary file before it gets them.
TEST_F(RecordFilesTest, TheTemporaryFileIsItsOwnersAloneUntilItGetsItsMode)
{
    const mode_t savedMask = umask(0);
    write("open.qeb", pattern(20, 'A'));
    ASSERT_EQ(chmod((dir + "open.qeb").c_str(), 0666), 0);
    const std::string bytes = pattern(141);
    for (const char* name : {"open.qeb", "new.qeb"}) {
        SCOPED_TRACE(name);
        std::vector<mode_t> modesBefore;
        {
            ScopedFileCallFake fake;
            EXPECT_TRUE(saveRecordFile(dir.c_str(), name, bytes.data(), bytes.size()));
            modesBefore = fileCalls.modesBefore;
        }
        EXPECT_EQ(modesBefore, std::vector<mode_t>{0600}) << "the bits before the final ones";
        EXPECT_EQ(modeOf(name), 0666u);
        EXPECT_EQ(read(name), bytes);
    }
    umask(savedMask);
}

// A file system that keeps no permission bits or owners (vfat, some network
// shares) refuses to set them: the bytes are saved all the same. Any other
// failure to set the bits is one of the file, and the save fails.
TEST_F(RecordFilesTest, AFileSystemWithoutModesOrOwnersStillTakesTheBytes)
{
    const std::string old = pattern(20, 'A');
    const std::string bytes = pattern(141);
    const struct
    {
        const char* what;
        int fchmodError;
        int fchownError;
        bool saved;
    } cases[] = {
        {"bits refused", EPERM, 0, true},
        // EOPNOTSUPP is the same number on Linux.
        {"bits not supported", ENOTSUP, 0, true},
        {"owner refused", 0, EPERM, true},
        {"owner not supported", 0, ENOTSUP, true},
        {"the disk fails", EIO, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("p.qeb", old);
        ASSERT_EQ(chmod((dir + "p.qeb").c_str(), 0640), 0);
        bool saved = false;
        std::string message;
        {
            qeb::os::StandardErrorCapture capture;
            ScopedFileCallFake fake(c.fchmodError, c.fchownError);
            saved = saveRecordFile(dir.c_str(), "p.qeb", bytes.data(), bytes.size());
            message = capture.Text();
        }
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(read("p.qeb"), c.saved ? bytes : old);
        EXPECT_EQ(names(), std::vector<std::string>{"p.qeb"});
        EXPECT_EQ(message, c.saved ? std::string()
                                   : "Qeb Glowmere2: could not save \"" + dir + "p.qeb\": " +
                                         std::strerror(c.fchmodError) + "\n");
    }
}

// In a folder that anyone may write to but where each user's entries are his
// own (sticky, as /tmp), another user can plant a link that points at a file
// of the saver's, or at a folder of his: a save that followed it would replace
// that file. Such a link is followed only when the saver or the folder's owner
// made it, as the system itself decides for an open (wherever it is told to),
// wherever on the path it is, and the rest is left as it was. The saver is the
// user that file access runs as, which a process may set apart from its
// effective user.
TEST_F(RecordFilesTest, SaveFollowsNoLinkAnotherUserPlantedInASharedFolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may make a link that belongs to another user";
    constexpr uid_t kRoot = 0;
    constexpr uid_t kOther = 65534;
    const std::string old = pattern(20, 'A');
    const std::string bytes = pattern(141);
    struct Folder
    {
        std::string path;
        mode_t mode;
        uid_t owner;
    };
    struct Link
    {
        std::string path;
        std::string target;
        uid_t owner;
    };
    const struct
    {
        const char* what;
        std::vector<Folder> folders; // made beside real/, the saver's folder
        std::vector<Link> links;     // made in this order
        std::string save;            // where the save goes
        // Whom file access runs as during the save (the effective user stays
        // root); real/warm.qeb, where the links end, is his.
        uid_t saver;
        bool followed;
    } cases[] = {
        {"another user's link in a shared folder", {{"links", 01777, kRoot}},
         {{"links/warm.qeb", "../real/warm.qeb", kOther}}, "links/warm.qeb", kRoot, false},
        {"the saver's own link there", {{"links", 01777, kRoot}}, {{"links/warm.qeb", "../real/warm.qeb", kRoot}},
         "links/warm.qeb", kRoot, true},
        {"the folder owner's link there", {{"links", 01777, kOther}}, {{"links/warm.qeb", "../real/warm.qeb", kOther}},
         "links/warm.qeb", kRoot, true},
        {"another user's link in a folder that is not sticky", {{"links", 0777, kRoot}},
         {{"links/warm.qeb", "../real/warm.qeb", kOther}}, "links/warm.qeb", kRoot, true},
        {"another user's link in a sticky folder others may not write", {{"links", 01775, kRoot}},
         {{"links/warm.qeb", "../real/warm.qeb", kOther}}, "links/warm.qeb", kRoot, true},
        {"a chain whose second link another user planted", {{"links", 01777, kRoot}},
         {{"links/mid.qeb", "../real/warm.qeb", kOther}, {"links/warm.qeb", "mid.qeb", kRoot}}, "links/warm.qeb",
         kRoot, false},
        {"a link of the user file access runs as", {{"links", 01777, kRoot}},
         {{"links/warm.qeb", "../real/warm.qeb", kOther}}, "links/warm.qeb", kOther, true},
        {"a link of the effective user alone", {{"links", 01777, kOther}},
         {{"links/warm.qeb", "../real/warm.qeb", kRoot}}, "links/warm.qeb", kOther, false},
        // A link that stands for a folder of the path is looked at as the
        // file's own is.
        {"another user's link to a folder of the saver's, in a shared folder", {{"shared", 01777, kRoot}},
         {{"shared/presets", dir + "real", kOther}}, "shared/presets/warm.qeb", kRoot, false},
        {"the same, with a relative link", {{"shared", 01777, kRoot}}, {{"shared/presets", "../real", kOther}},
         "shared/presets/warm.qeb", kRoot, false},
        {"the saver's own folder link there", {{"shared", 01777, kRoot}}, {{"shared/presets", "../real", kRoot}},
         "shared/presets/warm.qeb", kRoot, true},
        {"the shared folder owner's folder link there", {{"shared", 01777, kOther}},
         {{"shared/presets", "../real", kOther}}, "shared/presets/warm.qeb", kRoot, true},
        {"another user's folder link further up the path", {{"shared", 01777, kRoot}},
         {{"shared/planted", "..", kOther}}, "shared/planted/real/warm.qeb", kRoot, false},
        {"a folder link of the saver's that leads through another user's", {{"shared", 01777, kRoot}},
         {{"shared/planted", "../real", kOther}, {"mine", "shared/planted", kRoot}}, "mine/warm.qeb", kRoot,
         false},
        {"a link of the saver's whose target passes another user's folder link",
         {{"shared", 01777, kRoot}, {"links", 0755, kRoot}},
         {{"shared/planted", "../real", kOther}, {"links/warm.qeb", "../shared/planted/warm.qeb", kRoot}},
         "links/warm.qeb", kRoot, false},
        // ".." after a link leaves the folder the link leads to, not the link's.
        {"'..' after another user's folder link", {{"shared", 01777, kRoot}, {"real/sub", 0755, kRoot}},
         {{"shared/planted", "../real/sub", kOther}}, "shared/planted/../warm.qeb", kRoot, false},
        {"'..' after the saver's own folder link", {{"shared", 01777, kRoot}, {"real/sub", 0755, kRoot}},
         {{"shared/mine", "../real/sub", kRoot}}, "shared/mine/../warm.qeb", kRoot, true},
    };
    const auto giveAway = [](const std::string& path, uid_t owner) {
        return owner == kRoot || lchown(path.c_str(), owner, owner) == 0;
    };
    // Every name in the test's folder, with the target of each link: what a
    // save, done or refused, leaves as it was.
    const auto tree = [&] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            out.emplace_back(entry.path(), entry.is_symlink() ? fs::read_symlink(entry.path()).string() : "");
        std::sort(out.begin(), out.end());
        return out;
    };
    // Root's folder of this test must let the other user reach what is his.
    ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        fs::create_directory(dir + "real");
        write("real/warm.qeb", old);
        ASSERT_EQ(chmod((dir + "real/warm.qeb").c_str(), 0600), 0);
        bool given = giveAway(dir + "real", c.saver) && giveAway(dir + "real/warm.qeb", c.saver);
        for (const Folder& folder : c.folders) {
            fs::create_directory(dir + folder.path);
            given = given && giveAway(dir + folder.path, folder.owner);
        }
        for (const Link& link : c.links) {
            fs::create_symlink(link.target, dir + link.path);
            given = given && giveAway(dir + link.path, link.owner);
        }
        if (!given)
            GTEST_SKIP() << "root may not give files to user 65534 here: " << std::strerror(errno);
        for (const Folder& folder : c.folders)
            ASSERT_EQ(chmod((dir + folder.path).c_str(), folder.mode), 0) << folder.path;
        const auto before = tree();

        bool saved = false;
        std::string message;
        {
            qeb::os::StandardErrorCapture capture;
            const auto slash = c.save.rfind('/');
            const std::string folder = dir + c.save.substr(0, slash + 1);
            const std::string name = c.save.substr(slash + 1);
            // Asking to become an invalid user changes nothing and tells who
            // file access runs as.
            setfsuid(c.saver);
            const bool becameSaver = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == c.saver;
            if (becameSaver)
                saved = saveRecordFile(folder.c_str(), name.c_str(), bytes.data(), bytes.size());
            setfsuid(kRoot);
            message = capture.Text();
            if (!becameSaver)
                GTEST_SKIP() << "file access of this process may not run as user 65534";
        }
        ASSERT_EQ(static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))), kRoot);
        EXPECT_EQ(saved, c.followed);
        EXPECT_EQ(read("real/warm.qeb"), c.followed ? bytes : old);
        EXPECT_EQ(message, c.followed ? std::string()
                                      : "Qeb Glowmere2: could not save \"" + dir + c.save +
                                            "\": a link another user made in a shared folder\n");
        // Every link is the same link, nothing new was made (no temporary
        // file either) and nothing went.
        EXPECT_EQ(tree(), before);
    }
}
