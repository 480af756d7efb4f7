// Helpers of the editor's control tests: a listener that logs begin, change
// and end in the order they come, and an editor stand-in whose knob mode a
// test sets and which records what would reach the host.
#pragma once

#include "../gui/test_support.h"

#include <VSTGUIEditorInterface.h>

#include <vector>

namespace testing_support {

struct ControlEvent
{
    char kind; // 'b' begin, 'v' value changed, 'e' end
    int32_t tag;
    float value;
    bool operator==(const ControlEvent&) const = default;
};

class OrderListener : public VSTGUI::CControlListener
{
public:
    void valueChanged(VSTGUI::CControl* c) override { events.push_back({'v', c->getTag(), c->getValue()}); }
    void controlBeginEdit(VSTGUI::CControl* c) override { events.push_back({'b', c->getTag(), c->getValue()}); }
    void controlEndEdit(VSTGUI::CControl* c) override { events.push_back({'e', c->getTag(), c->getValue()}); }
    std::vector<float> changes() const
    {
        std::vector<float> values;
        for (const ControlEvent& e : events)
            if (e.kind == 'v')
                values.push_back(e.value);
        return values;
    }
    int count(char kind) const
    {
        int n = 0;
        for (const ControlEvent& e : events)
            n += e.kind == kind;
        return n;
    }
    std::vector<ControlEvent> events;
};

class KnobModeEditor : public VSTGUI::VSTGUIEditorInterface
{
public:
    int32_t getKnobMode() const override { return mode; }
    void beginEdit(int32_t index) override { begins.push_back(index); }
    void endEdit(int32_t index) override { ends.push_back(index); }
    int32_t mode = VSTGUI::kLinearMode;
    std::vector<int32_t> begins;
    std::vector<int32_t> ends;
};

} // namespace testing_support
