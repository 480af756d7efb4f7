/*
 * Keeps an ordered list of child views and passes drawing, redraw requests and mouse events
 * between them and its own parent. Drawing runs from the first child to the last, while events try
 * the last child first, so the view on top gets them first. Going down, points and rectangles are
 * shifted by the local origin; redraw requests are shifted back on their way up. A child that
 * answers a press with "handled" is kept in mouseDownView and gets the moves and the release that
 * follow.
 */
#include "CViewContainer.h"

#include "CBitmap.h"
#include "CDispatchScope.h"
#include "CDrawContext.h"
#include "CFrame.h"

#include <algorithm>

namespace VSTGUI {

CViewContainer::CViewContainer(const CRect& rect, CFrame* frame, CBitmap* background) : CView(rect)
{
    pParentFrame = frame;
    if (background)
        setBackground(background);
}

CViewContainer::~CViewContainer() { removeAll(true); }

bool CViewContainer::addView(CView* view)
{
    // A container without a parent does not count as attached, so adding it to itself needs its
    // own test.
    if (!view || view->isAttached() || view == this)
        return false;
    children.push_back(view);
    // The parent link must be set first, or the redraw request that follows would be dropped.
    view->attached(this);
    view->invalid();
    return true;
}

// Expects the view to be out of the children list already. The capture and the frame's knowledge
// of the view go first, and the redraw is asked for while the parent link still stands, since
// removed clears it.
void CViewContainer::forgetChild(CView* view)
{
    if (mouseDownView == view)
        mouseDownView = nullptr;
    if (pParentFrame)
        pParentFrame->onViewRemoved(view);
    view->invalid();
    view->removed(this);
}

bool CViewContainer::removeView(CView* view, bool withForget)
{
    auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return false;
    children.erase(it);
    forgetChild(view);
    // Without withForget the container's reference is not released and passes to the caller.
    if (withForget)
        CDispatchScope::release(view);
    return true;
}

bool CViewContainer::removeAll(bool withForget)
{
    // Takes one child at a time from the end and looks at the list afresh on each pass, so no
    // iterator is held while forgetChild calls out.
    while (!children.empty()) {
        CView* view = children.back();
        children.pop_back();
        forgetChild(view);
        if (withForget)
            CDispatchScope::release(view);
    }
    return true;
}

bool CViewContainer::isChild(const CView* view) const
{
    return std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(int32_t index) const
{
    return index >= 0 && index < getNbViews() ? children[static_cast<size_t>(index)] : nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* child = *it;
        if (!child->isVisible() || !child->getMouseEnabled() || !child->getViewSize().pointInside(where))
            continue;
        // When no inner child takes the point, the search falls back to the container itself.
        if (deep) {
            if (auto* container = dynamic_cast<CViewContainer*>(child)) {
                CPoint local = where - container->getLocalOrigin();
                if (CView* inner = container->getViewAt(local, true))
                    return inner;
            }
        }
        return child;
    }
    return nullptr;
}

void CViewContainer::draw(CDrawContext* context) { drawRect(context, size); }

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!context)
        return;
    CRect held;
    context->getClipRect(held);
    // The clip is worked out in the parent's coordinates, then shifted. For a container at (10,
    // 10, 110, 60) and an update of (0, 0, 50, 50) under a larger held clip, it is (10, 10, 50,
    // 50), or (0, 0, 40, 40) locally.
    CRect clip = updateRect;
    clip.bound(held);
    CRect extent = getLocalBounds();
    const CPoint origin = getLocalOrigin();
    extent.offset(origin.x, origin.y);
    clip.bound(extent);
    // Leaving here keeps the dirty flag as it was, since nothing has been drawn.
    if (clip.isEmpty())
        return;

    const CPoint savedOffset = context->getOffset();
    context->setOffset(savedOffset + origin);
    CRect localClip = clip;
    localClip.offset(-origin.x, -origin.y);
    CRect localUpdate = updateRect;
    localUpdate.offset(-origin.x, -origin.y);

    context->setClipRect(localClip);
    drawBackgroundRect(context, localClip);
    for (size_t i = 0; i < children.size(); ++i) {
        CView* child = children[i];
        if (!child->isVisible() || !child->checkUpdate(localUpdate))
            continue;
        // Each child's clip starts again from localClip, so one child's clip never narrows the
        // next one's.
        CRect area = child->getViewSize();
        area.bound(localClip);
        if (area.isEmpty())
            continue;
        context->setClipRect(area);
        child->drawRect(context, localUpdate);
    }
    // The held clip was read under the saved offset, so the offset goes back before the clip.
    context->setOffset(savedOffset);
    context->setClipRect(held);
    setDirty(false);
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& updateRect)
{
    // A bitmap takes the place of the colour. It is placed by the full bounds rather than the
    // update rectangle, so a partial redraw does not shift it.
    if (pBackground) {
        pBackground->draw(context, getLocalBounds(), backgroundOffset);
    } else if (backgroundColor.alpha != 0) {
        context->setFillColor(backgroundColor);
        context->drawRect(updateRect, kDrawFilled);
    }
}

