/*
 * Exercises the platform file calls against real files: opening, reading, writing, syncing,
 * closing, exclusive creation, owner and mode changes, and path splitting. The fixture gives a
 * test its own temporary directory, prepares files with plain C++ streams and reads them back the
 * same way, so a result does not depend on the calls under test. Checks on disk content follow a
 * close or a sync, because written bytes may still be buffered before that. Tests that change the
 * umask or the current directory alter state of the whole process and put it back themselves.
 */
#include "XPlat.h"
#include "../support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh directory, so names such as "full.qeb" can be used by several tests
// without meeting.
class XPlatFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/xplat-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The slash at the end is part of the contract: the directory and the file name are joined
        // without adding a separator.
        dir = std::string(pattern) + "/";
    }
    // TearDown also runs after a failed SetUp; dir is then still empty and names nothing to
    // remove.
    void TearDown() override { fs::remove_all(dir); }

    void writeFile(const std::string& name, const std::string& contents)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // it, so the next line of a test already sees the contents on disk.
        std::ofstream(dir + name, std::ios::binary) << contents;
    }
    // Returns the raw bytes, zeros and line ends included. A file that cannot be opened also gives
    // an empty string, so comparing with "" does not prove that the file exists.
    std::string readFile(const std::string& name)
    {
        std::ifstream in(dir + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string dir;
};

} // namespace

