// The hosted plug-in's road back to its process.
#pragma once

class CPluginWrapperCallback
{
public:
    // The plug-in asks for idle time: the process lets the host run.
    virtual void MasterIdle() = 0;
    // The plug-in changed parameter index to value (0..1).
    virtual void ParameterAutomated(long index, float value) = 0;
    // The plug-in's parameters changed as a whole: the process writes the
    // controls that no longer show them.
    virtual void UpdateDisplay() = 0;

protected:
    ~CPluginWrapperCallback() = default;
};
