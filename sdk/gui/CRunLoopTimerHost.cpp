#include "CRunLoopTimerHost.h"

#include "CDispatchScope.h"

namespace VSTGUI {

CRunLoopTimerHost::CRunLoopTimerHost() : thread(std::this_thread::get_id()) {}

CRunLoopTimerHost::~CRunLoopTimerHost() = default;

uint64_t CRunLoopTimerHost::startTimer(uint32_t intervalMs, ITimerCallback* callback)
{
    if (!callback || intervalMs == 0 || std::this_thread::get_id() != thread)
        return 0;
    const uint64_t id = nextId++;
    const double seconds = intervalMs / 1000.0;
    // The callback gets only its own ID: the host may be gone by the time the
    // run loop returns from it (a frame closed inside a tick).
    qeb::os::Timer timer = qeb::os::RunLoop::Current().AddTimer(seconds, seconds, [callback, id] {
        CDispatchScope dispatch;
        callback->onTimer(id);
    });
    if (!timer.IsValid())
        return 0;
    timers.emplace(id, std::move(timer));
    return id;
}

void CRunLoopTimerHost::stopTimer(uint64_t timerId) { timers.erase(timerId); }

} // namespace VSTGUI
