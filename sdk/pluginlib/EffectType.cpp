#include "EffectType.h"

#include "ControlValue.h"
#include "EffectGroup.h"
#include "EffectProcess.h"
#include "Guarded.h"

#include <algorithm>

namespace {

thread_local const CEffectType* tTypeBeingMade = nullptr;

class TypeBeingMadeScope
{
public:
    explicit TypeBeingMadeScope(const CEffectType* type) : previous_(tTypeBeingMade) { tTypeBeingMade = type; }
    ~TypeBeingMadeScope() { tTypeBeingMade = previous_; }

private:
    const CEffectType* previous_;
};

int32_t ChannelsOfStem(int32_t stem)
{
    return stem == kStemStereo ? 2 : 1;
}

} // namespace

CEffectType::CEffectType(OSType typeCode, OSType productCode, int32_t typeVersion, EEffectTypeKind kind)
    : typeCode_(typeCode), productCode_(productCode), typeVersion_(typeVersion), kind_(kind)
{
}

CEffectType::~CEffectType() = default;

const CEffectType* CEffectType::TypeBeingMade()
{
    return tTypeBeingMade;
}

void CEffectType::DefineTypeNames(const char* names)
{
    names_ = names ? names : "";
}

void CEffectType::AddGestalt(int32_t selector)
{
    if (!HasGestalt(selector))
        gestalts_.push_back(selector);
}

void CEffectType::SetGestalt32(int32_t value)
{
    gestalt32_ = value;
    hasGestalt32_ = true;
}

void CEffectType::DefineStemFormats(int32_t input, int32_t output, int32_t)
{
    inputStem_ = input;
    outputStem_ = output;
}

void CEffectType::SetProcessFactory(ProcessFactory factory, long)
{
    factory_ = factory;
}

int32_t CEffectType::GetNumInputs() const
{
    return ChannelsOfStem(inputStem_);
}

int32_t CEffectType::GetNumOutputs() const
{
    return ChannelsOfStem(outputStem_);
}

bool CEffectType::HasGestalt(int32_t selector) const
{
    return std::find(gestalts_.begin(), gestalts_.end(), selector) != gestalts_.end();
}

int32_t CEffectType::HostGetName(char* text, long maxChars)
{
    CopyText(SelectNameForm(names_, static_cast<size_t>(std::max(maxChars, 0L))), text, maxChars);
    return kPlugInNoErr;
}

OSType CEffectType::HostGetManufacturerCode()
{
    return group_ ? group_->GetManufacturerCode() : 0;
}

int32_t CEffectType::HostGetStemFormats(int32_t* input, int32_t* output)
{
    if (input)
        *input = inputStem_;
    if (output)
        *output = outputStem_;
    return kPlugInNoErr;
}

bool CEffectType::HostGestalt(int32_t selector, int32_t* answer)
{
    int32_t value = 0;
    if (selector == kGestaltTypeVersion)
        value = typeVersion_;
    else if (selector == kGestaltQuery32 && hasGestalt32_)
        value = gestalt32_;
    else if (!HasGestalt(selector))
        return false;
    else
        value = selector == kGestaltSideChain ? GetNumInputs() + 1 : 1;
    if (answer)
        *answer = value;
    return true;
}

int32_t CEffectType::HostGetGestaltSelectors(int32_t* selectors, long maxCount)
{
    const long count = std::min(static_cast<long>(gestalts_.size()), std::max(maxCount, 0L));
    if (selectors)
        std::copy_n(gestalts_.begin(), count, selectors);
    return static_cast<int32_t>(gestalts_.size());
}

int32_t CEffectType::HostCreateProcess(dpl::IEffectProcess** result)
{
    if (!result)
        return kPlugInErrBadIndex;
    *result = nullptr;
    if (!factory_)
        return kPlugInErrNoProcess;
    CGroupLockScope lock;
    CEffectProcess* process = nullptr;
    const int32_t error = Guarded([&] {
        TypeBeingMadeScope scope(this);
        process = factory_();
        if (!process)
            return static_cast<int32_t>(kPlugInErrNoProcess);
        SetUpProcessFromType(process);
        return static_cast<int32_t>(kPlugInNoErr);
    });
    if (error != kPlugInNoErr) {
        delete process;
        return error;
    }
    if (group_)
        group_->AdoptProcess(process);
    *result = process;
    return kPlugInNoErr;
}
