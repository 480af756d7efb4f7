#include "XPlat.h"

#include <chrono>
#include <mutex>
#include <new>

namespace {

std::recursive_timed_mutex* lockOf(XPlatMutex mutex)
{
    return static_cast<std::recursive_timed_mutex*>(mutex);
}

// A wait this long is a wait for ever; beyond it the deadline arithmetic of the
// clock would overflow.
constexpr uint64_t kForeverMs = uint64_t{1} << 40;

} // namespace

XPlatMutex XPlatCreateMutex()
{
    return new (std::nothrow) std::recursive_timed_mutex;
}

bool XPlatLockMutex(XPlatMutex mutex, uint64_t timeoutMs)
{
    std::recursive_timed_mutex* lock = lockOf(mutex);
    if (!lock)
        return false;
    if (timeoutMs == 0 || timeoutMs >= kForeverMs) {
        lock->lock();
        return true;
    }
    // A wall-clock deadline: the steady-clock wait of the library is invisible to
    // the thread checker, which then takes every later unlock for a fault.
    const auto deadline = std::chrono::system_clock::now() +
                          std::chrono::duration<double, std::milli>(static_cast<double>(timeoutMs));
    return lock->try_lock_until(deadline);
}

void XPlatUnlockMutex(XPlatMutex mutex)
{
    if (std::recursive_timed_mutex* lock = lockOf(mutex))
        lock->unlock();
}

void XPlatDeleteMutex(XPlatMutex mutex)
{
    delete lockOf(mutex);
}
