#include "CQEBOnOffButton.h"

#include <CBitmap.h>

using namespace VSTGUI;

CQEBOnOffButton::CQEBOnOffButton(const CRect& size, CControlListener* listener, int64_t tag, CBitmap* background,
                                 int64_t buttonStyle)
    : CControl(size, listener, static_cast<int32_t>(tag), background), style(buttonStyle)
{
}

CQEBOnOffButton::~CQEBOnOffButton() = default;

void CQEBOnOffButton::draw(CDrawContext* context)
{
    if (pBackground) {
        const CCoord offset = value >= 0.5f ? pBackground->getHeight() / 2 : 0;
        pBackground->draw(context, size, CPoint(0, offset), 1.f);
    }
    setDirty(false);
}

CMouseEventResult CQEBOnOffButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // From one half upwards a click switches off, below it on.
    value = static_cast<int>(value + 0.5) != 0 ? 0.f : 1.f;
    beginEdit();
    if (listener)
        listener->valueChanged(this);
    endEdit();
    // The editor's reaction and the frame's redraw of dirty views show the new state.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}
