/*
 * Checks the lock handle: null handles are refused or ignored, one thread may take the lock
 * repeatedly, and a timed wait tells success from expiry. Contention needs a second thread, since
 * the owner would simply take the lock again.
 */
#include "XPlat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(XPlatLock, NullHandleDoesNothing)
{
    EXPECT_FALSE(XPlatLockMutex(nullptr, 0));
    EXPECT_FALSE(XPlatLockMutex(nullptr, 10));
    XPlatUnlockMutex(nullptr);
    XPlatDeleteMutex(nullptr);
}

TEST(XPlatLock, SameThreadTakesItTwiceAndMustReleaseTwice)
{
    XPlatMutex lock = XPlatCreateMutex();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(XPlatLockMutex(lock, 0));
    EXPECT_TRUE(XPlatLockMutex(lock, 0));

    // Tries the lock from a new thread and gives it back at once if it got it, so asking leaves
    // the lock's state unchanged.
    auto otherThreadGetsIt = [lock] {
        bool got = false;
        std::thread other([&] {
            got = XPlatLockMutex(lock, 1);
            if (got)
                XPlatUnlockMutex(lock);
        });
        other.join();
        return got;
    };
    XPlatUnlockMutex(lock);
    EXPECT_FALSE(otherThreadGetsIt());
    XPlatUnlockMutex(lock);
    EXPECT_TRUE(otherThreadGetsIt());
    XPlatDeleteMutex(lock);
}

TEST(XPlatLock, TimedWaitReportsWhetherItTookTheLock)
{
    XPlatMutex lock = XPlatCreateMutex();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(XPlatLockMutex(lock, 5));
    XPlatUnlockMutex(lock);

    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        XPlatLockMutex(lock, 0);
        held = true;
        while (!release)
            std::this_thread::yield();
        XPlatUnlockMutex(lock);
    });
    // Waits until the holder really owns the lock; otherwise the timed attempt could win the race
    // and succeed.
    while (!held)
        std::this_thread::yield();
    EXPECT_FALSE(XPlatLockMutex(lock, 2));
    release = true;
    holder.join();
    // A time-out far beyond any clock's range waits like time-out 0.
    EXPECT_TRUE(XPlatLockMutex(lock, UINT64_MAX));
    XPlatUnlockMutex(lock);
    XPlatDeleteMutex(lock);
}
