// The drawings of the editor art, one function per kind of bitmap.
#pragma once

#include "art_table.h"
#include "paint.h"

namespace qeb::art {

// The needle's angle for a meter value, radians counter-clockwise from +x:
// the meter code's own law, so the printed scale sits under the needle.
double needleAngle(double value);

// A knob frame's pointer angle, radians counter-clockwise from +x: frame 0 at
// 225 degrees (lower left), the last frame at -45 degrees (lower right).
double knobAngle(int frame, int frames);

Surface drawBackground();
Surface drawAbout();

// Any entry of the table but the background, drawn onto `background` where
// the entry says it sits on the panel.
Surface drawEntry(const ArtEntry& entry, cairo_surface_t* background);

} // namespace qeb::art
