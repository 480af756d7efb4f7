// What a frame and its controls need from the editor that owns them.
#pragma once

#include <cstdint>

namespace VSTGUI {

class CFrame;

class VSTGUIEditorInterface
{
public:
    virtual ~VSTGUIEditorInterface() = default;

    // Called by controls that track the mouse themselves, so that the editor's
    // periodic work goes on meanwhile.
    virtual void doIdleStuff() {}
    virtual int32_t getKnobMode() const { return 0; }
    // The start and end of a user's change of the parameter `index`.
    virtual void beginEdit(int32_t index) { (void)index; }
    virtual void endEdit(int32_t index) { (void)index; }
    virtual bool beforeSizeChange(double newWidth, double newHeight)
    {
        (void)newWidth;
        (void)newHeight;
        return true;
    }
    virtual CFrame* getFrame() const { return frame; }

protected:
    CFrame* frame = nullptr;
};

} // namespace VSTGUI
