#include "QEB_Rnvt_Timer.h"

#include "CPresetSystemEditor.h"

void QEB_Rnvt_TimerListener::timerProc()
{
    if (mEditor)
        mEditor->idle();
}

QEB_Rnvt_Timer::QEB_Rnvt_Timer(AEffGUIEditor* editor)
    : mListener(std::make_shared<QEB_Rnvt_TimerListener>(editor))
{
    // The run loop's copy of the callback holds the listener, never this
    // object: releasing the handle's owner is what stops the timer.
    std::shared_ptr<QEB_Rnvt_TimerListener> listener = mListener;
    mTimer = qeb::os::RunLoop::Current().AddTimer(kEditorTimerInterval, kEditorTimerInterval,
                                                  [listener] { listener->timerProc(); });
}

QEB_Rnvt_Timer::~QEB_Rnvt_Timer()
{
    mListener->setEditor(nullptr);
    mTimer.Invalidate();
}

void* createTimer(AEffGUIEditor* editor)
{
    return new QEB_Rnvt_Timer(editor);
}

void destroyTimer(void* handle)
{
    delete static_cast<QEB_Rnvt_Timer*>(handle);
}