TEST_F(XPlatFileTest, JoinsDirectoryAndNameAndReportsTheCount)
{
    writeFile("c.qbk", "hello");
    XPlatFile file = nullptr;
    XPlatFileOpen("c.qbk", dir.c_str(), &file, false);
    ASSERT_NE(file, nullptr);
    // Zero-filled and larger than the file, so the 5 bytes read are followed by a terminator and
    // can be compared as a string. The count asked for is 16, the count reported is 5.
    char buffer[16] = {};
    EXPECT_EQ(XPlatFileRead(file, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "hello");
    XPlatFileClose(file);
}

TEST_F(XPlatFileTest, EmptyDirectoryOpensRelativeToTheCurrentOne)
{
    writeFile("rel.qeb", "x");
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    XPlatFile file = nullptr;
    XPlatFileOpen("rel.qeb", "", &file, false);
    // Restored before the assertion, because a failing ASSERT leaves the function at once and
    // later tests would then run inside a removed directory.
    fs::current_path(previous);
    ASSERT_NE(file, nullptr);
    XPlatFileClose(file);
}

TEST_F(XPlatFileTest, ReadOnlyFileCanBeRead)
{
    writeFile("ro.qeb", "abc");
    // With mode 0444 an open that also asked for write access would fail for an ordinary user, so
    // this shows that reading asks for no more than it needs.
    ASSERT_EQ(chmod((dir + "ro.qeb").c_str(), 0444), 0);
    XPlatFile file = nullptr;
    XPlatFileOpen("ro.qeb", dir.c_str(), &file, false);
    ASSERT_NE(file, nullptr);
    char buffer[4] = {};
    EXPECT_EQ(XPlatFileRead(file, buffer, 3), 3);
    EXPECT_STREQ(buffer, "abc");
    // Opened for reading only: nothing can be written through it.
    EXPECT_EQ(XPlatFileWrite(file, "zz", 2), 0);
    XPlatFileClose(file);
    EXPECT_EQ(readFile("ro.qeb"), "abc");
}

TEST_F(XPlatFileTest, MissingFileGivesANullHandleAndReadsNothing)
{
    // A non-null start value shows that the open itself stores null on failure; starting from
    // nullptr would pass even if the handle were never touched.
    XPlatFile file = reinterpret_cast<XPlatFile>(1);
    XPlatFileOpen("missing.qeb", dir.c_str(), &file, false);
    EXPECT_EQ(file, nullptr);
    char buffer[4] = {};
    EXPECT_EQ(XPlatFileRead(file, buffer, 4), 0);
    // The length is given explicitly because the buffer holds only zeros; all four bytes must be
    // as they were before the failed read.
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
    EXPECT_EQ(XPlatFileWrite(file, buffer, 4), 0);
    XPlatFileClose(file);
}

TEST_F(XPlatFileTest, WritingTruncatesAnExistingFile)
{
    writeFile("w.qeb", "a much longer old content");
    XPlatFile file = nullptr;
    XPlatFileOpen("w.qeb", dir.c_str(), &file, true);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(XPlatFileWrite(file, "new", 3), 3);
    XPlatFileClose(file);
    // The old text was longer than the new, so any byte left from it would show behind "new".
    EXPECT_EQ(readFile("w.qeb"), "new");
}

TEST_F(XPlatFileTest, ShortFileLeavesTheRestOfTheBuffer)
{
    writeFile("short.qeb", "ab");
    XPlatFile file = nullptr;
    XPlatFileOpen("short.qeb", dir.c_str(), &file, false);
    char buffer[6] = {};
    EXPECT_EQ(XPlatFileRead(file, buffer, 6), 2);
    // Both strings are built with length 6. Built from the literal alone, the expected one would
    // end at the first zero and hold just "ab".
    EXPECT_EQ(std::string(buffer, 6), std::string("ab\0\0\0\0", 6));
    // A negative count is answered with 0, the same as at the end of the file.
    EXPECT_EQ(XPlatFileRead(file, buffer, -1), 0);
    XPlatFileClose(file);
}

TEST_F(XPlatFileTest, PathLongerThanTheBufferIsRefusedNotCut)
{
    // The cut path would name this file; it must not be opened.
    // Two components: no single one may pass 255 characters.
    const size_t depth = kXPlatPathBufferSize - dir.size() - 7;
    const std::string longDir = dir + std::string(depth / 2, 'd') + "/" + std::string(depth - depth / 2, 'e') + "/";
    ASSERT_TRUE(fs::create_directories(longDir));
    const std::string fits = "f.qe";  // joined: exactly 511 characters
    ASSERT_EQ(longDir.size() + fits.size(), kXPlatPathBufferSize - 1);
    std::ofstream(longDir + fits) << "x";

    XPlatFile file = nullptr;
    XPlatFileOpen(fits.c_str(), longDir.c_str(), &file, false);
    ASSERT_NE(file, nullptr);
    XPlatFileClose(file);

    file = reinterpret_cast<XPlatFile>(1);
    // One character more gives 512, which leaves no room for the terminator. Cut to 511 it would
    // read "f.qe", the file made above, so a null handle proves a refusal and not just a missing
    // file.
    XPlatFileOpen("f.qeb", longDir.c_str(), &file, false);
    EXPECT_EQ(file, nullptr);
    file = reinterpret_cast<XPlatFile>(1);
    // Repeated for writing, where a cut path would truncate the existing file instead of failing.
    XPlatFileOpen("f.qeb", longDir.c_str(), &file, true);
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(fs::exists(longDir + "f.qeb"));
}

TEST(XPlatFileArguments, NullArgumentsOpenNothing)
{
    XPlatFile file = reinterpret_cast<XPlatFile>(1);
    XPlatFileOpen(nullptr, "/tmp/", &file, false);
    EXPECT_EQ(file, nullptr);
    file = reinterpret_cast<XPlatFile>(1);
    XPlatFileOpen("x", nullptr, &file, true);
    EXPECT_EQ(file, nullptr);
    // Without a place for the handle there is nothing to compare; the call only has to return.
    XPlatFileOpen("x", "/tmp/", nullptr, false);
}

TEST(XPlatGetFileNameAndDir, SplitsAtTheLastSlash)
{
    // For a path without a slash, split is false and name and dir hold the buffers' start values,
    // which shows that a refused path leaves both untouched.
    struct Case { const char* path; bool split; const char* name; const char* dir; };
    const Case cases[] = {
        {"/Users/x/Presets/warm.qeb", true, "warm.qeb", "/Users/x/Presets/"},
        {"/a/b/", true, "", "/a/b/"},
        {"/top", true, "top", "/"},
        {"plain.qeb", false, "keep-name", "keep-dir"},
        {"", false, "keep-name", "keep-dir"},
    };
    for (const Case& c : cases) {
        char name[257] = "keep-name";
        char dir[257] = "keep-dir";
        EXPECT_EQ(XPlatGetFileNameAndDir(c.path, name, sizeof name, dir, sizeof dir), c.split) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
    }
}

TEST(XPlatGetFileNameAndDir, RefusesPartsLongerThanTheBuffers)
{
    // The limits count the terminator: 256 characters fill a 257-byte buffer exactly. The
    // directory part keeps its slash, so 255 letters are the longest that fit and 256 are one too
    // many.
    struct Case { std::string path; bool split; };
    const Case cases[] = {
        {"/" + std::string(256, 'n'), true},               // name of 256 fits 257 bytes
        {"/" + std::string(257, 'n'), false},
        {std::string(255, 'd') + "/x", true},              // directory of 256 with its slash
        {std::string(256, 'd') + "/x", false},
    };
    for (const Case& c : cases) {
        char name[257] = "keep";
        char dir[257] = "keep";
        EXPECT_EQ(XPlatGetFileNameAndDir(c.path.c_str(), name, sizeof name, dir, sizeof dir), c.split)
            << c.path.size();
        // One part too long refuses the whole split, so the part that would have fitted must not
        // be written either.
        if (!c.split) {
            EXPECT_STREQ(name, "keep");
            EXPECT_STREQ(dir, "keep");
        }
    }
    char name[4], dir[4];
    EXPECT_FALSE(XPlatGetFileNameAndDir(nullptr, name, sizeof name, dir, sizeof dir));
}

TEST_F(XPlatFileTest, CloseReportsWhetherTheBytesReachedTheFile)
{
    XPlatFile file = nullptr;
    XPlatFileOpen("ok.qeb", dir.c_str(), &file, true);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(XPlatFileWrite(file, "abc", 3), 3);
    EXPECT_TRUE(XPlatFileClose(file));
    EXPECT_FALSE(XPlatFileClose(nullptr));

    // The bytes sit in the stream's buffer until the close, which then fails.
    qeb::testing::ScopedFileSizeLimit limit(8);
    ASSERT_TRUE(limit.Active());
    XPlatFileOpen("full.qeb", dir.c_str(), &file, true);
    ASSERT_NE(file, nullptr);
    // The write reports all 16 bytes although the limit is 8, so a caller that checks only the
    // write would miss the loss.
    EXPECT_EQ(XPlatFileWrite(file, "0123456789abcdef", 16), 16);
    EXPECT_FALSE(XPlatFileClose(file));
}

TEST_F(XPlatFileTest, CreateNewRefusesAnyExistingName)
{
    XPlatFile file = nullptr;
    XPlatFileCreateNew("fresh.tmp", dir.c_str(), &file);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(XPlatFileWrite(file, "x", 1), 1);
    EXPECT_TRUE(XPlatFileClose(file));
    EXPECT_EQ(readFile("fresh.tmp"), "x");

    file = reinterpret_cast<XPlatFile>(1);
    XPlatFileCreateNew("fresh.tmp", dir.c_str(), &file);
    EXPECT_EQ(file, nullptr);
    // Reading "x" again shows that the refused call did not truncate the file on its way to
    // failing.
    EXPECT_EQ(readFile("fresh.tmp"), "x");

    // A link pointing nowhere must not be followed into creating its target.
    ASSERT_EQ(symlink((dir + "target").c_str(), (dir + "link.tmp").c_str()), 0);
    file = reinterpret_cast<XPlatFile>(1);
    XPlatFileCreateNew("link.tmp", dir.c_str(), &file);
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(fs::exists(dir + "target"));
}

// Not even for a moment open to others: whatever the umask, the file is
// made readable and writable by its owner alone.
TEST_F(XPlatFileTest, CreateNewMakesAFileForItsOwnerAlone)
{
    for (const mode_t mask : {0, 022, 077}) {
        SCOPED_TRACE(mask);
        const mode_t savedMask = umask(mask);
        // The name differs for each mask, since a second creation under the same name would be
        // refused. The mask is printed in decimal: 022 gives "own-18.tmp".
        const std::string name = "own-" + std::to_string(mask) + ".tmp";
        XPlatFile file = nullptr;
        XPlatFileCreateNew(name.c_str(), dir.c_str(), &file);
        // Put back before the first assertion, so a failure cannot leave the changed umask to
        // later tests.
        umask(savedMask);
        ASSERT_NE(file, nullptr);
        struct stat info {};
        ASSERT_EQ(stat((dir + name).c_str(), &info), 0);
        // 07777 drops the file type from st_mode but keeps the set-id and sticky bits, so those
        // must be clear too.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(XPlatFileWrite(file, "x", 1), 1);
        EXPECT_TRUE(XPlatFileClose(file));
        EXPECT_EQ(readFile(name), "x");
    }
}

TEST_F(XPlatFileTest, NewFileModeIsWhatTheUmaskLeavesAndTheUmaskStays)
{
    for (const mode_t mask : {0, 022, 077, 002, 0277}) {
        SCOPED_TRACE(mask);
        const mode_t savedMask = umask(mask);
        unsigned mode = 0;
        const bool read = XPlatGetNewFileMode(&mode);
        // umask returns the mask it replaces, so this one call both restores the old mask and
        // shows that the query left the current one in place.
        EXPECT_EQ(umask(savedMask), mask);
        ASSERT_TRUE(read);
        // Mask 022 gives 0644, and 0277 gives 0400, where even the owner may not write.
        EXPECT_EQ(mode, 0666u & ~mask);
    }
    EXPECT_FALSE(XPlatGetNewFileMode(nullptr));
}

// Only root may give a file to another user (and only where that user
// exists for the system); anyone else is refused, and the file stays his.
TEST_F(XPlatFileTest, SetOwnerGivesTheFileAwayWhereTheProcessMay)
{
    constexpr uint32_t kNobody = 65534;
    writeFile("probe.tmp", "");
    // A plain chown on a probe file finds out what this process may do, so the test has a definite
    // expectation both as root and as an ordinary user.
    const bool mayGiveAway = chown((dir + "probe.tmp").c_str(), kNobody, kNobody) == 0;
    XPlatFile file = nullptr;
    XPlatFileCreateNew("owned.tmp", dir.c_str(), &file);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(XPlatFileSetOwner(file, kNobody, kNobody), mayGiveAway);
    EXPECT_TRUE(XPlatFileClose(file));
    struct stat info {};
    ASSERT_EQ(stat((dir + "owned.tmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, mayGiveAway ? kNobody : geteuid());
    EXPECT_EQ(info.st_gid, mayGiveAway ? kNobody : getegid());
    EXPECT_FALSE(XPlatFileSetOwner(nullptr, kNobody, kNobody));
}

TEST_F(XPlatFileTest, SetModeGivesExactlyTheBitsWhateverTheUmask)
{
    // With 022 in force, a mode filtered by the umask would turn 0666 into 0644 and be noticed
    // below.
    const mode_t savedMask = umask(022);
    for (const unsigned mode : {0600u, 0640u, 0666u, 0444u, 0755u}) {
        SCOPED_TRACE(mode);
        const std::string name = "mode-" + std::to_string(mode) + ".tmp";
        XPlatFile file = nullptr;
        XPlatFileCreateNew(name.c_str(), dir.c_str(), &file);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(XPlatFileSetMode(file, mode));
        // A read-only mode does not take back what the open handle may do.
        EXPECT_EQ(XPlatFileWrite(file, "x", 1), 1);
        EXPECT_TRUE(XPlatFileClose(file));
        struct stat info {};
        ASSERT_EQ(stat((dir + name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(readFile(name), "x");
    }
    umask(savedMask);
    EXPECT_FALSE(XPlatFileSetMode(nullptr, 0600));
}

TEST_F(XPlatFileTest, SyncWritesOutWhatTheStreamStillHolds)
{
    XPlatFile file = nullptr;
    XPlatFileOpen("sync.qeb", dir.c_str(), &file, true);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(XPlatFileWrite(file, "abc", 3), 3);
    // Nothing has reached the disk yet; without this check the test would also pass if writes were
    // unbuffered and the sync did nothing.
    EXPECT_EQ(readFile("sync.qeb"), "") << "still in the stream's buffer";
    EXPECT_TRUE(XPlatFileSync(file));
    EXPECT_EQ(readFile("sync.qeb"), "abc");
    EXPECT_TRUE(XPlatFileClose(file));
    EXPECT_FALSE(XPlatFileSync(nullptr));

    // Bytes that cannot reach the file make the sync fail.
    qeb::testing::ScopedFileSizeLimit limit(8);
    ASSERT_TRUE(limit.Active());
    XPlatFileOpen("full.qeb", dir.c_str(), &file, true);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(XPlatFileWrite(file, "0123456789abcdef", 16), 16);
    EXPECT_FALSE(XPlatFileSync(file));
    XPlatFileClose(file);
}
