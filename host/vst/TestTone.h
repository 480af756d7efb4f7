// A test tone fed through a plug-in from an audio thread of its own, in
// blocks at the pace of real time, so that meters and other displays move
// while its editor is open: a 1 kHz sine at -18 dBFS on every input, raised
// to +1 dBFS for 0.2 s every 2 s, so that peak and clip indicators move too.
#pragma once

#include "VstHost.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class TestTone
{
public:
    static constexpr double kFrequency = 1000.0;
    static constexpr double kLevelDb = -18.0;
    static constexpr double kPeakDb = 1.0;
    static constexpr double kPeakEverySeconds = 2.0;
    static constexpr double kPeakSeconds = 0.2;

    // The host must have set the rate and block size and resumed the
    // effect; the tone does neither.
    TestTone(VstHost& host, float sampleRate, VstInt32 blockSize);
    // Stops the thread.
    ~TestTone();
    TestTone(const TestTone&) = delete;
    TestTone& operator=(const TestTone&) = delete;

    void start();
    // Returns once the thread has left the plug-in for good.
    void stop();
    std::int64_t blocksProcessed() const { return blocks.load(std::memory_order_relaxed); }

    // The input sample at a frame from the start, as the thread makes it.
    static float sample(std::int64_t frame, float sampleRate);

private:
    void run();

    VstHost& host;
    const float rate;
    const VstInt32 blockSize;
    // Everything the thread touches is allocated here, not on the thread.
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    std::atomic<bool> running {false};
    std::atomic<std::int64_t> blocks {0};
    std::thread thread;
};
