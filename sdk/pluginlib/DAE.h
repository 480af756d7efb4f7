// What the library knows of its host: the services it was opened with, the
// bundle folder it was opened from, and the DAE calls answered through them.
#pragma once

#include "HostInterface.h"

#include <cstdint>
#include <string>

// 0 and the host's answer, or an error code; kFicErrNoGestalt without a host.
int32_t FicGestalt(OSType selector, int32_t* answer);
// Samples per real-time call, or an error code; kFicErrNoQuantum without a host.
int32_t FicGetMaximumRTASQuantum();

dpl::HostServices* GetPlugInHost();
void SetPlugInHost(dpl::HostServices* host);

// The folder NewMachOPlugIn was handed; empty before that.
const std::string& GetPlugInBundleFolder();
void SetPlugInBundleFolder(const std::string& folder);
