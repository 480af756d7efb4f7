#include "CFrame.h"

#include "CDispatchScope.h"
#include "CDrawContext.h"
#include "CRunLoopTimerHost.h"
#include "VSTGUIEditorInterface.h"

#include <cairo.h>

namespace VSTGUI {
namespace {

// Beyond this many separate rectangles one covering rectangle paints faster.
constexpr size_t kMaxDamageRects = 16;

bool contains(const CView* ancestor, const CView* view)
{
    for (const CView* v = view; v; v = v->getParentView())
        if (v == ancestor)
            return true;
    return false;
}

} // namespace

CFrame::CFrame(const CRect& rect, void* window, VSTGUIEditorInterface* owner)
    : CViewContainer(rect, nullptr, nullptr),
      editor(owner),
      systemWindow(window),
      runLoopTimers(std::make_unique<CRunLoopTimerHost>())
{
    timerHost = runLoopTimers.get();
    pParentFrame = this;
    const int width = std::max(1, static_cast<int>(rect.getWidth()));
    const int height = std::max(1, static_cast<int>(rect.getHeight()));
    backBuffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    platform = createPlatformFrame(this, window);
    invalid();
}

CFrame::~CFrame()
{
    removeAll(true);
    platform.reset();
    closedPlatform.reset();
    cairo_surface_destroy(backBuffer);
}

void CFrame::close()
{
    // Closed first: what the views do from here on (a text being edited ends
    // as the focus goes) reaches no editor, and so no host, which might
    // answer it with another close or open.
    closed = true;
    modalView = nullptr;
    setFocusView(nullptr);
    removeAll(true);
    if (platform)
        platform->close();
    closedPlatform = std::move(platform);
    // Its timers stop at once too, though the frame may stay a while.
    if (timerHost == runLoopTimers.get())
        timerHost = nullptr;
    runLoopTimers.reset();
    CDispatchScope::release(this);
}

bool CFrame::idle() { return invalidateDirtyViews(); }

bool CFrame::setModalView(CView* view)
{
    if (!view) {
        if (modalView) {
            CView* old = modalView;
            modalView = nullptr;
            removeView(old, false);
        }
        return true;
    }
    if (modalView || view->isAttached())
        return false;
    if (!addView(view))
        return false;
    modalView = view;
    return true;
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView)
        return;
    CView* old = focusView;
    focusView = view;
    if (old)
        old->looseFocus();
    if (view && focusView == view)
        view->takeFocus();
    updateKeyTaking();
}

void CFrame::updateKeyTaking()
{
    // Only a view being edited takes the keyboard from the host; a view that
    // holds the focus for the host's keys alone (a knob's arrows) does not.
    if (platform)
        platform->setTakesKeys(focusView && focusView->wantsFocus());
}

int32_t CFrame::getKnobMode() const { return editor ? editor->getKnobMode() : kCircularMode; }

void CFrame::onViewRemoved(CView* view)
{
    if (contains(view, modalView))
        modalView = nullptr;
    if (contains(view, focusView)) {
        focusView = nullptr;
        updateKeyTaking();
    }
    if (contains(view, mouseOverView))
        mouseOverView = nullptr;
}

CView* CFrame::hoverTarget(const CPoint& where) const
{
    if (modalView) {
        if (!modalView->isVisible() || !modalView->getViewSize().pointInside(where))
            return nullptr;
        if (auto* container = dynamic_cast<CViewContainer*>(modalView)) {
            CPoint local = where - container->getLocalOrigin();
            if (CView* inner = container->getViewAt(local, true))
                return inner;
        }
        return modalView;
    }
    return getViewAt(where, true);
}

