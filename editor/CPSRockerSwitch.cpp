#include "CPSRockerSwitch.h"

#include <CBitmap.h>

using namespace VSTGUI;

CPSRockerSwitch::CPSRockerSwitch(const CRect& size, CControlListener* listener, int64_t tag,
                                 int64_t heightOfOneImage, CBitmap* background, const CPoint& offset, int32_t style)
    : CRockerSwitch(size, listener, static_cast<int32_t>(tag), static_cast<CCoord>(heightOfOneImage), background,
                    offset, style)
{
}

CPSRockerSwitch::~CPSRockerSwitch() = default;

CMouseEventResult CPSRockerSwitch::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    value = where.x < centre() ? -1.f : 1.f; // the centre itself is on the right
    invalid();
    if (listener)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult CPSRockerSwitch::onMouseUp(CPoint&, const CButtonState&)
{
    value = 0;
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CPSRockerSwitch::onMouseEntered(CPoint& where, const CButtonState&)
{
    hoverSide = where.x >= centre() ? 1 : -1;
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CPSRockerSwitch::onMouseExited(CPoint&, const CButtonState&)
{
    hoverSide = 0;
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CPSRockerSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (buttons & kLButton)
        return kMouseEventHandled; // the side of a press does not follow the pointer
    return onMouseEntered(where, buttons);
}

void CPSRockerSwitch::draw(CDrawContext* context)
{
    if (pBackground) {
        int image = 0;
        if (value == -1.f)
            image = 3;
        else if (value == 1.f)
            image = 4;
        else if (hoverSide == -1)
            image = 1;
        else if (hoverSide == 1)
            image = 2;
        pBackground->draw(context, size, CPoint(0, image * heightOfOneImage), 1.0f);
    }
    setDirty(false);
}
