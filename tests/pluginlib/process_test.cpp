/*
 * Drives an effect process the way a host does: a type creates it through its factory, buffers are
 * connected, rendering is requested, and controls and chunks are set and read back. The process
 * under test records its render calls and applied controls, and the scripted host records
 * automation requests, so the tests compare whole call sequences. The fixture sets the host before
 * a process is made, because the sample rate is asked for at creation. It releases the processes
 * while the types and the host still exist.
 */
#include "DAE.h"
#include "EffectProcess.h"
#include "EffectType.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Doubles its input and logs what the library asks of it. A render entry holds the sample count
// and the bypass flag.
class RecordingProcess : public CEffectProcessAS
{
public:
    // Controls are numbered from 1 in the order they are added, so these become 1, 2 and 3. The
    // last argument of the continuous ones makes Gain automatable and Fixed not.
    RecordingProcess()
    {
        AddControl(new CPluginControl_OnOff(1, "Master Bypass", false, true));
        DefineMasterBypassControl(1);
        AddControl(new CPluginControl_Continuous(2, "Gain", 0.0, 1.0, 0.5, true));
        AddControl(new CPluginControl_Continuous(3, "Fixed", 0.0, 1.0, 0.5, false));
        AddChunk(FourCC("Mine"), "Mine", 10);
    }

    long RenderAudio(bool bypassed) override
    {
        CConnection* input = GetInputConnection(0);
        // Without an input, n is 0. The copy loop then does not run, so it never reads through a
        // null input.
        const long n = input ? input->numSamples : 0;
        renders.emplace_back(n, bypassed);
        if (CConnection* output = GetOutputConnection(0)) {
            for (long i = 0; i < n; ++i)
                output->buffer[i] = input->buffer[i] * 2.0f;
            output->numSamples = n;
        }
        return n;
    }
    void ApplyControlValue(long index) override { applied.push_back(index); }
    void ConfigureStems() override { ++configured; }

    std::vector<std::pair<long, bool>> renders;
    std::vector<long> applied;
    int configured = 0;
};

CEffectProcess* MakeRecordingProcess()
{
    return new RecordingProcess;
}

class ScriptedHost : public dpl::HostServices
{
public:
    int32_t Gestalt(OSType selector, int32_t* answer) override
    {
        if (selector != FourCC("vqta") || vqtaError)
            return kFicErrNoGestalt;
        *answer = vqta;
        return 0;
    }
    int32_t GetMaximumRTASQuantum() override { return 64; }
    int32_t GetSampleRate() override { return 48000; }
    // Logs the request before deciding, so refused ones count as well. When it accepts, it sets
    // the value on the process itself, as a host playing automation would; when it returns false,
    // setting the value is left to the caller.
    bool AutomateControl(dpl::IEffectProcess* process, long index, int32_t value) override
    {
        automated.emplace_back(index, value);
        if (!takesAutomation)
            return false;
        process->HostSetControlValue(index, value);
        return true;
    }
    void RunEvents() override {}

    int32_t vqta = 0;
    bool vqtaError = false;
    bool takesAutomation = true;
    std::vector<std::pair<long, int32_t>> automated;
};

class ProcessTest : public ::testing::Test
{
protected:
    // Only monoType gets a stem format and a side chain. offlineType has neither, which lets the
    // tests compare the two.
    void SetUp() override
    {
        SetPlugInHost(&host);
        monoType.DefineStemFormats(kStemMono, kStemMono, 0);
        monoType.AddGestalt(kGestaltSideChain);
        monoType.SetProcessFactory(MakeRecordingProcess, 0);
        offlineType.SetProcessFactory(MakeRecordingProcess, 0);
    }
    void TearDown() override
    {
        for (auto* process : processes)
            process->HostRelease();
        SetPlugInHost(nullptr);
    }

    // Creates a process through the type, as a host would, and keeps it for release in TearDown,
    // so tests must not release it themselves. The cast gives null if the factory made some other
    // class.
    RecordingProcess* Make(CEffectType& type)
    {
        dpl::IEffectProcess* made = nullptr;
        EXPECT_EQ(type.HostCreateProcess(&made), kPlugInNoErr);
        processes.push_back(made);
        return dynamic_cast<RecordingProcess*>(made);
    }

    ScriptedHost host;
    CEffectTypeRTAS monoType {FourCC("TSTs"), FourCC("TSTP"), 2};
    CEffectTypeAS offlineType {FourCC("TSTa"), FourCC("TSTP"), 2};
    std::vector<dpl::IEffectProcess*> processes;
};

TEST_F(ProcessTest, StartsAtTheHostsRateFromItsTypeAndIsSetUpOnce)
{
    RecordingProcess* process = Make(monoType);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->GetSampleRate(), 48000);
    EXPECT_EQ(process->configured, 1);
    EXPECT_EQ(process->GetNumInputs(), 1);
    EXPECT_EQ(process->GetEffectTypeKind(), kRTASEffectType);
    EXPECT_EQ(process->GetSideChainInputIndex(), kNoSideChain);
    EXPECT_EQ(process->GetHostProcessFlag(), 0);
    process->HostSetSampleRate(96000);
    EXPECT_EQ(process->GetSampleRate(), 96000);
}

