// The host control made for one parameter of the hosted plug-in.
#pragma once

class CPluginControl;
class CPluginWrapperInterface;

// The control with ID index + 2 for the plug-in's parameter index, named
// after the parameter in the host's three name forms. For now every
// parameter becomes a linear control over the plug-in's own 0..1.
CPluginControl* CreateParameterControl(CPluginWrapperInterface& wrapper, long index);
