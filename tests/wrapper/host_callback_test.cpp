#include "CPluginWrapper.h"
#include "CPluginWrapperCallback.h"
#include "DAE.h"
#include "HostCallback.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

intptr_t Code(const char (&text)[5])
{
    return static_cast<intptr_t>(FourCC(text));
}

using wrappertest::MockVst;
using wrappertest::RecordingCallback;
using wrappertest::TempBundle;

// What a row of the product table makes the callback answer.
struct BuildAnswers
{
    size_t row;
    intptr_t currentId;
    intptr_t input2; // audioMasterPinConnected, value 0
    intptr_t input3;
    intptr_t output2; // value 1
};

const BuildAnswers kBuilds[] = {
    {0, Code("QQCL"), 0, 0, 1}, {1, Code("QQBW"), 1, 1, 1}, {2, Code("QQSH"), 1, 1, 1}, {3, Code("QQPH"), 1, 1, 1}, {4, Code("QQLF"), 1, 1, 1},
};

void PrintTo(const BuildAnswers& build, std::ostream* out)
{
    *out << kProducts[build.row].name;
}

struct Query
{
    const char* what;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    const char* text; // canDo text, or null for a buffer
    intptr_t duringMain;
    intptr_t after;
    const char* written; // what the host writes into the buffer, or null
};

// Answers that do not depend on the build. "after" is with the wrapper's rate
// at 48000 and its block size at 64.
const Query kQueries[] = {
    {"Version", audioMasterVersion, 0, 0, nullptr, 2, 2, nullptr},
    {"SampleRate", audioMasterGetSampleRate, 0, 0, nullptr, 44100, 48000, nullptr},
    {"BlockSize", audioMasterGetBlockSize, 0, 0, nullptr, 1024, 64, nullptr},
    {"Vendor", audioMasterGetVendorString, 0, 0, nullptr, 0, 0, "Larkspire"},
    {"Product", audioMasterGetProductString, 0, 0, nullptr, 0, 0, "Wrapdeck"},
    {"VendorSpecific", audioMasterVendorSpecific, 7, 9, nullptr, 1, 1, nullptr},
    {"SizeWindowItself", audioMasterSizeWindow, 300, 200, nullptr, 0, 0, nullptr},
    {"CanDoSizeWindow", audioMasterCanDo, 0, 0, "sizeWindow", 1, 1, nullptr},
    {"CanDoSendTimeInfo", audioMasterCanDo, 0, 0, "sendVstTimeInfo", 1, 1, nullptr},
    {"CanDoSupplyIdle", audioMasterCanDo, 0, 0, "supplyIdle", 1, 1, nullptr},
    {"CanDoReceiveEvents", audioMasterCanDo, 0, 0, "receiveVstEvents", 0, 0, nullptr},
    {"CanDoOffline", audioMasterCanDo, 0, 0, "offline", 0, 0, nullptr},
    {"CanDoEnd", audioMasterCanDo, 0, 0, "end", 0, 0, nullptr},
    {"CanDoUnknown", audioMasterCanDo, 0, 0, "shellCategory", 0, 0, nullptr},
    {"Opcode43", 43, 0, 0, nullptr, 0, 0, nullptr},
    {"OpcodeMinus1", -1, 0, 0, nullptr, 0, 0, nullptr},
    {"OutputPin1", audioMasterPinConnected, 1, 1, nullptr, 0, 0, nullptr},
    {"InputPin0", audioMasterPinConnected, 0, 0, nullptr, 0, 0, nullptr},
};

class HostCallbackTest : public ::testing::TestWithParam<BuildAnswers>
{
protected:
    void SetUp() override
    {
        wrappertest::SetProductRow(GetParam().row);
        SetPlugInBundleFolder(bundle.Folder().string());
        bundle.PlaceHosted(QEB_MOCK_VST);
    }
    void TearDown() override { SetPlugInBundleFolder(""); }

