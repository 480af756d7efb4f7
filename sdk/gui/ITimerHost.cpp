/*
 * Timers sit in a map by ID, and moving the clock fires the due ones singly, earliest first.
 */
#include "ITimerHost.h"

#include "CDispatchScope.h"

namespace VSTGUI {

uint64_t CManualTimerHost::startTimer(uint32_t intervalMs, ITimerCallback* callback)
{
    if (!callback || intervalMs == 0)
        return 0;
    const uint64_t id = nextId++;
    timers.emplace(id, Timer{intervalMs, clock + intervalMs, callback});
    return id;
}

void CManualTimerHost::stopTimer(uint64_t timerId) { timers.erase(timerId); }

void CManualTimerHost::advance(uint64_t ms)
{
    const uint64_t target = clock + ms;
    for (;;) {
        auto next = timers.end();
        // Strict comparison over ascending IDs: of timers due together, the lowest ID fires first.
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->second.due <= target && (next == timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == timers.end())
            break;
        const uint64_t id = next->first;
        clock = next->second.due;
        // Rescheduled before the callback, which may erase this entry. Interval 10 started at 0:
        // advance(25) fires at 10 and 20, leaving 30 due.
        next->second.due += next->second.interval;
        // The callback may stop this timer or others, or start new ones.
        CDispatchScope dispatch;
        next->second.callback->onTimer(id);
    }
    clock = target;
}

} // namespace VSTGUI
