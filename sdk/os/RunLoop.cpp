/*
 * Keeps timers in a map keyed by id and fires the due ones when Pump is called. AddTimer hands out
 * a Timer holding the id and a weak reference to the shared state, so a handle can remove its
 * entry yet does not keep the loop's timers alive. Ids count up from 1, which leaves 0 for a
 * handle without a timer. Current falls back to a thread-local default loop made on demand.
 */
#include "RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <vector>

namespace qeb::os {

struct TimerEntry
{
    double fireTime = 0.0;
    double interval = 0.0;
    RunLoop::Callback callback;
};

struct RunLoopState
{
    // Entries are shared so that one being called survives its own removal.
    std::map<unsigned long long, std::shared_ptr<TimerEntry>> timers;
    unsigned long long nextId = 1;
};

namespace {

thread_local RunLoop* tCurrent = nullptr;
thread_local std::unique_ptr<RunLoop> tDefault;

} // namespace

double SteadyClock::Now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Timer::~Timer()
{
    Invalidate();
}

Timer::Timer(Timer&& other) noexcept : loop_(std::move(other.loop_)), id_(other.id_)
{
    other.id_ = 0;
}

Timer& Timer::operator=(Timer&& other) noexcept
{
    if (this != &other) {
        Invalidate();
        loop_ = std::move(other.loop_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

bool Timer::IsValid() const
{
    const auto state = loop_.lock();
    return state && state->timers.count(id_) != 0;
}

void Timer::Invalidate()
{
    if (const auto state = loop_.lock())
        state->timers.erase(id_);
    loop_.reset();
    id_ = 0;
}

RunLoop::RunLoop(std::shared_ptr<const Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SteadyClock>()),
      state_(std::make_shared<RunLoopState>()),
      thread_(std::this_thread::get_id())
{
}

RunLoop::~RunLoop()
{
    // Current must not hand out a destroyed loop; after this it falls back to the thread's
    // default.
    if (tCurrent == this)
        tCurrent = nullptr;
}

RunLoop& RunLoop::Current()
{
    if (!tCurrent) {
        if (!tDefault)
            tDefault = std::make_unique<RunLoop>();
        tCurrent = tDefault.get();
    }
    return *tCurrent;
}

void RunLoop::MakeCurrent()
{
    if (IsLoopThread())
        tCurrent = this;
}

Timer RunLoop::AddTimer(double firstDelay, double interval, Callback callback)
{
    if (!IsLoopThread() || !callback)
        return {};
    auto entry = std::make_shared<TimerEntry>();
    entry->fireTime = clock_->Now() + std::max(firstDelay, 0.0);
    entry->interval = interval;
    entry->callback = std::move(callback);
    const auto id = state_->nextId++;
    state_->timers.emplace(id, std::move(entry));
    return Timer(state_, id);
}

std::size_t RunLoop::Pump()
{
    if (!IsLoopThread())
        return 0;
    const double now = clock_->Now();
    const auto firstNewId = state_->nextId;

    // Times and ids are collected first because callbacks may add or remove timers, which would
    // disturb a walk over the map. Equal times sort by id, so the timer added first fires first.
    std::vector<std::pair<double, unsigned long long>> due;
    for (const auto& [id, entry] : state_->timers)
        if (entry->fireTime <= now)
            due.emplace_back(entry->fireTime, id);
    std::sort(due.begin(), due.end());

    std::size_t fired = 0;
    for (const auto& [time, id] : due) {
        // An earlier callback of this pump may have removed this timer.
        const auto found = state_->timers.find(id);
        if (found == state_->timers.end() || id >= firstNewId)
            continue;
        const auto entry = found->second;
        // A callback that pumped the loop itself may have fired it already.
        if (entry->fireTime > now)
            continue;
        if (entry->interval > 0.0) {
            double next = entry->fireTime + entry->interval;
            // Skips missed fires in one step: with fireTime 1, interval 1 and now 3.5, next is 2,
            // plus floor(1.5 + 1) = 2 intervals, giving 4. The + 1.0 moves it past now even when
            // now falls exactly on a fire time.
            if (next <= now)
                next += entry->interval * std::floor((now - next) / entry->interval + 1.0);
            entry->fireTime = next;
        } else {
            state_->timers.erase(found);
        }
        ++fired;
        // The entry is rescheduled or erased before the call, so a nested pump sees the new time
        // and an Invalidate in the callback is not undone.
        entry->callback();
    }
    return fired;
}

std::optional<double> RunLoop::SecondsUntilNextTimer() const
{
    if (state_->timers.empty())
        return std::nullopt;
    // The map is ordered by id, not by time, so every entry is compared.
    double earliest = state_->timers.begin()->second->fireTime;
    for (const auto& [id, entry] : state_->timers)
        earliest = std::min(earliest, entry->fireTime);
    return std::max(0.0, earliest - clock_->Now());
}

std::size_t RunLoop::TimerCount() const
{
    return state_->timers.size();
}

} // namespace qeb::os
