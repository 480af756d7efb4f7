// The plug-in file after the worst a host or an upstream plug-in can hand it:
// one absurd sample, a rate set while it runs, a high corner above the Nyquist
// frequency of a legitimate low rate. From the second block of ordinary input
// on, the output is ordinary again.
#include "Glowmere2.h"
#include "VstHost.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

const char* const kPluginFile = QEB_GLOWMERE2_SO;

constexpr int kBlock = 256;
constexpr double kPlus12dB = 3.9810717055349722;

// One block of the fault itself, in the precision the fault needs.
using Fault = std::function<void(VstHost&)>;

struct Case
{
    std::string name;
    float rate;                                    // the rate resumed at
    std::vector<std::pair<VstInt32, float>> params; // set before the fault
    Fault fault;
};

void processOne(VstHost& host, double sample, bool doublePrecision)
{
    std::vector<double> dL(kBlock, 0.1), dR(kBlock, 0.1), oL(kBlock), oR(kBlock);
    std::vector<float> fL(kBlock, 0.1f), fR(kBlock, 0.1f), gL(kBlock), gR(kBlock);
    dL[17] = dR[40] = sample;
    fL[17] = fR[40] = static_cast<float>(sample);
    if (doublePrecision) {
        double* ins[2] = {dL.data(), dR.data()};
        double* outs[2] = {oL.data(), oR.data()};
        host.processDoubleReplacing(ins, outs, kBlock);
    } else {
        float* ins[2] = {fL.data(), fR.data()};
        float* outs[2] = {gL.data(), gR.data()};
        host.processReplacing(ins, outs, kBlock);
    }
}

Fault absurdSample(double sample, bool doublePrecision)
{
    return [=](VstHost& host) { processOne(host, sample, doublePrecision); };
}

// The host changes the rate without suspending, then moves both corners.
Fault rateWhileRunning(float rate)
{
    return [=](VstHost& host) {
        host.setSampleRate(rate);
        host.setParameter(kLowFreqParam, 0.8f);
        host.setParameter(kHighFreqParam, 0.6f);
        processOne(host, 0.1, false);
    };
}

Fault nothing()
{
    return [](VstHost& host) { processOne(host, 0.1, false); };
}

const std::vector<std::pair<VstInt32, float>> kBothBands = {{kLowOnParam, 1.0f}, {kHighOnParam, 1.0f}};

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (float shape : {0.0f, 0.2f}) {  // "none", and the default preset's shape
        const std::string s = shape == 0.0f ? "none" : "default";
        all.push_back({"double 1e300, shape " + s, 44100.0f, {{kShapeParam, shape}}, absurdSample(1e300, true)});
        all.push_back({"float FLT_MAX, shape " + s, 44100.0f, {{kShapeParam, shape}}, absurdSample(FLT_MAX, false)});
        all.push_back({"float 1e30, shape " + s, 44100.0f, {{kShapeParam, shape}}, absurdSample(1e30, false)});
        all.push_back({"double -1e300 with both bands and clipper, shape " + s, 44100.0f,
                       {{kShapeParam, shape}, {kLowOnParam, 1.0f}, {kHighOnParam, 1.0f}, {kOutSaturationParam, 1.0f}},
                       absurdSample(-1e300, true)});
    }
    for (float rate : {8000.0f, 100.0f, -44100.0f, 1e-40f})
        all.push_back({"rate " + std::to_string(rate) + " while running", 44100.0f, kBothBands,
                       rateWhileRunning(rate)});
    // 10100 Hz at 20 kHz and 12000 Hz at 22.05 kHz: valid settings at valid
    // rates, with the corner above the Nyquist frequency.
    auto highCorner = [](float norm) {
        return std::vector<std::pair<VstInt32, float>>{{kLowOnParam, 1.0f}, {kHighOnParam, 1.0f}, {kHighFreqParam, norm}};
    };
    all.push_back({"20 kHz, high corner 10100 Hz", 20000.0f, highCorner(0.9f), nothing()});
    all.push_back({"20 kHz, high corner 12000 Hz", 20000.0f, highCorner(1.0f), nothing()});
    all.push_back({"22.05 kHz, high corner 11409 Hz", 22050.0f, highCorner(0.97f), nothing()});
    all.push_back({"22.05 kHz, high corner 12000 Hz", 22050.0f, highCorner(1.0f), nothing()});
    return all;
}

} // namespace

TEST(Recovery, OrdinaryInputGivesOrdinaryOutputFromTheSecondBlockOn)
{
    for (const Case& c : cases()) {
        VstHost host;
        ASSERT_TRUE(host.load(kPluginFile)) << host.error();
        host.open();
        host.setSampleRate(c.rate);
        host.setBlockSize(kBlock);
        host.resume();
        for (const auto& [index, value] : c.params)
            host.setParameter(index, value);
        c.fault(host);

        // A -6 dBFS sine, long enough for a runaway filter to show itself.
        std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
        double worst = 0.0;
        for (int block = 0; block < 200; ++block) {
            for (int i = 0; i < kBlock; ++i) {
                const double t = block * kBlock + i;
                inL[i] = static_cast<float>(0.5 * std::sin(t * 0.0627));
                inR[i] = static_cast<float>(0.5 * std::sin(t * 0.0411 + 1.0));
            }
            float* ins[2] = {inL.data(), inR.data()};
            float* outs[2] = {outL.data(), outR.data()};
            host.processReplacing(ins, outs, kBlock);
            if (block == 0)
                continue;
            for (int i = 0; i < kBlock; ++i) {
                ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i]))
                    << c.name << ": block " << block << ", sample " << i;
                worst = std::max({worst, std::fabs(double(outL[i])), std::fabs(double(outR[i]))});
            }
        }
        EXPECT_LT(worst, kPlus12dB) << c.name;
        host.suspend();
    }
}
