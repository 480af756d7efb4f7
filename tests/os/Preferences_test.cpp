/*
 * Tests a store that keeps string and data values in one checksummed file per identifier.
 * PreferenceDomain objects stage changes in memory, and Synchronize merges them into what the file
 * holds by then; several domains share one temporary folder, within a process and across forked
 * ones, to show that no change is lost. DecodePreferences is also fed images built here byte by
 * byte, so that its structural checks are reached. Other cases damage the file, use bad
 * identifiers or keys, or change the environment variables that choose the directory.
 */
#include "Preferences.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qeb::os {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIdentifier = "com.qeb.Glowmere2";

// A file that cannot be opened reads as an empty string, so callers that compare images rely on an
// earlier successful write.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The temporary stream is flushed and closed at the semicolon, so the
// next statement can already read the bytes.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The image's trailer, computed independently so crafted images can pass the
// checksum and reach the structural checks.
std::string WithChecksum(std::string body)
{
    // This is 32-bit FNV-1a: xor the byte in, then multiply, wrapping modulo 2^32. The cast to
    // unsigned char keeps a byte such as 0xA5 from being sign-extended to 0xFFFFFFA5 before the
    // xor.
    std::uint32_t hash = 2166136261u;
    for (const char c : body)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    // The trailer is stored low byte first: a hash of 0x01020304 is appended as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        body.push_back(static_cast<char>((hash >> shift) & 0xFF));
    return body;
}

// Encodes a 32-bit number low byte first, as the image stores its version, count and lengths:
// Word(1) is 01 00 00 00.
std::string Word(std::uint32_t w)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((w >> shift) & 0xFF));
    return out;
}

class PreferencesTest : public ::testing::Test
{
protected:
    // Each call makes a new domain on the same file, with nothing staged, so reading through it
    // shows just what has been written to disk.
    PreferenceDomain Domain() const { return PreferenceDomain(kIdentifier, dir); }

    // Must stay ahead of dir, which is initialized from it. Its destructor removes whatever the
    // test wrote.
    testing::TemporaryFolder folder;
    const std::string dir = folder.Path();
};

TEST_F(PreferencesTest, RoundTripOfStringsAndData)
{
    // Multiplying by 7 modulo 256 runs through every byte value, zero and newline included, so a
    // store that treated data as text would be caught.
    std::string record(4765, '\0');
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<char>(i * 7);
    {
        PreferenceDomain writer = Domain();
        writer.SetString("CurrDir", "/a/b/");
        writer.SetString("CurrBank", "c\xA5.qbk"); // 8-bit text passes unchanged
        writer.SetData("DefaultBank", record.data(), record.size());
        // A null pointer with size 0 is accepted and stores a value that is present but empty,
        // which differs from a key that was never set.
        writer.SetData("Empty", nullptr, 0);
        ASSERT_TRUE(writer.Synchronize());
        EXPECT_FALSE(writer.HasPendingChanges());
    }
    const PreferenceDomain reader = Domain();
    EXPECT_EQ(reader.FilePath(), dir + "/com.qeb.Glowmere2.prefs");
    EXPECT_EQ(reader.GetString("CurrDir"), "/a/b/");
    EXPECT_EQ(reader.GetString("CurrBank"), "c\xA5.qbk");
    const auto bank = reader.GetData("DefaultBank");
    ASSERT_TRUE(bank.has_value());
    EXPECT_EQ(std::string(bank->begin(), bank->end()), record);
    EXPECT_EQ(reader.GetData("Empty"), std::vector<std::uint8_t>{});
    EXPECT_FALSE(reader.GetString("CurrPreset").has_value());
    // A value is only answered as the kind it was stored as.
    EXPECT_FALSE(reader.GetData("CurrDir").has_value());
    EXPECT_FALSE(reader.GetString("DefaultBank").has_value());
    // CurrDir, CurrBank, DefaultBank and Empty; the failed lookups above must not create entries.
    EXPECT_EQ(reader.GetAll().size(), 4u);
}

