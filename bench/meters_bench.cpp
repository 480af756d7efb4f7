// What one refresh tick of the editor's two needle meters costs: new values
// into both, then the frame paints what became dirty, offscreen. The art is
// synthetic, of the sizes the editor's layout uses.
#include <CBitmap.h>
#include <CFrame.h>
#include <COldVuMeter2.h>
#include <offscreen.h>
#include <resources.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace VSTGUI;

namespace {

void registerSolid(int32_t id, int32_t width, int32_t height, uint32_t argb)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, argb);
    registerPixelResource(id, width, height, pixels.data());
}

COldVuMeter2* makeMeter(CCoord x, CControlListener* listener)
{
    auto* led = new CBitmap(9903);
    auto* face = new CBitmap(9901);
    auto* cover = new CBitmap(9902);
    CRect size(x, 31, x + face->getWidth(), 31 + face->getHeight());
    CRect ledAt(x + 58, 83, x + 70, 95);
    CRect peak(x + 74, 85, x + 119, 95), vu(x + 9, 85, x + 58, 95);
    auto* meter = new COldVuMeter2(size, listener, 30, face, cover, ledAt, CPoint(x, 100), led, CPoint(x + 64, 110),
                                   3, 62, 47, 62, peak, vu);
    led->forget();
    face->forget();
    cover->forget();
    return meter;
}

class Silent : public CControlListener
{
public:
    void valueChanged(CControl*) override {}
};

void BM_MeterRefreshTick(benchmark::State& state)
{
    registerSolid(9901, 128, 90, 0xFFE8E0C8);
    registerSolid(9902, 128, 21, 0x80302820);
    registerSolid(9903, 12, 36, 0xFF40C040);
    Silent listener;
    auto* frame = new CFrame(CRect(0, 0, 440, 420), nullptr, nullptr);
    COldVuMeter2* meters[] = {makeMeter(50, &listener), makeMeter(260, &listener)};
    for (COldVuMeter2* meter : meters)
        frame->addView(meter);
    offscreen::render(frame);
    double phase = 0;
    for (auto _ : state) {
        // The levels move every tick, and the clip LED changes now and then.
        phase += 0.1;
        const float level = static_cast<float>(0.5 + 0.5 * std::sin(phase));
        for (COldVuMeter2* meter : meters) {
            meter->setValues(level * 1.5484f, level > 0.95f ? 1.f : 0.f, level, level, level * 7.8684f);
            meter->setValue(1e-6f);
            meter->setDirty(true);
        }
        frame->idle();
        benchmark::DoNotOptimize(offscreen::render(frame));
    }
    frame->close();
    for (int32_t id : {9901, 9902, 9903})
        unregisterResource(id);
}
BENCHMARK(BM_MeterRefreshTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
