#include "CPSKickButton.h"

#include <CBitmap.h>

using namespace VSTGUI;

CPSKickButton::CPSKickButton(const CRect& size, CControlListener* listener, int64_t tag, int64_t heightOfOneImage,
                             CBitmap* background, const CPoint& offset, bool doubleClick)
    : CKickButton(size, listener, static_cast<int32_t>(tag), static_cast<CCoord>(heightOfOneImage), background,
                  offset),
      needsDoubleClick(doubleClick)
{
}

CPSKickButton::~CPSKickButton() = default;

CMouseEventResult CPSKickButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (needsDoubleClick && !(buttons & kDoubleClick))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    pressed = true;
    value = (needsDoubleClick && (buttons & kControl)) ? 0.5f : 1.0f;
    if (listener)
        listener->valueChanged(this);
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CPSKickButton::onMouseUp(CPoint&, const CButtonState&)
{
    value = 0;
    pressed = false;
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CPSKickButton::onMouseEntered(CPoint&, const CButtonState&)
{
    hover = true;
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CPSKickButton::onMouseExited(CPoint&, const CButtonState&)
{
    hover = false;
    invalid();
    return kMouseEventHandled;
}

void CPSKickButton::draw(CDrawContext* context)
{
    if (pBackground) {
        const int image = pressed ? 2 : hover ? 1 : 0;
        pBackground->draw(context, size, CPoint(offset.x, offset.y + image * heightOfOneImage), 1.0f);
    }
    setDirty(false);
}
