// The counted references the editor's controls hold on their bitmaps; a
// control may be made without one.
#pragma once

#include <CBitmap.h>

inline void rememberBitmap(VSTGUI::CBitmap* bitmap)
{
    if (bitmap)
        bitmap->remember();
}

inline void forgetBitmap(VSTGUI::CBitmap* bitmap)
{
    if (bitmap)
        bitmap->forget();
}