void CFrame::updateHover(const CPoint& where, const CButtonState& buttons)
{
    if (hasMouseCapture())
        return;
    CView* target = hoverTarget(where);
    if (target == mouseOverView)
        return;
    CView* old = mouseOverView;
    mouseOverView = target;
    if (old) {
        CPoint point = where;
        old->frameToLocal(point);
        old->remember();
        old->onMouseExited(point, buttons);
        old->forget();
    }
    if (target && mouseOverView == target) {
        CPoint point = where;
        target->frameToLocal(point);
        target->remember();
        target->onMouseEntered(point, buttons);
        target->forget();
    }
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // A press says where the pointer is, even when no move came first.
    updateHover(where, buttons & ~kAllButtons);
    // A press anywhere but on the focused view ends its keyboard focus.
    if (focusView && hoverTarget(where) != focusView)
        setFocusView(nullptr);
    if (modalView) {
        if (!modalView->isVisible() || !modalView->getMouseEnabled() || !modalView->hitTest(where, buttons))
            return kMouseEventNotHandled;
        return dispatchMouseDown(modalView, where, buttons);
    }
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    const CMouseEventResult result = CViewContainer::onMouseUp(where, buttons);
    updateHover(where, buttons & ~kAllButtons);
    return result;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    updateHover(where, buttons);
    if (modalView && !hasMouseCapture()) {
        if ((buttons & kAllButtons) || !modalView->isVisible() || !modalView->getMouseEnabled() || !modalView->hitTest(where, buttons))
            return kMouseEventNotHandled;
        CPoint point = where;
        modalView->remember();
        CView* view = modalView;
        const CMouseEventResult result = view->onMouseMoved(point, buttons);
        view->forget();
        return result;
    }
    return CViewContainer::onMouseMoved(where, buttons);
}

CMouseEventResult CFrame::onMouseEntered(CPoint& where, const CButtonState& buttons)
{
    updateHover(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CFrame::onMouseExited(CPoint& where, const CButtonState& buttons)
{
    if (hasMouseCapture() || !mouseOverView)
        return kMouseEventHandled;
    CView* old = mouseOverView;
    mouseOverView = nullptr;
    CPoint point = where;
    old->frameToLocal(point);
    old->remember();
    old->onMouseExited(point, buttons);
    old->forget();
    return kMouseEventHandled;
}

bool CFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                     const CButtonState& buttons)
{
    if (modalView) {
        if (!modalView->isVisible() || !modalView->getMouseEnabled() || !modalView->hitTest(where, buttons))
            return false;
        CView* view = modalView;
        view->remember();
        const bool used = view->onWheel(where, axis, distance, buttons);
        view->forget();
        return used;
    }
    return CViewContainer::onWheel(where, axis, distance, buttons);
}

int32_t CFrame::onKeyDown(VstKeyCode& keyCode)
{
    CView* view = focusView;
    if (!view)
        return -1;
    view->remember();
    const int32_t result = view->onKeyDown(keyCode);
    view->forget();
    return result;
}

int32_t CFrame::onKeyUp(VstKeyCode& keyCode)
{
    CView* view = focusView;
    if (!view)
        return -1;
    view->remember();
    const int32_t result = view->onKeyUp(keyCode);
    view->forget();
    return result;
}

void CFrame::onKeyboardFocusLost()
{
    // The view stays the focus view: a knob still takes the arrow keys a
    // host passes on; a text field ends its edit and lets the focus go.
    CView* view = focusView;
    if (!view)
        return;
    view->remember();
    view->looseFocus();
    view->forget();
}

void CFrame::invalid()
{
    setDirty(false);
    invalidRect(getLocalBounds());
}

void CFrame::invalidRect(const CRect& rect)
{
    if (!rect.isFinite())
        return;
    CRect area = rect;
    area.bound(getLocalBounds());
    if (area.isEmpty())
        return;
    // Round outwards to whole pixels: the back buffer has no half pixels.
    area = CRect(std::floor(area.left), std::floor(area.top), std::ceil(area.right), std::ceil(area.bottom));
    for (auto it = damage.begin(); it != damage.end();) {
        if (it->rectOverlap(area)) {
            area.unite(*it);
            it = damage.erase(it);
        } else {
            ++it;
        }
    }
    damage.push_back(area);
    if (damage.size() > kMaxDamageRects) {
        CRect all;
        for (const CRect& r : damage)
            all.unite(r);
        damage.assign(1, all);
    }
}

CRect CFrame::paintDamage()
{
    CRect painted;
    if (damage.empty() || cairo_surface_status(backBuffer) != CAIRO_STATUS_SUCCESS)
        return painted;
    // Views may invalidate while they draw; that damage waits for the next pass.
    std::vector<CRect> areas;
    areas.swap(damage);
    auto* context = new CDrawContext(backBuffer);
    for (const CRect& area : areas) {
        context->resetClipRect();
        // Damage is painted over what was there, not blended with it.
        cairo_t* cr = context->getCairo();
        cairo_save(cr);
        cairo_rectangle(cr, area.left, area.top, area.getWidth(), area.getHeight());
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(cr);
        cairo_restore(cr);
        drawRect(context, area);
        painted.unite(area);
    }
    context->forget();
    cairo_surface_flush(backBuffer);
    if (platform)
        platform->present(painted);
    return painted;
}

} // namespace VSTGUI
