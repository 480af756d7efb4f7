// One line of text in a rectangle, in a given font and colour, anti-aliased:
// the read-outs of the editor's meters.
#pragma once

#include <CDrawContext.h>

// The font is used at its own size with the plain style.
void drawText(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect, const VSTGUI::CFontDesc* font,
              VSTGUI::CHoriTxtAlign align, VSTGUI::CColor color, const char* text);
