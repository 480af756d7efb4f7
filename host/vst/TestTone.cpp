#include "TestTone.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

TestTone::TestTone(VstHost& owner, float sampleRate, VstInt32 frames)
    : host(owner), rate(sampleRate > 0.0f ? sampleRate : 44100.0f), blockSize(std::max<VstInt32>(frames, 1))
{
    const AEffect* effect = host.effect();
    // Never hand a plug-in fewer than two channels either way: some read a
    // stereo pair whatever they announce.
    const size_t ins = static_cast<size_t>(std::max(effect ? effect->numInputs : 0, 2));
    const size_t outs = static_cast<size_t>(std::max(effect ? effect->numOutputs : 0, 2));
    inputs.assign(ins, std::vector<float>(static_cast<size_t>(blockSize)));
    outputs.assign(outs, std::vector<float>(static_cast<size_t>(blockSize)));
    for (auto& channel : inputs)
        inputPointers.push_back(channel.data());
    for (auto& channel : outputs)
        outputPointers.push_back(channel.data());
}

TestTone::~TestTone() { stop(); }

void TestTone::start()
{
    if (running.exchange(true))
        return;
    thread = std::thread([this] { run(); });
}

void TestTone::stop()
{
    running.store(false);
    if (thread.joinable())
        thread.join();
}

float TestTone::sample(std::int64_t frame, float sampleRate)
{
    const double seconds = static_cast<double>(frame) / sampleRate;
    const bool peak = std::fmod(seconds, kPeakEverySeconds) >= kPeakEverySeconds - kPeakSeconds;
    const double amplitude = std::pow(10.0, (peak ? kPeakDb : kLevelDb) / 20.0);
    // The phase is taken whole periods back first, so that it stays exact
    // however long the tone runs.
    const double periods = std::fmod(static_cast<double>(frame) * kFrequency, static_cast<double>(sampleRate));
    return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * periods / sampleRate));
}

void TestTone::run()
{
    using Clock = std::chrono::steady_clock;
    const auto blockTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(blockSize / rate));
    auto due = Clock::now();
    std::int64_t frame = 0;
    while (running.load(std::memory_order_relaxed)) {
        for (VstInt32 i = 0; i < blockSize; ++i) {
            const float value = sample(frame + i, rate);
            for (float* channel : inputPointers)
                channel[i] = value;
        }
        host.processReplacing(inputPointers.data(), outputPointers.data(), blockSize);
        frame += blockSize;
        blocks.fetch_add(1, std::memory_order_relaxed);
        due += blockTime;
        std::this_thread::sleep_until(due);
    }
}
