// A small effect with a toolkit editor, driven the way a host drives one:
// through its record's dispatcher.
#pragma once

#include <AEffGUIEditor.h>
#include <AudioEffectX.h>
#include <CFrame.h>

#include <functional>

namespace testing_support {

// Opens a frame of its rectangle's size in the host's window (offscreen when
// there is none) and lets the test fill it; closes it on the host's request.
class FrameEditor : public AEffGUIEditor
{
public:
    using Populate = std::function<void(VSTGUI::CFrame*)>;

    FrameEditor(AudioEffect* effect, int16_t width, int16_t height, Populate populate)
        : AEffGUIEditor(effect), populate(std::move(populate))
    {
        rect = ERect{0, 0, height, width};
    }
    bool open(void* parent) override
    {
        AEffGUIEditor::open(parent);
        frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, rect.right, rect.bottom), parent, this);
        if (populate)
            populate(frame);
        return true;
    }

private:
    Populate populate;
};

// 28 parameters, as the host sees the plug-in; owns its editor.
class EditorEffect : public AudioEffectX
{
public:
    EditorEffect(audioMasterCallback host, int16_t width, int16_t height, FrameEditor::Populate populate = {})
        : AudioEffectX(host, 1, 28)
    {
        new FrameEditor(this, width, height, std::move(populate));
    }
    FrameEditor* frameEditor() const { return static_cast<FrameEditor*>(getEditor()); }
    VSTGUI::CFrame* frame() const { return frameEditor() ? frameEditor()->getFrame() : nullptr; }
    // What the host sends; effClose deletes the effect.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0)
    {
        return cEffect.dispatcher(&cEffect, opcode, index, value, ptr, opt);
    }
};

} // namespace testing_support
