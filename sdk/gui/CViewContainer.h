// A view that holds other views. A child handed to addView belongs to the
// container from then on: its creation reference passes to the container,
// which releases it when the child is removed (at the end of the dispatch
// under way, when one is: see CDispatchScope).
#pragma once

#include "CView.h"

#include <vector>

namespace VSTGUI {

class CViewContainer : public CView
{
public:
    CViewContainer(const CRect& size, CFrame* frame = nullptr, CBitmap* background = nullptr);
    ~CViewContainer() override;

    // Refuses null and views that already have a parent.
    virtual bool addView(CView* view);
    virtual bool removeView(CView* view, bool withForget = true);
    virtual bool removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    int32_t getNbViews() const { return static_cast<int32_t>(children.size()); }
    CView* getView(int32_t index) const;
    // The topmost visible, mouse-enabled child at `where` (this container's
    // own coordinates); `deep` descends into child containers.
    CView* getViewAt(const CPoint& where, bool deep = false) const;

    void setBackgroundColor(const CColor& color) { backgroundColor = color; }
    CColor getBackgroundColor() const { return backgroundColor; }
    void setBackgroundOffset(const CPoint& offset) { backgroundOffset = offset; }
    const CPoint& getBackgroundOffset() const { return backgroundOffset; }

    // Draws the background, then the children in the order they were added,
    // each clipped to itself and to the update rectangle.
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void draw(CDrawContext* context) override;
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& updateRect);
    // Invalidates the whole container when it is dirty itself, else each dirty
    // child; true when anything was invalidated.
    virtual bool invalidateDirtyViews();
    // `rect` in this container's own coordinates.
    virtual void invalidChildRect(const CRect& rect);

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;

    bool attached(CView* parent) override;
    bool removed(CView* parent) override;

    // Where this container's own coordinates start, in its parent's.
    virtual CPoint getLocalOrigin() const { return size.getTopLeft(); }
    // This container's extent in its own coordinates.
    CRect getLocalBounds() const { return CRect(0, 0, size.getWidth(), size.getHeight()); }
    bool hasMouseCapture() const { return mouseDownView != nullptr; }

    CBaseObject* newCopy() const override { return nullptr; }
    VSTGUI_TYPE_TEST(CViewContainer, CView)

protected:
    // Delivers a press to `child` (holding a reference meanwhile) and lets it
    // capture the moves and the release when it answers "handled".
    CMouseEventResult dispatchMouseDown(CView* child, const CPoint& local, const CButtonState& buttons);
    CView* childAt(const CPoint& local, const CButtonState& buttons) const;
    // The next child below `index` that takes the mouse at `local`, moving `index` to it.
    CView* nextChildUnder(size_t& index, const CPoint& local, const CButtonState& buttons) const;
    void forgetChild(CView* view);

    std::vector<CView*> children;
    CView* mouseDownView = nullptr;
    CColor backgroundColor = kTransparentCColor;
    CPoint backgroundOffset;
};

} // namespace VSTGUI
