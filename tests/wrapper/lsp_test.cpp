// A third party's VST 2.x plug-in (Debian's lsp-plugins-vst) hosted by the
// loader: parameters, chunk and a latency the plug-in reports while running.
#include "CPluginWrapper.h"
#include "DAE.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using wrappertest::TempBundle;

// The plug-in's own library keeps allocations it never frees; they are its
// business, not leaks of ours. The leak checker (when there is one) ignores
// what this thread allocates while the plug-in is hosted.
extern "C" void __lsan_disable() __attribute__((weak));
// Weak symbols resolve to null when no leak checker is linked in, so both functions are tested
// before they are called.
extern "C" void __lsan_enable() __attribute__((weak));

// Returns the first folder's match, or an empty path when none has the file. The fixture reads the
// empty path as not installed.
std::filesystem::path LspPlugin(const std::string& name)
{
    for (const char* folder : {"/usr/lib/vst/lsp-plugins", "/usr/lib/lsp-plugins", "/usr/lib/vst"}) {
        const auto path = std::filesystem::path(folder) / (name + ".so");
        if (std::filesystem::exists(path))
            return path;
    }
    return {};
}

class LspTest : public ::testing::Test
{
protected:
    // The leak checker is disabled only after the skip, so a skipped test leaves it alone. The
    // plug-in is placed and the folder set before LoadPlugin, and the rate and block size are
    // given before Resume.
    void SetUp() override
    {
        plugin = LspPlugin("limiter-stereo");
        if (plugin.empty())
            GTEST_SKIP() << "lsp-plugins-vst is not installed (limiter-stereo.so not found)";
        if (__lsan_disable)
            __lsan_disable();
        wrappertest::SetProductRow(1);
        bundle.PlaceHosted(plugin);
        SetPlugInBundleFolder(bundle.Folder().string());
        wrapper = std::make_unique<CPluginWrapper>(nullptr);
        wrapper->LoadPlugin(BuildProduct().hostedFileName);
        wrapper->SetSampleRate(44100.0f);
        wrapper->SetBlockSize(512);
        wrapper->Resume();
    }
    // Runs after a skip too, when wrapper is still null and plugin is empty. The plug-in path
    // therefore decides whether the disable in SetUp has to be matched. The wrapper goes first,
    // while the leak checker still ignores this thread.
    void TearDown() override
    {
        wrapper.reset();
        SetPlugInBundleFolder("");
        if (!plugin.empty() && __lsan_enable)
            __lsan_enable();
    }

    std::filesystem::path plugin;
    TempBundle bundle {"Qeb Brightwick2"};
    std::unique_ptr<CPluginWrapper> wrapper;
};

TEST_F(LspTest, LoadsAndShowsItsParameters)
{
    ASSERT_TRUE(wrapper->IsLoaded());
    const long count = wrapper->GetNumParams();
    EXPECT_GT(count, 0);
    char text[CPluginWrapperInterface::kTextSize];
    int named = 0;
    for (long i = 0; i < count; ++i) {
        wrapper->GetParameterName(i, text);
        named += text[0] != '\0';
        const float value = wrapper->GetParameter(i);
        EXPECT_GE(value, 0.0f) << i;
        EXPECT_LE(value, 1.0f) << i;
    }
    EXPECT_EQ(named, count);
    long channels = 0;
    wrapper->GetMaxChannels(&channels);
    EXPECT_EQ(channels, 2);
}

TEST_F(LspTest, ItsChunkIsFetchedAndGivenBack)
{
    ASSERT_TRUE(wrapper->IsLoaded());
    long size = 0;
    wrapper->GetStateSize(&size);
    // More than eight bytes are required so that the trailer comparison below starts inside the
    // buffer.
    ASSERT_GT(size, 8);
    std::vector<unsigned char> state(static_cast<size_t>(size));
    EXPECT_EQ(wrapper->SaveState(state.data(), size), size);
    const unsigned char trailer[8] = {0, 0, 0x30, 0, 0, 0, 0x30, 0};
    EXPECT_EQ(std::memcmp(state.data() + size - 8, trailer, 8), 0);
    wrapper->RestoreState(state.data(), size);
    long again = 0;
    wrapper->GetStateSize(&again);
    EXPECT_EQ(again, size);
}

TEST_F(LspTest, ReportsTheLatencyItTakesOnWhileProcessing)
{
    ASSERT_TRUE(wrapper->IsLoaded());
    std::vector<float> left(512, 0.1f), right(512, 0.1f), side(512, 0.0f);
    // The last two entries share one silent buffer.
    float* buffers[4] = {left.data(), right.data(), side.data(), side.data()};
    // Twenty blocks of 512 are 10240 frames, about 0.23 seconds at 44100. The latency is read only
    // after them.
    for (int block = 0; block < 20; ++block)
        wrapper->Process(buffers, 512);
    EXPECT_GT(wrapper->GetLatency(), 0);
}

} // namespace
