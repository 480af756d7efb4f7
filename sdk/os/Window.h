// Windows, window groups and window event handlers, as a model that owns the
// truth about bounds, visibility, stacking and grouping.
//
// The model runs headless on its own (tests, hosts without a display). A back
// end that shows the windows on a screen plugs in through WindowBackEnd: it
// hears every change, names the native window a plug-in editor is opened in,
// and feeds what happens on screen back as window events when pumped.
// Everything runs on one thread, the one that pumps the event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qeb::os {

// Content bounds in screen coordinates, y growing downwards.
struct WindowRect
{
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const WindowRect&) const = default;
};

using WindowClass = std::uint32_t;
inline constexpr WindowClass kDocumentWindowClass = 6;
inline constexpr WindowClass kSheetWindowClass = 11;

using WindowAttributes = std::uint32_t;
inline constexpr WindowAttributes kWindowCompositingAttribute = 1u << 19;
inline constexpr WindowAttributes kWindowNoShadowAttribute = 1u << 21;
// Puts the standard handler at the end of the window's handler chain.
inline constexpr WindowAttributes kWindowStandardHandlerAttribute = 1u << 25;

using WindowGroupAttributes = std::uint32_t;
// A window moved with Move takes the other windows of its group along.
inline constexpr WindowGroupAttributes kWindowGroupAttrMoveTogether = 1u << 1;
// A window brought to the front brings its group along, in the group's order.
inline constexpr WindowGroupAttributes kWindowGroupAttrLayerTogether = 1u << 2;
// Activating a window activates the other windows of its group.
inline constexpr WindowGroupAttributes kWindowGroupAttrSharedActivation = 1u << 3;
// Collapsing a window hides the other windows of its group until it expands.
inline constexpr WindowGroupAttributes kWindowGroupAttrHideOnCollapse = 1u << 4;

enum class WindowActivationScope { None = 0, Independent = 1, All = 2 };

