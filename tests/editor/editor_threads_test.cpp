// Hooks of the effect that arrive on another thread than the window's: they
// never touch a view, and the next idle shows what they changed.
#include "editor_fixture.h"

#include <ADEditor.h>
#include <CAnimKnob3.h>
#include <COldVuMeter2.h>
#include <CQEBOnOffButton.h>
#include <QEB_Rnvt_Timer.h>

#include <CButtons.h>
#include <CTextEdit.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace VSTGUI;
using namespace editor_testing;

namespace {

void* const kParent = reinterpret_cast<void*>(0x1);

class EditorThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        host.setRecording(false);
        effect = std::make_unique<Glowmere2>(RecordingHost::callback, Glowmere2Parts{ADEditor::make});
    }
    ADEditor* editor() const { return static_cast<ADEditor*>(effect->getEditor()); }
    bool open() { return dispatch(*effect, effEditOpen, 0, 0, kParent) != 0; }
    void close() { dispatch(*effect, effEditClose); }
    void tick()
    {
        loop.advance(kEditorTimerInterval);
        dispatch(*effect, effEditIdle);
    }
    template <typename F>
    void onAnotherThread(F f)
    {
        std::thread t(f);
        t.join();
    }

    FakeClockLoop loop;
    SyntheticArt art;
    RecordingHost host;
    std::unique_ptr<Glowmere2> effect;
};

TEST_F(EditorThreads, ParameterFromAnotherThreadShowsAtTheNextIdle)
{
    ASSERT_TRUE(open());
    effect->setParameter(4, 0.2f);
    effect->setParameter(15, 0.1f);
    onAnotherThread([&] {
        effect->setParameter(4, 0.8f);
        effect->setParameter(15, 0.9f);
        effect->setParameter(20, 0.9f);
    });
    EXPECT_FLOAT_EQ(editor()->getKnob(4)->getValue(), 0.2f) << "no view touched off its thread";
    EXPECT_FLOAT_EQ(editor()->getPrePostSwitch()->getValue(), 0.f);
    tick();
    EXPECT_FLOAT_EQ(editor()->getKnob(4)->getValue(), 0.8f);
    EXPECT_FLOAT_EQ(editor()->getPrePostSwitch()->getValue(), 1.f);
    close();
}

TEST_F(EditorThreads, SuspendFromAnotherThreadRestsTheMetersAtTheNextIdle)
{
    ASSERT_TRUE(open());
    COldVuMeter2* left = editor()->getMeter(0);
    left->setValue1(1.f);
    onAnotherThread([&] { editor()->suspend(); });
    EXPECT_FLOAT_EQ(left->getValue1(), 1.f);
    // The suspended effect's history is at rest; the idle applies the rest
    // and then reads it.
    tick();
    EXPECT_LT(left->getValue1(), 1e-6f);
    close();
}

TEST_F(EditorThreads, HooksWhileClosedAreForgottenAtOpen)
{
    onAnotherThread([&] {
        effect->setParameter(4, 0.66f);
        editor()->suspend();
    });
    ASSERT_TRUE(open());
    EXPECT_FLOAT_EQ(editor()->getKnob(4)->getValue(), 0.66f);
    close();
}

// Automation from one thread while the main thread opens, idles and closes
// the window: run under ThreadSanitizer in its build.
TEST_F(EditorThreads, AutomationDuringOpenIdleAndClose)
{
    std::atomic<bool> stop{false};
    std::thread automation([&] {
        uint32_t n = 1;
        while (!stop.load(std::memory_order_relaxed)) {
            n = n * 1664525u + 1013904223u;
            const int index = static_cast<int>(n >> 27) % 28;
            effect->setParameter(index, static_cast<float>(n & 0xFFFF) / 65535.f);
            if ((n & 0xFF) == 0)
                editor()->suspend();
        }
    });
    for (int cycle = 0; cycle < 20; ++cycle) {
        ASSERT_TRUE(open());
        for (int i = 0; i < 5; ++i)
            tick();
        close();
    }
    stop.store(true);
    automation.join();
    ASSERT_TRUE(open());
    tick();
    for (int i : {1, 2, 3, 4, 7, 8, 9, 11, 12, 13})
        EXPECT_FLOAT_EQ(editor()->getKnob(i)->getValue(), effect->getParameter(i)) << i;
    close();
}

