// The bundle's entry points. They are exported by each plug-in build, which
// links this library.
#include "DAE.h"
#include "EffectGroup.h"
#include "Guarded.h"
#include "HostInterface.h"

extern "C" __attribute__((visibility("default"))) int32_t NewMachOPlugIn(const char* bundleFolder,
                                                                         dpl::HostServices* host,
                                                                         dpl::IProcessGroup** group)
{
    if (group)
        *group = nullptr;
    if (gProcessGroup)
        return kPlugInErrAlreadyOpen;
    SetPlugInBundleFolder(bundleFolder ? bundleFolder : "");
    SetPlugInHost(host);
    CEffectGroup* made = nullptr;
    const int32_t error = Guarded([&] {
        made = CreateProcessGroup();
        if (!made)
            return static_cast<int32_t>(kPlugInErrNoProcessGroup);
        gProcessGroup = made;
        made->Initialize();
        return static_cast<int32_t>(kPlugInNoErr);
    });
    if (error != kPlugInNoErr) {
        gProcessGroup = nullptr;
        delete made;
        SetPlugInHost(nullptr);
        SetPlugInBundleFolder("");
        return error;
    }
    if (group)
        *group = made;
    return kPlugInNoErr;
}

extern "C" __attribute__((visibility("default"))) int32_t CloseMachOPlugIn()
{
    CEffectGroup* group = gProcessGroup;
    gProcessGroup = nullptr;
    delete group;
    SetPlugInHost(nullptr);
    SetPlugInBundleFolder("");
    return kPlugInNoErr;
}
