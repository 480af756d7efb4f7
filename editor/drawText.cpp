#include "drawText.h"

using namespace VSTGUI;

void drawText(CDrawContext* context, const CRect& rect, const CFontDesc* font, CHoriTxtAlign align, CColor color,
              const char* text)
{
    if (!context)
        return;
    context->setFont(font, 0, kNormalFace);
    context->setFontColor(color);
    context->drawString(text, rect, align, true);
}
