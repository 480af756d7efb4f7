// Shared fixtures of the wrapper tests: temporary bundle folders, the mock
// plug-in's state, and the product row the test program plays.
#pragma once

#include "CPluginWrapperCallback.h"
#include "CPluginWrapperInterface.h"
#include "CWrapperRTASProcess.h"
#include "DplHost.h"
#include "MockVst.h"
#include "Products.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace wrappertest {

// Counts what the hosted plug-in asked of its process.
class RecordingCallback : public CPluginWrapperCallback
{
public:
    void MasterIdle() override { ++idles; }
    void ParameterAutomated(long index, float value) override { automated.emplace_back(index, value); }
    void UpdateDisplay() override { ++updates; }

    int idles = 0;
    int updates = 0;
    std::vector<std::pair<long, float>> automated;
};

// The row BuildProduct() answers in this test program.
void SetProductRow(size_t row);

// A bundle folder "Qeb <Product>.dpm" in a fresh temporary folder.
class TempBundle
{
public:
    explicit TempBundle(const std::string& product);
    ~TempBundle();
    TempBundle(const TempBundle&) = delete;
    TempBundle& operator=(const TempBundle&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path Resources() const { return folder_ / "Contents" / "Resources"; }
    std::filesystem::path HostedPath() const { return Resources() / (product_ + ".vst"); }
    // Resources/<Product>.vst as a link to the shared object.
    void PlaceHosted(const std::filesystem::path& sharedObject) const;
    // Resources/<Product>.vst/Contents/x86_64-linux/<Product>.so as a link.
    void PlaceHostedFolder(const std::filesystem::path& sharedObject) const;
    // Resources/<Product>.vst as a plain file of text.
    void PlaceHostedText(const std::string& text) const;
    // Contents/x86_64-linux/<Product>.so as a link to the build's module.
    void PlaceWrapper(const std::filesystem::path& module) const;
    void RemoveResources() const;

private:
    std::filesystem::path root_;
    std::filesystem::path folder_;
    std::string product_;
};

// A reference on the mock plug-in, its state reset; dlclose on destruction.
class MockVst
{
public:
    MockVst();
    ~MockVst();
    MockVst(const MockVst&) = delete;
    MockVst& operator=(const MockVst&) = delete;

    MockVstState& operator*() const { return *state_; }
    MockVstState* operator->() const { return state_; }
    intptr_t AskHost(int effect, MockHostQuery& query) const { return askHost_(effect, &query); }
    // Drops the test's own reference early (for unload tests).
    void Release();

private:
    void* handle_ = nullptr;
    MockVstState* state_ = nullptr;
    MockVstAskHostProc askHost_ = nullptr;
};

// The loader's interface with every operation doing nothing: the base of
// test plug-ins that answer only the parameter operations.
class CPluginWrapperStub : public CPluginWrapperInterface
{
public:
    void SetCallback(CPluginWrapperCallback*) override {}
    void LoadPlugin(const char*) override {}
    void UnloadPlugin() override {}
    void GetEditorSize(long*, long*) override {}
    void OpenEditor(WindowRef) override {}
    void CloseEditor() override {}
    void GetMaxChannels(long*) override {}
    void SetSampleRate(float) override {}
    void SetBlockSize(long) override {}
    long GetBlockSize() override { return 0; }
    long GetNumParams() override { return 0; }
    float GetParameter(long) override { return 0.0f; }
    void GetParameterDisplay(long, char* text) override { *text = '\0'; }
    void SetParameter(long, float) override {}
    void GetParameterName(long, char* text) override { *text = '\0'; }
    void GetParameterLabel(long, char* text) override { *text = '\0'; }
    void GetParameterText(long index, char* text) override { GetParameterDisplay(index, text); }
    void Resume() override {}
    void Suspend() override {}
    void AddMidiEvent(unsigned char, unsigned char, unsigned char, unsigned char, long) override {}
    bool Process(float**, long) override { return false; }
    void GetStateSize(long*) override {}
    long SaveState(void*, long) override { return 0; }
    void RestoreState(void*, long) override {}
    void EditorIdle() override {}
    void Click(short, short) override {}
    void SetEditorPort() override {}
    bool IsSynth() override { return false; }
    long GetLatency() override { return 0; }

protected:
    // Copies at most kTextSize - 1 characters and a terminator.
    static void CopyOut(const std::string& text, char* out);
};

// The plug-in of the state fixtures: 3 parameters, programs "Init"
// {0, 0.5, 1} and "Lead" {0.25, 0.75, 0.125}, program 1 current.
void ConfigureTwoPrograms(MockVstState& state);

// Our own plug-in file where this tree builds it, else the one the
// environment's QEB_GLOWMERE2_SO names; empty when there is none.
std::filesystem::path Glowmere2Plugin();

// Whether the mock's code is in the process at all.
bool MockIsLoaded();

std::filesystem::path BuildModule(const std::string& product);

// Types of every build, in the order the group lists them.
enum TypeIndex : long
{
    kMonoType = 0,
    kStereoType = 1,
    kAudioSuiteType = 2,
};

// A build's own module in a bundle that hosts the mock, opened in the host
// stand-in. Configure the mock before Make.
class HostedMock
{
public:
    // Without hostsMock the bundle's Resources folder stays empty.
    explicit HostedMock(const std::string& product = "Qeb Brightwick2", bool hostsMock = true);
    bool Open();
    // Null (and a test failure) when the type cannot be made.
    dpl::Instance* Make(long type, dpl::Connections connections);
    // Frames of every processReplacing since the mock's log was cleared.
    std::vector<int64_t> ProcessSizes() const;
    // The block size the process announced to the plug-in (its last).
    int64_t AnnouncedBlockSize() const;

    MockVst mock;
    TempBundle bundle;
    dpl::DplHost host;
};

// A real-time process of the Qeb Brightwick2 build made without a host, over
// the mock (configure the mock first), to hold its loader by hand. The
// bundle folder is this object's while it lives.
class ProcessByHand
{
public:
    ProcessByHand();
    ~ProcessByHand();
    ProcessByHand(const ProcessByHand&) = delete;
    ProcessByHand& operator=(const ProcessByHand&) = delete;

    CWrapperRTASProcess* operator->() const { return process.get(); }

    TempBundle bundle {"Qeb Brightwick2"};
    std::unique_ptr<CWrapperRTASProcess> process;
};

} // namespace wrappertest
