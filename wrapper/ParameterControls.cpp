#include "ParameterControls.h"

#include "CPluginWrapperInterface.h"
#include "PluginControls.h"

#include <string>

namespace {

constexpr long kFirstParameterControl = 2;
constexpr double kStep = 0.01;

// "3: Release\nRelea\nRel\n": the host shows the longest form that fits.
std::string ControlNames(long index, const char* name)
{
    const std::string text = name;
    return std::to_string(index) + ": " + text + "\n" + text.substr(0, 5) + "\n" + text.substr(0, 3) + "\n";
}

} // namespace

CPluginControl* CreateParameterControl(CPluginWrapperInterface& wrapper, long index)
{
    char name[CPluginWrapperInterface::kTextSize] = {};
    wrapper.GetParameterName(index, name);
    const std::string names = ControlNames(index, name);
    return new CPluginControl_Linear(index + kFirstParameterControl, names.c_str(), 0.0, 1.0, kStep,
                                     wrapper.GetParameter(index), true);
}
