// The step of a circular knob drag that both of the editor's knobs take.
#pragma once

// The value for the pointer's angle value `v`: it follows the pointer, but a
// jump of more than half the range means the pointer crossed the gap between
// the ends, and the value stays pinned at the end it came from. `startValue`
// follows the value while it is not pinned.
inline float circularDragValue(float& startValue, float v, float vmin, float vmax)
{
    const float half = (vmax - vmin) * 0.5f;
    if (startValue - v > half)
        return vmax;
    if (v - startValue > half)
        return vmin;
    startValue = v;
    return v;
}
