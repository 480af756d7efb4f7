// Drawing on cairo. Coordinates are frame pixels; a context refuses any
// coordinate that is not a finite number of sane size, so no input can put the
// underlying cairo context into its error state.
#pragma once

#include "CBaseObject.h"
#include "CFontDesc.h"
#include "CGraphicsTypes.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CFrame;

class CDrawContext : public CBaseObject
{
public:
    // Draws into `surface` (an image or window surface), which it references.
    explicit CDrawContext(cairo_surface_t* surface);
    ~CDrawContext() override;

    void setLineStyle(CLineStyle style) { lineStyle = style; }
    CLineStyle getLineStyle() const { return lineStyle; }
    void setLineWidth(CCoord width);
    CCoord getLineWidth() const { return lineWidth; }
    void setDrawMode(CDrawMode mode) { drawMode = mode; }
    CDrawMode getDrawMode() const { return drawMode; }
    void setFrameColor(const CColor& color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setFillColor(const CColor& color) { fillColor = color; }
    CColor getFillColor() const { return fillColor; }
    void setFontColor(const CColor& color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }

    // size 0 keeps the font's own size, style -1 its own style.
    void setFont(const CFontDesc* font, const CCoord& size = 0, const int32_t& style = -1);
    const CFontDesc* getFont() const { return &font; }

    // Where this context's coordinates start on the surface; views of nested
    // containers draw in their container's coordinates.
    void setOffset(const CPoint& offset);
    const CPoint& getOffset() const { return offset; }

    void setClipRect(const CRect& clip);
    CRect& getClipRect(CRect& clip) const;
    void resetClipRect();

    void moveTo(const CPoint& point);
    void lineTo(const CPoint& point);
    void drawLine(const CPoint& from, const CPoint& to);
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    // Makes `rect` (whole pixels, within the clip) fully transparent, so that a
    // surface drawn into again starts from nothing there.
    void clearRect(const CRect& rect);

    // `text` is Mac OS Roman, drawn on the rectangle's vertical centre.
    void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText,
                    bool antialias = true);
    CCoord getStringWidth(const char* text);

    // Copies `surface` into `dest`, reading it from `sourceOffset`, at `alpha`.
    void drawSurface(cairo_surface_t* surface, const CRect& dest, const CPoint& sourceOffset, float alpha);

    cairo_t* getCairo() const { return cr; }
    cairo_surface_t* getSurface() const { return surface; }

    VSTGUI_TYPE_TEST(CDrawContext, CBaseObject)

protected:
    void applyColor(const CColor& color);
    void strokeCurrentPath();

    cairo_surface_t* surface;
    cairo_t* cr;
    CRect clipRect;
    CPoint offset;
    CPoint penPosition;
    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kBlackCColor;
    CFontDesc font;
    CCoord lineWidth = 1;
    CLineStyle lineStyle = kLineSolid;
    CDrawMode drawMode = kAliasing;
};

// A drawing surface of its own, in frame coordinates, later copied into
// another context.
class COffscreenContext : public CDrawContext
{
public:
    // Null when the size is not a positive, finite pixel count.
    static COffscreenContext* create(CFrame* frame, CCoord width, CCoord height);

    void beginDraw() {}
    void endDraw();
    // Copies this context's pixels from `sourceOffset` into `destRect` of `dest`.
    void copyFrom(CDrawContext* dest, CRect destRect, CPoint sourceOffset = CPoint(0, 0));

    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }

    VSTGUI_TYPE_TEST(COffscreenContext, CDrawContext)

private:
    COffscreenContext(cairo_surface_t* image, CCoord w, CCoord h);
    CCoord width;
    CCoord height;
};

// True when every coordinate is finite and within the range cairo handles exactly.
bool isDrawableCoordinate(CCoord value);

} // namespace VSTGUI
