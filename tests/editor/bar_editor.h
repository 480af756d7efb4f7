// An editor that is only the preset bar, in a window of the background's
// size, with what it counts and remembers in view.
#pragma once

#include <CPresetSystemEditor.h>
#include <Glowmere2.h>
#include <MyFrame.h>

#include <functional>
#include <string>

namespace editor_testing {

class BarEditor : public CPresetSystemEditor
{
public:
    explicit BarEditor(AudioEffect* effect) : CPresetSystemEditor(effect) { rect = ERect{0, 0, 420, 440}; }
    bool open(void* parent) override
    {
        AEffGUIEditor::open(parent);
        frame = new MyFrame(VSTGUI::CRect(0, 0, 440, 420), parent, this);
        return CPresetSystemEditor::open(parent);
    }
    // Called with the index of each parameter the effect has just written,
    // on the thread that wrote it.
    std::function<void(VstInt32 index)> onParameter;
    void setParameter(VstInt32 index, float) override
    {
        if (onParameter)
            onParameter(index);
    }
    int idles = 0;
    void idle() override
    {
        ++idles;
        CPresetSystemEditor::idle();
    }
    // The remembered folder and file names.
    std::string dir() const { return currentDir; }
    std::string bankName() const { return bankFileName; }
    std::string presetName() const { return presetFileName; }

    static void make(Glowmere2& effect) { new BarEditor(&effect); }
};

} // namespace editor_testing