// 100 samples come as 32 + 32 + 32 + 4. With an answer of 1 to the host query they come as one
// piece of 100.
TEST_F(ProcessTest, RealTimeCallsComeIn32SamplePiecesUnlessTheHostRunsItsOwnSize)
{
    RecordingProcess* process = Make(monoType);
    std::vector<float> in(100, 1.0f), out(100, 0.0f);
    process->HostConnectInput(0, in.data());
    process->HostConnectOutput(0, out.data());
    long produced = 0;
    process->HostRender(100, &produced);
    EXPECT_EQ(produced, 100);
    EXPECT_EQ(process->renders, (std::vector<std::pair<long, bool>> {{32, false}, {32, false}, {32, false}, {4, false}}));
    // The last sample lies in the fourth piece, so a value of 2.0 there shows that the buffer
    // positions advance from piece to piece.
    EXPECT_EQ(out[99], 2.0f);

    process->renders.clear();
    // Changed after the process was made, and it takes effect on the next render, so the answer is
    // not fixed at creation.
    host.vqta = 1;
    process->HostRender(100, &produced);
    EXPECT_EQ(process->renders, (std::vector<std::pair<long, bool>> {{100, false}}));

    process->renders.clear();
    // An empty request still reaches RenderAudio once, with 0 samples.
    process->HostRender(0, &produced);
    EXPECT_EQ(process->renders, (std::vector<std::pair<long, bool>> {{0, false}}));
}

TEST_F(ProcessTest, OfflinePassesComeWholeAndCarryTheBypass)
{
    RecordingProcess* process = Make(offlineType);
    std::vector<float> in(1000, 1.0f), out(1000, 0.0f);
    process->HostConnectInput(0, in.data());
    process->HostConnectOutput(0, out.data());
    // Control 1 was declared the master bypass, so switching it on must arrive as true in the
    // render call.
    process->HostSetControlValue(1, 1);
    // The produced count is optional; null is accepted.
    process->HostRender(1000, nullptr);
    EXPECT_EQ(process->renders, (std::vector<std::pair<long, bool>> {{1000, true}}));
}

TEST_F(ProcessTest, ConnectionsOutsideZeroTo47AreRefusedAndAbsentOnesAreNull)
{
    RecordingProcess* process = Make(monoType);
    float buffer[4] = {};
    EXPECT_EQ(process->HostConnectInput(48, buffer), kPlugInErrBadIndex);
    EXPECT_EQ(process->HostConnectInput(-1, buffer), kPlugInErrBadIndex);
    // Index 47 is in range but unconnected and 48 is out of range; both look the same to the
    // reader, which has to test for null.
    EXPECT_EQ(process->GetInputConnection(47), nullptr);
    EXPECT_EQ(process->GetInputConnection(48), nullptr);
    EXPECT_EQ(process->HostConnectOutput(47, buffer), kPlugInNoErr);
    EXPECT_NE(process->GetOutputConnection(47), nullptr);
}

TEST_F(ProcessTest, TheSideChainComesAfterTheMainInputsOnlyWhereTheTypeOffersIt)
{
    RecordingProcess* process = Make(monoType);
    float side[4] = {};
    ASSERT_EQ(process->HostConnectSideChain(side), kPlugInNoErr);
    // The mono type has one main input at index 0, so the side chain takes index 1.
    EXPECT_EQ(process->GetSideChainInputIndex(), 1);
    // The connection points at the caller's buffer and does not copy it, so that buffer must
    // outlive the connection.
    EXPECT_EQ(process->GetInputConnection(1)->buffer, side);
    process->DisconnectSideChain();
    EXPECT_EQ(process->GetSideChainInputIndex(), kNoSideChain);
    EXPECT_EQ(process->GetInputConnection(1), nullptr);

    RecordingProcess* offline = Make(offlineType);
    EXPECT_EQ(offline->HostConnectSideChain(side), kPlugInErrNoSideChain);
    EXPECT_EQ(offline->GetSideChainInputIndex(), kNoSideChain);
}

