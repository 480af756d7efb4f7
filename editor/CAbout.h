// The about box: an invisible hot area on the editor's background. A left
// click on it shows the about view (CSplashScreenMyView) as the frame's modal
// view, which takes itself down when clicked.
#pragma once

#include <CSplashScreen.h>

#include <cstdint>

class CAbout : public VSTGUI::CSplashScreen
{
public:
    // `versionTextPoint`: where the about view writes the version, from its
    // top-left corner.
    CAbout(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int64_t tag, VSTGUI::CBitmap* background,
           const VSTGUI::CRect& toDisplay, const VSTGUI::CPoint& offset, const VSTGUI::CPoint& versionTextPoint);
    ~CAbout() override;

    // 1 while the about view is shown, 0 while it is hidden.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

protected:
    VSTGUI::CPoint versionTextPoint;
};
