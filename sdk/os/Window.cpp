/*
 * Keeps a model of windows in step with an optional back end and runs window events through chains
 * of handlers. The setters here change the model first and then tell the back end, and do neither
 * when nothing would change. WindowSystem owns windows and groups through maps, while the stacking
 * order, the group lists and the parent links hold plain pointers that disposal must unhook. An
 * event enters through SendEvent, Dispatch collects the matching handlers, and RunChain and
 * CallNext walk them. A window disposed of during a dispatch stays in memory until the outermost
 * dispatch returns.
 */
#include "Window.h"

#include <algorithm>

namespace qeb::os {

// One dispatch of one event: the handlers that were installed for its type
// when it started, newest first, and whether the standard handler ends them.
struct HandlerChainRun
{
    // Shared ownership keeps a handler's function alive while it runs, even if it removes itself
    // from the window.
    std::vector<std::shared_ptr<Window::HandlerEntry>> handlers;
    bool standard = false;
};

namespace {

thread_local GraphicsPort tCurrentPort = nullptr;

// What the standard handler does for a compositing window: it draws and
// tracks content by itself, so those events count as handled.
EventStatus StandardHandler(const WindowEvent& event)
{
    if (event.type.eventClass == kEventClassWindow &&
        (event.type.kind == kEventWindowDrawContent || event.type.kind == kEventWindowClickContentRgn))
        return kEventHandled;
    return kEventNotHandledErr;
}

// Drops the pointer from the list and leaves the object alone; an absent item changes nothing.
template <typename T>
void Erase(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

GraphicsPort GetCurrentPort()
{
    return tCurrentPort;
}

void SetCurrentPort(GraphicsPort port)
{
    tCurrentPort = port;
}

EventStatus EventHandlerCall::CallNext(const WindowEvent& event)
{
    if (called_)
        return kEventNotHandledErr;
    // Set before the chain goes on, because RunChain reads it afterwards to know that the later
    // handlers have had their turn.
    called_ = true;
    return system_.RunChain(run_, next_, event);
}

// ---------------------------------------------------------------- groups

void WindowGroup::ChangeAttributes(WindowGroupAttributes set, WindowGroupAttributes clear)
{
    // Clearing comes before setting, so a bit named in both ends up set: 0b0110 with clear 0b0010
    // and set 0b1010 gives 0b1110.
    const WindowGroupAttributes changed = (attributes_ & ~clear) | set;
    if (changed == attributes_)
        return;
    attributes_ = changed;
    if (auto* backEnd = system_.backEnd_.get())
        backEnd->GroupAttributesChanged(*this);
}

// Climbs the parent links and counts a group as within itself. The climb ends because SetParent
// refuses cycles.
bool WindowGroup::IsWithin(const WindowGroup* group) const
{
    for (const WindowGroup* g = this; g; g = g->parent_)
        if (g == group)
            return true;
    return false;
}

bool WindowGroup::SetParent(WindowGroup* parent)
{
    if (parent && (&parent->system_ != &system_ || parent->IsWithin(this)))
        return false;
    if (parent == parent_)
        return true;
    WindowGroup* old = parent_;
    if (old)
        Erase(old->children_, this);
    parent_ = parent;
    if (parent)
        parent->children_.push_back(this);
    // The old parent may have lived only through this child, so it is checked after the link is
    // gone.
    system_.CollectIfUnused(old);
    return true;
}

std::vector<Window*> WindowGroup::Windows() const
{
    std::vector<Window*> result;
    // Walking the stacking order instead of the member lists gives front to back across nested
    // groups.
    for (Window* window : system_.stacking_)
        if (window->group_->IsWithin(this))
            result.push_back(window);
    return result;
}

// ---------------------------------------------------------------- windows

void Window::SetBounds(const WindowRect& bounds)
{
    if (bounds == bounds_)
        return;
    bounds_ = bounds;
    if (auto* backEnd = system_.backEnd_.get())
        backEnd->BoundsChanged(*this);
}

void Window::Move(int left, int top)
{
    // The offset is taken before the loop, since this window's own bounds change in it. From left
    // 20 and top 10, Move(50, 15) gives dx 30 and dy 5; each window in the list shifts by that and
    // keeps its size.
    const int dx = left - bounds_.left;
    const int dy = top - bounds_.top;
    std::vector<Window*> moving{this};
    if (group_->attributes_ & kWindowGroupAttrMoveTogether)
        moving = group_->Windows();
    for (Window* window : moving) {
        const WindowRect& b = window->bounds_;
        window->SetBounds({b.top + dy, b.left + dx, b.bottom + dy, b.right + dx});
    }
}

void Window::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    if (auto* backEnd = system_.backEnd_.get())
        backEnd->VisibilityChanged(*this);
}

void Window::Show()
{
    SetVisible(true);
}

void Window::Hide()
{
    SetVisible(false);
}

void Window::Collapse(bool collapsed)
{
    if (collapsed == collapsed_)
        return;
    collapsed_ = collapsed;
    if (collapsed) {
        if (group_->attributes_ & kWindowGroupAttrHideOnCollapse) {
            for (Window* window : group_->Windows()) {
                // Windows already hidden are not recorded, so expanding does not show something
                // that was hidden before the collapse.
                if (window != this && window->visible_) {
                    window->SetVisible(false);
                    hiddenByCollapse_.push_back(window);
                }
            }
        }
        return;
    }
    // Only what the collapse hid comes back, and only while it still exists.
    for (Window* window : hiddenByCollapse_)
        if (system_.Owns(window))
            window->SetVisible(true);
    hiddenByCollapse_.clear();
}

void Window::BringToFront()
{
    std::vector<Window*> moving{this};
    if (group_->attributes_ & kWindowGroupAttrLayerTogether)
        moving = group_->Windows(); // keeps the group's own order
    // With A B C D stacked and B and D moving together, bringing D forward gives B D A C; D alone
    // would give D A B C.
    std::vector<Window*> order = moving;
    for (Window* window : system_.stacking_)
        if (std::find(moving.begin(), moving.end(), window) == moving.end())
            order.push_back(window);
    system_.Restack(std::move(order));
}

void Window::SendBehind(Window* other)
{
    if (other == this || (other && !system_.Owns(other)))
        return;
    std::vector<Window*> order = system_.stacking_;
    // Taken out before the position is looked up, as removing it later would shift the place. In A
    // B C, sending A behind B leaves B C and then gives B A C.
    Erase(order, this);
    const auto at = other ? std::find(order.begin(), order.end(), other) + 1 : order.end();
    order.insert(at, this);
    system_.Restack(std::move(order));
}

void Window::Activate()
{
    if (scope_ == WindowActivationScope::None)
        return;
    std::vector<Window*> activating{this};
    if (group_->attributes_ & kWindowGroupAttrSharedActivation)
        activating = group_->Windows();
    // The flags all change before the first event goes out, so handlers see the new state, and a
    // handler that creates or disposes of windows cannot disturb the walk over the map.
    std::vector<Window*> changed;
    for (const auto& [key, window] : system_.windows_) {
        const bool active = window->scope_ != WindowActivationScope::None &&
                            std::find(activating.begin(), activating.end(), window.get()) != activating.end();
        if (active != window->active_) {
            window->active_ = active;
            changed.push_back(window.get());
        }
    }
    for (Window* window : changed) {
        if (!system_.Owns(window)) // an earlier handler may have disposed of it
            continue;
        // Read at sending time: if an earlier handler activated something else, the event tells
        // the current state.
        const std::uint32_t kind = window->active_ ? kEventWindowActivated : kEventWindowDeactivated;
        window->SendEvent({{kEventClassWindow, kind}});
    }
}

bool Window::SetGroup(WindowGroup* group)
{
    if (!group || &group->system_ != &system_)
        return false;
    system_.MoveInGroup(*this, group);
    return true;
}

EventHandlerId Window::InstallEventHandler(std::vector<EventType> types, EventHandler handler)
{
    if (!handler)
        return 0;
    // Ids start at 1 and are shared by the system's windows, which leaves 0 free to mean that
    // nothing was installed.
    const EventHandlerId id = system_.nextHandlerId_++;
    handlers_.push_back(std::make_shared<HandlerEntry>(HandlerEntry{id, std::move(types), std::move(handler)}));
    return id;
}

bool Window::RemoveEventHandler(EventHandlerId id)
{
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->removed = true; // a dispatch under way skips it from now on
            handlers_.erase(it);
            return true;
        }
    }
    return false;
}

