// A plain process for both kinds of effect type: it hosts the build's plug-in
// through CPluginWrapper, maps its parameters onto continuous controls after
// the master bypass, renders through it in internal blocks and keeps its
// state in the chunk 'All '. It serves until the dedicated real-time and
// offline processes take its place in the two factories.
#pragma once

#include "CPluginWrapperCallback.h"
#include "CPluginWrapperInterface.h"
#include "EffectProcess.h"

#include <atomic>
#include <memory>
#include <vector>

class CStandInProcess : public CEffectProcessAS, public CPluginWrapperCallback
{
public:
    CStandInProcess();
    ~CStandInProcess() override;

    long RenderAudio(bool bypassed) override;
    void ConfigureStems() override;
    void ApplyControlValue(long index) override;
    long SetSampleRate(long rate) override;
    long GetLatency(long* samples) override;
    long GetChunk(OSType code, SFicPlugInChunk* chunk) override;
    long SetChunk(OSType code, SFicPlugInChunk* chunk) override;

    void MasterIdle() override;
    void ParameterAutomated(long index, float value) override;
    void UpdateDisplay() override;

    CPluginWrapperInterface* GetPluginWrapper() const { return pluginWrapper_.get(); }

    static constexpr OSType kStateChunk = FourCC("All ");

private:
    std::unique_ptr<CPluginWrapperInterface> pluginWrapper_;
    std::vector<float> scratch_[3];
    long internalBlockSize_ = 32;
    long registeredStateSize_ = 0;
    bool initialized_ = false;
    std::atomic<bool> inRender_ {false};
};

// Samples per call of the plug-in in real time: the DAE's quantum when the
// host runs calls of its own size, else 32.
long InternalBlockSize();
