// The five products the wrapper is built for. Every build holds the whole
// table; the build's own row is chosen when the build is linked and read at
// run time through BuildProduct().
#pragma once

#include "PlugInTypes.h"

#include <cstddef>
#include <cstdint>

// Which of the hosted plug-in's pins count as connected.
enum class PinRule
{
    MainPair,             // index 1 or below, inputs and outputs alike
    SideChainOnInputs,    // inputs up to index 3 (main pair and side chain), outputs up to 1
};

struct ProductRow
{
    const char* name;           // also the group's and each type's name
    OSType productCode;
    OSType monoTypeCode;
    OSType stereoTypeCode;
    OSType audioSuiteTypeCode;
    int32_t typeVersion;        // answered to gestalt 21
    bool sideChain;             // gestalt 5 on every type
    const char* hostedFileName; // looked for in the bundle's Resources folder
    PinRule pinRule;
};

inline constexpr ProductRow kProducts[] = {
    {"Qeb Clampwell2", FourCC("QQCL"), FourCC("QCLs"), FourCC("QCLm"), FourCC("QCLa"), 2, true,
     "Qeb Clampwell2.vst", PinRule::SideChainOnInputs},
    {"Qeb Brightwick2", FourCC("QQBW"), FourCC("QBWs"), FourCC("QBWm"), FourCC("QBWa"), 1, false,
     "Qeb Brightwick2.vst", PinRule::MainPair},
    {"Qeb Shutterline2", FourCC("QQSH"), FourCC("QSHs"), FourCC("QSHm"), FourCC("QSHa"), 2, false,
     "Qeb Shutterline2.vst", PinRule::MainPair},
    {"Qeb Phasewarden2", FourCC("QQPH"), FourCC("QPHs"), FourCC("QPHm"), FourCC("QPHa"), 2, false,
     "Qeb Phasewarden2.vst", PinRule::MainPair},
    {"Qeb Lowfenn2", FourCC("QQLF"), FourCC("QLFs"), FourCC("QLFm"), FourCC("QLFa"), 1, false,
     "Qeb Lowfenn2.vst", PinRule::MainPair},
};
inline constexpr size_t kNumProducts = sizeof kProducts / sizeof kProducts[0];

// The maker, the same in every build.
inline constexpr const char* kManufacturerNames = "Larkspire\nQeb";
inline constexpr OSType kManufacturerCode = FourCC("QEBa");

// The row of this build (defined once per build).
const ProductRow& BuildProduct();
