#include "test_support.h"

#include <gtest/gtest.h>

#include <thread>

using namespace VSTGUI;
using namespace testing_support;

namespace {

// Hosts may create plug-in instances, and so load bitmaps and fonts, on
// several threads at once; the resource registry and the font cache are
// shared by all of them.
TEST(ThreadsTest, BitmapsAndFontsLoadFromSeveralThreadsAtOnce)
{
    registerStrip(9501, 4, 4, {0x112233, 0x445566});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) {
                auto* shared = new CBitmap(9501);
                EXPECT_TRUE(shared->isLoaded());
                shared->forget();
                registerStrip(9510 + t, 2, 2, {static_cast<uint32_t>(i)});
                auto* own = new CBitmap(9510 + t);
                EXPECT_EQ(own->getHeight(), 2);
                own->forget();
                CFontDesc font("Helvetica", 10, i % 2 ? kBoldFace : kNormalFace);
                font.getFontFace();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int id = 9501; id < 9514; ++id)
        unregisterResource(id);
}

} // namespace
