// Processing must never allocate: this binary's global operator new counts
// every allocation, and the test compares the count around the blocks.
#include "chain_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations{0};

void* counted(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace {

void* countedOrNull(std::size_t size) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

} // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedOrNull(size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace chain_test;

TEST(Allocation, NoneWhileProcessing)
{
    ScopedFakeHost host;
    host.record = false;
    const std::initializer_list<std::pair<VstInt32, float>> settings[] = {{}, worstCase(), {{kProcess, 0.0f}}};
    for (const auto& params : settings) {
        auto effect = makeEffect(params, 44100.0f, Glowmere2Parts{});
        StereoBlock<float> f(512);
        StereoBlock<double> d(512);
        for (int i = 0; i < 512; ++i) {
            f.inL[i] = static_cast<float>(testSignal(i, 0));
            d.inR[i] = testSignal(i, 1);
        }
        const long before = allocations.load();
        for (int b = 0; b < 20; ++b) {
            f.run(*effect);
            d.run(*effect, 64 + b);
            effect->setParameter(kSaturation, b / 20.0f);
        }
        EXPECT_EQ(allocations.load(), before);
    }
    // The counter does count.
    const long before = allocations.load();
    delete new int(1);
    EXPECT_EQ(allocations.load(), before + 1);
}
