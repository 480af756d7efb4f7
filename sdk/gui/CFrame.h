// The top view of an editor window: routes the window's events to its views,
// collects damage and paints it into a back buffer the size of the frame,
// which the window system back end then shows.
#pragma once

#include "CViewContainer.h"
#include "IPlatformFrame.h"

#include <memory>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class IFileChooser;
class ITimerHost;

class CFrame : public CViewContainer
{
public:
    // `systemWindow`: the host's parent window, or null for an offscreen frame.
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    // Marks the frame closed, removes and releases every view, takes the
    // window away and stops the frame's own timers at once, and releases the frame's own reference (the one
    // its creator holds). A close from inside a dispatch leaves the views and
    // the frame alive until that dispatch has unwound (CDispatchScope).
    virtual void close();
    // From the start of close on: the views of a closed frame tell their
    // editor nothing.
    bool isClosed() const { return closed; }

    // Invalidates what became dirty since the last call.
    virtual bool idle();

    // --- the platform's modal view: a child of the frame that alone receives
    // the mouse while it is set ---
    // Refused when a modal view is set already or the view has a parent.
    virtual bool setModalView(CView* view);
    CView* getModalView() const { return modalView; }

    // --- keyboard focus ---
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    CView* getMouseOverView() const { return mouseOverView; }

    VSTGUIEditorInterface* getEditor() const { return editor; }
    int32_t getKnobMode() const;
    void* getSystemWindow() const { return systemWindow; }
    // Null when the host's window is no window on the display (or after
    // close): the frame then shows nothing anywhere.
    IPlatformFrame* getPlatformFrame() const { return platform.get(); }
    // Timers run on the run loop of the thread that made the frame unless
    // another host is set (a fake clock in tests); null means none at all.
    void setTimerHost(ITimerHost* host) { timerHost = host; }
    ITimerHost* getTimerHost() const { return timerHost; }
    void setFileChooser(IFileChooser* chooser) { fileChooser = chooser; }
    IFileChooser* getFileChooser() const { return fileChooser; }

    // --- events, in frame coordinates, from the window system ---
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    // The pointer entered or left the frame's window.
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;
    // The window lost the keyboard focus: the focus view is told it lost the
    // focus, so that a text being edited is committed as Return commits it.
    void onKeyboardFocusLost();

    // --- drawing ---
    void invalid() override;
    void invalidRect(const CRect& rect) override;
    void invalidChildRect(const CRect& rect) override { invalidRect(rect); }
    bool hasDamage() const { return !damage.empty(); }
    // Paints every damaged rectangle into the back buffer and shows it;
    // returns the bounds of what was painted.
    CRect paintDamage();
    // ARGB32 (premultiplied), the frame's size.
    cairo_surface_t* getBackBuffer() const { return backBuffer; }

    CPoint getLocalOrigin() const override { return CPoint(0, 0); }
    // Containers report each view they drop, so the frame forgets it too.
    void onViewRemoved(CView* view);

    VSTGUI_TYPE_TEST(CFrame, CViewContainer)

private:
    void updateHover(const CPoint& where, const CButtonState& buttons);
    CView* hoverTarget(const CPoint& where) const;
    void updateKeyTaking();

    VSTGUIEditorInterface* editor;
    void* systemWindow;
    std::unique_ptr<IPlatformFrame> platform;
    // The closed window system part: its event loop may be what led to the
    // close, so it goes with the frame.
    std::unique_ptr<IPlatformFrame> closedPlatform;
    cairo_surface_t* backBuffer = nullptr;
    std::vector<CRect> damage;
    CView* modalView = nullptr;
    CView* focusView = nullptr;
    CView* mouseOverView = nullptr;
    std::unique_ptr<ITimerHost> runLoopTimers;
    ITimerHost* timerHost = nullptr;
    IFileChooser* fileChooser = nullptr;
    bool closed = false;
};

} // namespace VSTGUI
