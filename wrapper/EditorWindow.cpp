// The hosted plug-in's editor in a window of its own, joined to the host's
// plug-in window. A WindowRef from the host is a window of the host's window
// system (sdk/os); the editor window is made in the same system, so that the
// two can share a group and the host's screen shows both.
#include "CPluginWrapper.h"

#include "EditorWindow.h"
#include "EffectProcess.h"

#include <algorithm>
#include <limits>

namespace {

using qeb::os::EventHandlerCall;
using qeb::os::EventStatus;
using qeb::os::Window;
using qeb::os::WindowEvent;
using qeb::os::WindowRect;

constexpr long kDefaultEditorWidth = 480;
constexpr long kDefaultRowHeight = 60;
constexpr long kParametersPerRow = 6;
constexpr int kBelowHostGap = 2;
// An offline process's host window keeps its own controls along its bottom.
constexpr int kAudioSuiteLift = 32;

constexpr qeb::os::WindowAttributes kEditorWindowAttributes = qeb::os::kWindowCompositingAttribute |
                                                              qeb::os::kWindowNoShadowAttribute |
                                                              qeb::os::kWindowStandardHandlerAttribute;
constexpr qeb::os::WindowGroupAttributes kEditorGroupAttributes =
    qeb::os::kWindowGroupAttrMoveTogether | qeb::os::kWindowGroupAttrLayerTogether |
    qeb::os::kWindowGroupAttrSharedActivation | qeb::os::kWindowGroupAttrHideOnCollapse;
const std::vector<qeb::os::EventType> kEditorWindowEvents = {
    {qeb::os::kEventClassWindow, qeb::os::kEventWindowDrawContent},
    {qeb::os::kEventClassWindow, qeb::os::kEventWindowClickContentRgn},
};

Window* AsWindow(WindowRef window)
{
    return static_cast<Window*>(window);
}

int Width(const ERect& rect)
{
    return rect.right - rect.left;
}

int Height(const ERect& rect)
{
    return rect.bottom - rect.top;
}

} // namespace

ERect DefaultEditorRect(long numParams)
{
    const long height = (numParams - 1) / kParametersPerRow * kDefaultRowHeight + kDefaultRowHeight;
    const long limit = std::numeric_limits<VstInt16>::max();
    return ERect {0, 0, static_cast<VstInt16>(std::min(height, limit)), static_cast<VstInt16>(kDefaultEditorWidth)};
}

WindowRect PlaceEditorWindow(const WindowRect& host, int width, int height, bool audioSuite)
{
    WindowRect place;
    if (height >= host.Height()) {
        place.top = host.bottom + kBelowHostGap;
        place.bottom = place.top + height;
    } else {
        const int lift = audioSuite ? kAudioSuiteLift : 0;
        place.top = host.bottom - height - lift;
        place.bottom = host.bottom - lift;
    }
    place.left = host.left + (width < host.Width() ? (host.Width() - width) / 2 : 0);
    place.right = place.left + width;
    return place;
}

bool CPluginWrapper::IsAudioSuite() const
{
    return owner_ && owner_->GetEffectTypeKind() == kAudioSuiteEffectType;
}

void CPluginWrapper::UpdateEditorRect()
{
    if (effect_->flags & effFlagsHasEditor) {
        // The plug-in points the pointer at its own rectangle; one that
        // answers nothing leaves it at ours, still empty.
        editorRect_ = ERect {};
        ERect* rect = &editorRect_;
        Dispatch(effEditGetRect, 0, 0, &rect, 0.0f);
        if (rect && rect != &editorRect_)
            editorRect_ = *rect;
        if (Width(editorRect_) != 0 || Height(editorRect_) != 0)
            return;
    }
    editorRect_ = DefaultEditorRect(GetNumParams());
}

void CPluginWrapper::GetEditorSize(long* width, long* height)
{
    if (!width || !height)
        return;
    if (!effect_) {
        *width = 0;
        *height = 0;
        return;
    }
    UpdateEditorRect();
    *width = Width(editorRect_);
    *height = Height(editorRect_);
}