TEST_F(PreferencesTest, StagedChangesReachOthersOnlyAtSynchronize)
{
    PreferenceDomain a = Domain();
    // Created before a writes anything, yet expected to see a's value after the Synchronize, so b
    // must not answer from a copy taken at construction.
    const PreferenceDomain b = Domain();
    a.SetString("MemoA", "x");
    EXPECT_EQ(a.GetString("MemoA"), "x");
    EXPECT_FALSE(b.GetString("MemoA").has_value());
    EXPECT_FALSE(fs::exists(a.FilePath()));
    ASSERT_TRUE(a.Synchronize());
    EXPECT_EQ(b.GetString("MemoA"), "x");

    a.Remove("MemoA");
    // A staged removal hides the key from a at once, while b still finds it in the file.
    EXPECT_FALSE(a.GetString("MemoA").has_value());
    EXPECT_EQ(b.GetString("MemoA"), "x");
    ASSERT_TRUE(a.Synchronize());
    EXPECT_FALSE(b.GetString("MemoA").has_value());
}

TEST_F(PreferencesTest, InterleavedWritersLoseNoKey)
{
    PreferenceDomain a = Domain();
    PreferenceDomain b = Domain();
    a.SetString("CurrDir", "/from/a/");
    b.SetString("CurrBank", "b.qbk");
    ASSERT_TRUE(a.Synchronize());
    ASSERT_TRUE(b.Synchronize()); // b never read a's key and must keep it
    a.SetData("MemoAPreset", "AAAA", 4);
    b.Remove("CurrBank");
    ASSERT_TRUE(b.Synchronize());
    ASSERT_TRUE(a.Synchronize()); // a's write must not bring b's removed key back

    // CurrDir survives both of b's writes, CurrBank stays removed, and MemoAPreset is merged into
    // the file as b left it.
    const PreferenceMap expected{
        {"CurrDir", {PreferenceKind::String, "/from/a/"}},
        {"MemoAPreset", {PreferenceKind::Data, "AAAA"}},
    };
    EXPECT_EQ(Domain().GetAll(), expected);
}

TEST_F(PreferencesTest, ConcurrentProcessesLoseNoKey)
{
    // Makes 4 x 25 = 100 distinct keys, "p0k0" to "p3k24". Each Synchronize reads, merges and
    // replaces the file; if two processes started from the same image, the later write would drop
    // the other's key.
    constexpr int kProcesses = 4;
    constexpr int kKeysEach = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            PreferenceDomain domain = Domain();
            bool ok = true;
            for (int k = 0; k < kKeysEach; ++k) {
                domain.SetString("p" + std::to_string(p) + "k" + std::to_string(k), "v");
                // Synchronize stands before "&& ok" so that it still runs after an earlier
                // failure.
                ok = domain.Synchronize() && ok;
            }
            // Leaves without running destructors. The child has its own copy of the fixture, whose
            // TemporaryFolder would otherwise delete the folder the other processes are still
            // using.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Domain().GetAll().size(), static_cast<std::size_t>(kProcesses * kKeysEach));
}

TEST_F(PreferencesTest, PartialTemporaryFileFromACrashLeavesTheOldFileReadable)
{
    PreferenceDomain domain = Domain();
    domain.SetString("CurrDir", "/old/");
    ASSERT_TRUE(domain.Synchronize());
    const std::string image = ReadBytes(domain.FilePath());

    // What a writer killed halfway through leaves behind.
    WriteBytes(domain.FilePath() + ".a1b2c3", image.substr(0, image.size() / 2));

    // The leftover has a different name from the real file, so it must neither be read in its
    // place nor hinder the next write.
    EXPECT_EQ(Domain().GetString("CurrDir"), "/old/");
    domain.SetString("CurrBank", "new.qbk");
    ASSERT_TRUE(domain.Synchronize());
    EXPECT_EQ(Domain().GetString("CurrDir"), "/old/");
    EXPECT_EQ(Domain().GetString("CurrBank"), "new.qbk");
}