bool CViewContainer::invalidateDirtyViews()
{
    if (!bVisible)
        return false;
    if (isDirty()) {
        invalid();
        return true;
    }
    bool any = false;
    for (size_t i = 0; i < children.size(); ++i) {
        CView* child = children[i];
        if (auto* container = dynamic_cast<CViewContainer*>(child)) {
            // The call stands before "|| any" because the other order would skip the remaining
            // containers once one had asked for a redraw.
            any = container->invalidateDirtyViews() || any;
        } else if (child->isDirty() && child->isVisible()) {
            child->invalid();
            any = true;
        }
    }
    return any;
}

void CViewContainer::invalidChildRect(const CRect& rect)
{
    CRect inParent = rect;
    const CPoint origin = getLocalOrigin();
    inParent.offset(origin.x, origin.y);
    // Cuts off what sticks out of this container: in one at (100, 50, 200, 90), a child's (80, 10,
    // 120, 30) becomes (180, 60, 220, 80) and is cut to (180, 60, 200, 80). The base class then
    // hands it to the next parent up.
    inParent.bound(size);
    if (!inParent.isEmpty())
        CView::invalidRect(inParent);
}

CView* CViewContainer::nextChildUnder(size_t& index, const CPoint& local, const CButtonState& buttons) const
{
    // Handlers may add or remove views between calls, so the index is checked on every step.
    while (index-- > 0) {
        // If a handler at index 4 leaves only two children, 3 and 2 are skipped and the search
        // goes on at 1. Once the search returns null the index has wrapped round, so it must not
        // be used for another call.
        if (index >= children.size())
            continue;
        CView* child = children[index];
        if (child->isVisible() && child->getMouseEnabled() && child->hitTest(local, buttons))
            return child;
    }
    return nullptr;
}

CView* CViewContainer::childAt(const CPoint& local, const CButtonState& buttons) const
{
    size_t index = children.size();
    return nextChildUnder(index, local, buttons);
}

CMouseEventResult CViewContainer::dispatchMouseDown(CView* child, const CPoint& local,
                                                    const CButtonState& buttons)
{
    CPoint point = local; // each handler may move its own copy
    child->remember();
    const CMouseEventResult result = child->onMouseDown(point, buttons);
    // A child removed by its own handler must not capture: forgetChild has already run for it, and
    // nothing would clear the pointer later.
    if (result == kMouseEventHandled && isChild(child))
        mouseDownView = child;
    child->forget(); // the child may have released itself inside its handler
    return result;
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const CPoint local = where - getLocalOrigin();
    size_t index = children.size();
    while (CView* child = nextChildUnder(index, local, buttons)) {
        const CMouseEventResult result = dispatchMouseDown(child, local, buttons);
        // Any other answer lets the press fall through to the next child below. The second of
        // these two ends the search without a capture.
        if (result == kMouseEventHandled || result == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    CView* view = mouseDownView;
    if (!view)
        return kMouseEventNotHandled;
    // The capture ends before the handler runs, so a press or removal from inside it finds no
    // stale capture; the reference keeps the view alive until it returns.
    mouseDownView = nullptr;
    CPoint point = where - getLocalOrigin();
    view->remember();
    const CMouseEventResult result = view->onMouseUp(point, buttons);
    view->forget();
    return result;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    const CPoint local = where - getLocalOrigin();
    // With a button held, moves belong to the view that captured the press;
    // without one nobody gets them (a view must not see half a drag).
    if (!mouseDownView && (buttons & kAllButtons))
        return kMouseEventNotHandled;
    // A captured view gets the moves even when the pointer is outside it. Otherwise only the
    // topmost child under the pointer is asked, with no fall through to those below.
    CView* view = mouseDownView ? mouseDownView : childAt(local, buttons);
    if (!view)
        return kMouseEventNotHandled;
    CPoint point = local;
    view->remember();
    const CMouseEventResult result = view->onMouseMoved(point, buttons);
    view->forget();
    return result;
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                             const CButtonState& buttons)
{
    const CPoint local = where - getLocalOrigin();
    size_t index = children.size();
    while (CView* child = nextChildUnder(index, local, buttons)) {
        child->remember();
        const bool used = child->onWheel(local, axis, distance, buttons);
        child->forget();
        if (used)
            return true;
    }
    return false;
}

bool CViewContainer::attached(CView* parent)
{
    CView::attached(parent);
    // Children read their frame from this container, so its own links must be set first. Nested
    // containers pass the change further down.
    for (CView* child : children)
        child->attached(this);
    return true;
}

bool CViewContainer::removed(CView* parent)
{
    CView::removed(parent);
    // Calling attached rather than removed keeps each child's parent link while it picks up the
    // frame pointer, now null.
    for (CView* child : children) // children stay ours; only their frame is gone
        child->attached(this);
    return true;
}

} // namespace VSTGUI
