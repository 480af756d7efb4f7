#include "CAbout.h"

#include "CSplashScreenMyView.h"

#include <CFrame.h>

using namespace VSTGUI;

CAbout::CAbout(const CRect& size, CControlListener* listener, int64_t tag, CBitmap* background,
               const CRect& display, const CPoint& displayOffset, const CPoint& textPoint)
    : CSplashScreen(size, listener, static_cast<int32_t>(tag), background, display, displayOffset),
      versionTextPoint(textPoint)
{
}

CAbout::~CAbout() = default;

CMouseEventResult CAbout::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    if (value != 0) {
        value = 0;
        return kMouseEventHandled;
    }
    // The frame owns the view once it shows it. When it cannot show it (no
    // frame, or another modal view up), the box stays hidden: a value of 1
    // without a view would hold the meters still for nothing.
    auto* view = new CSplashScreenMyView(toDisplay, this, versionTextPoint);
    CFrame* frame = getFrame();
    if (!frame || !frame->setModalView(view)) {
        view->forget();
        return kMouseEventHandled;
    }
    value = 1;
    invalid();
    return kMouseEventHandled;
}
