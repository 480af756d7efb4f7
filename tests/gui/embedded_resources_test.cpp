#include "test_support.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace testing_support;

namespace {

// fixtures/9401.png, compiled into this program: 3 x 2 pixels, the top row
// red, green, blue, the bottom row white, black and grey at half opacity.
TEST(EmbeddedResourcesTest, PngFilesAreRegisteredUnderTheirNumbersBeforeMain)
{
    auto* bitmap = new CBitmap(9401);
    ASSERT_TRUE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 3);
    EXPECT_EQ(bitmap->getHeight(), 2);

    CFrame* frame = makeFrame(3, 2, kBlackCColor);
    frame->setBackground(bitmap);
    bitmap->forget();
    offscreen::render(frame);
    EXPECT_EQ(offscreen::pixel(frame, 0, 0), opaque(0xFF0000));
    EXPECT_EQ(offscreen::pixel(frame, 1, 0), opaque(0x00FF00));
    EXPECT_EQ(offscreen::pixel(frame, 2, 0), opaque(0x0000FF));
    EXPECT_EQ(offscreen::pixel(frame, 0, 1), opaque(0xFFFFFF));
    EXPECT_EQ(offscreen::pixel(frame, 1, 1), opaque(0x000000));
    EXPECT_EQ(offscreen::pixel(frame, 2, 1), 0x80404040u) << "alpha kept, premultiplied";
    frame->close();
}

} // namespace
