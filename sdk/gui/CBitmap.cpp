#include "CBitmap.h"

#include "CDrawContext.h"
#include "resources.h"

#include <cairo.h>

namespace VSTGUI {

CBitmap::CBitmap(const CResourceDescription& desc) : resource(desc)
{
    image = loadResourceImage(desc.id);
    if (image) {
        width = cairo_image_surface_get_width(image);
        height = cairo_image_surface_get_height(image);
    }
}

CBitmap::CBitmap(CCoord w, CCoord h) : resource(0)
{
    if (!isDrawableCoordinate(w) || !isDrawableCoordinate(h) || w < 1 || h < 1 || w * h > 1 << 26)
        return;
    image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        image = nullptr;
        return;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

CBitmap::~CBitmap()
{
    if (image)
        cairo_surface_destroy(image);
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset, float alpha)
{
    if (context && image)
        context->drawSurface(image, dest, offset, alpha);
}

} // namespace VSTGUI
