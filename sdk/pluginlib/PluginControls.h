// Host controls: what the host shows, automates and stores for a process.
// A control's value is always a 32-bit control value; the classes say how it
// maps to a number and a text.
#pragma once

#include "ControlValue.h"

#include <atomic>
#include <cstdint>
#include <string>

class CPluginControl
{
public:
    CPluginControl(long id, const char* names, bool automatable);
    virtual ~CPluginControl();

    long GetID() const { return id_; }
    const std::string& GetNames() const { return names_; }
    bool IsAutomatable() const { return automatable_; }

    // The value and its store count are the fields of a control that threads
    // share: the render thread reads the master bypass and sets controls from
    // automation while the main thread sets them for the host. Sequentially
    // consistent, so that a value read tells the store count of before it.
    int32_t GetValue() const { return value_.load(); }
    // Stores a value without telling anyone; the process's SetControlValue is
    // the road that reaches the effect.
    virtual void StoreValue(int32_t value);

    // The library stores a value and then has the process follow it
    // (ApplyControlValue): two steps, between which the control holds the
    // new value while the effect does not yet. Code that compares a control
    // with the effect on another thread takes the store count before the
    // value and again before it acts: while a store is being followed the
    // value stands as stored, and a count that changed tells of a store that
    // came between.
    struct StoreCount
    {
        uint32_t begun = 0;     // followed stores so far, wrapping
        uint32_t following = 0; // of them, not yet followed to the end
        bool operator==(const StoreCount&) const = default;
    };
    StoreCount GetStoreCount() const;
    // Around a store the library makes and follows, from before the store
    // until the following returned.
    void BeginFollowedStore();
    void EndFollowedStore();
    virtual int32_t GetDefaultValue() const = 0;
    // 0 for a continuous control.
    virtual long GetNumSteps() const = 0;
    // At most maxChars characters and a terminator.
    virtual void GetValueString(char* text, long maxChars, int32_t controlValue) = 0;

private:
    long id_;
    std::string names_;
    bool automatable_;
    std::atomic<int32_t> value_ {0};
    // begun in the upper half, following in the lower: one word, so that
    // one read gives both.
    std::atomic<uint64_t> storeCount_ {0};
};

// A control over a range of doubles, shown with a number of digits, a unit
// and a display prefix.
class CPluginControl_Continuous : public CPluginControl
{
public:
    CPluginControl_Continuous(long id, const char* names, double min, double max, double defaultValue,
                              bool automatable, PrefixRange prefixes = {});

    double GetMin() const { return min_; }
    double GetMax() const { return max_; }
    long GetDisplayDigits() const { return digits_; }
    void SetDisplayDigits(long digits) { digits_ = digits; }
    const std::string& GetUnit() const { return unit_; }
    void SetUnit(const std::string& unit) { unit_ = unit; }
    PrefixRange GetPrefixRange() const { return prefixes_; }

    int32_t GetDefaultValue() const override;
    long GetNumSteps() const override { return 0; }
    virtual int32_t ContinuousToControl(double value) const;
    virtual double ControlToContinuous(int32_t controlValue) const;
    void GetValueString(char* text, long maxChars, int32_t controlValue) override;

private:
    double min_;
    double max_;
    double default_;
    long digits_ = 2;
    std::string unit_;
    PrefixRange prefixes_;
};

class CPluginControl_Linear : public CPluginControl_Continuous
{
public:
    CPluginControl_Linear(long id, const char* names, double min, double max, double step, double defaultValue,
                          bool automatable, PrefixRange prefixes = {});

    long GetNumSteps() const override { return steps_; }

private:
    long steps_;
};

// Two states: control value 0 is off, 1 is on.
class CPluginControl_OnOff : public CPluginControl
{
public:
    CPluginControl_OnOff(long id, const char* names, bool defaultOn, bool automatable, const char* onText = nullptr,
                         const char* offText = nullptr);

    int32_t GetDefaultValue() const override { return defaultOn_ ? 1 : 0; }
    long GetNumSteps() const override { return 2; }
    void StoreValue(int32_t value) override;
    void GetValueString(char* text, long maxChars, int32_t controlValue) override;

private:
    bool defaultOn_;
    std::string onText_;
    std::string offText_;
};
