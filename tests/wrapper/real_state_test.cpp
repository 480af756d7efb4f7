// Real plug-ins' state through the loader: our own Glowmere2 keeps its bank
// as one chunk, and a third party's (Debian's lsp-plugins-vst) its own.
// Each is saved, restored into a fresh instance, and saved again.
#include "CPluginWrapper.h"
#include "DAE.h"
#include "DplHost.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using wrappertest::TempBundle;
using Bytes = std::vector<unsigned char>;

// Plug-in libraries may keep allocations they never free; they are theirs.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

std::filesystem::path LspPlugin()
{
    const std::filesystem::path path = "/usr/lib/vst/lsp-plugins/compressor-stereo.so";
    return std::filesystem::exists(path) ? path : std::filesystem::path {};
}

class RealStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wrappertest::SetProductRow(1);
        SetPlugInBundleFolder(bundle.Folder().string());
    }
    void TearDown() override
    {
        first.reset();
        second.reset();
        SetPlugInBundleFolder("");
        if (leaksOff && __lsan_enable)
            __lsan_enable();
        if (configChanged) {
            if (savedConfig)
                setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
            else
                unsetenv("XDG_CONFIG_HOME");
        }
    }

    void LeaksAreThePluginsOwn()
    {
        if (__lsan_disable && !leaksOff) {
            __lsan_disable();
            leaksOff = true;
        }
    }

    // The plug-in file, its preferences in a folder of this test's own;
    // empty when the tree has no such file.
    std::filesystem::path PrepareGlowmere2()
    {
        const auto plugin = wrappertest::Glowmere2Plugin();
        if (plugin.empty())
            return {};
        const auto config = bundle.Folder() / "config";
        std::filesystem::create_directories(config);
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            savedConfig = old;
        configChanged = true;
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        return plugin;
    }

    void Host(const std::filesystem::path& plugin)
    {
        LeaksAreThePluginsOwn();
        bundle.PlaceHosted(plugin);
        first = Load();
        second = Load();
    }

    static std::unique_ptr<CPluginWrapper> Load()
    {
        auto wrapper = std::make_unique<CPluginWrapper>(nullptr);
        wrapper->LoadPlugin(BuildProduct().hostedFileName);
        wrapper->SetSampleRate(44100.0f);
        wrapper->SetBlockSize(512);
        wrapper->Resume();
        return wrapper;
    }

    static Bytes Save(CPluginWrapper& wrapper)
    {
        long size = 0;
        wrapper.GetStateSize(&size);
        Bytes state(static_cast<size_t>(size));
        state.resize(static_cast<size_t>(wrapper.SaveState(state.data(), size)));
        return state;
    }

    // Moves every parameter away from where the plug-in starts.
    static void MoveParameters(CPluginWrapper& wrapper)
    {
        for (long i = 0; i < wrapper.GetNumParams(); ++i) {
            const float value = wrapper.GetParameter(i);
            wrapper.SetParameter(i, value > 0.5f ? value - 0.3f : value + 0.3f);
        }
    }

    // Some plug-ins take on new values and states in their processing.
    static void Run(CPluginWrapper& wrapper)
    {
        std::vector<float> channels(4 * 512, 0.0f);
        float* buffers[4] = {&channels[0], &channels[512], &channels[1024], &channels[1536]};
        for (int block = 0; block < 4; ++block)
            wrapper.Process(buffers, 512);
    }

    // exactValues: the plug-in keeps every value as it was set (some keep
    // switches and lists at their steps, and report the set value meanwhile).
    void ExpectRoundTrip(bool exactValues)
    {
        ASSERT_TRUE(first->IsLoaded());
        ASSERT_TRUE(second->IsLoaded());
        MoveParameters(*first);
        Run(*first);
        const Bytes saved = Save(*first);
        ASSERT_GT(saved.size(), 8u);
        const Bytes trailer {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x30, 0x00};
        EXPECT_TRUE(std::equal(trailer.begin(), trailer.end(), saved.end() - 8));
        ASSERT_NE(Save(*second), saved);

        Bytes restored = saved;
        second->RestoreState(restored.data(), static_cast<long>(restored.size()));
        Run(*second);
        for (long i = 0; exactValues && i < first->GetNumParams(); ++i)
            EXPECT_EQ(second->GetParameter(i), first->GetParameter(i)) << i;
        EXPECT_EQ(Save(*second), saved);
    }

    TempBundle bundle {"Qeb Brightwick2"};
    std::unique_ptr<CPluginWrapper> first;
    std::unique_ptr<CPluginWrapper> second;
    bool leaksOff = false;
    bool configChanged = false;
    std::optional<std::string> savedConfig;
};

TEST_F(RealStateTest, Glowmere2SavesItsBankIn4800BytesAndRoundTrips)
{
    const auto plugin = PrepareGlowmere2();
    if (plugin.empty())
        GTEST_SKIP() << "the Qeb Glowmere2 plug-in file is not part of this build";
    Host(plugin);
    long size = 0;
    first->GetStateSize(&size);
    EXPECT_EQ(size, 4800);
    ExpectRoundTrip(true);
    EXPECT_EQ(Save(*first).size(), 4800u);
}

TEST_F(RealStateTest, Glowmere2InAWrapperBuildFillsA4856ByteFrame)
{
    const auto plugin = PrepareGlowmere2();
    if (plugin.empty())
        GTEST_SKIP() << "the Qeb Glowmere2 plug-in file is not part of this build";
    LeaksAreThePluginsOwn();
    bundle.PlaceWrapper(wrappertest::BuildModule("Qeb Brightwick2"));
    bundle.PlaceHosted(plugin);
    dpl::DplHost host;
    ASSERT_EQ(host.Open(bundle.Folder().string()), kPlugInNoErr) << host.LoadError();
    dpl::Instance* instance = host.Instantiate(1, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Process()->HostGetNumControls(), 1 + 28);
    constexpr OSType kStateChunk = FourCC("All ");
    const Bytes chunk = instance->SaveChunk(kStateChunk);
    ASSERT_EQ(chunk.size(), 56u + 4800u);
    dpl::Instance* other = host.Instantiate(1, dpl::Connections::Stereo);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->RestoreChunk(kStateChunk, chunk), kPlugInNoErr);
    // Nothing of the plug-in's display refresh after the chunk comes back
    // to it changed: its switches stay where the chunk put them.
    EXPECT_EQ(other->SaveChunk(kStateChunk), chunk);
    host.Close();
}

TEST_F(RealStateTest, AnLspPluginsChunkRoundTrips)
{
    const auto plugin = LspPlugin();
    if (plugin.empty())
        GTEST_SKIP() << "lsp-plugins-vst is not installed (compressor-stereo.so not found)";
    Host(plugin);
    ExpectRoundTrip(false);
}

} // namespace
