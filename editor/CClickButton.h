// A bitmap button of several states, stacked top to bottom in its bitmap; a
// click moves it to the next state and from the last back to the first. Its
// click handler is the old-style `mouse`, which the toolkit never calls, so
// through the frame the button does not react to the mouse.
#pragma once

#include <CControl.h>

class CClickButton : public VSTGUI::CControl
{
public:
    // The value runs over 0 .. states - 1; the button takes its own reference
    // on the bitmap. A count below 1 counts as 1.
    CClickButton(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, VSTGUI::CBitmap* bitmap,
                 int states);
    CClickButton(const CClickButton& other);
    CClickButton& operator=(const CClickButton&) = delete;
    ~CClickButton() override;

    // Any button: the listener hears of the click, the button moves to its
    // next state and draws itself into `context`, and the listener hears of
    // the new value.
    void mouse(VSTGUI::CDrawContext* context, VSTGUI::CPoint& where, long buttons);

    void draw(VSTGUI::CDrawContext* context) override;

    VSTGUI::CBaseObject* newCopy() const override { return new CClickButton(*this); }
    VSTGUI_TYPE_TEST(CClickButton, VSTGUI::CControl)

    int32_t getStates() const { return states; }

private:
    int32_t states;
    VSTGUI::CBitmap* bitmap;
};
