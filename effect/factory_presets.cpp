#include "factory_presets.h"

#include <algorithm>
#include <cstring>

// Columns: process, input, mix, output, saturation, shape, lowOn, lowFreq,
// lowWarmth, lowLevel, highOn, highFreq, highSoftness, highLevel, outSaturation,
// pre/post. Each value is the float nearest the decimal written, which is why
// shapes read 0.142857 rather than 1/7.
const FactoryPreset kFactoryPresets[kFactoryPresetCount] = {
    {"Current", {1.0f, 0.5f, 1.0f, 0.5f, 0.2f, 0.142857f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"Default", {1.0f, 0.5f, 1.0f, 0.5f, 0.2f, 0.142857f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"preamp1", {1.0f, 0.5f, 1.0f, 0.5f, 0.75f, 0.142857f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"preamp2", {1.0f, 0.5f, 1.0f, 0.5f, 0.35f, 0.571429f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"mix1", {1.0f, 0.5f, 1.0f, 0.5f, 0.2f, 0.714286f, 1.0f, 0.5f, 0.09f, 0.42f, 1.0f, 0.14f, 0.35f, 0.62f, 0.0f, 1.0f}},
    {"mix2", {1.0f, 0.5f, 1.0f, 0.5f, 0.3f, 0.571429f, 1.0f, 0.38f, 0.11f, 0.5f, 1.0f, 0.6f, 0.37f, 0.7f, 0.0f, 1.0f}},
    {"mix3", {1.0f, 0.5f, 1.0f, 0.5f, 0.3f, 0.571429f, 1.0f, 0.42f, 0.16f, 0.5f, 1.0f, 0.66f, 0.5f, 0.5f, 0.0f, 1.0f}},
    {"mix4", {1.0f, 0.5f, 1.0f, 0.5f, 0.35f, 0.571429f, 1.0f, 0.77f, 0.11f, 0.4f, 1.0f, 0.18f, 0.43f, 0.71f, 0.0f, 1.0f}},
    {"mastering1", {1.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.142857f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"mastering2", {1.0f, 0.5f, 1.0f, 0.5f, 0.3f, 0.142857f, 1.0f, 0.33f, 0.33f, 0.4f, 1.0f, 0.5f, 0.25f, 0.6f, 0.0f, 1.0f}},
    {"mastering3", {1.0f, 0.5f, 1.0f, 0.5f, 0.32f, 0.142857f, 1.0f, 0.66f, 0.06f, 0.5f, 1.0f, 0.16f, 0.2f, 0.55f, 0.0f, 1.0f}},
    {"mastering4", {1.0f, 0.5f, 1.0f, 0.5f, 0.25f, 0.571429f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"mastering5", {1.0f, 0.5f, 1.0f, 0.5f, 0.22f, 0.571429f, 1.0f, 0.33f, 0.35f, 0.35f, 1.0f, 0.5f, 0.39f, 0.66f, 0.0f, 1.0f}},
    {"mastering6", {1.0f, 0.5f, 1.0f, 0.5f, 0.22f, 0.571429f, 1.0f, 0.66f, 0.1f, 0.5f, 1.0f, 0.166f, 0.25f, 0.6f, 0.0f, 1.0f}},
    {"mastering tape boost 1", {1.0f, 0.5f, 1.0f, 0.47f, 0.33f, 0.571429f, 1.0f, 0.33f, 0.1f, 0.52f, 1.0f, 1.0f, 0.2f, 0.62f, 0.0f, 1.0f}},
    {"mastering tape boost 2", {1.0f, 0.5f, 1.0f, 0.49f, 0.15f, 0.857143f, 1.0f, 0.33f, 0.1f, 0.48f, 1.0f, 1.0f, 0.2f, 0.6f, 0.0f, 1.0f}},
    {"mastering tape boost 3", {1.0f, 0.5f, 1.0f, 0.49f, 0.2f, 0.857143f, 1.0f, 0.19f, 0.15f, 0.5f, 1.0f, 1.0f, 0.2f, 0.54f, 0.0f, 1.0f}},
    {"hot valve1", {1.0f, 0.5f, 1.0f, 0.5f, 1.0f, 0.142857f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"hot valve2", {1.0f, 0.5f, 1.0f, 0.5f, 0.875f, 0.285714f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"hot valve3", {1.0f, 0.5f, 1.0f, 0.5f, 0.75f, 0.428571f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"hot tape1", {1.0f, 0.5f, 1.0f, 0.5f, 0.4f, 0.571429f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"hot tape2", {1.0f, 0.5f, 1.0f, 0.5f, 0.4f, 0.714286f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"hot tape3", {1.0f, 0.5f, 1.0f, 0.5f, 0.4f, 0.857143f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"contour1", {1.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.33f, 0.66f, 0.5f, 1.0f, 0.33f, 0.5f, 1.0f, 0.0f, 1.0f}},
    {"contour2", {1.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.4f, 0.5f, 0.5f, 1.0f, 0.17f, 0.5f, 1.0f, 0.0f, 1.0f}},
    {"big bass1", {1.0f, 0.35f, 1.0f, 0.5f, 0.6f, 0.285714f, 1.0f, 0.6f, 0.2f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"big bass2", {1.0f, 0.1f, 1.0f, 0.5f, 0.65f, 0.714286f, 1.0f, 0.6f, 0.2f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"bottom end 1", {1.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.31f, 0.15f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"bottom end 2", {1.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.28f, 0.12f, 0.6f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"bottom end 3", {1.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.16f, 0.16f, 0.65f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"loop1", {1.0f, 0.5f, 1.0f, 0.5f, 1.0f, 0.428571f, 1.0f, 0.6f, 0.16f, 0.4f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f}},
    {"loop2", {1.0f, 0.5f, 1.0f, 0.5f, 0.75f, 0.714286f, 1.0f, 1.0f, 0.16f, 0.22f, 1.0f, 0.0f, 0.5f, 0.83f, 0.0f, 1.0f}},
    {"digital", {1.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
    {"Fat Kick - QVR", {1.0f, 0.5f, 0.75f, 0.5f, 0.35f, 0.857f, 1.0f, 0.3333f, 0.25f, 0.5625f, 1.0f, 0.0f, 0.6f, 0.3333f, 0.0f, 1.0f}},
    {"Warm Snare - QVR", {1.0f, 0.5f, 0.8f, 0.5f, 0.75f, 0.428571f, 1.0f, 0.667f, 0.25f, 0.583333f, 1.0f, 0.25f, 0.6f, 0.60417f, 0.0f, 1.0f}},
};

bool fillFactoryPreset(int slot, char (&name)[kPresetRecordNameSize],
                       float (&values)[kPresetRecordValueCount])
{
    if (slot < 0 || slot >= kFactoryPresetCount)
        return false;
    const FactoryPreset& preset = kFactoryPresets[slot];
    std::memset(name, 0, sizeof name);
    std::memcpy(name, preset.name, std::min(std::strlen(preset.name), sizeof name));
    for (int i = 0; i < kPresetRecordValueCount; ++i)
        values[i] = i < kFactoryValueCount ? preset.values[i] : 0.0f;
    return true;
}
