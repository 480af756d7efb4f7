// The span of one event, timer tick or idle that the toolkit dispatches to
// its views. A handler may lead to a call that closes the frame (a host
// closing the editor from inside a call the editor makes): every view, and
// the frame, let go of meanwhile is released only once the outermost
// dispatch has unwound, so no handler still running is left on a freed view.
#pragma once

namespace VSTGUI {

class CBaseObject;

class CDispatchScope
{
public:
    CDispatchScope();
    // The outermost scope releases, in order, what was let go of inside it.
    ~CDispatchScope();
    CDispatchScope(const CDispatchScope&) = delete;
    CDispatchScope& operator=(const CDispatchScope&) = delete;

    // True while a dispatch runs on the calling thread.
    static bool active();
    // Drops one reference to `object`: at once outside any dispatch, at the
    // end of the outermost one inside.
    static void release(CBaseObject* object);
};

} // namespace VSTGUI