// Four characters as one big-endian word, the way event classes are named.
constexpr std::uint32_t EventClassCode(const char (&code)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

inline constexpr std::uint32_t kEventClassWindow = EventClassCode("wind");
inline constexpr std::uint32_t kEventWindowDrawContent = 2;
inline constexpr std::uint32_t kEventWindowActivated = 5;
inline constexpr std::uint32_t kEventWindowDeactivated = 6;
inline constexpr std::uint32_t kEventWindowClickContentRgn = 37;
// The user asked to close the window (a screen's close box).
inline constexpr std::uint32_t kEventWindowClose = 72;

using EventStatus = std::int32_t;
inline constexpr EventStatus kEventHandled = 0;
inline constexpr EventStatus kEventNotHandledErr = -9874;

struct EventType
{
    std::uint32_t eventClass = 0;
    std::uint32_t kind = 0;
    bool operator==(const EventType&) const = default;
};

class Window;
class WindowGroup;
class WindowSystem;
struct HandlerChainRun;

struct WindowEvent
{
    EventType type;
    Window* window = nullptr; // set by the dispatch
    int x = 0;                // pointer position of a click, in content coordinates
    int y = 0;
};

// A handler's road to the rest of its chain. Calling it runs the handlers
// after this one (once; a second call answers kEventNotHandledErr).
class EventHandlerCall
{
public:
    EventStatus CallNext(const WindowEvent& event);

private:
    friend class WindowSystem;
    EventHandlerCall(WindowSystem& system, const HandlerChainRun& run, std::size_t next)
        : system_(system), run_(run), next_(next) {}

    WindowSystem& system_;
    const HandlerChainRun& run_;
    std::size_t next_;
    bool called_ = false;
};

// Answers kEventHandled to stop the event, kEventNotHandledErr to let the next
// handler have it (unless this handler already called the next one itself).
using EventHandler = std::function<EventStatus(EventHandlerCall& next, const WindowEvent& event)>;
using EventHandlerId = std::uint64_t;

// An opaque drawing target; one per window.
using GraphicsPort = const void*;
// The calling thread's current port (null at first).
GraphicsPort GetCurrentPort();
void SetCurrentPort(GraphicsPort port);

class WindowBackEnd
{
public:
    virtual ~WindowBackEnd() = default;
    virtual void WindowCreated(Window&) {}
    virtual void WindowDisposing(Window&) {}
    virtual void BoundsChanged(Window&) {}
    virtual void VisibilityChanged(Window&) {}
    // A window joined another group (a screen may keep group members together).
    virtual void GroupChanged(Window&) {}
    virtual void GroupAttributesChanged(WindowGroup&) {}
    // Read WindowSystem::WindowsFrontToBack for the new order.
    virtual void StackingChanged(WindowSystem&) {}
    // What a plug-in editor is opened in (an X11 window id); 0 headless.
    virtual std::uintptr_t NativeHandle(const Window&) const { return 0; }
    // Delivers what happened on screen as window events.
    virtual void Pump(WindowSystem&) {}
};

class WindowGroup
{
public:
    WindowGroupAttributes Attributes() const { return attributes_; }
    void ChangeAttributes(WindowGroupAttributes set, WindowGroupAttributes clear);
    WindowGroup* Parent() const { return parent_; }
    // Refused (false) for a group of another system or one that would make a cycle.
    bool SetParent(WindowGroup* parent);
    // Windows of this group and of the groups below it, front to back.
    std::vector<Window*> Windows() const;
    bool IsClassGroup() const { return classGroup_; }
    WindowSystem& System() const { return system_; }

private:
    friend class WindowSystem;
    friend class Window;
    WindowGroup(WindowSystem& system, WindowGroupAttributes attributes, bool classGroup)
        : system_(system), attributes_(attributes), classGroup_(classGroup) {}
    bool IsWithin(const WindowGroup* group) const;

    WindowSystem& system_;
    WindowGroupAttributes attributes_;
    bool classGroup_;
    int retainCount_ = 0;
    WindowGroup* parent_ = nullptr;
    std::vector<WindowGroup*> children_;
    std::vector<Window*> members_;
};

class Window
{
public:
    WindowClass Class() const { return class_; }
    WindowAttributes Attributes() const { return attributes_; }
    WindowSystem& System() const { return system_; }

    const WindowRect& Bounds() const { return bounds_; }
    // Places this window alone.
    void SetBounds(const WindowRect& bounds);
    // Moves the content's top-left corner, and the group along under MoveTogether.
    void Move(int left, int top);

    void Show();
    void Hide();
    bool IsVisible() const { return visible_; }
    void Collapse(bool collapsed);
    bool IsCollapsed() const { return collapsed_; }

    void BringToFront();
    // Directly behind the other window; to the very back for null.
    void SendBehind(Window* other);

    void SetActivationScope(WindowActivationScope scope) { scope_ = scope; }
    WindowActivationScope ActivationScope() const { return scope_; }
    // A window of scope None never becomes active.
    void Activate();
    bool IsActive() const { return active_; }

    // Every window is in exactly one group, at first its class's group.
    WindowGroup* Group() const { return group_; }
    // Refused (false) for null or a group of another system.
    bool SetGroup(WindowGroup* group);

    // Newest first, for the listed event types.
    EventHandlerId InstallEventHandler(std::vector<EventType> types, EventHandler handler);
    bool RemoveEventHandler(EventHandlerId id);
    EventStatus SendEvent(WindowEvent event);

    GraphicsPort Port() const { return &port_; }
    std::uintptr_t NativeHandle() const;

private:
    friend class WindowSystem;
    friend class WindowGroup;
    friend struct HandlerChainRun;
    struct HandlerEntry
    {
        EventHandlerId id;
        std::vector<EventType> types;
        EventHandler handler;
        bool removed = false;
    };

    Window(WindowSystem& system, WindowClass windowClass, WindowAttributes attributes, const WindowRect& bounds)
        : system_(system), class_(windowClass), attributes_(attributes), bounds_(bounds) {}
    void SetVisible(bool visible);

    WindowSystem& system_;
    WindowClass class_;
    WindowAttributes attributes_;
    WindowRect bounds_;
    bool visible_ = false;
    bool collapsed_ = false;
    bool active_ = false;
    WindowActivationScope scope_ = WindowActivationScope::All;
    WindowGroup* group_ = nullptr;
    std::vector<std::shared_ptr<HandlerEntry>> handlers_;
    std::vector<Window*> hiddenByCollapse_;
    char port_ = 0;
};

class WindowSystem
{
public:
    // Headless without a back end.
    explicit WindowSystem(std::unique_ptr<WindowBackEnd> backEnd = nullptr);
    // Disposes every window and group.
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // A new window is hidden, in its class's group, in front of all others.
    Window* CreateWindow(WindowClass windowClass, WindowAttributes attributes, const WindowRect& bounds);
    // Safe from inside the window's own event handlers: the object goes away
    // when the dispatch has unwound. Unknown windows are ignored.
    void DisposeWindow(Window* window);
    bool Owns(const Window* window) const;

    // The caller holds one reference; a group lives while referenced, while
    // it holds windows and while groups have it as parent.
    WindowGroup* CreateWindowGroup(WindowGroupAttributes attributes);
    void RetainWindowGroup(WindowGroup* group);
    void ReleaseWindowGroup(WindowGroup* group);
    // The permanent group that new windows of a class start in.
    WindowGroup* ClassGroup(WindowClass windowClass);
    std::size_t GroupCount() const { return groups_.size(); }

    std::vector<Window*> WindowsFrontToBack() const { return stacking_; }
    std::vector<Window*> ActiveWindows() const;

    // Lets the back end deliver its pending events.
    void PumpEvents();
    WindowBackEnd* BackEnd() const { return backEnd_.get(); }

private:
    friend class Window;
    friend class WindowGroup;
    friend class EventHandlerCall;

    EventStatus Dispatch(Window& window, WindowEvent event);
    EventStatus RunChain(const HandlerChainRun& run, std::size_t from, const WindowEvent& event);
    void MoveInGroup(Window& window, WindowGroup* group);
    void CollectIfUnused(WindowGroup* group);
    void Restack(std::vector<Window*> order);
    void NotifyStacking();
    void Release(std::unique_ptr<Window> window);

    std::unique_ptr<WindowBackEnd> backEnd_;
    std::map<const Window*, std::unique_ptr<Window>> windows_;
    std::vector<Window*> stacking_; // front to back
    std::map<const WindowGroup*, std::unique_ptr<WindowGroup>> groups_;
    std::map<WindowClass, WindowGroup*> classGroups_;
    std::vector<std::unique_ptr<Window>> disposedDuringDispatch_;
    EventHandlerId nextHandlerId_ = 1;
    int dispatchDepth_ = 0;
};

} // namespace qeb::os