EventStatus Window::SendEvent(WindowEvent event)
{
    return system_.Dispatch(*this, event);
}

std::uintptr_t Window::NativeHandle() const
{
    return system_.backEnd_ ? system_.backEnd_->NativeHandle(*this) : 0;
}

// ---------------------------------------------------------------- system

WindowSystem::WindowSystem(std::unique_ptr<WindowBackEnd> backEnd) : backEnd_(std::move(backEnd)) {}

WindowSystem::~WindowSystem()
{
    // Each disposal takes the window out of the stacking order, so the loop ends, and the back end
    // hears of each window while it still exists.
    while (!stacking_.empty())
        DisposeWindow(stacking_.front());
    disposedDuringDispatch_.clear();
}

Window* WindowSystem::CreateWindow(WindowClass windowClass, WindowAttributes attributes, const WindowRect& bounds)
{
    std::unique_ptr<Window> owned(new Window(*this, windowClass, attributes, bounds));
    Window* window = owned.get();
    windows_.emplace(window, std::move(owned));
    stacking_.insert(stacking_.begin(), window);
    // The window joins its class group before the back end hears of it, so Group() is already set
    // in WindowCreated.
    MoveInGroup(*window, ClassGroup(windowClass));
    if (backEnd_) {
        backEnd_->WindowCreated(*window);
        backEnd_->StackingChanged(*this);
    }
    return window;
}

