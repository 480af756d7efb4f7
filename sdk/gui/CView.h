// The base of everything on screen. A view's rectangle and the points of its
// mouse events are in the coordinates of the container that holds it (for a
// view in the frame, frame pixels).
#pragma once

#include "CBaseObject.h"
#include "CGraphicsTypes.h"

#include <vst2_abi.h>

namespace VSTGUI {

class CBitmap;
class CDrawContext;
class CFrame;
class CViewContainer;
class VSTGUIEditorInterface;

class CView : public CBaseObject
{
public:
    explicit CView(const CRect& size);
    CView(const CView& other);
    ~CView() override;

    // --- drawing ---
    virtual void draw(CDrawContext* context);
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    virtual bool checkUpdate(const CRect& updateRect) const { return updateRect.rectOverlap(size); }
    virtual void setDirty(bool dirty = true) { bDirty = dirty; }
    virtual bool isDirty() const { return bDirty; }
    // Asks for a redraw of the whole view and counts it as clean until then.
    virtual void invalid();
    virtual void invalidRect(const CRect& rect);

    // --- events ---
    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons);
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                         const CButtonState& buttons);
    // 1 when the key was used, -1 when not.
    virtual int32_t onKeyDown(VstKeyCode& keyCode);
    virtual int32_t onKeyUp(VstKeyCode& keyCode);
    virtual bool hitTest(const CPoint& where, const CButtonState& buttons = -1);

    // --- focus ---
    virtual bool wantsFocus() const { return bWantsFocus; }
    void setWantsFocus(bool state) { bWantsFocus = state; }
    virtual void takeFocus() {}
    virtual void looseFocus() {}

    // --- geometry and state ---
    const CRect& getViewSize() const { return size; }
    CRect& getViewSize(CRect& rect) const
    {
        rect = size;
        return rect;
    }
    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    const CRect& getMouseableArea() const { return mouseableArea; }
    CRect& getMouseableArea(CRect& rect) const
    {
        rect = mouseableArea;
        return rect;
    }
    void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    CCoord getWidth() const { return size.getWidth(); }
    CCoord getHeight() const { return size.getHeight(); }
    void setMouseEnabled(bool enabled) { bMouseEnabled = enabled; }
    bool getMouseEnabled() const { return bMouseEnabled; }
    void setVisible(bool visible);
    bool isVisible() const { return bVisible; }

    // The view holds one reference on its background.
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return pBackground; }

    // --- place in the tree ---
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return pParentView != nullptr; }
    CFrame* getFrame() const { return pParentFrame; }
    // In a frame that is not closed: only what such a view does may reach
    // its editor and the editor's host.
    bool isInOpenFrame() const;
    CViewContainer* getParentView() const { return pParentView; }
    VSTGUIEditorInterface* getEditor() const;
    // Between this view's parent coordinates and frame coordinates.
    CPoint& localToFrame(CPoint& point) const;
    CPoint& frameToLocal(CPoint& point) const;

    CBaseObject* newCopy() const override { return new CView(*this); }
    VSTGUI_TYPE_TEST(CView, CBaseObject)

protected:
    CRect size;
    CRect mouseableArea;
    CFrame* pParentFrame = nullptr;
    CViewContainer* pParentView = nullptr;
    CBitmap* pBackground = nullptr;
    bool bDirty = false;
    bool bMouseEnabled = true;
    bool bVisible = true;
    bool bWantsFocus = false;
};

} // namespace VSTGUI
