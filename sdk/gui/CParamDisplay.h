// A read-out: the control's value as text over a background.
#pragma once

#include "CControl.h"
#include "CFontDesc.h"

namespace VSTGUI {

// Style bits of text controls and menus.
enum : int32_t
{
    kNoFrame = 1 << 8,
    kNoDrawStyle = 1 << 9,
    kNoTextStyle = 1 << 10,
    kCheckStyle = 1 << 11,
    kPopupStyle = 1 << 12,
};

class CParamDisplay : public CControl
{
public:
    // Writes the text of `value` (Mac OS Roman, at most 255 bytes) into `text`.
    using StringConvert = void (*)(float value, char* text);

    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    CParamDisplay(const CParamDisplay& other);
    ~CParamDisplay() override;

    void draw(CDrawContext* context) override;

    void setStringConvert(StringConvert convert) { stringConvert = convert; }
    StringConvert getStringConvert() const { return stringConvert; }
    void setFont(CFontRef font);
    CFontRef getFont() const { return fontID; }
    void setFontColor(const CColor& color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    void setBackColor(const CColor& color) { backColor = color; }
    CColor getBackColor() const { return backColor; }
    void setFrameColor(const CColor& color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setHoriAlign(CHoriTxtAlign align) { horiTxtAlign = align; }
    CHoriTxtAlign getHoriAlign() const { return horiTxtAlign; }
    // Where in the background bitmap the read-out's own piece starts.
    void setBackOffset(const CPoint& offset) { backOffset = offset; }
    const CPoint& getBackOffset() const { return backOffset; }
    void setStyle(int32_t newStyle) { style = newStyle; }
    int32_t getStyle() const { return style; }
    void setAntialias(bool state) { antialias = state; }

    CBaseObject* newCopy() const override { return new CParamDisplay(*this); }
    VSTGUI_TYPE_TEST(CParamDisplay, CControl)

protected:
    void drawBack(CDrawContext* context);
    void drawText(CDrawContext* context, const char* text);

    StringConvert stringConvert = nullptr;
    CFontRef fontID;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kTransparentCColor;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    CPoint backOffset;
    int32_t style;
    bool antialias = true;
};

} // namespace VSTGUI
