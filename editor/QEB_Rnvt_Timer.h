// The editor's heartbeat: a repeating timer of 1/30 s on the run loop of the
// thread that opens the window, calling the editor's idle. createTimer and
// destroyTimer (CPresetSystemEditor.h) are all the rest of the editor uses.
#pragma once

#include <RunLoop.h>

#include <memory>

class AEffGUIEditor;

// 1/30 s as a single-precision number, the interval the meters are drawn at.
inline constexpr double kEditorTimerInterval = 0.03333333507180214;
static_assert(static_cast<float>(1.0 / 30.0) == kEditorTimerInterval);

// What the run loop calls. It outlives the timer object while a tick runs;
// once its editor is cleared it does nothing.
class QEB_Rnvt_TimerListener
{
public:
    explicit QEB_Rnvt_TimerListener(AEffGUIEditor* editor) : mEditor(editor) {}
    void setEditor(AEffGUIEditor* editor) { mEditor = editor; }
    void timerProc();

private:
    AEffGUIEditor* mEditor;
};

class QEB_Rnvt_Timer
{
public:
    // Schedules the repeating timer on the calling thread's run loop.
    explicit QEB_Rnvt_Timer(AEffGUIEditor* editor);
    // Clears the listener's editor first, then stops the timer, so that no
    // tick reaches the editor afterwards, also when this runs inside a tick.
    ~QEB_Rnvt_Timer();
    QEB_Rnvt_Timer(const QEB_Rnvt_Timer&) = delete;
    QEB_Rnvt_Timer& operator=(const QEB_Rnvt_Timer&) = delete;

    bool isRunning() const { return mTimer.IsValid(); }

private:
    std::shared_ptr<QEB_Rnvt_TimerListener> mListener;
    qeb::os::Timer mTimer;
};
