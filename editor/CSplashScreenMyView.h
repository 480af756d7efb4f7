// The about view: the about bitmap with the version written on it. A left
// click anywhere on it takes it down again.
#pragma once

#include <CControl.h>

namespace VSTGUI {
class CSplashScreen;
}

class CSplashScreenMyView : public VSTGUI::CControl
{
public:
    // `versionTextPoint` is relative to the view's top-left corner.
    CSplashScreenMyView(const VSTGUI::CRect& size, VSTGUI::CSplashScreen* splashScreen,
                        VSTGUI::CPoint versionTextPoint);
    CSplashScreenMyView(const CSplashScreenMyView& other) = default;
    ~CSplashScreenMyView() override;

    VSTGUI_TYPE_TEST(CSplashScreenMyView, VSTGUI::CControl)
    VSTGUI::CBaseObject* newCopy() const override { return new CSplashScreenMyView(*this); }
    void draw(VSTGUI::CDrawContext* context) override;
    // Ends the showing and releases the view: nothing of it may be touched
    // after the call.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

private:
    VSTGUI::CSplashScreen* splashScreen; // the control that opened the view; not owned
    VSTGUI::CPoint versionTextPoint;
};
