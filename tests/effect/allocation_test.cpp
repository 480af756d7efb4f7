// Processing must never allocate: this binary's global operator new counts
// every allocation, and the test compares the count around the blocks.
#include "chain_helpers.h"

#include <gtest/gtest.h>

#include "../support/CountingAllocator.h"

using namespace chain_test;

TEST(Allocation, NoneWhileProcessing)
{
    ScopedFakeHost host;
    host.record = false;
    const std::initializer_list<std::pair<VstInt32, float>> settings[] = {{}, worstCase(), {{kProcessParam, 0.0f}}};
    for (const auto& params : settings) {
        auto effect = makeEffect(params, 44100.0f, Glowmere2Parts{});
        StereoBlock<float> f(512);
        StereoBlock<double> d(512);
        for (int i = 0; i < 512; ++i) {
            f.inL[i] = static_cast<float>(testSignal(i, 0));
            d.inR[i] = testSignal(i, 1);
        }
        const long before = qebtest::AllocationCount();
        for (int b = 0; b < 20; ++b) {
            f.run(*effect);
            d.run(*effect, 64 + b);
            effect->setParameter(kSaturationParam, b / 20.0f);
        }
        EXPECT_EQ(qebtest::AllocationCount(), before);
    }
    // The counter does count.
    const long before = qebtest::AllocationCount();
    delete new int(1);
    EXPECT_EQ(qebtest::AllocationCount(), before + 1);
}
