#include "CClickButton.h"

#include "bitmap_refs.h"

#include <CBitmap.h>

#include <algorithm>
#include <cmath>

using namespace VSTGUI;

CClickButton::CClickButton(const CRect& size, CControlListener* listener, int tag, CBitmap* image, int count)
    : CControl(size, listener, tag, nullptr), states(std::max(count, 1)), bitmap(image)
{
    // The states must fit the control's range, or the last ones would be cut
    // to the platform's maximum of 1.
    setMax(static_cast<float>(states - 1));
    rememberBitmap(bitmap);
}

CClickButton::CClickButton(const CClickButton& other) : CControl(other), states(other.states), bitmap(other.bitmap)
{
    rememberBitmap(bitmap);
}

CClickButton::~CClickButton() { forgetBitmap(bitmap); }

void CClickButton::mouse(CDrawContext* context, CPoint&, long)
{
    if (!getMouseEnabled())
        return;
    valueChanged();
    setValue(static_cast<float>((static_cast<int32_t>(value) + 1) % states));
    draw(context);
    valueChanged();
}

void CClickButton::draw(CDrawContext* context)
{
    if (bitmap && context) {
        const CCoord y = std::trunc(bitmap->getHeight() * value / states);
        bitmap->draw(context, size, CPoint(0, y), 1.f);
    }
    setDirty(false);
}
