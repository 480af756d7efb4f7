// Shared fixtures of the wrapper tests: temporary bundle folders, the mock
// plug-in's state, and the product row the test program plays.
#pragma once

#include "CPluginWrapperCallback.h"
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

// The plug-in of the state fixtures: 3 parameters, programs "Init"
// {0, 0.5, 1} and "Lead" {0.25, 0.75, 0.125}, program 1 current.
void ConfigureTwoPrograms(MockVstState& state);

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
    explicit HostedMock(const std::string& product = "Qeb Brightwick2");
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

} // namespace wrappertest
