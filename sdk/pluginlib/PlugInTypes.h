// The plain types, codes and error values of the Plug-In Library.
#pragma once

#include <cstdint>

using OSType = uint32_t;

// Four-character code, first character in the most significant byte.
constexpr OSType FourCC(const char (&text)[5])
{
    return (static_cast<OSType>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<OSType>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<OSType>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<OSType>(static_cast<unsigned char>(text[3]));
}

// Error codes answered to the host.
enum : int32_t
{
    kPlugInNoErr = 0,
    kPlugInErrNoProcessGroup = -7003, // the group factory gave nothing
    kPlugInErrUnexpected = -7401,     // any failure that carries no code of its own
    kPlugInErrBadIndex = -7010,
    kPlugInErrNoSuchChunk = -7011,
    kPlugInErrBadChunk = -7012,
    kPlugInErrNoSideChain = -7013,
    kPlugInErrAlreadyOpen = -7014,
    kPlugInErrNoProcess = -7015,     // a type's factory gave nothing
    kFicErrNoGestalt = -2812,          // FicGestalt without a host to ask
    kFicErrNoQuantum = -2802,          // FicGetMaximumRTASQuantum without a host to ask
};

// The library's error object: carries the code that reaches the host.
class CDAEError
{
public:
    explicit CDAEError(int32_t code) : code_(code) {}
    int32_t GetErrorCode() const { return code_; }

private:
    int32_t code_;
};

// Raises a library error when the condition is a failure code.
inline void ThrowIfError(int32_t code)
{
    if (code != kPlugInNoErr)
        throw CDAEError(code);
}

struct Point
{
    int16_t v;
    int16_t h;
};

struct Rect
{
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

enum : uint16_t
{
    kNullEvent = 0,
    kMouseDownEvent = 1,
};

struct EventRecord
{
    uint16_t what;
    uint32_t message;
    uint32_t when;
    Point where;
    uint16_t modifiers;
};

// A window of the host's window system (a qeb::os::Window of sdk/os).
using WindowRef = void*;

// The graphics port a host hands a process for its view: the window it
// belongs to, as far as anything in this system needs to know.
struct GrafPort
{
    WindowRef window;
};
using GrafPtr = GrafPort*;

inline WindowRef GetWindowFromPort(GrafPtr port)
{
    return port ? port->window : nullptr;
}

// Effect-type kinds, as processes read them from their type.
enum EEffectTypeKind : int32_t
{
    kRTASEffectType = 0,
    kAudioSuiteEffectType = 1,
};

// Stem formats of DefineStemFormats.
enum EStemFormat : int32_t
{
    kStemMono = 0,
    kStemStereo = 1,
};

// Gestalt selectors the library itself answers.
enum : int32_t
{
    kGestaltSideChain = 5,     // answered with the input channel count + 1
    kGestaltTypeVersion = 21,  // answered with the value the type was made with
    kGestaltQuery32 = 32,      // answered with the SetGestalt32 value
};

constexpr int32_t kNoSideChain = -42;
constexpr int32_t kMaxConnections = 48;
