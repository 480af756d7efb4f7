// Host controls made from the hosted plug-in's parameters. Each parameter
// becomes a linear control whose ends are read off the plug-in's own display,
// an on/off switch, or a stepped control that shows texts learned from the
// plug-in; a configuration table may fix the choice per parameter.
#pragma once

#include "PluginControls.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CPluginWrapperInterface;

// ---- configuration --------------------------------------------------------------

enum EParamConfigKind : uint32_t
{
    kParamConfigLinear = 0,
    kParamConfigLearn = 2,
    kParamConfigOnOff = 3,
    kParamConfigProbe = 99, // any kind not above: decided by probing the display
};

struct ParamConfigEntry
{
    uint32_t kind;
    double min;
    double max;
    double step;
    double defaultValue;
    double digits; // taken as an integer, truncated
    bool automatable;
};

inline constexpr size_t kParamConfigEntries = 1024;

// Indexed by VST parameter index; every entry leaves the choice to probing.
// Parameters past the table are probed as well.
extern const std::array<ParamConfigEntry, kParamConfigEntries> gParamConfigTable;

// ---- the controls ---------------------------------------------------------------

// The plug-in's value 0..1 as the control's range; its text is the display
// range the plug-in showed at 0 and 1, laid out by the library.
class CPluginControl_VST_linear : public virtual CPluginControl_Continuous
{
public:
    CPluginControl_VST_linear(long id, const char* names, double min, double max, double step, double defaultValue,
                              bool automatable, const char* label, PrefixRange prefixes);

    long GetNumSteps() const override { return steps_; }
    void GetValueString(char* text, long maxChars, int32_t controlValue) override;

    long GetParameterIndex() const { return parameterIndex_; }
    double GetDisplayMin() const { return displayMin_; }
    double GetDisplayMax() const { return displayMax_; }

private:
    int32_t steps_;
    int32_t parameterIndex_;
    double displayMin_;
    double displayMax_;
};

// What the two learned-text controls share: one text per step, as the plug-in
// displayed it there.
class CLearnedTextControl : public virtual CPluginControl_Continuous
{
public:
    static constexpr int32_t kMaxTexts = 256;
    static constexpr size_t kTextRoom = 16;
    static constexpr size_t kLearnedLength = 8;

    long GetNumSteps() const override { return count_; }
    void GetValueString(char* text, long maxChars, int32_t controlValue) override = 0;
    int32_t GetCount() const { return count_; }
    double GetStep() const { return step_; }
    // Slot k, or an empty text outside 0..count - 1.
    const char* GetText(long k) const;

protected:
    CLearnedTextControl(double min, double max, double step);

    // Moves the parameter through count evenly spaced values from 0 to 1,
    // keeps what it displays at each, and puts the parameter back.
    // replaceSymbols: a character outside blank..z ends the text with "oo dB",
    // as a plug-in's infinity sign does.
    void LearnTexts(CPluginWrapperInterface& wrapper, bool replaceSymbols);
    // The slot for a control value: truncated, or rounded to the nearest step.
    long SlotFor(int32_t controlValue, bool nearest) const;
    long ParameterIndex() const { return GetID() - 2; }

private:
    char texts_[kMaxTexts][kTextRoom] = {};
    int32_t count_;
    double step_;
};

// The learned texts of a plug-in's parameter; a text that is a plain number
// is laid out by the library with the plug-in's label as unit.
class CPluginControl_VST_Learn : public CLearnedTextControl
{
public:
    CPluginControl_VST_Learn(long id, const char* names, double min, double max, double step, double defaultValue,
                             bool automatable, PrefixRange prefixes);

    void BuildTextTable(CPluginWrapperInterface* wrapper);
    void GetValueString(char* text, long maxChars, int32_t controlValue) override;
};

// The learned texts shown as they are, at the nearest step.
class CQEBPluginControl_Learn : public CLearnedTextControl
{
public:
    CQEBPluginControl_Learn(long id, const char* names, double min, double max, double step, double defaultValue,
                            bool automatable, PrefixRange prefixes);

    void BuildTextTable(CPluginWrapperInterface* wrapper);
    void GetValueString(char* text, long maxChars, int32_t controlValue) override;
};

// ---- the mapping ----------------------------------------------------------------

// The host control of VST parameter index (control ID index + 2), made as the
// configuration table and the plug-in's display decide. Probing moves the
// parameter and puts it back. The caller adds the control to its process.
CPluginControl* MakeParameterControl(CPluginWrapperInterface& wrapper, long index);
// The same with the given configuration entry in place of the table's.
CPluginControl* MakeParameterControl(CPluginWrapperInterface& wrapper, long index, const ParamConfigEntry& entry);

// A parameter's value and its control's value. An on/off control holds 0 or
// 1 rather than a value spread over the 32-bit range, so it maps to 0.0 and
// 1.0 (on from 0.5); every other control spreads 0..1 over the whole range.
int32_t ParameterToControlValue(const CPluginControl* control, float value);
float ControlValueToParameter(const CPluginControl* control, int32_t controlValue);
// Whether a control holding controlValue shows a parameter that holds value:
// the control's value set into the plug-in gives that value, or it is the
// control value that value maps to (most floats have no control value of
// their own, and most control values no float). A host may store any value.
bool ControlShowsParameter(const CPluginControl* control, int32_t controlValue, float value);

// "<index>: <name>\n<first 5>\n<first 3>\n": the forms the host picks from.
std::string ParameterControlNames(long index, const char* name);
