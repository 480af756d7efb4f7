// Font descriptions. Faces are found through fontconfig, so "Helvetica" gets
// the installed face that fontconfig names for it (a metric-compatible one on
// most Linux systems).
#pragma once

#include "CBaseObject.h"

#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

namespace VSTGUI {

enum CTxtFace : int32_t
{
    kNormalFace = 0,
    kBoldFace = 1 << 1,
    kItalicFace = 1 << 2,
};

class CFontDesc : public CBaseObject
{
public:
    CFontDesc(const char* name = "Helvetica", double size = 12, int32_t style = kNormalFace);
    CFontDesc(const CFontDesc&) = default;
    CFontDesc& operator=(const CFontDesc&) = default;

    const std::string& getName() const { return name; }
    double getSize() const { return size; }
    void setSize(double newSize) { size = newSize; }
    int32_t getStyle() const { return style; }
    void setStyle(int32_t newStyle) { style = newStyle; }

    // A borrowed face, shared by every description of the same name and style
    // for the life of the process; null when no font at all is installed.
    cairo_font_face_t* getFontFace() const;

    VSTGUI_TYPE_TEST(CFontDesc, CBaseObject)

private:
    std::string name;
    double size;
    int32_t style;
};

using CFontRef = CFontDesc*;

// The two fonts of the editor: 12 px and 9 px Helvetica. They live as long as
// the process; remember/forget on them never frees them.
extern const CFontRef kNormalFont;
extern const CFontRef kNormalFontVerySmall;

} // namespace VSTGUI
