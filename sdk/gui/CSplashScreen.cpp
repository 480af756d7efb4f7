#include "CSplashScreen.h"

#include "CBitmap.h"
#include "CFrame.h"

namespace VSTGUI {
namespace {

// The shown bitmap; a left click tells the splash screen to hide it.
class CDefaultSplashScreenView : public CControl
{
public:
    CDefaultSplashScreenView(const CRect& rect, CControlListener* owner, CBitmap* bitmap, const CPoint& off)
        : CControl(rect, owner, 0, bitmap), offset(off)
    {
    }
    void draw(CDrawContext* context) override
    {
        if (pBackground)
            pBackground->draw(context, size, offset);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint&, const CButtonState& buttons) override
    {
        if (!(buttons & kLButton))
            return kMouseEventNotHandled;
        valueChanged();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

private:
    CPoint offset;
};

} // namespace

CSplashScreen::CSplashScreen(const CRect& rect, CControlListener* l, int32_t t, CBitmap* background,
                             const CRect& display, const CPoint& off)
    : CControl(rect, l, t, background), toDisplay(display), offset(off)
{
}

CSplashScreen::CSplashScreen(const CSplashScreen& other)
    : CControl(other), CControlListener(), toDisplay(other.toDisplay), offset(other.offset)
{
}

void CSplashScreen::draw(CDrawContext*) { setDirty(false); }

bool CSplashScreen::hitTest(const CPoint& where, const CButtonState& buttons)
{
    return (buttons == -1 || (buttons & kLButton)) && CControl::hitTest(where, buttons);
}

CMouseEventResult CSplashScreen::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    if (value == vmax)
        unSplash();
    else
        splash();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CSplashScreen::splash()
{
    CFrame* frame = getFrame();
    if (!frame || modalView)
        return;
    auto* view = new CDefaultSplashScreenView(toDisplay, this, pBackground, offset);
    if (!frame->setModalView(view)) {
        view->forget();
        return;
    }
    modalView = view;
    value = vmax;
    CControl::valueChanged();
}

void CSplashScreen::unSplash()
{
    value = vmin;
    // The frame is touched only to take down the view this control put up;
    // a subclass that shows a view of its own takes that down itself.
    CFrame* frame = getFrame();
    if (modalView && frame && frame->getModalView() == modalView) {
        CView* view = modalView;
        modalView = nullptr;
        frame->setModalView(nullptr);
        view->forget();
        frame->setDirty(true);
    }
    modalView = nullptr;
}

void CSplashScreen::valueChanged(CControl* control)
{
    if (control == modalView)
        unSplash();
}

} // namespace VSTGUI