TEST_F(ProcessTest, ControlChangesGoThroughHostAutomationWhenTheHostTakesThem)
{
    RecordingProcess* process = Make(monoType);
    // The value goes to the host, which sets it on the process. It is applied once, not a second
    // time when the call returns.
    process->SetControlValue(2, 1000);
    EXPECT_EQ(host.automated, (std::vector<std::pair<long, int32_t>> {{2, 1000}}));
    EXPECT_EQ(process->GetControlValue(2), 1000);
    EXPECT_EQ(process->applied, (std::vector<long> {2}));

    host.takesAutomation = false;
    // The host logs this request and refuses it, so the process sets the value itself. That makes
    // two logged requests, and control 3 adds none.
    process->SetControlValue(2, 2000);
    EXPECT_EQ(process->GetControlValue(2), 2000);
    // Not automatable: straight to the process.
    process->SetControlValue(3, 3000);
    EXPECT_EQ(host.automated.size(), 2u);
    EXPECT_EQ(process->applied, (std::vector<long> {2, 2, 3}));

    // Valid indices are 1 to 3. Setting 0 or 4 applies nothing, and reading 0 gives 0.
    process->SetControlValue(0, 1);
    process->SetControlValue(4, 1);
    EXPECT_EQ(process->applied.size(), 3u);
    EXPECT_EQ(process->GetControlValue(0), 0);
}

TEST_F(ProcessTest, TheLibrarysChunkRoundTripsEveryControlAndRefusesBadData)
{
    RecordingProcess* process = Make(monoType);
    // One chunk was added by the process itself, the other is the library's own with the control
    // settings.
    EXPECT_EQ(process->HostGetNumChunks(), 2);
    long size = 0;
    EXPECT_EQ(process->HostGetChunkSize(FourCC("Mine"), &size), kPlugInNoErr);
    // The size includes the 56-byte header: 56 + 10 bytes of data.
    EXPECT_EQ(size, 66);
    EXPECT_EQ(process->HostGetChunkSize(FourCC("None"), &size), kPlugInErrNoSuchChunk);

    ASSERT_EQ(process->HostGetChunkSize(CProcess::kControlSettingsChunk, &size), kPlugInNoErr);
    // Header, a 4-byte count, then 4 bytes for each of three controls: 72 bytes in all.
    EXPECT_EQ(size, 56 + 4 + 3 * 4);
    std::vector<unsigned char> chunk(static_cast<size_t>(size));
    auto* record = reinterpret_cast<SFicPlugInChunk*>(chunk.data());
    process->HostSetControlValue(2, -5);
    ASSERT_EQ(process->HostGetChunk(CProcess::kControlSettingsChunk, record), kPlugInNoErr);
    EXPECT_EQ(record->fSize, size);
    EXPECT_EQ(record->fChunkID, CProcess::kControlSettingsChunk);
    EXPECT_EQ(record->fPlugInID, FourCC("TSTs"));
    EXPECT_STREQ(record->fName, "Control Settings");

    // Moves the control away from the saved -5, so finding -5 again can only come from the chunk.
    process->HostSetControlValue(2, 77);
    process->applied.clear();
    ASSERT_EQ(process->HostSetChunk(CProcess::kControlSettingsChunk, record), kPlugInNoErr);
    EXPECT_EQ(process->GetControlValue(2), -5);
    // Restoring applies all three controls in order, including those whose value did not change.
    EXPECT_EQ(process->applied, (std::vector<long> {1, 2, 3}));

    // A count that does not match the data changes nothing.
    chunk[56 + 3] = 9;
    // The marker value 77 would be overwritten by -5 if the refused chunk were applied even in
    // part.
    process->HostSetControlValue(2, 77);
    EXPECT_EQ(process->HostSetChunk(CProcess::kControlSettingsChunk, record), kPlugInErrBadChunk);
    EXPECT_EQ(process->GetControlValue(2), 77);
    // 20 bytes are less than the header alone, so the record is refused by its size.
    record->fSize = 20;
    EXPECT_EQ(process->HostSetChunk(CProcess::kControlSettingsChunk, record), kPlugInErrBadChunk);
}

// An added gestalt answers 1, but the side chain answers 3 on this stereo type. Version and 32-bit
// query return the numbers given to the constructor and to SetGestalt32, and a selector that was
// not added gives false.
TEST(EffectTypes, AnswerTheirGestalts)
{
    CEffectTypeRTAS stereo(FourCC("TSTm"), FourCC("TSTP"), 2);
    stereo.DefineStemFormats(kStemStereo, kStemStereo, 0);
    stereo.AddGestalt(8);
    stereo.AddGestalt(kGestaltSideChain);
    stereo.SetGestalt32(6);
    int32_t answer = 0;
    EXPECT_TRUE(stereo.HostGestalt(8, &answer));
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(stereo.HostGestalt(kGestaltSideChain, &answer));
    EXPECT_EQ(answer, 3);
    EXPECT_TRUE(stereo.HostGestalt(kGestaltTypeVersion, &answer));
    EXPECT_EQ(answer, 2);
    EXPECT_TRUE(stereo.HostGestalt(kGestaltQuery32, &answer));
    EXPECT_EQ(answer, 6);
    EXPECT_FALSE(stereo.HostGestalt(48, &answer));
    dpl::IEffectProcess* none = reinterpret_cast<dpl::IEffectProcess*>(1);
    // No factory was set for this type, so creation fails and the caller's pointer is cleared.
    EXPECT_EQ(stereo.HostCreateProcess(&none), kPlugInErrNoProcess);
    EXPECT_EQ(none, nullptr);
}

} // namespace
