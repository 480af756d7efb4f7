// Saved wrapper states of any content, restored into the loader hosting our
// mock plug-in twice: once keeping its programs as parameters (3 parameters,
// 2 programs), once as a chunk. Every input starts from the same state of
// both. A state the reader refuses (shorter than 12 bytes, or an unknown
// tag) changes nothing; one it takes leaves every value within 0..1 and the
// plug-in on one of its programs, and saves, restores and saves again to
// the same bytes.
#include "CPluginWrapper.h"
#include "DAE.h"
#include "MockVst.h"
#include "Products.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// This program plays the Qeb Brightwick2 build.
const ProductRow& BuildProduct()
{
    return kProducts[1];
}

namespace {

using Bytes = std::vector<unsigned char>;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_wrapper_state: %s\n", what);
        std::abort();
    }
}

struct Snapshot
{
    std::vector<float> params;
    int32_t program;
    std::vector<std::string> programNames;
    std::vector<std::vector<float>> programValues;
    std::vector<uint8_t> chunk;

    bool operator==(const Snapshot&) const = default;
};

Snapshot SnapshotOf(const MockEffect& effect)
{
    return {effect.params, effect.program, effect.programNames, effect.programValues, effect.chunk};
}

struct Hosted
{
    std::unique_ptr<CPluginWrapper> wrapper;
    MockEffect* effect = nullptr;
    Bytes start; // the state every input begins from
};

Bytes Save(CPluginWrapper& wrapper)
{
    long size = 0;
    wrapper.GetStateSize(&size);
    Require(size >= 8 && size < (1L << 24), "a state size out of reason");
    Bytes state(static_cast<size_t>(size));
    const long written = wrapper.SaveState(state.data(), size);
    Require(written == size, "a save wrote other than the size it asked for");
    return state;
}

// Restores from a buffer of exactly size bytes, so that a read past it is
// the sanitizer's finding.
void Restore(CPluginWrapper& wrapper, const unsigned char* data, size_t size)
{
    auto copy = std::make_unique<unsigned char[]>(size ? size : 1);
    if (size)
        std::memcpy(copy.get(), data, size);
    wrapper.RestoreState(copy.get(), static_cast<long>(size));
}

bool Refused(const unsigned char* data, size_t size)
{
    if (size < 12)
        return true;
    const unsigned char* tag = data + size - 8;
    const uint32_t word = (static_cast<uint32_t>(tag[0]) << 24) | (static_cast<uint32_t>(tag[1]) << 16) |
                          (static_cast<uint32_t>(tag[2]) << 8) | tag[3];
    return word != 0x2000 && word != 0x2001 && word != 0x3000;
}

class World
{
public:
    World()
    {
        char folder[] = "/tmp/qeb-fuzz-wrapper-state-XXXXXX";
        Require(mkdtemp(folder) != nullptr, "no temporary folder");
        root_ = folder;
        const auto bundle = root_ / "Qeb Brightwick2.dpm";
        std::filesystem::create_directories(bundle / "Contents" / "Resources");
        std::filesystem::create_symlink(QEB_MOCK_VST, bundle / "Contents" / "Resources" / "Qeb Brightwick2.vst");
        SetPlugInBundleFolder(bundle.string());

        mockHandle_ = dlopen(QEB_MOCK_VST, RTLD_NOW);
        Require(mockHandle_ != nullptr, "the mock plug-in does not load");
        auto stateOf = reinterpret_cast<MockVstStateProc>(dlsym(mockHandle_, "QebMockVstState"));
        Require(stateOf != nullptr, "the mock plug-in has no state");
        MockVstState& state = *stateOf();
        state.quiet = true;
        state.logProcess = false;
        state.numParams = 3;
        state.numPrograms = 2;
        state.programNames = {"Init", "Lead"};
        state.programValues = {{0.0f, 0.5f, 1.0f}, {0.25f, 0.75f, 0.125f}};
        state.startProgram = 1;
        Load(parameters_, state);
        state.flags |= effFlagsProgramChunks;
        state.chunk = {'A', 'B', 'C', 'D', 'E'};
        Load(chunk_, state);
    }

    ~World()
    {
        parameters_.wrapper.reset();
        chunk_.wrapper.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    void Run(const unsigned char* data, size_t size)
    {
        for (Hosted* hosted : {&parameters_, &chunk_})
            RunOne(*hosted, data, size);
    }

private:
    static void Load(Hosted& hosted, MockVstState& state)
    {
        hosted.wrapper = std::make_unique<CPluginWrapper>(nullptr);
        hosted.wrapper->LoadPlugin(BuildProduct().hostedFileName);
        Require(hosted.wrapper->IsLoaded(), "the mock plug-in was not accepted");
        hosted.wrapper->SetSampleRate(44100.0f);
        hosted.wrapper->SetBlockSize(512);
        hosted.wrapper->Resume();
        hosted.effect = state.effects.back().get();
        hosted.start = Save(*hosted.wrapper);
    }

    static void RunOne(Hosted& hosted, const unsigned char* data, size_t size)
    {
        CPluginWrapper& wrapper = *hosted.wrapper;
        Restore(wrapper, hosted.start.data(), hosted.start.size());
        const Snapshot before = SnapshotOf(*hosted.effect);
        Restore(wrapper, data, size);
        const Snapshot after = SnapshotOf(*hosted.effect);
        if (Refused(data, size)) {
            Require(after == before, "a refused state changed the plug-in");
            return;
        }
        for (float value : after.params)
            Require(value >= 0.0f && value <= 1.0f, "a restored value outside 0..1");
        for (const auto& program : after.programValues)
            for (float value : program)
                Require(value >= 0.0f && value <= 1.0f, "a restored program value outside 0..1");
        Require(after.program >= 0 && after.program < static_cast<int32_t>(after.programNames.size()),
                "the plug-in left on a program it does not have");
        const Bytes saved = Save(wrapper);
        Restore(wrapper, saved.data(), saved.size());
        Require(Save(wrapper) == saved, "a saved state did not come back as it was");
    }

    std::filesystem::path root_;
    void* mockHandle_ = nullptr; // kept loaded for the process's life
    Hosted parameters_;
    Hosted chunk_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    world.Run(data, size);
    return 0;
}
