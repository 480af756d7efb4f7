// The editor's colours: fixed constants shared by its read-outs and meters.
#pragma once

#include <CGraphicsTypes.h>

// Text of the latency read-outs.
inline constexpr VSTGUI::CColor kDarkGreyCColor{90, 85, 70, 255};
// The needle meter's VU needle and its read-outs below 0 dB.
inline constexpr VSTGUI::CColor kBlackNeedleCColor{90, 85, 70, 255};
// The needle meter's PPM needle tip and its read-outs at 0 dB and above.
inline constexpr VSTGUI::CColor kRedNeedleCColor{240, 40, 40, 255};
// The needles of the two-needle dB meter.
inline constexpr VSTGUI::CColor kGreyRedCColor{220, 80, 80, 255};
inline constexpr VSTGUI::CColor kGreyBlackCColor{80, 80, 80, 255};