TEST_F(PreferencesTest, FileIsReplacedNotRewrittenInPlace)
{
    PreferenceDomain domain = Domain();
    domain.SetString("CurrDir", "/old/");
    ASSERT_TRUE(domain.Synchronize());
    const std::string oldImage = ReadBytes(domain.FilePath());
    // The open descriptor keeps the old file's content reachable after another file takes over its
    // path. A rewrite in place would show through it.
    const int oldFile = open(domain.FilePath().c_str(), O_RDONLY);
    ASSERT_GE(oldFile, 0);

    domain.SetString("CurrDir", "/new/");
    ASSERT_TRUE(domain.Synchronize());

    // Whoever still reads the old file sees all of it, never a mix.
    std::string seen(oldImage.size() + 16, '\0');
    // The buffer has 16 spare bytes so that a file that grew would be noticed. "/old/" and "/new/"
    // are equally long, so the comparison of content matters, not just the size.
    const ssize_t n = pread(oldFile, seen.data(), seen.size(), 0);
    close(oldFile);
    ASSERT_GE(n, 0);
    seen.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(seen, oldImage);
    EXPECT_EQ(Domain().GetString("CurrDir"), "/new/");
    // No temporary file is left behind.
    int entries = 0;
    // rfind with position 0 tests for a prefix, here the file's name plus a dot, which matches
    // names such as the ".a1b2c3" leftover above. A ".lock" file is allowed to remain.
    for (const auto& entry : fs::directory_iterator(dir))
        entries += entry.path().filename().string().rfind("com.qeb.Glowmere2.prefs.", 0) == 0 &&
                   entry.path().extension() != ".lock";
    EXPECT_EQ(entries, 0);
}

TEST_F(PreferencesTest, EveryTruncationAndEveryFlippedByteReadsAsNothing)
{
    const PreferenceMap values{
        {"CurrDir", {PreferenceKind::String, "/a/"}},
        {"DefaultPreset", {PreferenceKind::Data, std::string("\x00\x01\xFF", 3)}},
    };
    const std::string image = EncodePreferences(values);
    // The intact image must decode first; otherwise the refusals below would prove nothing.
    ASSERT_EQ(DecodePreferences(image), values);
    for (std::size_t length = 0; length < image.size(); ++length)
        EXPECT_FALSE(DecodePreferences(image.substr(0, length))) << "length " << length;
    EXPECT_FALSE(DecodePreferences(image + '\0'));
    for (std::size_t at = 0; at < image.size(); ++at) {
        std::string flipped = image;
        // The xor flips one bit, so the byte is sure to change. The loop covers the checksum
        // trailer as well as the content.
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        EXPECT_FALSE(DecodePreferences(flipped)) << "byte " << at;
    }
}

