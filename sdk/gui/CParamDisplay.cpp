#include "CParamDisplay.h"

#include "CBitmap.h"
#include "CDrawContext.h"

#include <cstdio>

namespace VSTGUI {

CParamDisplay::CParamDisplay(const CRect& rect, CBitmap* background, int32_t s)
    : CControl(rect, nullptr, 0, background), fontID(kNormalFont), style(s)
{
    fontID->remember();
}

CParamDisplay::CParamDisplay(const CParamDisplay& other)
    : CControl(other),
      stringConvert(other.stringConvert),
      fontID(other.fontID),
      fontColor(other.fontColor),
      backColor(other.backColor),
      frameColor(other.frameColor),
      horiTxtAlign(other.horiTxtAlign),
      backOffset(other.backOffset),
      style(other.style),
      antialias(other.antialias)
{
    fontID->remember();
}

CParamDisplay::~CParamDisplay() { fontID->forget(); }

void CParamDisplay::setFont(CFontRef font)
{
    if (!font)
        return;
    font->remember();
    fontID->forget();
    fontID = font;
    setDirty(true);
}

void CParamDisplay::drawBack(CDrawContext* context)
{
    if (pBackground) {
        pBackground->draw(context, size, backOffset);
    } else if (backColor.alpha != 0) {
        context->setFillColor(backColor);
        context->drawRect(size, kDrawFilled);
    }
    if (!(style & kNoFrame) && frameColor.alpha != 0) {
        context->setLineWidth(1);
        context->setLineStyle(kLineSolid);
        context->setFrameColor(frameColor);
        context->drawRect(size, kDrawStroked);
    }
}

void CParamDisplay::drawText(CDrawContext* context, const char* text)
{
    if (!text || !*text)
        return;
    context->setFont(fontID);
    context->setFontColor(fontColor);
    context->drawString(text, size, horiTxtAlign, antialias);
}

void CParamDisplay::draw(CDrawContext* context)
{
    if (context) {
        drawBack(context);
        if (!(style & (kNoTextStyle | kNoDrawStyle))) {
            char text[256] = {};
            if (stringConvert)
                stringConvert(value, text);
            else
                std::snprintf(text, sizeof(text), "%2.2f", value);
            text[sizeof(text) - 1] = 0; // a converter that filled everything still ends here
            drawText(context, text);
        }
    }
    setDirty(false);
}

} // namespace VSTGUI