void CPluginWrapper::OpenEditor(WindowRef hostWindow)
{
    // The editor belongs to one host window; another one gets it afresh.
    if (editorOpen_ && hostWindow != hostWindow_)
        CloseEditor();
    hostWindow_ = hostWindow;
    Window* host = AsWindow(hostWindow);
    if (!effect_ || !host || editorOpen_)
        return;
    const qeb::os::ResourceRef savedResources = qeb::os::CurResFile();

    UpdateEditorRect();
    const int width = Width(editorRect_);
    const int height = Height(editorRect_);
    qeb::os::WindowSystem& system = host->System();
    editorWindow_ = system.CreateWindow(qeb::os::kSheetWindowClass, kEditorWindowAttributes, {0, 0, height, width});
    editorWindow_->SetActivationScope(qeb::os::WindowActivationScope::None);
    editorWindow_->SetBounds(PlaceEditorWindow(host->Bounds(), width, height, IsAudioSuite()));

    editorGroup_ = system.CreateWindowGroup(0);
    editorGroup_->SetParent(host->Group());
    editorWindow_->SetGroup(editorGroup_);
    host->SetGroup(editorGroup_);
    editorWindow_->BringToFront();
    editorGroup_->ChangeAttributes(kEditorGroupAttributes, 0);
    editorWindow_->BringToFront();
    host->SendBehind(editorWindow_);

    editorOpen_ = true;
    // The window's standard handler and the plug-in's own handlers do the
    // work; the wrapper only looks on, so the event goes on unhandled.
    editorHandler_ = editorWindow_->InstallEventHandler(
        kEditorWindowEvents, [this](EventHandlerCall& next, const WindowEvent& event) -> EventStatus {
            next.CallNext(event);
            HandleWindowEvent(&event);
            return qeb::os::kEventNotHandledErr;
        });
    editorPort_ = editorWindow_->Port();
    if (effect_->flags & effFlagsHasEditor)
        Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(editorWindow_->NativeHandle()), 0.0f);
    // The plug-in may have closed the editor from inside its own open.
    if (editorWindow_) {
        editorWindow_->Show();
        editorPort_ = editorWindow_->Port();
    }
    qeb::os::UseResFile(savedResources);
}

void CPluginWrapper::CloseEditor()
{
    if (!editorOpen_)
        return;
    editorOpen_ = false;
    Dispatch(effEditClose, 0, 0, nullptr, 0.0f);
    qeb::os::WindowSystem& system = editorWindow_->System();
    Window* host = AsWindow(hostWindow_);
    if (host && system.Owns(host) && host->Group() == editorGroup_ && editorGroup_->Parent())
        host->SetGroup(editorGroup_->Parent());
    editorWindow_->RemoveEventHandler(editorHandler_);
    system.ReleaseWindowGroup(editorGroup_);
    system.DisposeWindow(editorWindow_);
    editorWindow_ = nullptr;
    editorPort_ = nullptr;
    editorGroup_ = nullptr;
    editorHandler_ = 0;
    hostWindow_ = nullptr;
}

void CPluginWrapper::EditorIdle()
{
    if (editorOpen_)
        Dispatch(effEditIdle, 0, 0, nullptr, 0.0f);
}

void CPluginWrapper::SetEditorPort()
{
    if (editorWindow_)
        qeb::os::SetCurrentPort(editorWindow_->Port());
}

void CPluginWrapper::Click(short, short) {}

long CPluginWrapper::HandleWindowEvent(const WindowEvent* event)
{
    if (!event || event->type.eventClass != qeb::os::kEventClassWindow)
        return 0;
    return event->type.kind == qeb::os::kEventWindowDrawContent || event->type.kind == qeb::os::kEventWindowActivated
               ? 1
               : 0;
}

void CPluginWrapper::SyncEditorVisibility()
{
    if (!editorWindow_ || !hostWindow_)
        return;
    const Window* host = AsWindow(hostWindow_);
    // The host may have done away with its window without taking the view.
    if (!editorWindow_->System().Owns(host))
        return;
    if (host->IsVisible() && !editorWindow_->IsVisible())
        editorWindow_->Show();
    else if (!host->IsVisible() && editorWindow_->IsVisible())
        editorWindow_->Hide();
}
