// A fixed amount of work for an instruction counter: `blocks` blocks of
// `frames` frames through the chain, input made before the first block.
// Instructions per frame are the difference of two counts (say 200 and 100
// blocks) over the frames between them, so that loading and set-up cancel:
//
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null glowmere2_instructions worst 512 200 float
//
// Scenarios: preset0, worst (both bands, "tape1", the clipper), bypass.
#include "Glowmere2.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

template <typename Sample>
void run(Glowmere2& effect, int frames, int blocks)
{
    std::vector<Sample> inL(frames), inR(frames), outL(frames), outR(frames);
    for (int i = 0; i < frames; ++i) {
        inL[i] = static_cast<Sample>(0.9 * std::sin(i * 0.011) + 0.08 * std::sin(i * 0.9));
        inR[i] = static_cast<Sample>(0.7 * std::sin(i * 0.013) + 0.05 * std::sin(i * 0.7));
    }
    Sample* ins[2] = {inL.data(), inR.data()};
    Sample* outs[2] = {outL.data(), outR.data()};
    double sum = 0.0;
    for (int b = 0; b < blocks; ++b) {
        if constexpr (sizeof(Sample) == sizeof(float))
            effect.processReplacing(ins, outs, frames);
        else
            effect.processDoubleReplacing(ins, outs, frames);
        sum += outL[0];
    }
    std::printf("%g\n", sum);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s preset0|worst|bypass FRAMES BLOCKS float|double\n", argv[0]);
        return 2;
    }
    const std::string scenario = argv[1];
    const int frames = std::atoi(argv[2]);
    const int blocks = std::atoi(argv[3]);
    Glowmere2 effect(quietHost);
    effect.setSampleRate(44100.0f);
    effect.setBlockSize(frames);
    if (scenario == "worst") {
        effect.setParameter(kLowOnParam, 1.0f);
        effect.setParameter(kHighOnParam, 1.0f);
        effect.setParameter(kShapeParam, 4.0f / 7.0f);
        effect.setParameter(kOutSaturationParam, 1.0f);
    } else if (scenario == "bypass") {
        effect.setParameter(kProcessParam, 0.0f);
    }
    effect.resume();
    if (std::strcmp(argv[4], "double") == 0)
        run<double>(effect, frames, blocks);
    else
        run<float>(effect, frames, blocks);
    return 0;
}
