// The five builds as a Digidesign host sees them, through their bundles.
#include "DplHost.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

namespace {

using wrappertest::MockVst;
using wrappertest::TempBundle;

struct Registration
{
    size_t row;
    std::vector<OSType> typeCodes; // mono, stereo, AudioSuite
    OSType productCode;
    int32_t typeVersion;
    bool sideChain;
};

void PrintTo(const Registration& registration, std::ostream* out)
{
    *out << kProducts[registration.row].name;
}

const Registration kRegistrations[] = {
    {0, {FourCC("QCLs"), FourCC("QCLm"), FourCC("QCLa")}, FourCC("QQCL"), 2, true},
    {1, {FourCC("QBWs"), FourCC("QBWm"), FourCC("QBWa")}, FourCC("QQBW"), 1, false},
    {2, {FourCC("QSHs"), FourCC("QSHm"), FourCC("QSHa")}, FourCC("QQSH"), 2, false},
    {3, {FourCC("QPHs"), FourCC("QPHm"), FourCC("QPHa")}, FourCC("QQPH"), 2, false},
    {4, {FourCC("QLFs"), FourCC("QLFm"), FourCC("QLFa")}, FourCC("QQLF"), 1, false},
};

class RegistrationTest : public ::testing::TestWithParam<Registration>
{
protected:
    void SetUp() override
    {
        bundle.PlaceWrapper(wrappertest::BuildModule(product));
        bundle.PlaceHosted(QEB_MOCK_VST);
    }

