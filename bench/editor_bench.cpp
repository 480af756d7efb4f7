// What the open editor costs, offscreen with the plug-in's own art: one full
// redraw of the panel, and one refresh tick (the 1/30 s idle) of both needle
// meters while the levels move.
#include "ADEditor.h"
#include "CFrame.h"
#include "Glowmere2.h"
#include "offscreen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr float kRate = 44100.0f;
constexpr VstInt32 kBlock = 512;

VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The effect with its editor open on an offscreen frame: with no display to
// connect to, the toolkit paints only its back buffer.
class OpenEditor
{
public:
    OpenEditor()
    {
        unsetenv("DISPLAY");
        effect = std::make_unique<Glowmere2>(quietHost, Glowmere2Parts {&ADEditor::make});
        effect->setSampleRate(kRate);
        effect->setBlockSize(kBlock);
        effect->resume();
        editor = static_cast<ADEditor*>(effect->getEditor());
        opened = editor && editor->open(&parentToken);
        for (auto& channel : input)
            channel.assign(kBlock, 0.0f);
        for (auto& channel : output)
            channel.assign(kBlock, 0.0f);
    }
    ~OpenEditor()
    {
        if (editor)
            editor->close();
    }

    bool isOpen() const { return opened && editor->getFrame(); }
    VSTGUI::CFrame* frame() const { return editor->getFrame(); }

    // One block of a 1 kHz tone whose level sweeps -40..+2 dBFS over 64
    // blocks, so that needles, read-outs and the clip light keep changing.
    void feed()
    {
        const double db = -40.0 + 42.0 * static_cast<double>(blocks % 64) / 63.0;
        const double amplitude = std::pow(10.0, db / 20.0);
        for (VstInt32 i = 0; i < kBlock; ++i) {
            const double t = static_cast<double>(blocks * kBlock + i) / kRate;
            const auto value = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * t));
            input[0][static_cast<size_t>(i)] = value;
            input[1][static_cast<size_t>(i)] = -value;
        }
        float* in[] = {input[0].data(), input[1].data()};
        float* out[] = {output[0].data(), output[1].data()};
        effect->processReplacing(in, out, kBlock);
        ++blocks;
    }

    std::unique_ptr<Glowmere2> effect;
    ADEditor* editor = nullptr;

private:
    int parentToken = 0; // any parent: without a display the frame stays offscreen
    bool opened = false;
    long blocks = 0;
    std::vector<float> input[2];
    std::vector<float> output[2];
};

// The editor open and painted once, or the benchmark skipped.
bool ready(benchmark::State& state, OpenEditor& open)
{
    if (!open.isOpen()) {
        state.SkipWithError("the editor did not open");
        return false;
    }
    VSTGUI::offscreen::render(open.frame());
    return true;
}

void fullRedraw(benchmark::State& state)
{
    OpenEditor open;
    if (!ready(state, open))
        return;
    double pixels = 0;
    for (auto _ : state) {
        open.frame()->invalid();
        const VSTGUI::CRect painted = VSTGUI::offscreen::render(open.frame());
        pixels = painted.getWidth() * painted.getHeight();
        benchmark::DoNotOptimize(pixels);
    }
    state.counters["pixels"] = pixels;
}

void meterTick(benchmark::State& state)
{
    OpenEditor open;
    if (!ready(state, open))
        return;
    const uint64_t before = open.editor->getRefreshCount();
    for (auto _ : state) {
        state.PauseTiming();
        open.feed();
        state.ResumeTiming();
        // The host's editor idle: paints what the previous tick marked, then
        // feeds both meters from the history the block just wrote.
        open.editor->idle();
    }
    state.counters["refreshes"] = static_cast<double>(open.editor->getRefreshCount() - before);
}

BENCHMARK(fullRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(meterTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
