#include "AEffGUIEditor.h"

#include "CDispatchScope.h"

#include <AudioEffectX.h>
#include <RunLoop.h>

#include <algorithm>
#include <cstddef>

int32_t AEffGUIEditor::knobMode = VSTGUI::kCircularMode;

namespace {

AudioEffectX* hostSide(AudioEffect* effect, int32_t index)
{
    if (index < 0 || index >= AEffGUIEditor::kHostParameterCount)
        return nullptr;
    return dynamic_cast<AudioEffectX*>(effect);
}

} // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* fx) : AEffEditor(fx) {}

AEffGUIEditor::~AEffGUIEditor()
{
    // A subclass closes its window itself; one it left open (a host that
    // destroys the effect first) must not keep its views and child window.
    if (frame) {
        frame->close();
        frame = nullptr;
    }
    // The effect's own destructor lets go of its pointer before deleting us.
    if (effect && effect->getEditor() == this)
        effect->setEditor(nullptr);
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
    openThread = std::this_thread::get_id();
    return true;
}

void AEffGUIEditor::close()
{
    // All the opening set up is taken and the editor closed before anything
    // below can reach the host, which may answer by opening the editor anew
    // (a close there finds nothing left to close): that window is its own,
    // and nothing here touches it.
    VSTGUI::CFrame* closing = frame;
    frame = nullptr;
    forgetWindow();
    AEffEditor::close();
    openThread = {};
    if (!closing)
        return;
    // A text still being edited is kept, as when the window loses the
    // keyboard focus: its edit ends while the frame still works, so the
    // change reaches the effect.
    closing->setFocusView(nullptr);
    // Then the views go; one taken out in the middle of a drag ends its edit.
    closing->close();
}

void AEffGUIEditor::idle()
{
    // Controls that track the mouse call back in here, and so does a timer
    // that idles the editor from inside the pump below; one level is enough.
    if (inIdle || !frame)
        return;
    // The host may close the editor from inside anything below.
    VSTGUI::CDispatchScope dispatch;
    inIdle = true;
    if (VSTGUI::IPlatformFrame* platform = frame->getPlatformFrame())
        platform->processEvents();
    // Timers of this thread's loop fire only here: nothing else pumps it.
    if (frame && std::this_thread::get_id() == openThread)
        qeb::os::RunLoop::Current().Pump();
    if (frame) {
        frame->idle();
        frame->paintDamage();
    }
    inIdle = false;
}

void AEffGUIEditor::doIdleStuff() { idle(); }

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) { return deliverKey(keyCode, true); }
bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) { return deliverKey(keyCode, false); }

bool AEffGUIEditor::deliverKey(VstKeyCode& keyCode, bool down)
{
    // A key is the editor's or the host's from its press on: the release of
    // a key the editor took is "handled" also when the edit it belonged to
    // ended in between (the Return that ends it), and the release of one it
    // left to the host is "not handled", whatever the view makes of it or
    // which modifier was let go first. The view still sees every release.
    const bool held = letGo(keyCode);
    // The host may close the editor from inside a call the key leads to:
    // the frame and its views stay until the key has been handled.
    VSTGUI::CFrame* current = frame;
    if (!current)
        return !down && held;
    VSTGUI::CDispatchScope dispatch;
    if (!down) {
        current->onKeyUp(keyCode);
        return held;
    }
    const bool used = current->onKeyDown(keyCode) == 1;
    if (used)
        hold(keyCode);
    return used;
}

bool AEffGUIEditor::letGo(const VstKeyCode& keyCode)
{
    for (size_t i = 0; i < heldCount; ++i) {
        if (heldKeys[i].character == keyCode.character && heldKeys[i].virt == keyCode.virt) {
            std::copy(heldKeys.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      heldKeys.begin() + static_cast<std::ptrdiff_t>(heldCount),
                      heldKeys.begin() + static_cast<std::ptrdiff_t>(i));
            --heldCount;
            return true;
        }
    }
    return false;
}

void AEffGUIEditor::hold(const VstKeyCode& keyCode)
{
    if (heldCount == kMaxHeldKeys)
        letGo(VstKeyCode{heldKeys[0].character, heldKeys[0].virt, 0});
    heldKeys[heldCount++] = HeldKey{keyCode.character, keyCode.virt};
}

bool AEffGUIEditor::onWheel(float) { return false; }

bool AEffGUIEditor::setKnobMode(VstInt32 mode)
{
    knobMode = mode;
    return true;
}

void AEffGUIEditor::beginEdit(int32_t index)
{
    if (AudioEffectX* fx = hostSide(effect, index))
        fx->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index)
{
    if (AudioEffectX* fx = hostSide(effect, index))
        fx->endEdit(index);
}
