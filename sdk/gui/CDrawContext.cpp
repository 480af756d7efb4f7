#include "CDrawContext.h"

#include "MacRoman.h"

#include <cairo.h>

#include <string>

namespace VSTGUI {
namespace {

// cairo keeps coordinates as 24.8 fixed point; far beyond the largest window
// they would wrap, so such values are refused like non-finite ones.
constexpr CCoord kCoordinateLimit = 1 << 20;

bool drawable(const CPoint& p) { return isDrawableCoordinate(p.x) && isDrawableCoordinate(p.y); }
bool drawable(const CRect& r)
{
    return isDrawableCoordinate(r.left) && isDrawableCoordinate(r.top) && isDrawableCoordinate(r.right) &&
           isDrawableCoordinate(r.bottom);
}

double channel(uint8_t v) { return v / 255.0; }

} // namespace

bool isDrawableCoordinate(CCoord value) { return std::isfinite(value) && std::fabs(value) <= kCoordinateLimit; }

CDrawContext::CDrawContext(cairo_surface_t* target)
    : surface(cairo_surface_reference(target)), cr(cairo_create(target)), font(*kNormalFont)
{
    resetClipRect();
}

CDrawContext::~CDrawContext()
{
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void CDrawContext::setLineWidth(CCoord width)
{
    if (isDrawableCoordinate(width) && width > 0)
        lineWidth = width;
}

void CDrawContext::setFont(const CFontDesc* newFont, const CCoord& size, const int32_t& style)
{
    if (!newFont)
        return;
    font = *newFont;
    if (size > 0 && isDrawableCoordinate(size))
        font.setSize(size);
    if (style >= 0)
        font.setStyle(style);
}

void CDrawContext::setOffset(const CPoint& newOffset)
{
    if (!drawable(newOffset))
        return;
    CRect clip = clipRect;
    clip.offset(offset.x - newOffset.x, offset.y - newOffset.y);
    offset = newOffset;
    cairo_identity_matrix(cr);
    cairo_translate(cr, offset.x, offset.y);
    setClipRect(clip);
}

void CDrawContext::setClipRect(const CRect& clip)
{
    if (!drawable(clip))
        return;
    clipRect = clip;
    if (clipRect.right < clipRect.left)
        clipRect.right = clipRect.left;
    if (clipRect.bottom < clipRect.top)
        clipRect.bottom = clipRect.top;
    cairo_reset_clip(cr);
    cairo_rectangle(cr, clipRect.left, clipRect.top, clipRect.getWidth(), clipRect.getHeight());
    cairo_clip(cr);
}

CRect& CDrawContext::getClipRect(CRect& clip) const
{
    clip = clipRect;
    return clip;
}

void CDrawContext::resetClipRect()
{
    CRect whole(0, 0, kCoordinateLimit, kCoordinateLimit);
    if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
        whole = CRect(0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    setClipRect(whole);
}

void CDrawContext::applyColor(const CColor& color)
{
    cairo_set_source_rgba(cr, channel(color.red), channel(color.green), channel(color.blue),
                          channel(color.alpha));
}

void CDrawContext::strokeCurrentPath()
{
    applyColor(frameColor);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_antialias(cr, drawMode == kAntiAliasing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (lineStyle == kLineOnOffDash) {
        const double dash[] = {lineWidth, lineWidth};
        cairo_set_dash(cr, dash, 2, 0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_stroke(cr);
}

void CDrawContext::moveTo(const CPoint& point)
{
    if (drawable(point))
        penPosition = point;
}

void CDrawContext::lineTo(const CPoint& point)
{
    if (!drawable(point))
        return;
    // Pixel centres, so that one-pixel lines cover whole pixels.
    cairo_move_to(cr, penPosition.x + 0.5, penPosition.y + 0.5);
    cairo_line_to(cr, point.x + 0.5, point.y + 0.5);
    strokeCurrentPath();
    penPosition = point;
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to)
{
    if (!drawable(from) || !drawable(to))
        return;
    moveTo(from);
    lineTo(to);
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style)
{
    if (!drawable(rect) || rect.isEmpty())
        return;
    if (style == kDrawFilled || style == kDrawFilledAndStroked) {
        cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
        applyColor(fillColor);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_fill(cr);
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked) {
        cairo_rectangle(cr, rect.left + 0.5, rect.top + 0.5, rect.getWidth() - 1, rect.getHeight() - 1);
        strokeCurrentPath();
    }
}

void CDrawContext::clearRect(const CRect& rect)
{
    if (!drawable(rect) || rect.isEmpty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
}

CCoord CDrawContext::getStringWidth(const char* text)
{
    cairo_font_face_t* face = font.getFontFace();
    if (!text || !face)
        return 0;
    const std::string utf8 = macRomanToUtf8(text);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, font.getSize());
    cairo_text_extents_t extents;
    cairo_text_extents(cr, utf8.c_str(), &extents);
    return extents.x_advance;
}

void CDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align, bool antialias)
{
    cairo_font_face_t* face = font.getFontFace();
    if (!text || !face || !drawable(rect))
        return;
    const std::string utf8 = macRomanToUtf8(text);
    if (utf8.empty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, font.getSize());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    cairo_text_extents_t extents;
    cairo_text_extents(cr, utf8.c_str(), &extents);
    cairo_font_extents_t fontExtents;
    cairo_font_extents(cr, &fontExtents);
    double x = rect.left;
    if (align == kCenterText)
        x = rect.left + (rect.getWidth() - extents.x_advance) / 2;
    else if (align == kRightText)
        x = rect.right - extents.x_advance;
    const double y = rect.top + (rect.getHeight() + fontExtents.ascent - fontExtents.descent) / 2;
    cairo_move_to(cr, std::round(x), std::round(y));
    applyColor(fontColor);
    cairo_show_text(cr, utf8.c_str());
    cairo_restore(cr);
}

void CDrawContext::drawSurface(cairo_surface_t* source, const CRect& dest, const CPoint& sourceOffset,
                               float alpha)
{
    if (!source || !drawable(dest) || !drawable(sourceOffset) || dest.isEmpty() || !std::isfinite(alpha))
        return;
    cairo_save(cr);
    cairo_rectangle(cr, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(cr);
    cairo_set_source_surface(cr, source, dest.left - sourceOffset.x, dest.top - sourceOffset.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr, std::clamp(alpha, 0.f, 1.f));
    cairo_restore(cr);
}

COffscreenContext::COffscreenContext(cairo_surface_t* image, CCoord w, CCoord h)
    : CDrawContext(image), width(w), height(h)
{
}

COffscreenContext* COffscreenContext::create(CFrame*, CCoord width, CCoord height)
{
    if (!isDrawableCoordinate(width) || !isDrawableCoordinate(height) || width < 1 || height < 1 ||
        width * height > 1 << 26)
        return nullptr;
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    auto* context = new COffscreenContext(image, static_cast<int>(width), static_cast<int>(height));
    cairo_surface_destroy(image); // the context holds its own reference
    return context;
}

void COffscreenContext::endDraw() { cairo_surface_flush(surface); }

void COffscreenContext::copyFrom(CDrawContext* dest, CRect destRect, CPoint sourceOffset)
{
    if (!dest)
        return;
    cairo_surface_flush(surface);
    dest->drawSurface(surface, destRect, sourceOffset, 1.f);
}

} // namespace VSTGUI
