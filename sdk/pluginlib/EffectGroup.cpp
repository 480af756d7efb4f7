/*
 * Keeps a bundle's names, effect types and processes, together with the recursive lock that
 * CGroupLockScope takes for a scope. Initialize has the subclass create its types once; processes
 * come in through AdoptProcess and leave through DeleteProcess or the group's destructor.
 * YieldToHost gives the lock up in full while host events run.
 */
#include "EffectGroup.h"

#include "ControlValue.h"
#include "DAE.h"
#include "EffectProcess.h"
#include "EffectType.h"

#include <algorithm>

CEffectGroup* gProcessGroup = nullptr;

// ---- CGroupLock ---------------------------------------------------------------

void CGroupLock::Lock()
{
    mutex_.lock();
    ++depth_;
}

void CGroupLock::Unlock()
{
    --depth_;
    mutex_.unlock();
}

int CGroupLock::ReleaseAll()
{
    // Only the holder may release; a thread that does not hold the lock has
    // nothing to release and must not wait here.
    if (!mutex_.try_lock())
        return 0;
    // The try_lock added a hold that depth_ does not count. A thread holding the lock twice reads
    // 2 here, drops the extra hold, then unlocks twice; if nobody held it, depth is 0.
    const int depth = depth_;
    mutex_.unlock();
    for (int i = 0; i < depth; ++i)
        Unlock();
    return depth;
}

void CGroupLock::Reacquire(int depth)
{
    for (int i = 0; i < depth; ++i)
        Lock();
}

// The group is remembered, so the destructor unlocks the one that was locked even if gProcessGroup
// has changed since.
CGroupLockScope::CGroupLockScope() : group_(gProcessGroup)
{
    if (group_)
        group_->GetLock().Lock();
}

CGroupLockScope::~CGroupLockScope()
{
    if (group_)
        group_->GetLock().Unlock();
}

// ---- CProcessGroup ------------------------------------------------------------

CProcessGroup::CProcessGroup() = default;
CProcessGroup::~CProcessGroup() = default;

void CProcessGroup::SetGroupName(const char* names, long groupNumber)
{
    groupNames_ = names ? names : "";
    groupNumber_ = groupNumber;
}

void CProcessGroup::SetManufacturerName(const char* names, OSType manufacturerCode)
{
    manufacturerNames_ = names ? names : "";
    manufacturerCode_ = manufacturerCode;
}

void CProcessGroup::AddGestalt(int32_t selector)
{
    if (!HasGestalt(selector))
        gestalts_.push_back(selector);
}

bool CProcessGroup::HasGestalt(int32_t selector) const
{
    return std::find(gestalts_.begin(), gestalts_.end(), selector) != gestalts_.end();
}

void CProcessGroup::YieldToHost()
{
    // All levels must go, since a recursive mutex stays closed to other threads until its last
    // hold is released.
    const int depth = lock_.ReleaseAll();
    if (auto* host = GetPlugInHost())
        host->RunEvents();
    lock_.Reacquire(depth);
}

int32_t CProcessGroup::HostGetName(char* text, long maxChars)
{
    // A negative maxChars would become a huge size_t, so it counts as 0 here; CopyText still sees
    // the negative and writes nothing.
    CopyText(SelectNameForm(groupNames_, static_cast<size_t>(std::max(maxChars, 0L))), text, maxChars);
    return kPlugInNoErr;
}

int32_t CProcessGroup::HostGetManufacturerName(char* text, long maxChars)
{
    CopyText(SelectNameForm(manufacturerNames_, static_cast<size_t>(std::max(maxChars, 0L))), text, maxChars);
    return kPlugInNoErr;
}

bool CProcessGroup::HostGestalt(int32_t selector, int32_t* answer)
{
    if (!HasGestalt(selector))
        return false;
    if (answer)
        *answer = 1;
    return true;
}

// ---- CDSPProcessGroup ---------------------------------------------------------

CDSPProcessGroup::~CDSPProcessGroup()
{
    // Processes first: they belong to the types.
    while (!processes_.empty()) {
        CEffectProcess* process = processes_.back();
        // Taken off the list first, so the list does not point to a process while it is being
        // deleted.
        processes_.pop_back();
        delete process;
    }
    types_.clear();
}

void CDSPProcessGroup::Initialize()
{
    if (initialized_)
        return;
    types_.clear();
    processes_.clear();
    // Set before the types are created, so a nested call returns at once instead of clearing the
    // list being filled.
    initialized_ = true;
    CreateEffectTypes();
}

void CDSPProcessGroup::AddEffectType(CEffectType* type)
{
    if (!type)
        return;
    types_.emplace_back(type);
    type->SetGroup(this);
}

CEffectType* CDSPProcessGroup::GetEffectType(long index) const
{
    if (index < 0 || index >= static_cast<long>(types_.size()))
        return nullptr;
    return types_[static_cast<size_t>(index)].get();
}

dpl::IEffectType* CDSPProcessGroup::HostGetEffectType(long index)
{
    return GetEffectType(index);
}

void CDSPProcessGroup::AdoptProcess(CEffectProcess* process)
{
    if (process)
        processes_.push_back(process);
}

// A process that was never adopted is deleted too; null does nothing.
void CDSPProcessGroup::DeleteProcess(CEffectProcess* process)
{
    const auto it = std::find(processes_.begin(), processes_.end(), process);
    if (it != processes_.end())
        processes_.erase(it);
    delete process;
}
