/*
 * Checks who owns views and bitmaps in the toolkit by watching reference counts and a count of
 * live views. Objects start with one reference; a parent takes over a view's, while a view adds
 * its own to a background bitmap. The fixture registers bitmap 9001 and zeroes the live count
 * before each test. The last tests cover bitmaps that are missing, decoded from PNG data or
 * broken.
 */
#include "test_support.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace testing_support;

namespace {

// Counts live instances, so that a test can prove every view was freed.
class CountedView : public CView
{
public:
    explicit CountedView(const CRect& r) : CView(r) { ++alive; }
    ~CountedView() override { --alive; }
    // Shared by all tests in the program, so SetUp() resets it to keep one test's leftovers out of
    // the next.
    static inline int alive = 0;
};

class RefcountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerStrip(9001, 4, 4, {0xFF0000});
        CountedView::alive = 0;
    }
    void TearDown() override { unregisterResource(9001); }
};

TEST_F(RefcountTest, ObjectStartsWithOneReferenceAndLastForgetDeletes)
{
    auto* view = new CountedView(CRect(0, 0, 1, 1));
    EXPECT_EQ(view->getNbReference(), 1);
    view->remember();
    EXPECT_EQ(view->getNbReference(), 2);
    view->forget();
    EXPECT_EQ(CountedView::alive, 1);
    view->forget();
    EXPECT_EQ(CountedView::alive, 0);
}

// The count goes from 1 for the creator to 2 with the view and 3 with its copy, which shares the
// bitmap instead of duplicating it. Each view returns its reference when it goes.
TEST_F(RefcountTest, ViewHoldsOneReferenceOnItsBackground)
{
    auto* bitmap = new CBitmap(9001);
    ASSERT_TRUE(bitmap->isLoaded());
    auto* view = new CView(CRect(0, 0, 4, 4));
    view->setBackground(bitmap);
    EXPECT_EQ(bitmap->getNbReference(), 2);
    auto* copy = static_cast<CView*>(view->newCopy());
    EXPECT_EQ(bitmap->getNbReference(), 3);
    view->forget();
    copy->forget();
    EXPECT_EQ(bitmap->getNbReference(), 1);
    bitmap->forget();
}

TEST_F(RefcountTest, ContainerTakesOverTheCreationReference)
{
    CFrame* frame = makeFrame(10, 10);
    auto* view = new CountedView(CRect(0, 0, 5, 5));
    ASSERT_TRUE(frame->addView(view));
    EXPECT_EQ(view->getNbReference(), 1);
    EXPECT_FALSE(frame->addView(view)) << "a view has one parent";
    // With false the view is detached but its reference goes back to the caller, so it stays alive
    // and can be added again. Closing the frame then frees it.
    EXPECT_TRUE(frame->removeView(view, false));
    EXPECT_EQ(CountedView::alive, 1);
    EXPECT_FALSE(view->isAttached());
    ASSERT_TRUE(frame->addView(view));
    frame->close();
    EXPECT_EQ(CountedView::alive, 0);
}

// Each cycle takes six references on the bitmap, one for the frame and five for the views. If none
// came back, the count would end at 601 instead of 1.
TEST_F(RefcountTest, HundredOpenCloseCyclesLeaveNothingBehind)
{
    auto* bitmap = new CBitmap(9001);
    for (int cycle = 0; cycle < 100; ++cycle) {
        CFrame* frame = makeFrame(50, 50);
        frame->setBackground(bitmap);
        for (int i = 0; i < 5; ++i) {
            auto* view = new CountedView(CRect(i, i, i + 10, i + 10));
            view->setBackground(bitmap);
            frame->addView(view);
        }
        offscreen::render(frame);
        frame->close();
    }
    EXPECT_EQ(CountedView::alive, 0);
    EXPECT_EQ(bitmap->getNbReference(), 1);
    bitmap->forget();
}

// A bitmap without a resource is still a real object of size 0 x 0 that has to be released.
TEST_F(RefcountTest, MissingResourceIsDetectable)
{
    auto* bitmap = new CBitmap(4242);
    EXPECT_FALSE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 0);
    EXPECT_EQ(bitmap->getHeight(), 0);
    bitmap->forget();
}

TEST_F(RefcountTest, PngResourceDecodesWithoutADisplay)
{
    // A 2 x 1 PNG: one red pixel, one blue.
    static const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0x00, 0x04, 0xff, 0x01, 0x07, 0x00, 0x01, 0xff, 0xe2, 0x23, 0x9e, 0x59, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    registerPngResource(9002, png, sizeof(png));
    auto* bitmap = new CBitmap(9002);
    ASSERT_TRUE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 2);
    EXPECT_EQ(bitmap->getHeight(), 1);
    bitmap->forget();

    // Five bytes cannot hold even a PNG signature, so loading must fail without a crash.
    static const unsigned char broken[] = {0x89, 0x50, 0x4e, 0x47, 0x00};
    registerPngResource(9003, broken, sizeof(broken));
    auto* bad = new CBitmap(9003);
    EXPECT_FALSE(bad->isLoaded());
    bad->forget();
    // TearDown() removes only 9001, so the test takes its own two resources out of the registry.
    unregisterResource(9002);
    unregisterResource(9003);
}

} // namespace