// The rocker steps through every preset while the host's automation writes
// "saturation" (4) without pause, with values no preset holds: every notice
// of a step carries the value of the preset stepped to, never the host's.
// Run under ThreadSanitizer in its build.
TEST_F(EditorThreads, RockerStepsUnderAutomationTellOnlyThePresetsValues)
{
    ASSERT_TRUE(open());
    presetstruct factory[kNumPresets];
    effect->copyBankTo(factory);
    for (int sweep = 0; sweep < 3; ++sweep) {
        SCOPED_TRACE(sweep);
        // Each sweep from the factory bank: the host's values land in the
        // presets it passes, and a preset the sweep has not reached yet
        // holds its own.
        effect->copyBankFrom(factory);
        effect->setPresetNo(0);
        std::atomic<bool> stop{false};
        std::thread automation([&] {
            for (uint32_t n = 0; !stop.load(std::memory_order_relaxed); n = (n + 1) % 1000)
                effect->setParameter(4, 0.9f + static_cast<float>(n) * 1e-4f);
        });
        host.setRecording(true);
        for (int64_t preset = 1; preset < kNumPresets; ++preset) {
            host.clear();
            offscreen::click(editor()->getFrame(), CPoint(335, 405));
            ASSERT_EQ(effect->getPresetNo(), preset);
            for (const HostCall& call : host.of(audioMasterAutomate)) {
                ASSERT_TRUE(call.index >= 0 && call.index < kNumPresetValues) << call.index;
                EXPECT_EQ(call.value, factory[preset].values[call.index])
                    << "preset " << preset << ", parameter " << call.index;
            }
        }
        host.setRecording(false);
        stop.store(true);
        automation.join();
    }
    close();
}

// At an end of the range the rocker's step stays on the current preset,
// whose record is the live values, while the host's automation writes every
// parameter without pause from another thread: the step writes no value of
// its own over the host's newer ones and tells the host of none (the name
// and the display update stay). Each automation pass writes all 28 and reads
// them back: only the step could have changed one in between. Run under
// ThreadSanitizer in its build.
TEST_F(EditorThreads, RockerStepThatStaysOnThePresetUnderAutomationWritesAndTellsNothing)
{
    struct End
    {
        const char* name;
        int64_t preset;
        CCoord x; // on the rocker's side that points out of the range
    };
    constexpr int kClicks = 300;
    for (const End& end : {End{"last, next", kNumPresets - 1, 335}, End{"first, previous", 0, 315}}) {
        SCOPED_TRACE(end.name);
        ASSERT_TRUE(open());
        effect->setPresetNo(end.preset);
        char name[kPresetNameLen + 1] = {};
        std::memcpy(name, effect->getPresetBank()[end.preset].name, kPresetNameLen);
        std::atomic<bool> stop{false};
        std::atomic<int> overwritten{0};
        std::atomic<uint32_t> lastPass{0};
        auto hostValue = [](uint32_t pass, int index) {
            return 0.3f + static_cast<float>((pass + static_cast<uint32_t>(index)) % 4096) * 1e-4f;
        };
        std::thread automation([&] {
            for (uint32_t pass = 1; !stop.load(std::memory_order_relaxed); ++pass) {
                for (int i = 0; i < kNumPresetValues; ++i)
                    effect->setParameter(i, hostValue(pass, i));
                for (int i = 0; i < kNumPresetValues; ++i)
                    if (effect->getParameter(i) != hostValue(pass, i))
                        overwritten.fetch_add(1, std::memory_order_relaxed);
                lastPass.store(pass, std::memory_order_relaxed);
            }
        });
        // Each step starts while the automation is on the move: it has just
        // finished a pass and goes on with the next.
        const auto awaitNextPass = [&] {
            const uint32_t pass = lastPass.load(std::memory_order_relaxed);
            while (lastPass.load(std::memory_order_relaxed) == pass)
                std::this_thread::yield();
        };
        host.clear();
        host.setRecording(true);
        for (int click = 0; click < kClicks; ++click) {
            awaitNextPass();
            offscreen::click(editor()->getFrame(), CPoint(end.x, 405));
        }
        host.setRecording(false);
        awaitNextPass();
        stop.store(true);
        automation.join();
        EXPECT_EQ(effect->getPresetNo(), end.preset);
        EXPECT_EQ(host.of(audioMasterAutomate).size(), 0u) << "notices of the host's own values";
        EXPECT_EQ(overwritten.load(), 0) << "host values written over by the step";
        EXPECT_GE(host.of(audioMasterUpdateDisplay).size(), static_cast<size_t>(kClicks))
            << "a display update per step";
        EXPECT_STREQ(editor()->getNameEdit()->getText(), name);
        const uint32_t pass = lastPass.load();
        for (int i = 0; i < kNumPresetValues; ++i)
            EXPECT_EQ(effect->getParameter(i), hostValue(pass, i)) << "the host's newest value of " << i;
        close();
    }
}

} // namespace
