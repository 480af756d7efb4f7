// Real plug-ins' state through the loader: our own Glowmere2 keeps its bank
// as one chunk, and a third party's (Debian's lsp-plugins-vst) its own.
// Each is saved, restored into a fresh instance, and saved again.
#include "CPluginWrapper.h"
#include "ControlValue.h"
#include "DAE.h"
#include "DplHost.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>

namespace {

using wrappertest::TempBundle;
using Bytes = std::vector<unsigned char>;

// Plug-in libraries may keep allocations they never free; they are theirs.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

std::filesystem::path LspPlugin(const std::string& name = "compressor-stereo")
{
    const std::filesystem::path path = "/usr/lib/vst/lsp-plugins/" + name + ".so";
    return std::filesystem::exists(path) ? path : std::filesystem::path {};
}

uint32_t BigEndianAt(const Bytes& bytes, size_t at)
{
    return (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
           (static_cast<uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
}

void PutBigEndian(Bytes& bytes, size_t at, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<unsigned char>(word >> (24 - 8 * i));
}

// A mono impulse response of 64 samples, 16-bit at 44100 Hz.
void WriteImpulseFile(const std::filesystem::path& path)
{
    Bytes data;
    for (int i = 0; i < 64; ++i) {
        const auto sample = static_cast<int16_t>(32767.0 * std::pow(0.9, i));
        data.push_back(static_cast<unsigned char>(sample & 0xFF));
        data.push_back(static_cast<unsigned char>((sample >> 8) & 0xFF));
    }
    const auto le32 = [](Bytes& out, uint32_t word) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(word >> (8 * i)));
    };
    const auto le16 = [](Bytes& out, uint16_t word) {
        out.push_back(static_cast<unsigned char>(word & 0xFF));
        out.push_back(static_cast<unsigned char>(word >> 8));
    };
    Bytes wav {'R', 'I', 'F', 'F'};
    le32(wav, static_cast<uint32_t>(36 + data.size()));
    for (char c : std::string("WAVEfmt "))
        wav.push_back(static_cast<unsigned char>(c));
    le32(wav, 16);
    le16(wav, 1);
    le16(wav, 1);
    le32(wav, 44100);
    le32(wav, 44100 * 2);
    le16(wav, 2);
    le16(wav, 16);
    for (char c : std::string("data"))
        wav.push_back(static_cast<unsigned char>(c));
    le32(wav, static_cast<uint32_t>(data.size()));
    wav.insert(wav.end(), data.begin(), data.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
}

// The impulse-responses plug-in keeps its file name in its chunk: a bank
// record ("CcnK" ... "FBCh", its chunk's size at 156) holding the plug-in's
// own block ("LSPU" and its size) of named values, each a 32-bit size and a
// terminated name; the file's is "ifn" with a text. Answers the chunk with
// the file chosen, or nothing where the layout is not the one known.
Bytes ChooseImpulseFile(Bytes chunk, const std::string& file)
{
    const std::string empty("\0\0\0\x05ifn\0\0", 9);
    const auto at = std::search(chunk.begin(), chunk.end(), empty.begin(), empty.end());
    const auto tag = [&](size_t offset, const char* text) {
        return chunk.size() > offset + 4 && std::equal(text, text + 4, chunk.begin() + static_cast<long>(offset));
    };
    if (at == chunk.end() || !tag(0, "CcnK") || !tag(8, "FBCh") || !tag(160, "LSPU"))
        return {};
    std::string record("\0\0\0\0ifn\0", 8);
    record += file;
    record.push_back('\0');
    const auto grown = static_cast<uint32_t>(file.size());
    const auto offset = at - chunk.begin();
    chunk.erase(at, at + static_cast<long>(empty.size()));
    chunk.insert(chunk.begin() + offset, record.begin(), record.end());
    PutBigEndian(chunk, static_cast<size_t>(offset), static_cast<uint32_t>(record.size() - 4));
    for (size_t size : {size_t {4}, size_t {156}, size_t {164}})
        PutBigEndian(chunk, size, BigEndianAt(chunk, size) + grown);
    return chunk;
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

    // The plug-in hosted by a Qeb Brightwick2 build, whose bundle host opens.
    void OpenInWrapperBuild(dpl::DplHost& host, const std::filesystem::path& plugin)
    {
        LeaksAreThePluginsOwn();
        bundle.PlaceWrapper(wrappertest::BuildModule("Qeb Brightwick2"));
        bundle.PlaceHosted(plugin);
        ASSERT_EQ(host.Open(bundle.Folder().string()), kPlugInNoErr) << host.LoadError();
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
    dpl::DplHost host;
    ASSERT_NO_FATAL_FAILURE(OpenInWrapperBuild(host, plugin));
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

// ---- what a restore writes to the host's controls ------------------------------

constexpr long kGlowmere2Params = 28;
constexpr size_t kFrameHeader = 56;

// Input, mix and low band frequency (parameters 1, 2 and 7): ranges the
// wrapper shows as continuous controls, moved to values a float holds exactly.
struct MovedControl
{
    long control;
    double value;
};
constexpr MovedControl kMoved[] = {{3, 0.25}, {4, 0.75}, {9, 0.125}};

// Where a parameter-form state puts every parameter that is not moved.
constexpr float kParameterFormBase = 0.5f;

// An 'All ' frame holding the parameter form: one unnamed program of all 28
// parameters at the base, or with kMoved moved.
Bytes ParameterFrame(bool moved, uint32_t tag)
{
    std::vector<float> values(kGlowmere2Params, kParameterFormBase);
    if (moved)
        for (const MovedControl& m : kMoved)
            values[static_cast<size_t>(m.control - 2)] = static_cast<float>(m.value);
    Bytes frame(kFrameHeader + 8 + 64 + 4 * values.size() + 8, 0);
    PutBigEndian(frame, kFrameHeader, kGlowmere2Params);
    PutBigEndian(frame, kFrameHeader + 4, 1);
    size_t at = kFrameHeader + 8 + 64;
    for (float value : values) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        PutBigEndian(frame, at, bits);
        at += 4;
    }
    PutBigEndian(frame, at, tag);
    PutBigEndian(frame, at + 4, 0);
    return frame;
}

// The plug-in's chunk four bytes short, its trailer kept: a size it refuses.
Bytes CutChunk(const Bytes& moved, const Bytes&)
{
    Bytes frame = moved;
    frame.erase(frame.end() - 12, frame.end() - 8);
    return frame;
}

// The chunk's first word, its marker, of another layout: the plug-in reads
// nothing of it and still answers success.
Bytes OtherMarker(const Bytes& moved, const Bytes&)
{
    Bytes frame = moved;
    frame[kFrameHeader + 3] ^= 0x03;
    return frame;
}

struct RestoreWritesCase
{
    const char* name;
    // The second instance first takes ParameterFrame(false, 0x2001).
    bool startsFromParameterForm;
    // What the second instance is handed: moved is the first instance's
    // frame once the host moved kMoved, own the second's from before.
    Bytes (*frame)(const Bytes& moved, const Bytes& own);
    bool writesMoved; // kMoved, each once, in parameter order; else nothing
};

// The case's name, in place of its bytes (which hold addresses).
void PrintTo(const RestoreWritesCase& c, std::ostream* out)
{
    *out << c.name;
}

const RestoreWritesCase kRestoreWritesCases[] = {
    {"AChunkOfTheWrongSize", false, CutChunk, false},
    {"AChunkWithAnotherMarker", false, OtherMarker, false},
    {"TheChunkItHolds", false, [](const Bytes&, const Bytes& own) { return own; }, false},
    {"AChunkMovingThree", false, [](const Bytes& moved, const Bytes&) { return moved; }, true},
    {"TheParametersItHolds", true, [](const Bytes&, const Bytes&) { return ParameterFrame(false, 0x2001); }, false},
    {"ParametersMovingThree", true, [](const Bytes&, const Bytes&) { return ParameterFrame(true, 0x2001); }, true},
    {"ParametersMovingThreeWithTheOlderTag", true,
     [](const Bytes&, const Bytes&) { return ParameterFrame(true, 0x2000); }, true},
};

class RestoreWritesTest : public RealStateTest, public ::testing::WithParamInterface<RestoreWritesCase>
{
};

// The host sees a control written only where the restored plug-in holds
// another value than the control shows: once, although the plug-in refreshes
// its display itself and the wrapper reloads after it.
TEST_P(RestoreWritesTest, OnlyTheControlsThatChangedAreWrittenOnce)
{
    const RestoreWritesCase& c = GetParam();
    constexpr OSType kStateChunk = FourCC("All ");
    const auto plugin = PrepareGlowmere2();
    if (plugin.empty())
        GTEST_SKIP() << "the Qeb Glowmere2 plug-in file is not part of this build";
    dpl::DplHost host;
    ASSERT_NO_FATAL_FAILURE(OpenInWrapperBuild(host, plugin));
    dpl::Instance* first = host.Instantiate(1, dpl::Connections::Stereo);
    dpl::Instance* second = host.Instantiate(1, dpl::Connections::Stereo);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->Process()->HostGetNumControls(), 1 + kGlowmere2Params);
    if (c.startsFromParameterForm) {
        ASSERT_EQ(second->RestoreChunk(kStateChunk, ParameterFrame(false, 0x2001)), kPlugInNoErr);
    }
    for (const MovedControl& m : kMoved) {
        const int32_t value = DoubleToControlValue(m.value, 0.0, 1.0);
        ASSERT_NE(second->GetControl(m.control), value) << m.control;
        ASSERT_EQ(first->SetControl(m.control, value), kPlugInNoErr);
    }
    const Bytes moved = first->SaveChunk(kStateChunk);
    const Bytes own = second->SaveChunk(kStateChunk);
    ASSERT_NE(moved, own);
    std::vector<int32_t> shown;
    for (long control = 1; control <= 1 + kGlowmere2Params; ++control)
        shown.push_back(second->GetControl(control));

    host.ClearAutomationLog();
    ASSERT_EQ(second->RestoreChunk(kStateChunk, c.frame(moved, own)), kPlugInNoErr);

    std::vector<std::pair<long, int32_t>> written;
    for (const auto& entry : host.AutomationLog()) {
        EXPECT_EQ(entry.process, second->Process());
        written.emplace_back(entry.index, entry.value);
    }
    std::vector<std::pair<long, int32_t>> wanted;
    if (c.writesMoved)
        for (const MovedControl& m : kMoved) {
            const int32_t value = DoubleToControlValue(m.value, 0.0, 1.0);
            wanted.emplace_back(m.control, value);
            shown[static_cast<size_t>(m.control - 1)] = value;
        }
    EXPECT_EQ(written, wanted);
    for (long control = 1; control <= 1 + kGlowmere2Params; ++control)
        EXPECT_EQ(second->GetControl(control), shown[static_cast<size_t>(control - 1)]) << control;
    host.Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreWritesTest, ::testing::ValuesIn(kRestoreWritesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealStateTest, AnLspPluginsChunkRoundTrips)
{
    const auto plugin = LspPlugin();
    if (plugin.empty())
        GTEST_SKIP() << "lsp-plugins-vst is not installed (compressor-stereo.so not found)";
    Host(plugin);
    ExpectRoundTrip(false);
}

// A state that grows after the process was made: the impulse-responses
// plug-in registers its fresh state, then takes a file name; the host hears
// the larger size, and both saves keep every byte.
TEST_F(RealStateTest, AnLspStateThatGrewWithAFileKeepsEveryByteOnTheSecondSave)
{
    const auto plugin = LspPlugin("impulse-responses-mono");
    if (plugin.empty())
        GTEST_SKIP() << "lsp-plugins-vst is not installed (impulse-responses-mono.so not found)";
    const std::string file = (bundle.Folder() / "impulse.wav").string();
    WriteImpulseFile(file);
    dpl::DplHost host;
    ASSERT_NO_FATAL_FAILURE(OpenInWrapperBuild(host, plugin));
    constexpr OSType kStateChunk = FourCC("All ");
    constexpr long kMono = 0;
    dpl::Instance* first = host.Instantiate(kMono, dpl::Connections::Mono);
    dpl::Instance* second = host.Instantiate(kMono, dpl::Connections::Mono);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::vector<std::vector<float>> silence {std::vector<float>(512, 0.0f)};
    // The plug-in takes a chunk over at its next processing.
    const auto run = [&](dpl::Instance& instance) {
        for (int call = 0; call < 4; ++call)
            instance.Render(silence, 512);
    };

    const Bytes fresh = first->SaveChunk(kStateChunk);
    ASSERT_GT(fresh.size(), 56u + 8u);
    const Bytes plugins(fresh.begin() + 56, fresh.end() - 8);
    const Bytes withFile = ChooseImpulseFile(plugins, file);
    if (withFile.empty())
        GTEST_SKIP() << "this lsp-plugins-vst keeps its chunk in a layout the test does not know";
    Bytes frame(fresh.begin(), fresh.begin() + 56);
    frame.insert(frame.end(), withFile.begin(), withFile.end());
    frame.insert(frame.end(), fresh.end() - 8, fresh.end());
    ASSERT_EQ(first->RestoreChunk(kStateChunk, frame), kPlugInNoErr);
    run(*first);

    long size = 0;
    ASSERT_EQ(first->Process()->HostGetChunkSize(kStateChunk, &size), kPlugInNoErr);
    EXPECT_EQ(size, static_cast<long>(fresh.size() + file.size()));
    const Bytes saved = first->SaveChunk(kStateChunk);
    ASSERT_EQ(saved.size(), static_cast<size_t>(size));
    EXPECT_NE(std::search(saved.begin(), saved.end(), file.begin(), file.end()), saved.end());
    EXPECT_EQ(first->SaveChunk(kStateChunk), saved);

    // Into an instance made with the fresh, smaller state, and saved again.
    ASSERT_EQ(second->RestoreChunk(kStateChunk, saved), kPlugInNoErr);
    run(*second);
    EXPECT_EQ(second->SaveChunk(kStateChunk), saved);
    host.Close();
}

} // namespace
