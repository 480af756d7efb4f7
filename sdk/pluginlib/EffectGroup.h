// The process group: the one object per opened bundle that names the product
// and its maker to the host and owns the effect types and their processes.
#pragma once

#include "HostInterface.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CEffectType;
class CEffectProcess;

namespace DOA {
// The root of the library's objects: lets the library delete any of them
// through a base pointer.
class CUnknown
{
public:
    virtual ~CUnknown() = default;
};
} // namespace DOA

class CProcessGroupInterface
{
public:
    virtual ~CProcessGroupInterface() = default;
    virtual void Initialize() = 0;
};

// The lock the library holds while it serves the host on the main thread.
// YieldToHost releases it completely and takes it back as often as before.
class CGroupLock
{
public:
    void Lock();
    void Unlock();
    int ReleaseAll();
    void Reacquire(int depth);

private:
    std::recursive_mutex mutex_;
    int depth_ = 0; // guarded by mutex_
};

class CProcessGroup : public CProcessGroupInterface, public dpl::IProcessGroup, public DOA::CUnknown
{
public:
    CProcessGroup();
    ~CProcessGroup() override;

    void SetGroupName(const char* names, long groupNumber);
    void SetManufacturerName(const char* names, OSType manufacturerCode);
    void AddGestalt(int32_t selector);

    const std::string& GetGroupNames() const { return groupNames_; }
    long GetGroupNumber() const { return groupNumber_; }
    const std::string& GetManufacturerNames() const { return manufacturerNames_; }
    OSType GetManufacturerCode() const { return manufacturerCode_; }
    bool HasGestalt(int32_t selector) const;

    CGroupLock& GetLock() { return lock_; }
    // Lets host events run, with the group lock released meanwhile.
    void YieldToHost();

    // dpl::IProcessGroup
    int32_t HostGetName(char* text, long maxChars) override;
    int32_t HostGetManufacturerName(char* text, long maxChars) override;
    OSType HostGetManufacturerCode() override { return manufacturerCode_; }
    bool HostGestalt(int32_t selector, int32_t* answer) override;
    int32_t HostGetNumEffectTypes() override { return 0; }
    dpl::IEffectType* HostGetEffectType(long) override { return nullptr; }

private:
    std::string groupNames_;
    long groupNumber_ = 0;
    std::string manufacturerNames_;
    OSType manufacturerCode_ = 0;
    std::vector<int32_t> gestalts_;
    CGroupLock lock_;
};

class CDSPProcessGroup : public CProcessGroup
{
public:
    ~CDSPProcessGroup() override;
    // Creates the group's lists, then asks for the effect types.
    void Initialize() override;

    // The group owns the type from here on.
    void AddEffectType(CEffectType* type);
    long GetNumEffectTypes() const { return static_cast<long>(types_.size()); }
    CEffectType* GetEffectType(long index) const;

    // The processes the host made of the group's types: the library owns them.
    void AdoptProcess(CEffectProcess* process);
    void DeleteProcess(CEffectProcess* process);
    long GetNumProcesses() const { return static_cast<long>(processes_.size()); }

    int32_t HostGetNumEffectTypes() override { return static_cast<int32_t>(types_.size()); }
    dpl::IEffectType* HostGetEffectType(long index) override;

protected:
    virtual void CreateEffectTypes() = 0;

private:
    std::vector<std::unique_ptr<CEffectType>> types_;
    std::vector<CEffectProcess*> processes_;
    bool initialized_ = false;
};

class CEffectGroup : public CDSPProcessGroup
{
protected:
    void CreateEffectTypes() override = 0;
};

// The one group of the opened bundle, null while none is open.
extern CEffectGroup* gProcessGroup;

// Made by the plug-in: the group NewMachOPlugIn opens. Null when nothing could
// be made. A plain C name, so that a build can ask its linker for it by name.
extern "C" CEffectGroup* CreateProcessGroup();

// Holds the open group's lock for a scope, when a group is open.
class CGroupLockScope
{
public:
    CGroupLockScope();
    ~CGroupLockScope();
    CGroupLockScope(const CGroupLockScope&) = delete;
    CGroupLockScope& operator=(const CGroupLockScope&) = delete;

private:
    CProcessGroup* group_;
};
