// A hot area that shows a bitmap as the frame's modal view when clicked; a
// click on the shown view hides it again.
#pragma once

#include "CControl.h"

namespace VSTGUI {

class CSplashScreen : public CControl, public CControlListener
{
public:
    CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                  const CRect& toDisplay, const CPoint& offset = CPoint(0, 0));
    CSplashScreen(const CSplashScreen& other);

    // Shows nothing of its own: the hot area lies over the editor's background.
    void draw(CDrawContext* context) override;
    // Only presses of the left button land on it.
    bool hitTest(const CPoint& where, const CButtonState& buttons = -1) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    void valueChanged(CControl* control) override;
    using CControl::valueChanged;

    // Shows the view, or hides it again.
    virtual void splash();
    virtual void unSplash();

    const CRect& getDisplayArea() const { return toDisplay; }
    const CPoint& getDisplayOffset() const { return offset; }

    CBaseObject* newCopy() const override { return new CSplashScreen(*this); }
    VSTGUI_TYPE_TEST(CSplashScreen, CControl)

protected:
    CRect toDisplay;
    CPoint offset;
    CView* modalView = nullptr; // the default view while it is shown; the frame owns it
};

} // namespace VSTGUI
