#include "../os/TestSupport.h"

#include <PresetPreferenceStore.h>

#include <gtest/gtest.h>

#include <string>

using qeb::os::PreferenceDomain;

namespace {

class PresetPreferenceStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { config.Set(folder.Path()); }

    qeb::os::testing::TemporaryFolder folder;
    qeb::os::testing::ScopedEnvironment config{"XDG_CONFIG_HOME"};
};

} // namespace

TEST_F(PresetPreferenceStoreTest, TheConfiguredIdentifierNamesAFileInTheConfigFolder)
{
    EXPECT_TRUE(qeb::os::IsValidBundleIdentifier(presetprefs::bundleIdentifier()));
    const PreferenceDomain prefs = presetprefs::domain();
    ASSERT_TRUE(prefs.IsValid());
    EXPECT_EQ(prefs.FilePath().rfind(folder.Path() + "/" + presetprefs::bundleIdentifier(), 0), 0u);
}

TEST_F(PresetPreferenceStoreTest, PathsThatDoNotFitAreRefusedNotCut)
{
    PreferenceDomain prefs = presetprefs::domain();
    struct Case
    {
        std::string value;
        bool fits;
    } cases[] = {
        {"", true},
        {"/a/b/", true},
        {std::string(256, 'x'), true},
        {std::string(257, 'x'), false},
        {std::string("/a\0b/", 5), false},
    };
    for (const Case& c : cases) {
        prefs.SetString(presetprefs::kCurrDir, c.value);
        ASSERT_TRUE(prefs.Synchronize());
        const auto read = presetprefs::readPath(presetprefs::domain(), presetprefs::kCurrDir, 257);
        EXPECT_EQ(read.has_value(), c.fits) << c.value.size();
        if (read) {
            EXPECT_EQ(*read, c.value);
        }
    }
    // A record where a string belongs is no path.
    prefs.SetData(presetprefs::kCurrBank, "abc", 3);
    ASSERT_TRUE(prefs.Synchronize());
    EXPECT_FALSE(presetprefs::readPath(prefs, presetprefs::kCurrBank, 257));
    EXPECT_FALSE(presetprefs::readPath(prefs, presetprefs::kCurrPreset, 257));
}

TEST_F(PresetPreferenceStoreTest, RecordsOfAnotherSizeAreRefused)
{
    PreferenceDomain prefs = presetprefs::domain();
    const std::string bytes(200, 'r');
    for (size_t size : {size_t{140}, size_t{141}, size_t{142}, size_t{0}}) {
        ASSERT_TRUE(presetprefs::writeRecord(prefs, presetprefs::kMemoAPreset, bytes.data(), size));
        const auto read = presetprefs::readRecord(presetprefs::domain(), presetprefs::kMemoAPreset, 141);
        EXPECT_EQ(read.has_value(), size == 141) << size;
    }
    prefs.SetString(presetprefs::kMemoBPreset, bytes.substr(0, 141));
    ASSERT_TRUE(prefs.Synchronize());
    EXPECT_FALSE(presetprefs::readRecord(prefs, presetprefs::kMemoBPreset, 141));
}

TEST_F(PresetPreferenceStoreTest, WritesAndRemovalsReachOtherInstancesAtOnce)
{
    PreferenceDomain first = presetprefs::domain();
    PreferenceDomain second = presetprefs::domain();
    const std::string record(141, 'm');
    ASSERT_TRUE(presetprefs::writeRecord(first, presetprefs::kDefaultPreset, record.data(), record.size()));
    EXPECT_FALSE(first.HasPendingChanges());
    const auto seen = presetprefs::readRecord(second, presetprefs::kDefaultPreset, 141);
    ASSERT_TRUE(seen);
    EXPECT_EQ(std::string(seen->begin(), seen->end()), record);
    ASSERT_TRUE(presetprefs::remove(second, presetprefs::kDefaultPreset));
    EXPECT_FALSE(presetprefs::readRecord(first, presetprefs::kDefaultPreset, 141));
}