    const std::string product = kProducts[GetParam().row].name;
    MockVst mock;
    TempBundle bundle {product};
    dpl::DplHost host;
};

TEST_P(RegistrationTest, ListsThreeTypesWithTheBuildsNamesAndCodes)
{
    ASSERT_EQ(host.Open(bundle.Folder().string()), kPlugInNoErr) << host.LoadError();
    const Registration& expected = GetParam();
    EXPECT_EQ(host.GroupName(), product);
    EXPECT_EQ(host.ManufacturerName(), "Larkspire");
    EXPECT_EQ(host.ManufacturerName(3), "Qeb");
    EXPECT_EQ(host.Group()->HostGetManufacturerCode(), FourCC("QEBa"));
    int32_t answer = 0;
    EXPECT_TRUE(host.Group()->HostGestalt(14, &answer));
    EXPECT_EQ(answer, 1);

    const auto types = host.ListTypes();
    ASSERT_EQ(types.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const dpl::TypeListing& type = types[i];
        const bool stereo = i == 1;
        const bool offline = i == 2;
        SCOPED_TRACE(dpl::CodeText(type.typeCode));
        EXPECT_EQ(type.name, product);
        EXPECT_EQ(type.typeCode, expected.typeCodes[i]);
        EXPECT_EQ(type.productCode, expected.productCode);
        EXPECT_EQ(type.manufacturerCode, FourCC("QEBa"));
        EXPECT_EQ(type.kind, offline ? kAudioSuiteEffectType : kRTASEffectType);
        EXPECT_EQ(type.inputStem, stereo ? kStemStereo : kStemMono);
        EXPECT_EQ(type.outputStem, type.inputStem);
        EXPECT_EQ(type.numInputs, stereo ? 2 : 1);
        EXPECT_EQ(type.numOutputs, stereo ? 2 : 1);
        std::vector<int32_t> selectors {8, offline ? 2 : 48};
        if (expected.sideChain)
            selectors.push_back(5);
        EXPECT_EQ(type.gestaltSelectors, selectors);
        EXPECT_EQ(type.gestaltAnswers.count(5), expected.sideChain ? 1u : 0u);
        if (expected.sideChain) {
            EXPECT_EQ(type.gestaltAnswers.at(5), type.numInputs + 1);
        }
        EXPECT_EQ(type.gestaltAnswers.at(21), expected.typeVersion);
        EXPECT_EQ(type.gestaltAnswers.at(32), 6);
    }
}

TEST_P(RegistrationTest, EveryTypeMakesAProcessThatHostsTheBuildsPlugin)
{
    ASSERT_EQ(host.Open(bundle.Folder().string()), kPlugInNoErr) << host.LoadError();
    const dpl::Connections connections[] = {dpl::Connections::Mono, dpl::Connections::Stereo,
                                            dpl::Connections::Mono};
    for (long i = 0; i < 3; ++i) {
        int32_t code = -1;
        dpl::Instance* instance = host.Instantiate(i, connections[i], &code);
        ASSERT_NE(instance, nullptr) << i;
        EXPECT_EQ(code, kPlugInNoErr);
        // Master bypass, then one control per parameter of the mock.
        EXPECT_EQ(instance->Process()->HostGetNumControls(), 1 + 3);
        EXPECT_EQ(instance->Process()->HostGetMasterBypassControl(), 1);
        // Real-time calls and offline passes alike reach the plug-in in
        // pieces of the 32 samples it was told.
        mock->calls.clear();
        instance->Render({std::vector<float>(100, 1.0f), std::vector<float>(100, 1.0f)}, 100);
        std::vector<int64_t> sizes;
        for (const auto& call : mock->calls)
            if (call.kind == MockCall::Process)
                sizes.push_back(call.value);
        EXPECT_EQ(sizes, (std::vector<int64_t> {32, 32, 32, 4})) << i;
    }
    EXPECT_EQ(mock->liveEffects, 3);
    host.Close();
    EXPECT_EQ(mock->liveEffects, 0);
}

TEST_P(RegistrationTest, HostCallbackAnswersForTheBuildDuringTheEntryAndAfter)
{
    mock->queriesDuringMain = {{audioMasterCurrentId}, {audioMasterPinConnected, 2, 0},
                               {audioMasterGetSampleRate}, {audioMasterGetTime}};
    host.SetSampleRate(48000);
    ASSERT_EQ(host.Open(bundle.Folder().string()), kPlugInNoErr) << host.LoadError();
    ASSERT_NE(host.Instantiate(1, dpl::Connections::Stereo), nullptr);
    const Registration& expected = GetParam();
    const auto& during = mock->queriesDuringMain;
    EXPECT_EQ(during[0].answer, static_cast<intptr_t>(expected.productCode));
    EXPECT_EQ(during[1].answer, expected.sideChain ? 0 : 1);
    EXPECT_EQ(during[2].answer, 44100);
    EXPECT_EQ(during[3].answer, 0);

    std::vector<MockHostQuery> after = {{audioMasterCurrentId}, {audioMasterPinConnected, 2, 0},
                                        {audioMasterGetSampleRate}, {audioMasterGetBlockSize},
                                        {audioMasterGetTime}};
    for (auto& query : after)
        mock.AskHost(0, query);
    EXPECT_EQ(after[0].answer, static_cast<intptr_t>(expected.productCode));
    EXPECT_EQ(after[1].answer, expected.sideChain ? 0 : 1);
    EXPECT_EQ(after[2].answer, 48000);
    EXPECT_EQ(after[3].answer, 32);
    EXPECT_NE(after[4].answer, 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, RegistrationTest, ::testing::ValuesIn(kRegistrations),
                         [](const auto& info) { return std::to_string(info.param.row); });

TEST(BuildBundles, AreAssembledInTheBuildTreeWithAResourcesFolder)
{
    for (const ProductRow& product : kProducts) {
        const std::filesystem::path folder = std::filesystem::path(QEB_BUNDLES_DIR) / (std::string(product.name) + ".dpm");
        EXPECT_TRUE(std::filesystem::is_regular_file(wrappertest::BuildModule(product.name))) << product.name;
        EXPECT_TRUE(std::filesystem::is_directory(folder / "Contents" / "Resources")) << product.name;
    }
}

TEST(BuildBundles, ExportOnlyTheTwoEntryPoints)
{
    void* handle = dlopen(wrappertest::BuildModule("Qeb Lowfenn2").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_NE(dlsym(handle, "NewMachOPlugIn"), nullptr);
    EXPECT_NE(dlsym(handle, "CloseMachOPlugIn"), nullptr);
    EXPECT_EQ(dlsym(handle, "CreateProcessGroup"), nullptr);
    EXPECT_EQ(dlsym(handle, "_Z18CreateProcessGroupv"), nullptr);
    EXPECT_EQ(dlsym(handle, "_Z12HostCallbackP7AEffectiilPvf"), nullptr);
    dlclose(handle);
}

} // namespace
