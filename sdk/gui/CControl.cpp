#include "CControl.h"

#include "CBitmap.h"
#include "CFrame.h"
#include "VSTGUIEditorInterface.h"

namespace VSTGUI {

CControl::CControl(const CRect& rect, CControlListener* l, int32_t t, CBitmap* background)
    : CView(rect), listener(l), tag(t)
{
    if (background)
        setBackground(background);
}

void CControl::setValue(float v)
{
    if (!std::isfinite(v))
        return;
    value = std::clamp(v, std::min(vmin, vmax), std::max(vmin, vmax));
}

void CControl::setTag(int32_t newTag)
{
    if (listener)
        listener->controlTagWillChange(this);
    tag = newTag;
    if (listener)
        listener->controlTagDidChange(this);
}

void CControl::bounceValue()
{
    if (value > vmax)
        value = vmax;
    else if (value < vmin)
        value = vmin;
}

bool CControl::checkDefaultValue(CButtonState buttons)
{
    if (buttons != (kLButton | kControl))
        return false;
    const float before = value;
    setValue(defaultValue);
    if (value != before && listener)
        listener->valueChanged(this);
    return true;
}

void CControl::valueChanged()
{
    if (listener)
        listener->valueChanged(this);
}

void CControl::beginEdit()
{
    ++editing;
    if (listener)
        listener->controlBeginEdit(this);
    if (VSTGUIEditorInterface* editor = getEditor())
        editor->beginEdit(tag);
}

void CControl::endEdit()
{
    if (editing > 0)
        --editing;
    if (VSTGUIEditorInterface* editor = getEditor())
        editor->endEdit(tag);
    if (listener)
        listener->controlEndEdit(this);
}

bool CControl::removed(CView* parent)
{
    while (editing > 0)
        endEdit();
    return CView::removed(parent);
}

void CControl::doIdleStuff()
{
    if (VSTGUIEditorInterface* editor = getEditor())
        editor->doIdleStuff();
}

bool CControl::isDirty() const { return bDirty || value != oldValue; }

void CControl::setDirty(bool dirty)
{
    CView::setDirty(dirty);
    if (!dirty)
        oldValue = value;
}

void IMultiBitmapControl::countImages(const CBitmap* bitmap)
{
    if (bitmap && heightOfOneImage > 0)
        subPixmaps = static_cast<int32_t>(bitmap->getHeight() / heightOfOneImage);
}

} // namespace VSTGUI
