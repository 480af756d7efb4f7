#include "CSplashScreenMyView.h"

#include <CBitmap.h>
#include <CDrawContext.h>
#include <CFrame.h>
#include <CSplashScreen.h>

using namespace VSTGUI;

namespace {

constexpr const char* kVersionText = "v. 2.1.0";
constexpr CCoord kVersionTextWidth = 100;
constexpr CCoord kVersionTextHeight = 15;

} // namespace

CSplashScreenMyView::CSplashScreenMyView(const CRect& size, CSplashScreen* owner, CPoint textPoint)
    : CControl(size, nullptr, 0, owner ? owner->getBackground() : nullptr),
      splashScreen(owner),
      versionTextPoint(textPoint)
{
}

CSplashScreenMyView::~CSplashScreenMyView() = default;

void CSplashScreenMyView::draw(CDrawContext* context)
{
    if (pBackground)
        pBackground->draw(context, size, CPoint(0, 0), 1.f);
    context->setFontColor(kBlackCColor);
    context->setFont(kNormalFont, 0, -1);
    const CPoint corner = size.getTopLeft() + versionTextPoint;
    context->drawString(kVersionText, CRect(corner, CPoint(kVersionTextWidth, kVersionTextHeight)), kLeftText, true);
    setDirty(false);
}

CMouseEventResult CSplashScreenMyView::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    if (splashScreen)
        splashScreen->unSplash();
    // Only the frame that shows this view holds it; a view shown nowhere is
    // not ours to release.
    CFrame* frame = getFrame();
    if (frame && frame->getModalView() == this) {
        frame->setDirty(true); // everything under the view is drawn again
        frame->setModalView(nullptr);
        forget(); // the frame holds the view until this handler returns
    }
    return kMouseEventHandled;
}
