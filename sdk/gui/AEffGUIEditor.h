// The binding of a toolkit editor to the VST 2.x editor requests: the
// editor's rectangle, open and close, idle, keys, the knob mode that all
// editors of the process share, and the host's edit brackets. The host's
// requests reach it through the effect's dispatcher.
#pragma once

#include "CFrame.h"
#include "VSTGUIEditorInterface.h"

#include <AEffEditor.h>

#include <array>
#include <thread>

class AEffGUIEditor : public AEffEditor, public VSTGUI::VSTGUIEditorInterface
{
public:
    // Registers itself as the effect's editor, so that the effect announces
    // one to the host and owns it from here on.
    explicit AEffGUIEditor(AudioEffect* effect);
    // Leaves the effect without an editor when it still counts on this one.
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    // Remembers the host's parent window and the opening thread, whose run
    // loop idle pumps; a subclass builds the frame.
    bool open(void* parentWindow) override;
    // Closes the window in one sequence for every editor of this kind: all
    // the opening set up is dropped and the editor closed first, then a text
    // being edited is committed and the views go, ending their edits. Those
    // reach the host, which may answer with an open: that window is its own,
    // and stays, works, and goes at its own close.
    void close() final;
    // Delivers window events, runs the timers that fell due, lets the frame
    // invalidate what changed and paints.
    void idle() override;

    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    virtual bool onWheel(float distance);
    bool setKnobMode(VstInt32 mode) override;
    virtual void setParameter(VstInt32 index, float value)
    {
        (void)index;
        (void)value;
    }

    // --- VSTGUIEditorInterface ---
    void doIdleStuff() override;
    int32_t getKnobMode() const override { return knobMode; }
    // Parameter indices the host knows (0..27) only, through the effect's
    // 2.x base; the preset bar's tags and the editor's own never reach it.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;

    static constexpr int32_t kHostParameterCount = 28;

protected:
    // The window is going: drops every pointer into its views and stops what
    // works on them. Calls nothing that reaches the host.
    virtual void forgetWindow() {}

    ERect rect{};

private:
    bool deliverKey(VstKeyCode& keyCode, bool down);
    // Forgets a held key, true when it was held; remembers one taken.
    bool letGo(const VstKeyCode& keyCode);
    void hold(const VstKeyCode& keyCode);

    // The host's keys the editor took on their press and whose release has
    // not come yet, by virtual key and character whatever the modifiers: a
    // release is answered as its press was. A hand holds few keys at once;
    // past that the oldest is forgotten.
    struct HeldKey
    {
        VstInt32 character;
        unsigned char virt;
    };
    static constexpr size_t kMaxHeldKeys = 8;
    std::array<HeldKey, kMaxHeldKeys> heldKeys{};
    size_t heldCount = 0;

    static int32_t knobMode;
    bool inIdle = false;
    std::thread::id openThread;
};
