// Host entry points answer codes, never exceptions: a library error gives its
// code, anything else kPlugInErrUnexpected.
#pragma once

#include "PlugInTypes.h"

template <class Body>
int32_t Guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const CDAEError& error) {
        // A library error that carries 0 must not read as success.
        return error.GetErrorCode() != kPlugInNoErr ? error.GetErrorCode() : kPlugInErrUnexpected;
    } catch (...) {
        return kPlugInErrUnexpected;
    }
}
