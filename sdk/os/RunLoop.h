// A run loop with repeating timers, living on the thread that creates it.
//
// Nothing here runs by itself: whoever owns the thread's event loop pumps it
// (the host's editor-idle requests, a host's main loop, a test). The clock is
// injectable so that tests step time by hand instead of sleeping.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace qeb::os {

// Seconds on a monotonic scale; only differences matter.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
};

// std::chrono::steady_clock.
class SteadyClock final : public Clock
{
public:
    double Now() const override;
};

// Time that moves only when told to.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(double start = 0.0) : now_(start) {}
    double Now() const override { return now_; }
    void Set(double now) { now_ = now; }
    void Advance(double seconds) { now_ += seconds; }

private:
    double now_;
};

class RunLoop;
struct RunLoopState;

// The owner's hold on a scheduled timer. Destroying or invalidating it stops
// the timer for good, also from inside the timer's own callback; the callback
// object is released only after a running call has returned. A handle may
// outlive its run loop (it is then simply invalid).
class Timer
{
public:
    Timer() = default;
    ~Timer();
    Timer(Timer&& other) noexcept;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    bool IsValid() const;
    void Invalidate();

private:
    friend class RunLoop;
    Timer(std::weak_ptr<RunLoopState> loop, unsigned long long id) : loop_(std::move(loop)), id_(id) {}

    std::weak_ptr<RunLoopState> loop_;
    unsigned long long id_ = 0;
};

class RunLoop
{
public:
    using Callback = std::function<void()>;

    // A null clock means SteadyClock.
    explicit RunLoop(std::shared_ptr<const Clock> clock = nullptr);
    // Stops every timer; a loop that is its thread's current one stops being it.
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The calling thread's current run loop: the last one made current on this
    // thread, else one made on first use with a steady clock, owned by the thread.
    static RunLoop& Current();
    // Makes this loop the current one of the calling thread (its own thread).
    void MakeCurrent();

    // Schedules a timer that first fires firstDelay seconds from now and then
    // every interval seconds; an interval of 0 or less fires once. A fire that
    // a late pump missed is skipped, not caught up. Returns an invalid handle
    // when called from another thread than the loop's or without a callback.
    [[nodiscard]] Timer AddTimer(double firstDelay, double interval, Callback callback);

    // Fires every timer that is due now, each at most once, earliest first.
    // Timers added during the pump wait for a later pump. A callback may pump
    // the loop again (a nested modal loop); no timer fires twice for one time. Returns the number
    // of callbacks run; does nothing from another thread than the loop's.
    std::size_t Pump();

    // Seconds until the earliest timer is due (0 when one is due already);
    // nothing when no timer is scheduled.
    std::optional<double> SecondsUntilNextTimer() const;
    std::size_t TimerCount() const;
    bool IsLoopThread() const { return std::this_thread::get_id() == thread_; }
    const Clock& GetClock() const { return *clock_; }

private:
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<RunLoopState> state_;
    std::thread::id thread_;
};

} // namespace qeb::os