TEST_F(PreferencesTest, MalformedImagesWithAGoodChecksumAreRefused)
{
    const std::string header = std::string("QEBPREFS") + Word(1);
    // An entry is a kind byte, key length, key, value length and value, so entry(1, "k", "v")
    // takes 1 + 4 + 1 + 4 + 1 = 11 bytes.
    auto entry = [](char kind, const std::string& key, const std::string& value) {
        return std::string(1, kind) + Word(static_cast<std::uint32_t>(key.size())) + key +
               Word(static_cast<std::uint32_t>(value.size())) + value;
    };
    ASSERT_TRUE(DecodePreferences(WithChecksum(header + Word(1) + entry(1, "k", "v"))));
    // Each body gets a correct checksum, so only the structural checks can refuse it. The lengths
    // near 2^32 would wrap if added to a 32-bit position. "key twice" uses two different kinds, so
    // a key must be unique whatever its kind.
    const struct { const char* what; std::string body; } cases[] = {
        {"wrong version", std::string("QEBPREFS") + Word(2) + Word(0)},
        {"count beyond the entries", header + Word(2) + entry(1, "k", "v")},
        {"entries beyond the count", header + Word(0) + entry(1, "k", "v")},
        {"unknown kind", header + Word(1) + entry(3, "k", "v")},
        {"empty key", header + Word(1) + entry(1, "", "v")},
        {"key twice", header + Word(2) + entry(1, "k", "v") + entry(2, "k", "w")},
        {"value length past the end", header + Word(1) + std::string(1, 1) + Word(1) + "k" + Word(0xFFFFFFF0u)},
        {"key length past the end", header + Word(1) + std::string(1, 1) + Word(0xFFFFFFFFu) + "k"},
        {"over-long key", header + Word(1) + entry(1, std::string(kMaxPreferenceKeyBytes + 1, 'k'), "")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(DecodePreferences(WithChecksum(c.body))) << c.what;
}

TEST_F(PreferencesTest, CorruptedFileReadsAsEmptyAndIsReplacedByTheNextWrite)
{
    PreferenceDomain domain = Domain();
    domain.SetString("CurrDir", "/a/");
    domain.SetString("CurrBank", "b.qbk");
    ASSERT_TRUE(domain.Synchronize());
    std::string image = ReadBytes(domain.FilePath());
    // One changed byte makes the whole file unreadable, so both keys are lost, not just the one
    // that was hit.
    image[image.size() / 2] ^= 0x55;
    WriteBytes(domain.FilePath(), image);

    EXPECT_FALSE(Domain().GetString("CurrDir").has_value());
    EXPECT_TRUE(Domain().GetAll().empty());
    domain.SetString("CurrPreset", "p.qeb");
    ASSERT_TRUE(domain.Synchronize());
    // The domain does not bring back the values it wrote earlier: once synchronized they are no
    // longer staged, and only CurrPreset is.
    const PreferenceMap expected{{"CurrPreset", {PreferenceKind::String, "p.qeb"}}};
    EXPECT_EQ(Domain().GetAll(), expected);
}

TEST_F(PreferencesTest, BadIdentifiersAreRefused)
{
    // The explicit length 3 keeps the zero byte and the "b" after it; built from the literal
    // alone, the string would be just "a" and valid.
    const std::string refused[] = {
        "", ".", "..", ".hidden", "a/b", "/abs", "../escape", std::string("a\0b", 3), std::string(201, 'x'),
    };
    for (const auto& identifier : refused) {
        EXPECT_FALSE(IsValidBundleIdentifier(identifier)) << identifier;
        PreferenceDomain domain(identifier, dir);
        EXPECT_FALSE(domain.IsValid());
        domain.SetString("CurrDir", "/a/");
        EXPECT_FALSE(domain.GetString("CurrDir").has_value());
        EXPECT_FALSE(domain.Synchronize());
    }
    EXPECT_TRUE(fs::is_empty(dir));
    // Dots within a name are accepted, even two in a row; what is refused is a leading dot.
    for (const char* identifier : {"com.qeb.Glowmere2", "a", "a.b-c_d", "x..y"})
        EXPECT_TRUE(IsValidBundleIdentifier(identifier)) << identifier;
}

TEST_F(PreferencesTest, BadKeysAreIgnored)
{
    PreferenceDomain domain = Domain();
    domain.SetString("", "v");
    // One byte beyond the limit. The key is dropped when set, so nothing is left pending.
    domain.SetString(std::string(kMaxPreferenceKeyBytes + 1, 'k'), "v");
    EXPECT_FALSE(domain.HasPendingChanges());
    EXPECT_FALSE(domain.GetString("").has_value());
}

TEST_F(PreferencesTest, DirectoryComesFromTheEnvironmentAndIsCreated)
{
    const testing::ScopedEnvironment config("XDG_CONFIG_HOME");
    const testing::ScopedEnvironment home("HOME");

    config.Set(dir + "/config");
    EXPECT_EQ(DefaultPreferencesDirectory(), dir + "/config");
    PreferenceDomain domain(kIdentifier);
    EXPECT_EQ(domain.FilePath(), dir + "/config/com.qeb.Glowmere2.prefs");
    domain.SetString("CurrDir", "/a/");
    // The "config" folder does not exist until this call, which has to create it.
    ASSERT_TRUE(domain.Synchronize());
    EXPECT_TRUE(fs::is_regular_file(domain.FilePath()));

    // A relative setting is not a base directory.
    config.Set("relative");
    home.Set(dir);
    EXPECT_EQ(DefaultPreferencesDirectory(), dir + "/.config");
    config.Clear();
    EXPECT_EQ(DefaultPreferencesDirectory(), dir + "/.config");
    home.Clear();
    EXPECT_EQ(DefaultPreferencesDirectory(), "");
    // With neither variable set there is no directory, so the domain is invalid although its
    // identifier is good.
    EXPECT_FALSE(PreferenceDomain(kIdentifier).IsValid());
}

TEST_F(PreferencesTest, FailedWriteKeepsTheStagedChanges)
{
    // A regular file stands where the directory is needed, so the write fails whatever the user's
    // permissions are.
    WriteBytes(dir + "/blocker", "not a directory");
    PreferenceDomain domain(kIdentifier, dir + "/blocker");
    domain.SetString("CurrDir", "/a/");
    EXPECT_FALSE(domain.Synchronize());
    // The change stays staged after the failure, so a later Synchronize can try again.
    EXPECT_TRUE(domain.HasPendingChanges());
    EXPECT_EQ(domain.GetString("CurrDir"), "/a/");
}

} // namespace
} // namespace qeb::os
