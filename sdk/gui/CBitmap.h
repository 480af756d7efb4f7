// A reference-counted image, loaded by numeric resource ID.
#pragma once

#include "CBaseObject.h"
#include "CGraphicsTypes.h"

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CDrawContext;

class CResourceDescription
{
public:
    CResourceDescription(int32_t resourceId) : id(resourceId) {}
    int32_t id;
};

class CBitmap : public CBaseObject
{
public:
    // A resource that is missing or unreadable gives a bitmap of size 0 x 0
    // whose isLoaded() is false.
    explicit CBitmap(const CResourceDescription& resource);
    // A blank (transparent) bitmap of the given size.
    CBitmap(CCoord width, CCoord height);
    ~CBitmap() override;

    bool isLoaded() const { return image != nullptr; }
    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }
    const CResourceDescription& getResourceDescription() const { return resource; }

    // Draws the part of the bitmap that starts at `offset` into `dest`.
    virtual void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint(0, 0),
                      float alpha = 1.f);

    cairo_surface_t* getSurface() const { return image; }

    VSTGUI_TYPE_TEST(CBitmap, CBaseObject)

private:
    CResourceDescription resource;
    cairo_surface_t* image = nullptr;
    CCoord width = 0;
    CCoord height = 0;
};

} // namespace VSTGUI
