// Effect types: what the host offers the user, each with the factory that
// makes a process whenever the host instantiates the type.
#pragma once

#include "HostInterface.h"

#include <string>
#include <vector>

class CEffectProcess;
class CDSPProcessGroup;

using ProcessFactory = CEffectProcess* (*)();

class CEffectType : public dpl::IEffectType
{
public:
    CEffectType(OSType typeCode, OSType productCode, int32_t typeVersion, EEffectTypeKind kind);
    virtual ~CEffectType();

    void DefineTypeNames(const char* names);
    void AddGestalt(int32_t selector);
    void SetGestalt32(int32_t value);
    void DefineStemFormats(int32_t input, int32_t output, int32_t reserved);
    void SetProcessFactory(ProcessFactory factory, long reserved);

    OSType GetTypeCode() const { return typeCode_; }
    OSType GetProductCode() const { return productCode_; }
    int32_t GetTypeVersion() const { return typeVersion_; }
    EEffectTypeKind GetKind() const { return kind_; }
    const std::string& GetTypeNames() const { return names_; }
    int32_t GetNumInputs() const;
    int32_t GetNumOutputs() const;
    bool HasGestalt(int32_t selector) const;
    bool HasSideChain() const { return HasGestalt(kGestaltSideChain); }

    void SetGroup(CDSPProcessGroup* group) { group_ = group; }

    // The type whose process is being constructed on this thread, for the
    // library's process constructors; null outside HostCreateProcess.
    static const CEffectType* TypeBeingMade();

    // dpl::IEffectType
    int32_t HostGetName(char* text, long maxChars) override;
    OSType HostGetTypeCode() override { return typeCode_; }
    OSType HostGetProductCode() override { return productCode_; }
    OSType HostGetManufacturerCode() override;
    int32_t HostGetKind() override { return kind_; }
    int32_t HostGetStemFormats(int32_t* input, int32_t* output) override;
    int32_t HostGetNumInputs() override { return GetNumInputs(); }
    int32_t HostGetNumOutputs() override { return GetNumOutputs(); }
    bool HostGestalt(int32_t selector, int32_t* answer) override;
    int32_t HostGetGestaltSelectors(int32_t* selectors, long maxCount) override;
    int32_t HostCreateProcess(dpl::IEffectProcess** process) override;

private:
    OSType typeCode_;
    OSType productCode_;
    int32_t typeVersion_;
    EEffectTypeKind kind_;
    std::string names_;
    std::vector<int32_t> gestalts_;
    int32_t gestalt32_ = 0;
    bool hasGestalt32_ = false;
    int32_t inputStem_ = kStemMono;
    int32_t outputStem_ = kStemMono;
    ProcessFactory factory_ = nullptr;
    CDSPProcessGroup* group_ = nullptr;
};

class CEffectTypeRTAS : public CEffectType
{
public:
    CEffectTypeRTAS(OSType typeCode, OSType productCode, int32_t typeVersion)
        : CEffectType(typeCode, productCode, typeVersion, kRTASEffectType)
    {
    }
};

class CEffectTypeAS : public CEffectType
{
public:
    CEffectTypeAS(OSType typeCode, OSType productCode, int32_t typeVersion)
        : CEffectType(typeCode, productCode, typeVersion, kAudioSuiteEffectType)
    {
    }
};