    static std::vector<MockHostQuery> Queries()
    {
        std::vector<MockHostQuery> list;
        for (const Query& q : kQueries) {
            MockHostQuery query {q.opcode, q.index, q.value};
            if (q.text)
                query.text = q.text;
            list.push_back(query);
        }
        const BuildAnswers& build = GetParam();
        (void)build;
        list.push_back({audioMasterCurrentId});
        list.push_back({audioMasterPinConnected, 2, 0});
        list.push_back({audioMasterPinConnected, 3, 0});
        list.push_back({audioMasterPinConnected, 2, 1});
        list.push_back({audioMasterGetTime});
        return list;
    }

    void ExpectAnswers(const std::vector<MockHostQuery>& answers, bool duringMain, const CPluginWrapper* wrapper)
    {
        const size_t common = std::size(kQueries);
        ASSERT_EQ(answers.size(), common + 5);
        for (size_t i = 0; i < common; ++i) {
            const Query& q = kQueries[i];
            EXPECT_EQ(answers[i].answer, duringMain ? q.duringMain : q.after) << q.what;
            if (q.written) {
                EXPECT_EQ(answers[i].written, q.written) << q.what;
            }
        }
        const BuildAnswers& build = GetParam();
        EXPECT_EQ(answers[common].answer, build.currentId);
        EXPECT_EQ(answers[common + 1].answer, build.input2);
        EXPECT_EQ(answers[common + 2].answer, build.input3);
        EXPECT_EQ(answers[common + 3].answer, build.output2);
        const intptr_t time = answers[common + 4].answer;
        if (duringMain) {
            EXPECT_EQ(time, 0);
        } else {
            EXPECT_EQ(time, reinterpret_cast<intptr_t>(const_cast<CPluginWrapper*>(wrapper)->GetTimeInfo()));
        }
    }

    MockVst mock;
    TempBundle bundle {kProducts[GetParam().row].name};
    RecordingCallback callback;
};

TEST_P(HostCallbackTest, AnswersDuringTheEntryAndAfterTheLoad)
{
    mock->queriesDuringMain = Queries();
    CPluginWrapper wrapper(nullptr);
    wrapper.SetCallback(&callback);
    wrapper.LoadPlugin(BuildProduct().hostedFileName);
    ASSERT_TRUE(wrapper.IsLoaded());
    ExpectAnswers(mock->queriesDuringMain, true, &wrapper);

    wrapper.SetSampleRate(48000.0f);
    wrapper.SetBlockSize(64);
    std::vector<MockHostQuery> after = Queries();
    for (auto& query : after)
        mock.AskHost(0, query);
    ExpectAnswers(after, false, &wrapper);
}

TEST_P(HostCallbackTest, WhileTheWrapperHasNoRateYetTheDefaultsStand)
{
    mock->queriesDuringOpen = {{audioMasterGetSampleRate}, {audioMasterGetBlockSize}, {audioMasterGetTime}};
    CPluginWrapper wrapper(nullptr);
    wrapper.LoadPlugin(BuildProduct().hostedFileName);
    EXPECT_EQ(mock->queriesDuringOpen[0].answer, 44100);
    EXPECT_EQ(mock->queriesDuringOpen[1].answer, 1024);
    EXPECT_EQ(mock->queriesDuringOpen[2].answer, reinterpret_cast<intptr_t>(wrapper.GetTimeInfo()));
}

INSTANTIATE_TEST_SUITE_P(Builds, HostCallbackTest, ::testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::to_string(info.param.row); });

class HostCallbackRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wrappertest::SetProductRow(0);
        SetPlugInBundleFolder(bundle.Folder().string());
        bundle.PlaceHosted(QEB_MOCK_VST);
        wrapper.SetCallback(&callback);
        wrapper.LoadPlugin(BuildProduct().hostedFileName);
    }
    void TearDown() override { SetPlugInBundleFolder(""); }

    intptr_t Ask(int32_t opcode, int32_t index, float opt)
    {
        MockHostQuery query {opcode, index, 0};
        query.opt = opt;
        query.nullPtr = true;
        return mock.AskHost(0, query);
    }

    MockVst mock;
    TempBundle bundle {"Qeb Clampwell2"};
    RecordingCallback callback;
    CPluginWrapper wrapper {nullptr};
};

