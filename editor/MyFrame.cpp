#include "MyFrame.h"

#include <CDrawContext.h>

using namespace VSTGUI;

MyFrame::MyFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor)
    : CFrame(size, parentWindow, editor)
{
}

MyFrame::~MyFrame() = default;

void MyFrame::makeModal(CView* view) { modalView = view; }

void MyFrame::closeModal()
{
    modalView = nullptr;
    invalid();
}

CView* MyFrame::getModal() { return modalView; }

void MyFrame::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (updateRect.getWidth() <= 0 || updateRect.getHeight() <= 0 || !context)
        return;
    context->remember();
    CRect held;
    context->getClipRect(held);
    CRect clip = updateRect;
    clip.bound(held);
    context->setClipRect(clip);

    CViewContainer::drawRect(context, updateRect);

    if (modalView) {
        const CRect& area = modalView->getViewSize();
        // Edges that touch count as meeting.
        const bool apart = area.left > updateRect.right || area.right < updateRect.left ||
                           area.top > updateRect.bottom || area.bottom < updateRect.top;
        if (!apart)
            modalView->drawRect(context, updateRect);
    }

    context->setClipRect(held);
    context->forget();
}

CMouseEventResult MyFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (modalView)
        return modalView->onMouseDown(where, buttons);
    return CFrame::onMouseDown(where, buttons);
}

CMouseEventResult MyFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    if (modalView)
        return modalView->onMouseUp(where, buttons);
    return CFrame::onMouseUp(where, buttons);
}

CMouseEventResult MyFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (modalView)
        return modalView->onMouseMoved(where, buttons);
    return CFrame::onMouseMoved(where, buttons);
}

bool MyFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                      const CButtonState& buttons)
{
    if (modalView)
        return modalView->onWheel(where, axis, distance, buttons);
    return CFrame::onWheel(where, axis, distance, buttons);
}

bool MyFrame::idle()
{
    if (modalView)
        setDirty(true);
    return invalidateDirtyViews();
}
