// A render allocates nothing: every allocation of the program is counted
// while a render call runs (the builds' modules allocate through the same
// operator new as the test program).
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gCounting {false};
std::atomic<long> gAllocations {0};

void* CountedAllocation(std::size_t size)
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return CountedAllocation(size);
}

void* operator new[](std::size_t size)
{
    return CountedAllocation(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

using wrappertest::HostedMock;

struct AllocationCase
{
    const char* product;
    long type;
    dpl::Connections connections;
    bool bypassed;
    long frames;
};

void PrintTo(const AllocationCase& row, std::ostream* out)
{
    *out << row.product << " type " << row.type << (row.bypassed ? " bypassed " : " ") << row.frames;
}

const AllocationCase kCases[] = {
    {"Qeb Brightwick2", wrappertest::kStereoType, dpl::Connections::Stereo, false, 1000},
    {"Qeb Brightwick2", wrappertest::kStereoType, dpl::Connections::Stereo, true, 1000},
    {"Qeb Brightwick2", wrappertest::kMonoType, dpl::Connections::Mono, false, 77},
    {"Qeb Clampwell2", wrappertest::kStereoType, dpl::Connections::StereoWithSideChain, false, 1000},
    {"Qeb Clampwell2", wrappertest::kAudioSuiteType, dpl::Connections::MonoWithSideChain, false, 5000},
    {"Qeb Brightwick2", wrappertest::kAudioSuiteType, dpl::Connections::Mono, true, 5000},
};

class RenderAllocationTest : public ::testing::TestWithParam<AllocationCase>
{
};

TEST_P(RenderAllocationTest, ARenderCallAllocatesNothing)
{
    const AllocationCase& row = GetParam();
    HostedMock hosted(row.product);
    hosted.mock->logProcess = false;
    hosted.mock->latency = 100;
    hosted.mock->numInputs = 4;
    ASSERT_TRUE(hosted.Open());
    // The build's module allocates through the counted operator new too.
    gAllocations.store(0);
    gCounting.store(true);
    dpl::Instance* instance = hosted.Make(row.type, row.connections);
    gCounting.store(false);
    ASSERT_NE(instance, nullptr);
    EXPECT_GT(gAllocations.load(), 0);
    ASSERT_EQ(instance->SetControl(1, row.bypassed ? 1 : 0), kPlugInNoErr);
    instance->ConnectBuffers(row.frames);
    dpl::IEffectProcess* process = instance->Process();
    ASSERT_EQ(process->HostPrepareRender(), kPlugInNoErr);
    // The first call primes an offline render and lets the mock size its
    // records; the calls after it are the steady state.
    long produced = 0;
    process->HostRender(row.frames, &produced);
    gAllocations.store(0);
    gCounting.store(true);
    for (int call = 0; call < 5; ++call)
        process->HostRender(row.frames, &produced);
    gCounting.store(false);
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(produced, row.frames);
}

INSTANTIATE_TEST_SUITE_P(Renders, RenderAllocationTest, ::testing::ValuesIn(kCases));

TEST(RenderAllocation, TheCounterSeesAllocations)
{
    gAllocations.store(0);
    gCounting.store(true);
    auto* probe = new std::vector<int>(10);
    gCounting.store(false);
    delete probe;
    EXPECT_GE(gAllocations.load(), 2);
}

} // namespace