void WindowSystem::DisposeWindow(Window* window)
{
    const auto found = windows_.find(window);
    if (found == windows_.end())
        return;
    // Told first, while the window still has its group and its place in the maps.
    if (backEnd_)
        backEnd_->WindowDisposing(*window);
    if (GetCurrentPort() == window->Port())
        SetCurrentPort(nullptr);
    for (Window* other : stacking_)
        Erase(other->hiddenByCollapse_, window);
    // Ownership moves to a local so that the window leaves the map, and Owns turns false, while
    // the object can still be used below.
    std::unique_ptr<Window> owned = std::move(found->second);
    windows_.erase(found);
    // It leaves the stacking order before group_ turns null, because WindowGroup::Windows follows
    // group_ of every stacked window.
    Erase(stacking_, window);
    WindowGroup* group = window->group_;
    Erase(group->members_, window);
    window->group_ = nullptr;
    // A dispatch under way shares these entries and skips the ones not yet run.
    for (auto& entry : window->handlers_)
        entry->removed = true;
    CollectIfUnused(group);
    if (backEnd_)
        backEnd_->StackingChanged(*this);
    Release(std::move(owned));
}

// Outside a dispatch the parameter goes out of scope and the window is destroyed here; inside one,
// Dispatch empties the list when its depth is back at 0.
void WindowSystem::Release(std::unique_ptr<Window> window)
{
    // A handler running for this window still uses the object.
    if (dispatchDepth_ > 0)
        disposedDuringDispatch_.push_back(std::move(window));
}

bool WindowSystem::Owns(const Window* window) const
{
    return windows_.count(window) != 0;
}

WindowGroup* WindowSystem::CreateWindowGroup(WindowGroupAttributes attributes)
{
    std::unique_ptr<WindowGroup> owned(new WindowGroup(*this, attributes, false));
    WindowGroup* group = owned.get();
    group->retainCount_ = 1;
    groups_.emplace(group, std::move(owned));
    return group;
}

void WindowSystem::RetainWindowGroup(WindowGroup* group)
{
    if (group && groups_.count(group))
        ++group->retainCount_;
}

void WindowSystem::ReleaseWindowGroup(WindowGroup* group)
{
    // Releasing a class group does nothing, and a count of 0 stays there instead of going
    // negative.
    if (!group || !groups_.count(group) || group->classGroup_ || group->retainCount_ == 0)
        return;
    --group->retainCount_;
    CollectIfUnused(group);
}

