#include "CPSOnOffButton.h"

#include <CBitmap.h>

using namespace VSTGUI;

CPSOnOffButton::CPSOnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : COnOffButton(size, listener, tag, background, 0)
{
}

CPSOnOffButton::~CPSOnOffButton() = default;

CMouseEventResult CPSOnOffButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    value = 1 - value;
    if (listener)
        listener->valueChanged(this);
    invalid();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult CPSOnOffButton::onMouseEntered(CPoint&, const CButtonState&)
{
    hover = true;
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CPSOnOffButton::onMouseExited(CPoint&, const CButtonState&)
{
    hover = false;
    invalid();
    return kMouseEventHandled;
}

void CPSOnOffButton::draw(CDrawContext* context)
{
    if (pBackground) {
        const int h = static_cast<int>(pBackground->getHeight()) / 3;
        int image = 0;
        if (hover)
            image = value == 0 ? 1 : value == 1 ? 2 : 0;
        else
            image = value == 1 ? 2 : 0;
        pBackground->draw(context, size, CPoint(0, image * h), 1.0f);
    }
    setDirty(false);
}
