// The layout table's places as the toolkit's rectangles and points.
#pragma once

#include "EditorLayout.h"

#include <CGraphicsTypes.h>

inline VSTGUI::CRect toCRect(const layout::Rect& r) { return VSTGUI::CRect(r.left, r.top, r.right, r.bottom); }
inline VSTGUI::CPoint toCPoint(const layout::Point& p) { return VSTGUI::CPoint(p.x, p.y); }
