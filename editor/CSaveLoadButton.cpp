#include "CSaveLoadButton.h"

#include <CBitmap.h>

using namespace VSTGUI;

CSaveLoadButton::CSaveLoadButton(CRect size, CControlListener* listener, int64_t tag, int64_t heightOfOneImage,
                                 CBitmap* background, const CPoint& offset)
    : CKickButton(size, listener, static_cast<int32_t>(tag), static_cast<CCoord>(heightOfOneImage), background,
                  offset)
{
}

CSaveLoadButton::~CSaveLoadButton() = default;

CMouseEventResult CSaveLoadButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & (kLButton | kRButton)) || !listener)
        return kMouseEventNotHandled;
    value = buttons == kRButton ? 0.5f : 1.0f;
    // The listener runs its file dialog inside this call, while the value
    // still says which button it was.
    listener->valueChanged(this);
    value = 0;
    invalid();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult CSaveLoadButton::onMouseEntered(CPoint&, const CButtonState&)
{
    hover = true;
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CSaveLoadButton::onMouseExited(CPoint&, const CButtonState&)
{
    hover = false;
    invalid();
    return kMouseEventHandled;
}

int32_t CSaveLoadButton::onKeyDown(VstKeyCode&) { return -1; }
int32_t CSaveLoadButton::onKeyUp(VstKeyCode&) { return -1; }

void CSaveLoadButton::draw(CDrawContext* context)
{
    if (pBackground) {
        const int image = value != 0 ? 2 : hover ? 1 : 0;
        pBackground->draw(context, size, CPoint(offset.x, offset.y + image * heightOfOneImage), 1.0f);
    }
    setDirty(false);
}
