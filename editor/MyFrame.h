// The editor window's frame, with a modal slot of its own next to the
// toolkit's modal view: while the slot holds a view, that view gets every
// mouse and wheel event, is drawn over everything else, and the whole frame
// is redrawn at each idle call.
#pragma once

#include <CFrame.h>

class MyFrame : public VSTGUI::CFrame
{
public:
    MyFrame(const VSTGUI::CRect& size, void* parentWindow, VSTGUI::VSTGUIEditorInterface* editor);
    ~MyFrame() override;

    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    bool onWheel(const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                 const VSTGUI::CButtonState& buttons) override;
    bool idle() override;

    virtual VSTGUI::CView* getModal();

    // The slot takes no reference and does not add the view to the frame:
    // whoever fills it keeps the view alive and empties the slot first.
    void makeModal(VSTGUI::CView* view);
    void closeModal();

private:
    VSTGUI::CView* modalView = nullptr;
};