TEST_F(HostCallbackRequestsTest, AutomationInRangeIsForwardedAndOutOfRangeFlagsTheParameter)
{
    struct Case
    {
        int32_t index;
        float value;
        bool forwarded;
        bool flagged;
    };
    const Case cases[] = {
        {0, 1.0f, true, false},          {0, 0.0f, true, false},         {1, 1.0001f, false, true},
        {2, -0.0001f, false, true},      {0, std::nanf(""), false, true}, {3, 2.0f, false, false},
        {-1, 2.0f, false, false},
    };
    for (const Case& c : cases) {
        callback.automated.clear();
        EXPECT_EQ(Ask(audioMasterAutomate, c.index, c.value), 0);
        EXPECT_EQ(!callback.automated.empty(), c.forwarded) << c.index << " " << c.value;
        if (c.index >= 0 && c.index < 3) {
            EXPECT_EQ(wrapper.IsParameterFlagged(c.index), c.flagged) << c.index << " " << c.value;
        }
    }
}

TEST_F(HostCallbackRequestsTest, DisplayUpdateReachesTheProcessAndReadsTheProgram)
{
    mock->effects[0]->program = 1;
    mock->calls.clear();
    EXPECT_EQ(Ask(audioMasterUpdateDisplay, 0, 0.0f), 0);
    EXPECT_EQ(callback.updates, 1);
    EXPECT_EQ(wrapper.GetCurrentProgram(), 1);
    EXPECT_EQ(mock->DispatchOpcodes(), (std::vector<int32_t> {effGetProgram}));
}

TEST_F(HostCallbackRequestsTest, NullPointersAreAnsweredWithoutWriting)
{
    EXPECT_EQ(Ask(audioMasterGetVendorString, 0, 0.0f), 0);
    EXPECT_EQ(Ask(audioMasterGetProductString, 0, 0.0f), 0);
    EXPECT_EQ(Ask(audioMasterCanDo, 0, 0.0f), 0);
}

TEST(HostCallbackWithoutWrapper, AnswersFromTheBuildAlone)
{
    wrappertest::SetProductRow(0);
    EXPECT_EQ(HostCallback(nullptr, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 44100);
    EXPECT_EQ(HostCallback(nullptr, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 1024);
    EXPECT_EQ(HostCallback(nullptr, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(HostCallback(nullptr, audioMasterAutomate, 0, 0, nullptr, 0.5f), 0);
    EXPECT_EQ(HostCallback(nullptr, audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(HostCallback(nullptr, audioMasterIdle, 0, 0, nullptr, 0.0f), 0);
    AEffect effect {};
    EXPECT_EQ(HostCallback(&effect, audioMasterCurrentId, 0, 0, nullptr, 0.0f), Code("QQCL"));
}

TEST(HostCallbackWithoutWrapper, DisplayUpdateBeforeTheLoadEndsDoesNothing)
{
    wrappertest::SetProductRow(0);
    TempBundle bundle {"Qeb Clampwell2"};
    bundle.PlaceHosted(QEB_MOCK_VST);
    SetPlugInBundleFolder(bundle.Folder().string());
    MockVst mock;
    mock->queriesDuringOpen = {{audioMasterUpdateDisplay}};
    RecordingCallback callback;
    CPluginWrapper wrapper(nullptr);
    wrapper.SetCallback(&callback);
    wrapper.LoadPlugin(BuildProduct().hostedFileName);
    EXPECT_EQ(callback.updates, 0);
    SetPlugInBundleFolder("");
}

} // namespace
