// The toolkit's timers on the operating-system layer: repeating timers on the
// current run loop of the thread that made the host (the thread that opens the
// editor). Nothing fires by itself: the host's editor-idle requests pump that
// loop (AEffGUIEditor::idle), and tests pump a loop on a fake clock.
#pragma once

#include "ITimerHost.h"

#include <RunLoop.h>

#include <map>
#include <thread>

namespace VSTGUI {

class CRunLoopTimerHost : public ITimerHost
{
public:
    CRunLoopTimerHost();
    // Stops every timer it started, also when destroyed inside one of their ticks.
    ~CRunLoopTimerHost() override;
    CRunLoopTimerHost(const CRunLoopTimerHost&) = delete;
    CRunLoopTimerHost& operator=(const CRunLoopTimerHost&) = delete;

    // 0 from another thread than the host's: a timer there would wait on a
    // loop that nobody pumps.
    uint64_t startTimer(uint32_t intervalMs, ITimerCallback* callback) override;
    void stopTimer(uint64_t timerId) override;

    size_t activeTimers() const { return timers.size(); }

private:
    std::thread::id thread;
    std::map<uint64_t, qeb::os::Timer> timers;
    uint64_t nextId = 1;
};

} // namespace VSTGUI
