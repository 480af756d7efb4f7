// Driving the effect's processing entries in tests: a stereo block of either
// sample type, and the parameter indices by name.
#pragma once

#include "Glowmere2.h"
#include "fakes.h"

#include <memory>
#include <vector>

namespace chain_test {

// The "shape" value that selects curve c.
inline float shapeValue(int curve)
{
    return static_cast<float>(curve) / 7.0f;
}

// One stereo block with its own input and output buffers.
template <typename Sample>
struct StereoBlock {
    explicit StereoBlock(int frames) : inL(frames), inR(frames), outL(frames), outR(frames) {}
    std::vector<Sample> inL, inR, outL, outR;

    void run(Glowmere2& effect, int frames)
    {
        Sample* ins[2] = {inL.data(), inR.data()};
        Sample* outs[2] = {outL.data(), outR.data()};
        process(effect, ins, outs, frames);
    }

    void run(Glowmere2& effect) { run(effect, static_cast<int>(inL.size())); }

    static void process(Glowmere2& effect, Sample** ins, Sample** outs, int frames)
    {
        if constexpr (sizeof(Sample) == sizeof(float))
            effect.processReplacing(ins, outs, frames);
        else
            effect.processDoubleReplacing(ins, outs, frames);
    }
};

// A test signal that exercises the curves: a loud low tone under a quiet high one.
inline double testSignal(long n, int channel)
{
    const double t = static_cast<double>(n);
    return 0.9 * std::sin(t * (0.011 + 0.002 * channel)) + 0.08 * std::sin(t * 0.9);
}

// An effect (with a fake editor unless told otherwise), resumed at the given
// rate with the given parameters (index, value) over preset 0.
inline std::unique_ptr<Glowmere2> makeEffect(std::initializer_list<std::pair<VstInt32, float>> params = {},
                                             float sampleRate = 44100.0f,
                                             const Glowmere2Parts& parts = {FakeEditor::make})
{
    auto effect = std::make_unique<Glowmere2>(FakeHost::callback, parts);
    effect->setSampleRate(sampleRate);
    for (const auto& [index, value] : params)
        effect->setParameter(index, value);
    effect->resume();
    return effect;
}

// Settings that run every stage: both bands, "tape1", the output clipper.
inline std::initializer_list<std::pair<VstInt32, float>> worstCase()
{
    static const std::initializer_list<std::pair<VstInt32, float>> params = {
        {kLowOnParam, 1.0f}, {kHighOnParam, 1.0f}, {kShapeParam, 4.0f / 7.0f}, {kOutSaturationParam, 1.0f},
        {kSaturationParam, 0.7f}, {kLowWarmthParam, 0.6f}, {kHighSoftnessParam, 0.4f}, {kPrePostParam, 0.5f},
    };
    return params;
}

}  // namespace chain_test
