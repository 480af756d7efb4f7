#include "../os/TestSupport.h"
#include "../support/FileSizeLimit.h"

#include <ErrorSink.h>
#include <RecordFiles.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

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
// buffer and fails at the close.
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
