// The editor of Qeb Glowmere2: opens and closes the plug-in's own window, and
// is the switchboard between its controls and the effect's parameters. The
// window exists only between the host's open and close requests; the editor
// lives as long as the effect.
#pragma once

#include "CPresetSystemEditor.h"

#include <atomic>
#include <cstdint>
#include <thread>

class Glowmere2;
class CQEBOnOffButton;
class CAnimKnob3;
class COldVuMeter2;
class CAbout;
namespace VSTGUI {
class CBitmap;
class CHorizontalSwitch;
class CParamDisplay;
} // namespace VSTGUI

class ADEditor : public CPresetSystemEditor
{
public:
    // Parameters 0..15 have a view each; the reserved ones and 31, 32 none.
    static constexpr int kNumParameterViews = 16;
    static constexpr int32_t kMeterTag = layout::kMeterTag;
    static constexpr int32_t kAboutTag = layout::kAboutTag;

    explicit ADEditor(CPresetSystemEffect* effect);
    // Closes an open window first, then detaches from the effect and lets go
    // of the background.
    ~ADEditor() override;

    // Builds the window inside the host's parent view; false without a parent
    // or without the background. An open window is closed first.
    bool open(void* parentWindow) override;
    // Redraws what changed, then feeds the meters from the effect's history.
    void idle() override;

    // A control of the window changed: the parameter follows, or the meters'
    // clip holds are cleared.
    void valueChanged(VSTGUI::CControl* control) override;

    // --- hooks of the effect, from any thread ---
    // The control and read-out of `index` show the effect's value.
    void setParameter(VstInt32 index, float value) override;
    // Rests the meters.
    void suspend() override;
    // Reloads the latency read-outs and rests the meters.
    virtual void resume();

    // What Glowmere2Parts::makeEditor gives the plug-in.
    static void make(Glowmere2& effect);

    // --- the views, for tests; null while the window is closed ---
    CQEBOnOffButton* getButton(int index) const;
    VSTGUI::CHorizontalSwitch* getPrePostSwitch() const { return prePostSwitch; }
    CAnimKnob3* getKnob(int index) const;
    VSTGUI::CParamDisplay* getReadout(int index) const;
    COldVuMeter2* getMeter(int channel) const { return channel ? rightMeter : leftMeter; }
    CAbout* getAbout() const { return about; }
    VSTGUI::CParamDisplay* getLatencyMsReadout() const { return latencyMsReadout; }
    VSTGUI::CParamDisplay* getLatencySamplesReadout() const { return latencySamplesReadout; }
    // How many times the meters were fed, for tests and benchmarks.
    uint64_t getRefreshCount() const { return refreshCount; }

protected:
    void forgetWindow() override;

private:
    // The layout, view by view, in the order of adding.
    void buildViews();
    // The hook's table for one index, on the thread that owns the views.
    void showParameter(int index);
    void restMeters();
    void showLatency();
    // Applies what hooks from other threads left for the views.
    void applyPending();
    void refreshMeters();
    // True on the thread that opened the window, while it is open.
    bool onViewThread() const;
    // 0 .. about 2.1e-6, a little different at every call, so that the meter
    // counts as changed: the editor's own sequence, never the process's rand().
    float nextJitter();

    Glowmere2* glowmere = nullptr;

    // Non-owning: the frame owns every view once it is added.
    CQEBOnOffButton* buttons[kNumParameterViews] = {};
    VSTGUI::CHorizontalSwitch* prePostSwitch = nullptr;
    CAnimKnob3* knobs[kNumParameterViews] = {};
    COldVuMeter2* leftMeter = nullptr;
    COldVuMeter2* rightMeter = nullptr;
    VSTGUI::CParamDisplay* readouts[kNumParameterViews] = {};
    CAbout* about = nullptr;
    VSTGUI::CParamDisplay* latencySamplesReadout = nullptr;
    VSTGUI::CParamDisplay* latencyMsReadout = nullptr;
    // The one object the editor owns: one reference from construction to destruction.
    VSTGUI::CBitmap* background = nullptr;

    // Hooks that arrive on another thread than the window's leave their work
    // here for the next idle: one bit per parameter index, and the two
    // requests. Lock-free and allocation-free, so automation at any rate is safe.
    std::atomic<uint32_t> pendingParameters{0};
    std::atomic<bool> pendingSuspend{false};
    std::atomic<bool> pendingResume{false};
    std::atomic<std::thread::id> viewThread{};

    // Ticks that the timer delivers from inside our own idle (the base idle
    // pumps the run loop) are the same refresh; the outer call does it.
    int idleDepth = 0;
    uint32_t jitterState = 0x2545F491u;
    uint64_t refreshCount = 0;
};
