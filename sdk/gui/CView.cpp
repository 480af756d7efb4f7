/*
 * Gives every view its default behaviour: it draws its background, declines mouse, wheel and key
 * events, and keeps the links to its parent container and frame. Those links are set by attached
 * and cleared by removed. A redraw request climbs through the parent link, so it goes nowhere
 * while the view is detached or hidden.
 */
#include "CView.h"

#include "CBitmap.h"
#include "CFrame.h"
#include "CViewContainer.h"

namespace VSTGUI {

CView::CView(const CRect& rect) : size(rect), mouseableArea(rect) {}

// The parent and frame links are left out, so a copy starts detached. It shares the bitmap and
// takes its own reference, which the destructor gives back.
CView::CView(const CView& other)
    : CBaseObject(other),
      size(other.size),
      mouseableArea(other.mouseableArea),
      pBackground(other.pBackground),
      bDirty(other.bDirty),
      bMouseEnabled(other.bMouseEnabled),
      bVisible(other.bVisible),
      bWantsFocus(other.bWantsFocus)
{
    if (pBackground)
        pBackground->remember();
}

CView::~CView()
{
    if (pBackground)
        pBackground->forget();
}

void CView::draw(CDrawContext* context)
{
    if (pBackground && context)
        pBackground->draw(context, size);
    setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect&) { draw(context); }

void CView::invalid()
{
    setDirty(false);
    invalidRect(size);
}

void CView::invalidRect(const CRect& rect)
{
    if (pParentView && bVisible)
        pParentView->invalidChildRect(rect);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseEntered(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }

bool CView::onWheel(const CPoint&, const CMouseWheelAxis&, const float&, const CButtonState&) { return false; }
int32_t CView::onKeyDown(VstKeyCode&) { return -1; }
int32_t CView::onKeyUp(VstKeyCode&) { return -1; }

bool CView::hitTest(const CPoint& where, const CButtonState&) { return mouseableArea.pointInside(where); }

void CView::setViewSize(const CRect& rect, bool invalidate)
{
    // Asked while size still holds the old rectangle, so the place the view leaves is redrawn too;
    // the second request covers the new one.
    if (invalidate)
        invalid();
    const CPoint shift(rect.left - size.left, rect.top - size.top);
    size = rect;
    // The mouse area moves with the top left corner but keeps its own width and height: going from
    // (10, 10, 50, 30) to (20, 15, 100, 60) shifts it by (10, 5) without enlarging it.
    mouseableArea.offset(shift.x, shift.y);
    if (invalidate)
        invalid();
}

void CView::setVisible(bool visible)
{
    if (visible == bVisible)
        return;
    // Hiding must ask before the flag changes, because invalidRect drops the requests of an
    // invisible view; showing must ask after.
    if (!visible)
        invalid();
    bVisible = visible;
    if (visible)
        invalid();
}

void CView::setBackground(CBitmap* background)
{
    // The new reference is taken before the old one is dropped, so setting the same bitmap again
    // cannot free it in between.
    if (background)
        background->remember();
    if (pBackground)
        pBackground->forget();
    pBackground = background;
    setDirty(true);
}

bool CView::attached(CView* parent)
{
    pParentView = dynamic_cast<CViewContainer*>(parent);
    pParentFrame = pParentView ? pParentView->getFrame() : nullptr;
    return true;
}

bool CView::removed(CView*)
{
    pParentView = nullptr;
    pParentFrame = nullptr;
    return true;
}

bool CView::isInOpenFrame() const { return pParentFrame && !pParentFrame->isClosed(); }

VSTGUIEditorInterface* CView::getEditor() const { return pParentFrame ? pParentFrame->getEditor() : nullptr; }

CPoint& CView::localToFrame(CPoint& point) const
{
    // Adds the corner of each container up to, but not including, the frame: (3, 4) in a container
    // at (10, 20), itself in one at (100, 50), becomes (113, 74).
    for (const CViewContainer* c = pParentView; c && c != static_cast<const CView*>(pParentFrame);
         c = c->getParentView())
        point.offset(c->getViewSize().left, c->getViewSize().top);
    return point;
}

CPoint& CView::frameToLocal(CPoint& point) const
{
    for (const CViewContainer* c = pParentView; c && c != static_cast<const CView*>(pParentFrame);
         c = c->getParentView())
        point.offset(-c->getViewSize().left, -c->getViewSize().top);
    return point;
}

} // namespace VSTGUI
