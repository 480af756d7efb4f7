/*
 * Keeps the current host pointer and bundle folder for the whole library, and passes the two DAE
 * calls on to that host, or answers with an error code while none is set.
 */
#include "DAE.h"

namespace {

dpl::HostServices* gHost = nullptr;

std::string& BundleFolder()
{
    static std::string folder;
    return folder;
}

} // namespace

int32_t FicGestalt(OSType selector, int32_t* answer)
{
    if (!gHost)
        return kFicErrNoGestalt;
    return gHost->Gestalt(selector, answer);
}

int32_t FicGetMaximumRTASQuantum()
{
    if (!gHost)
        return kFicErrNoQuantum;
    return gHost->GetMaximumRTASQuantum();
}

dpl::HostServices* GetPlugInHost()
{
    return gHost;
}

void SetPlugInHost(dpl::HostServices* host)
{
    gHost = host;
}

const std::string& GetPlugInBundleFolder()
{
    return BundleFolder();
}

void SetPlugInBundleFolder(const std::string& folder)
{
    BundleFolder() = folder;
}
