// Repeating timers for views, supplied by whoever drives the editor (the run
// loop of the host's main thread, or a fake clock in tests).
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>

namespace VSTGUI {

class ITimerCallback
{
public:
    virtual ~ITimerCallback() = default;
    virtual void onTimer(uint64_t timerId) = 0;
};

class ITimerHost
{
public:
    virtual ~ITimerHost() = default;
    // Fires every `intervalMs` until stopped; 0 means no timer could be made.
    virtual uint64_t startTimer(uint32_t intervalMs, ITimerCallback* callback) = 0;
    // Safe from inside the timer's own callback; unknown IDs are ignored.
    virtual void stopTimer(uint64_t timerId) = 0;
};

// A timer host on a clock that moves only when told to.
class CManualTimerHost : public ITimerHost
{
public:
    uint64_t startTimer(uint32_t intervalMs, ITimerCallback* callback) override;
    void stopTimer(uint64_t timerId) override;

    // Moves the clock on, firing every timer that falls due, in time order.
    void advance(uint64_t ms);
    uint64_t now() const { return clock; }
    size_t activeTimers() const { return timers.size(); }

private:
    struct Timer
    {
        uint64_t interval;
        uint64_t due;
        ITimerCallback* callback;
    };
    std::map<uint64_t, Timer> timers;
    uint64_t nextId = 1;
    uint64_t clock = 0;
};

} // namespace VSTGUI
