// The parameter indices of Qeb Glowmere2 by name, apart from the effect
// itself, so that the editor's layout table and the art drawn from it can
// name a control's parameter without the effect's class.
#pragma once

#include <cstdint>

// Index of each parameter, as the host, the editor, the presets and the tests
// count them.
enum Glowmere2Parameter : int32_t
{
    kProcessParam = 0,
    kInputParam = 1,
    kMixParam = 2,
    kOutputParam = 3,
    kSaturationParam = 4,
    kShapeParam = 5,
    kLowOnParam = 6,
    kLowFreqParam = 7,
    kLowWarmthParam = 8,
    kLowLevelParam = 9,
    kHighOnParam = 10,
    kHighFreqParam = 11,
    kHighSoftnessParam = 12,
    kHighLevelParam = 13,
    kOutSaturationParam = 14,
    kPrePostParam = 15,
    // Parameters 16 to 27 are kept and saved but drive nothing.
    kFirstReservedParam = 16,
    // The two indices only the editor and the effect use.
    kBiasParam = 31,
    kParam32 = 32,
};
