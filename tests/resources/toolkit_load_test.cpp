// The plug-in's own bitmap loader reads every committed file, embedded the way
// the plug-in embeds them, at the size the table gives.
#include "art_table.h"

#include "CBitmap.h"

#include <gtest/gtest.h>

namespace {

TEST(ArtThroughTheToolkit, EveryBitmapLoadsByItsIdAtTheTablesSize)
{
    for (const qeb::art::ArtEntry& e : qeb::art::kArt) {
        SCOPED_TRACE(e.id);
        auto* bitmap = new VSTGUI::CBitmap(VSTGUI::CResourceDescription(e.id));
        EXPECT_TRUE(bitmap->isLoaded());
        EXPECT_EQ(bitmap->getWidth(), e.width);
        EXPECT_EQ(bitmap->getHeight(), e.height);
        bitmap->forget();
    }
}

} // namespace