WindowGroup* WindowSystem::ClassGroup(WindowClass windowClass)
{
    if (const auto found = classGroups_.find(windowClass); found != classGroups_.end())
        return found->second;
    std::unique_ptr<WindowGroup> owned(new WindowGroup(*this, 0, true));
    WindowGroup* group = owned.get();
    groups_.emplace(group, std::move(owned));
    classGroups_.emplace(windowClass, group);
    return group;
}

// Erases a group once nothing holds it, then tries its parent, which may have been kept only by
// this child. A released group that still has windows stays until the last one leaves.
void WindowSystem::CollectIfUnused(WindowGroup* group)
{
    if (!group || group->classGroup_ || group->retainCount_ > 0 || !group->members_.empty() ||
        !group->children_.empty())
        return;
    WindowGroup* parent = group->parent_;
    if (parent)
        Erase(parent->children_, group);
    groups_.erase(group);
    CollectIfUnused(parent);
}

void WindowSystem::MoveInGroup(Window& window, WindowGroup* group)
{
    WindowGroup* old = window.group_;
    if (old == group)
        return;
    if (old)
        Erase(old->members_, &window);
    window.group_ = group;
    // Joined before the old group is collected: if the new group is the old one's parent, the
    // climb in CollectIfUnused could otherwise find it empty and erase it.
    group->members_.push_back(&window);
    CollectIfUnused(old);
    // A new window has no old group and the back end has not been told of it yet, so its first
    // move is not reported.
    if (backEnd_ && old)
        backEnd_->GroupChanged(window);
}

std::vector<Window*> WindowSystem::ActiveWindows() const
{
    std::vector<Window*> result;
    for (Window* window : stacking_)
        if (window->active_)
            result.push_back(window);
    return result;
}

void WindowSystem::Restack(std::vector<Window*> order)
{
    if (order == stacking_)
        return;
    stacking_ = std::move(order);
    if (backEnd_)
        backEnd_->StackingChanged(*this);
}

void WindowSystem::PumpEvents()
{
    if (backEnd_)
        backEnd_->Pump(*this);
}

EventStatus WindowSystem::Dispatch(Window& window, WindowEvent event)
{
    if (!Owns(&window))
        return kEventNotHandledErr;
    event.window = &window;
    HandlerChainRun run;
    // The matching handlers are copied, last installed first, so installing or removing one inside
    // a handler does not upset the walk. One installed meanwhile takes part from the next
    // dispatch.
    for (auto it = window.handlers_.rbegin(); it != window.handlers_.rend(); ++it)
        if (std::find((*it)->types.begin(), (*it)->types.end(), event.type) != (*it)->types.end())
            run.handlers.push_back(*it);
    run.standard = (window.attributes_ & kWindowStandardHandlerAttribute) != 0;

    ++dispatchDepth_;
    const EventStatus status = RunChain(run, 0, event);
    // Dispatches nest when a handler sends events, and an outer handler may still use a disposed
    // window, so only the outermost dispatch frees them.
    if (--dispatchDepth_ == 0)
        disposedDuringDispatch_.clear();
    return status;
}

// Runs the handlers from the given index to the end. With A before B, CallNext inside A enters
// here again at index 1.
EventStatus WindowSystem::RunChain(const HandlerChainRun& run, std::size_t from, const WindowEvent& event)
{
    for (std::size_t i = from; i < run.handlers.size(); ++i) {
        const auto& entry = run.handlers[i];
        if (entry->removed)
            continue;
        EventHandlerCall call(*this, run, i + 1);
        const EventStatus status = entry->handler(call, event);
        // If A called on and then answers kEventNotHandledErr, that answer is final; going on
        // would run B a second time.
        if (status != kEventNotHandledErr || call.called_)
            return status;
    }
    // The standard handler belongs to the window; once it is gone, so is that.
    if (run.standard && Owns(event.window))
        return StandardHandler(event);
    return kEventNotHandledErr;
}

} // namespace qeb::os
