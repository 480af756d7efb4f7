// The toolkit's timers and file dialogs on the OS layer: a run loop on a fake
// clock, pumped by the editor's idle, and a scripted file chooser.
#include "editor_support.h"
#include "test_support.h"

#include <CButtons.h>
#include <CNewFileSelector.h>
#include <COsFileChooser.h>
#include <CRunLoopTimerHost.h>

#include <FileChooser.h>
#include <RunLoop.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using namespace VSTGUI;
using namespace testing_support;

namespace {

// A run loop on a fake clock, current on this thread while the test runs.
class FakeLoop
{
public:
    // Makes the loop current on the constructing thread, which is where timers started later look
    // for it. Each test declares its FakeLoop first, so the loop is there before anything starts a
    // timer and is destroyed after the timer hosts.
    FakeLoop() { loop.MakeCurrent(); }
    void at(double seconds)
    {
        // The clock moves before the pump, since setting the time fires nothing by itself: due
        // timers run only inside Pump().
        clock->Set(seconds);
        loop.Pump();
    }
    // Declared before the loop, whose initializer uses it: members are built in declaration order,
    // so swapping the two would hand the loop an unconstructed pointer.
    std::shared_ptr<qeb::os::FakeClock> clock = std::make_shared<qeb::os::FakeClock>();
    qeb::os::RunLoop loop{clock};
};

class Tick : public ITimerCallback
{
public:
    // Without an action the tick only counts.
    explicit Tick(std::function<void(uint64_t)> action = {}) : action(std::move(action)) {}
    void onTimer(uint64_t id) override
    {
        // Counted before the action runs, so a tick that stops its timer or destroys the timer
        // host still shows up in the count.
        ++count;
        if (action)
            action(id);
    }
    int count = 0;
    std::function<void(uint64_t)> action;
};

// Intervals are in milliseconds while the fake clock is in seconds: a 200 ms timer is not due at
// 0.199, fires at 0.2 and again at 0.4.
TEST(RunLoopTimerHostTest, RepeatsOnTheRunLoopOfItsThread)
{
    FakeLoop fake;
    CRunLoopTimerHost host;
    Tick tick;
    const uint64_t id = host.startTimer(200, &tick);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(fake.loop.TimerCount(), 1u);
    fake.at(0.199);
    EXPECT_EQ(tick.count, 0);
    fake.at(0.2);
    EXPECT_EQ(tick.count, 1);
    fake.at(0.4);
    EXPECT_EQ(tick.count, 2);
    host.stopTimer(id);
    host.stopTimer(id);    // twice: ignored
    host.stopTimer(12345); // unknown: ignored
    // The stopped timer would have been due again by now, so an unchanged count proves the stop.
    fake.at(1.0);
    EXPECT_EQ(tick.count, 2);
    EXPECT_EQ(fake.loop.TimerCount(), 0u);
    // An id of 0 means that no timer was started; a zero interval and a null callback both get it.
    EXPECT_EQ(host.startTimer(0, &tick), 0u);
    EXPECT_EQ(host.startTimer(10, nullptr), 0u);
}

TEST(RunLoopTimerHostTest, OtherThreadsGetNoTimer)
{
    FakeLoop fake;
    CRunLoopTimerHost host;
    Tick tick;
    // Starts at a value that is neither 0 nor changed by accident, so reading 0 afterwards proves
    // that startTimer() answered.
    uint64_t id = 99;
    // MakeCurrent() was called on the test's thread only, so the new thread has no loop to put a
    // timer on. Joining at once orders the write to id before the checks below.
    std::thread([&] { id = host.startTimer(10, &tick); }).join();
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(fake.loop.TimerCount(), 0u);
}

TEST(RunLoopTimerHostTest, TimerStoppedInsideItsOwnTickNeverFiresAgain)
{
    FakeLoop fake;
    CRunLoopTimerHost host;
    // The tick stops the timer by the id it is handed. At 0.01 it fires once; the pumps at 0.02
    // and 0.05 would fire it again if the host rearmed it after the callback.
    Tick tick([&](uint64_t id) { host.stopTimer(id); });
    host.startTimer(10, &tick);
    fake.at(0.01);
    fake.at(0.02);
    fake.at(0.05);
    EXPECT_EQ(tick.count, 1);
    EXPECT_EQ(host.activeTimers(), 0u);
}

TEST(RunLoopTimerHostTest, TimerStoppedByAnotherTickOfTheSamePumpNeverFires)
{
    FakeLoop fake;
    CRunLoopTimerHost host;
    // Captured by reference because the second timer's id is known only after the first timer has
    // been started.
    uint64_t second = 0;
    Tick later;
    Tick first([&](uint64_t) { host.stopTimer(second); });
    host.startTimer(10, &first);
    second = host.startTimer(10, &later);
    fake.at(0.01); // both due at once; the first goes first
    fake.at(0.02);
    // The first timer keeps repeating, and its second tick stops an id that is already gone, which
    // is ignored.
    EXPECT_EQ(first.count, 2);
    EXPECT_EQ(later.count, 0);
}

TEST(RunLoopTimerHostTest, HostDestroyedInsideATickStopsEveryTimer)
{
    FakeLoop fake;
    // Held by pointer so that a tick can destroy the host while that same host is delivering it.
    auto host = std::make_unique<CRunLoopTimerHost>();
    Tick other;
    Tick killer([&](uint64_t) { host.reset(); });
    host->startTimer(10, &killer);
    host->startTimer(10, &other);
    // Both timers are due in this pump. The killer was started first, so the host is gone before
    // the other's turn, and the pump must neither call it nor go back to the host.
    fake.at(0.01);
    fake.at(0.02);
    EXPECT_EQ(killer.count, 1);
    EXPECT_EQ(other.count, 0);
    EXPECT_EQ(fake.loop.TimerCount(), 0u);
}

// --- through a frame and the editor's idle ------------------------------------

VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // Answers the version query as a VST 2.4 host and gives 0 to everything else.
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A 40 x 20 editor that is one rocker switch.
struct RockerEditorTest
{
    // The editor's callback captures this struct's address, so an instance must stay where it was
    // built. The listener has to outlive the rocker that reports to it.
    RecordingListener listener;
    CRockerSwitch* rocker = nullptr;
    // The callback runs on effEditOpen, so rocker is null until then. The effect is not deleted
    // here: each test ends by dispatching effClose, which does it.
    EditorEffect* effect = new EditorEffect(quietHost, 40, 20, [this](CFrame* frame) {
        rocker = new CRockerSwitch(CRect(0, 0, 40, 20), &listener, 1001, 20, nullptr);
        frame->addView(rocker);
    });
};

TEST(RunLoopTimerHostTest, WheelReturnRunsWhenTheHostIdlesTheEditor)
{
    FakeLoop fake;
    RockerEditorTest t;
    t.effect->dispatch(effEditOpen);
    EXPECT_TRUE(offscreen::wheel(t.effect->frame(), CPoint(10, 10), 1));
    EXPECT_FLOAT_EQ(t.rocker->getValue(), -1.f);
    EXPECT_EQ(fake.loop.TimerCount(), 1u) << "the frame's timers are the run loop's";
    fake.clock->Set(0.199);
    t.effect->dispatch(effEditIdle);
    EXPECT_FLOAT_EQ(t.rocker->getValue(), -1.f);
    fake.clock->Set(0.2);
    EXPECT_FLOAT_EQ(t.rocker->getValue(), -1.f) << "nothing fires until the host idles the editor";
    t.effect->dispatch(effEditIdle);
    EXPECT_FLOAT_EQ(t.rocker->getValue(), 0.f);
    EXPECT_EQ(fake.loop.TimerCount(), 0u);
    ASSERT_EQ(t.listener.reports.size(), 2u);
    EXPECT_FLOAT_EQ(t.listener.reports[1].value, 0.f);

    // Closed with a wheel step pending: the timer goes with the frame.
    offscreen::wheel(t.effect->frame(), CPoint(10, 10), -1);
    // The third report is the wheel step just made. Closing removes the return timer, so the idle
    // at 1.0 s adds no fourth.
    t.effect->dispatch(effEditClose);
    EXPECT_EQ(fake.loop.TimerCount(), 0u);
    fake.clock->Set(1.0);
    t.effect->dispatch(effEditIdle);
    EXPECT_EQ(t.listener.reports.size(), 3u);
    t.effect->dispatch(effClose);
}

// Closes the editor from inside its own timer's tick, as a host may when the
// editor's idle work ends the window.
class ClosingTick : public ITimerCallback
{
public:
    // Closing destroys the frame and its timer host under the running tick. This object belongs to
    // the test and outlives both.
    void onTimer(uint64_t) override
    {
        ++count;
        // Goes through the effect's record, as a host would; record must be set before the first
        // tick.
        record->dispatcher(record, effEditClose, 0, 0, nullptr, 0);
    }
    AEffect* record = nullptr;
    int count = 0;
};

TEST(RunLoopTimerHostTest, EditorClosedInsideATickOfItsFramesTimer)
{
    FakeLoop fake;
    RockerEditorTest t;
    AEffect* record = t.effect->getAeffect();
    t.effect->dispatch(effEditOpen);
    ClosingTick closing;
    closing.record = record;
    Tick other;
    // Good only until the idle below closes the editor; after that the test asks the effect for
    // its frame again and gets null.
    CFrame* frame = t.effect->frame();
    frame->getTimerHost()->startTimer(10, &closing);
    frame->getTimerHost()->startTimer(10, &other);
    fake.clock->Set(0.01);
    t.effect->dispatch(effEditIdle);
    EXPECT_EQ(closing.count, 1);
    EXPECT_EQ(other.count, 0) << "its frame's host was gone before its turn";
    EXPECT_EQ(t.effect->frame(), nullptr);
    EXPECT_EQ(fake.loop.TimerCount(), 0u);
    fake.clock->Set(0.05);
    // Pumps the loop directly instead of idling the closed editor, so a timer left on the loop
    // would still show itself.
    fake.loop.Pump();
    EXPECT_EQ(closing.count, 1);
    t.effect->dispatch(effClose);
}

// --- file dialogs -------------------------------------------------------------

class FileChooserAdapterTest : public ::testing::Test
{
protected:
    // The process-wide chooser points at a member of the fixture, so TearDown() has to reset it
    // before the fixture goes away.
    void SetUp() override { qeb::os::SetFileChooser(&scripted); }
    void TearDown() override
    {
        qeb::os::SetFileChooser(nullptr);
        frame->close();
    }
    qeb::os::ScriptedFileChooser scripted;
    CFrame* frame = makeFrame(10, 10);
};

// Of the two file types given, the request carries the default one, "QEB Bank" with "qbk", and not
// "Any", which was added first.
TEST_F(FileChooserAdapterTest, SaveRequestBecomesOneQuestionToTheOsChooser)
{
    scripted.QueueAnswer("/home/u/banks/warm.qbk");
    CNewFileSelector* selector = CNewFileSelector::create(frame, CNewFileSelector::kSelectSaveFile);
    selector->setTitle("Save bank");
    selector->setInitialDirectory("/home/u/banks/");
    selector->setDefaultSaveName("warm.qbk");
    selector->addFileExtension(CFileExtension("Any", "txt"));
    selector->setDefaultExtension(CFileExtension("QEB Bank", "qbk"));
    ASSERT_TRUE(selector->runModal()) << "no chooser of the frame's own: the OS one";
    ASSERT_EQ(selector->getNumSelectedFiles(), 1u);
    EXPECT_STREQ(selector->getSelectedFile(0), "/home/u/banks/warm.qbk");
    selector->forget();
    ASSERT_EQ(scripted.Requests().size(), 1u);
    const qeb::os::FileChooserRequest& asked = scripted.Requests()[0];
    EXPECT_EQ(asked.mode, qeb::os::FileChooserMode::Save);
    EXPECT_EQ(asked.title, "Save bank");
    EXPECT_EQ(asked.startDirectory, "/home/u/banks/");
    EXPECT_EQ(asked.defaultName, "warm.qbk");
    EXPECT_EQ(asked.typeDescription, "QEB Bank");
    EXPECT_EQ(asked.extension, "qbk");
}

// The first run gets an empty answer, a cancel, and the second a path that is not absolute. Both
// reach the chooser, hence two requests, yet neither leaves a selected file.
TEST_F(FileChooserAdapterTest, CancelAndRelativeAnswersChooseNothing)
{
    scripted.QueueAnswer(std::nullopt);
    scripted.QueueAnswer("relative.qeb");
    CNewFileSelector* selector = CNewFileSelector::create(frame, CNewFileSelector::kSelectFile);
    EXPECT_FALSE(selector->runModal());
    EXPECT_FALSE(selector->runModal());
    EXPECT_EQ(selector->getNumSelectedFiles(), 0u);
    selector->forget();
    ASSERT_EQ(scripted.Requests().size(), 2u);
    EXPECT_EQ(scripted.Requests()[0].mode, qeb::os::FileChooserMode::Open);
    EXPECT_EQ(scripted.Requests()[0].extension, "") << "no file type: any file";
}

// An OS chooser that has nothing to show a dialog with.
class NoDialogChooser final : public qeb::os::FileChooser
{
public:
    // Returns a usable path on purpose: if the selector asked despite HasDialog() being false, the
    // run would succeed and the checks would fail.
    std::optional<std::string> Choose(const qeb::os::FileChooserRequest&) override
    {
        ++asked;
        return "/never.qeb";
    }
    bool HasDialog() const override { return false; }
    int asked = 0;
};

// Both cases make runModal() return false, so hadNoDialog() is what tells them apart. No answer is
// queued for the first run, which the scripted chooser treats as a cancel.
TEST_F(FileChooserAdapterTest, NoDialogIsToldApartFromACancel)
{
    CNewFileSelector* selector = CNewFileSelector::create(frame, CNewFileSelector::kSelectFile);
    EXPECT_FALSE(selector->runModal()) << "the scripted chooser cancels";
    EXPECT_FALSE(selector->hadNoDialog());

    NoDialogChooser none;
    qeb::os::SetFileChooser(&none);
    EXPECT_FALSE(selector->runModal());
    EXPECT_TRUE(selector->hadNoDialog());
    EXPECT_EQ(none.asked, 0) << "nothing to ask with";
    EXPECT_EQ(selector->getNumSelectedFiles(), 0u);

    // Puts the fixture's chooser back before the local one goes out of scope, and shows that a
    // later successful run clears the flag.
    qeb::os::SetFileChooser(&scripted);
    scripted.QueueAnswer("/a.qeb");
    EXPECT_TRUE(selector->runModal());
    EXPECT_FALSE(selector->hadNoDialog()) << "each run tells its own";
    selector->forget();
}

// Both choosers are scripted, so their request lists show which one was asked: one request for the
// frame's own, none for the process-wide one.
TEST_F(FileChooserAdapterTest, AGivenChooserIsAskedInsteadOfTheProcesss)
{
    qeb::os::ScriptedFileChooser own;
    own.QueueAnswer("/tmp/a.qeb");
    COsFileChooser adapter(&own);
    frame->setFileChooser(&adapter);
    CNewFileSelector* selector = CNewFileSelector::create(frame);
    EXPECT_TRUE(selector->runModal());
    selector->forget();
    EXPECT_EQ(own.Requests().size(), 1u);
    EXPECT_TRUE(scripted.Requests().empty());
}

} // namespace
