#include "AEffGUIEditor.h"

int32_t AEffGUIEditor::knobMode = VSTGUI::kCircularMode;

AEffGUIEditor::AEffGUIEditor(void* fx, AEffect* record, audioMasterCallback host)
    : effect(fx), hostRecord(record), hostCallback(host)
{
}

AEffGUIEditor::~AEffGUIEditor() = default;

void AEffGUIEditor::setHost(AEffect* record, audioMasterCallback host)
{
    hostRecord = record;
    hostCallback = host;
}

bool AEffGUIEditor::getRect(ERect** out)
{
    if (!out)
        return false;
    *out = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow)
{
    systemWindow = parentWindow;
    return true;
}

void AEffGUIEditor::close() { systemWindow = nullptr; }

void AEffGUIEditor::idle()
{
    // Controls that track the mouse call back in here; one level is enough.
    if (inIdle || !frame)
        return;
    inIdle = true;
    if (VSTGUI::IPlatformFrame* platform = frame->getPlatformFrame())
        platform->processEvents();
    if (frame) {
        frame->idle();
        frame->paintDamage();
    }
    inIdle = false;
}

void AEffGUIEditor::doIdleStuff() { idle(); }

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) { return frame && frame->onKeyDown(keyCode) == 1; }
bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) { return frame && frame->onKeyUp(keyCode) == 1; }
bool AEffGUIEditor::onWheel(float) { return false; }

bool AEffGUIEditor::setKnobMode(int32_t mode)
{
    knobMode = mode;
    return true;
}

void AEffGUIEditor::beginEdit(int32_t index)
{
    if (hostCallback && index >= 0 && index < kHostParameterCount)
        hostCallback(hostRecord, audioMasterBeginEdit, index, 0, nullptr, 0.f);
}

void AEffGUIEditor::endEdit(int32_t index)
{
    if (hostCallback && index >= 0 && index < kHostParameterCount)
        hostCallback(hostRecord, audioMasterEndEdit, index, 0, nullptr, 0.f);
}
