// The description of an X visual, looked up among the depths a screen allows.
#pragma once

#include <xcb/xcb.h>

namespace qeb::os {

inline xcb_visualtype_t* FindXcbVisual(const xcb_screen_t* screen, xcb_visualid_t id)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == id)
                return visuals.data;
    return nullptr;
}

} // namespace qeb::os
