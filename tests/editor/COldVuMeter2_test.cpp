#include "meter_test_support.h"

#include <COldVuMeter2.h>
#include <EditorColours.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

using namespace VSTGUI;
using namespace testing_support;
using namespace meter_support;

namespace {

constexpr int32_t kFaceId = 9151, kCoverId = 9152, kLedId = 9153, kHoleFaceId = 9154;
constexpr uint32_t kFace = 0xFFFFFF, kCover = 0x2040C0, kLit = 0x00E000, kHeld = 0xE0E000, kOff = 0x303030;
constexpr uint32_t kBackground = 0x000000;

// The left meter of the editor's layout, with the read-outs moved to the top
// of the face, where no needle passes, so that needle probes never meet text.
const CRect kSize(50, 31, 178, 121);
const CPoint kPivot(114, 110);
const CRect kLed(108, 83, 120, 95);
const CPoint kCoverAt(50, 100);
const CRect kPeakText(124, 33, 169, 43);
const CRect kVuText(59, 33, 108, 43);

constexpr double deg(double d) { return d * std::numbers::pi / 180; }

class OldVuMeter2Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerStrip(kFaceId, 128, 90, {kFace});
        registerStrip(kCoverId, 128, 21, {kCover});
        registerStrip(kLedId, 12, 12, {kLit, kHeld, kOff});
        // A face with a see-through band, rows 20 to 39.
        std::vector<uint32_t> hole(128 * 90, 0xFF000000u | kFace);
        for (int y = 20; y < 40; ++y)
            for (int x = 0; x < 128; ++x)
                hole[y * 128 + x] = 0;
        registerPixelResource(kHoleFaceId, 128, 90, hole.data());
        frame = makeFrame(450, 420, colourOf(kBackground));
    }
    void TearDown() override
    {
        frame->close();
        for (int32_t id : {kFaceId, kCoverId, kLedId, kHoleFaceId})
            unregisterResource(id);
    }

    COldVuMeter2* make(const CRect& size = kSize, CPoint coverAt = kCoverAt, const CRect& led = kLed,
                       int32_t faceId = kFaceId, CControlListener* l = nullptr)
    {
        CBitmap* face = keeper.load(faceId);
        CBitmap* cover = keeper.load(kCoverId);
        CBitmap* ledStrip = keeper.load(kLedId);
        CRect peak = kPeakText, vu = kVuText;
        peak.offset(size.left - kSize.left, size.top - kSize.top);
        vu.offset(size.left - kSize.left, size.top - kSize.top);
        const CPoint pivot = kPivot + CPoint(size.left - kSize.left, size.top - kSize.top);
        return new COldVuMeter2(size, l ? l : &listener, 30, face, cover, led, coverAt, ledStrip, pivot, 3, 62, 47,
                                62, peak, vu);
    }
    COldVuMeter2* add(COldVuMeter2* meter)
    {
        frame->addView(meter);
        return meter;
    }
    // Draws the meter as the refresh does: marked dirty, then painted.
    void paint(COldVuMeter2* meter)
    {
        meter->setDirty(true);
        frame->idle();
        offscreen::render(frame);
    }
    Rgb at(Pixel p) { return rgbAt(frame, p.x, p.y); }
    Rgb at(int x, int y) { return rgbAt(frame, x, y); }

    CFrame* frame = nullptr;
    RecordingListener listener;
    BitmapKeeper keeper;
};

// --- construction ---

TEST_F(OldVuMeter2Test, ConstructionKeepsTheFaceSizeTheRadiiLessOneAndRestingValues)
{
    // A fractional place: the face and the LED start at whole pixels.
    COldVuMeter2* meter = make(CRect(50.7, 31.9, 300, 300), kCoverAt, CRect(108.6, 83.2, 109, 84));
    EXPECT_EQ(meter->getFaceRect(), CRect(50, 31, 178, 121)) << "the face bitmap gives the extent";
    EXPECT_EQ(meter->getViewSize(), CRect(50.7, 31.9, 300, 300));
    EXPECT_EQ(meter->getLedRect(), CRect(108, 83, 120, 95));
    EXPECT_EQ(meter->getLedOffset(0), CPoint(0, 0));
    EXPECT_EQ(meter->getLedOffset(1), CPoint(0, 12));
    EXPECT_EQ(meter->getLedOffset(2), CPoint(0, 24));
    EXPECT_EQ(meter->getVuNeedleStart(), 2.f);
    EXPECT_EQ(meter->getVuNeedleEnd(), 61.f);
    EXPECT_EQ(meter->getPpmNeedleStart(), 46.f);
    EXPECT_EQ(meter->getPpmNeedleEnd(), 61.f);
    EXPECT_EQ(meter->getValue1(), 1e-8f);
    EXPECT_EQ(meter->getValue2(), 1e-8f);
    EXPECT_EQ(meter->getValue3(), 1e-8f);
    EXPECT_EQ(meter->getPeakTextValue(), 0.0);
    EXPECT_EQ(meter->getVUTextValue(), 0.0);
    EXPECT_EQ(meter->getValue(), 0.f);
    EXPECT_EQ(meter->getTag(), 30);
    EXPECT_FALSE(meter->getHold());
    meter->forget();
}

TEST_F(OldVuMeter2Test, HoldsOneReferenceOnEachBitmapAndItsCopyAnother)
{
    auto* face = new CBitmap(kFaceId);
    auto* cover = new CBitmap(kCoverId);
    auto* led = new CBitmap(kLedId);
    auto* meter = new COldVuMeter2(kSize, nullptr, 30, face, cover, kLed, kCoverAt, led, kPivot, 3, 62, 47, 62,
                                   kPeakText, kVuText);
    for (CBitmap* b : {face, cover, led})
        EXPECT_EQ(b->getNbReference(), 2);
    auto* copy = static_cast<COldVuMeter2*>(meter->newCopy());
    EXPECT_EQ(copy->getNbReference(), 1);
    for (CBitmap* b : {face, cover, led})
        EXPECT_EQ(b->getNbReference(), 3);
    meter->forget();
    copy->forget();
    for (CBitmap* b : {face, cover, led}) {
        EXPECT_EQ(b->getNbReference(), 1);
        b->forget();
    }
}

TEST_F(OldVuMeter2Test, KnowsItsTypeNames)
{
    COldVuMeter2* meter = make();
    for (const char* name : {"COldVuMeter2", "CControl", "CView", "CBaseObject"})
        EXPECT_TRUE(meter->isTypeOf(name)) << name;
    for (const char* name : {"COldVuMeter", "CFrame", "CKnob"})
        EXPECT_FALSE(meter->isTypeOf(name)) << name;
    meter->forget();
}

// --- setters ---

struct SetterCase
{
    const char* what;
    std::function<void(COldVuMeter2*)> act;
    float value1, value2, value3;
    float control;
};

TEST_F(OldVuMeter2Test, SettersClampAndLeaveTheirSumsAsTheControlValue)
{
    const float v1 = 0.3f, v2 = 0.2f, v3 = 0.1f;
    auto preset = [=](COldVuMeter2* m) {
        m->setValue1(v1);
        m->setValue2(v2);
        m->setValue3(v3);
    };
    const SetterCase cases[] = {
        {"setValue1(0) rests", [](COldVuMeter2* m) { m->setValue1(0); }, 1e-9f, 1e-8f, 1e-8f, 1e-9f},
        {"setValue1(-3) rests", [](COldVuMeter2* m) { m->setValue1(-3); }, 1e-9f, 1e-8f, 1e-8f, 1e-9f},
        {"setValue1 just below 1e-8 rests", [](COldVuMeter2* m) { m->setValue1(9.9e-9f); }, 1e-9f, 1e-8f, 1e-8f,
         1e-9f},
        {"setValue1(10) stops at 4", [](COldVuMeter2* m) { m->setValue1(10); }, 4.f, 1e-8f, 1e-8f, 1.f},
        {"setValue1(0.3)", [](COldVuMeter2* m) { m->setValue1(0.3f); }, 0.3f, 1e-8f, 1e-8f, 0.3f},
        {"setValue2 sums value1", [=](COldVuMeter2* m) { preset(m); m->setValue2(0.25f); }, v1, 0.25f, v3,
         v1 + 0.25f},
        {"setValue2(10) stops at 4", [](COldVuMeter2* m) { m->setValue2(10); }, 1e-8f, 4.f, 1e-8f, 1.f},
        {"setValue2(5e-9) rests", [](COldVuMeter2* m) { m->setValue2(5e-9f); }, 1e-8f, 1e-9f, 1e-8f, 1e-8f + 1e-9f},
        {"setValue2(-9) stops at -4", [](COldVuMeter2* m) { m->setValue2(-9); }, 1e-8f, -4.f, 1e-8f, 0.f},
        {"setValue3 sums all three", [=](COldVuMeter2* m) { preset(m); m->setValue3(0.4f); }, v1, v2, 0.4f,
         v1 + v2 + 0.4f},
        {"setValue3(0) rests", [](COldVuMeter2* m) { m->setValue3(0); }, 1e-8f, 1e-8f, 1e-9f,
         1e-8f + 1e-8f + 1e-9f},
        {"setValue3(10) stops at 4", [](COldVuMeter2* m) { m->setValue3(10); }, 1e-8f, 1e-8f, 4.f, 1.f},
        {"setPeakTextValue sums in double", [=](COldVuMeter2* m) { preset(m); m->setPeakTextValue(0.05f); }, v1, v2,
         v3, float(double(0.05f) + v1 + v2 + v3)},
        {"setVUTextValue sums in double", [=](COldVuMeter2* m) { preset(m); m->setVUTextValue(0.02f); }, v1, v2, v3,
         float(double(0.02f) + v1 + v2 + v3)},
        {"setValues", [](COldVuMeter2* m) { m->setValues(0.1f, 0.2f, 0.15f, 0.05f, 0.125f); }, 0.1f, 0.2f, 0.15f,
         float(double(0.125f) + double(0.05f) + 0.1f + 0.2f + 0.15f)},
        {"setValues clamps like the setters", [](COldVuMeter2* m) { m->setValues(0, -9, 10, 0, 0); }, 1e-9f, -4.f,
         4.f, float(0.0 + 0.0 + 1e-9f + -4.f + 4.f)},
        {"resetHold", [=](COldVuMeter2* m) { preset(m); m->setValue2(1); m->setValue2(0); m->resetHold(); }, v1,
         1e-7f, v3, 1e-7f + v1},
        {"resetAll", [=](COldVuMeter2* m) { preset(m); m->resetAll(); }, 1.1e-7f, 1e-7f, 9e-8f, 2.1e-7f},
    };
    for (const SetterCase& c : cases) {
        COldVuMeter2* meter = make();
        c.act(meter);
        EXPECT_EQ(meter->getValue1(), c.value1) << c.what;
        EXPECT_EQ(meter->getValue2(), c.value2) << c.what;
        EXPECT_EQ(meter->getValue3(), c.value3) << c.what;
        EXPECT_EQ(meter->getValue(), c.control) << c.what;
        meter->forget();
    }
}

TEST_F(OldVuMeter2Test, TextValuesAreKeptAsGivenAndResetAllRestsThem)
{
    COldVuMeter2* meter = make();
    meter->setValues(0.1f, 0, 0.1f, 0.5f, 0.2f);
    EXPECT_EQ(meter->getPeakTextValue(), double(0.5f));
    EXPECT_EQ(meter->getVUTextValue(), double(0.2f));
    meter->setPeakTextValue(1.25f);
    meter->setVUTextValue(3.5f);
    EXPECT_EQ(meter->getPeakTextValue(), 1.25);
    EXPECT_EQ(meter->getVUTextValue(), 3.5);
    meter->resetAll();
    EXPECT_EQ(meter->getPeakTextValue(), 8.7e-8);
    EXPECT_EQ(meter->getVUTextValue(), 8.5e-8);
    meter->forget();
}

TEST_F(OldVuMeter2Test, ClipSequenceLightsHoldsAndLightsAgain)
{
    COldVuMeter2* meter = make();
    struct Step
    {
        float clip;
        float value2;
        bool hold;
    };
    const Step steps[] = {{1.0f, 1.0f, false}, {0.2f, -1.0f, true}, {0.0f, -1.0f, true},
                          {0.3f, -1.0f, true}, {0.7f, 0.7f, false}, {0.49f, -1.0f, true}};
    for (bool viaSetValues : {false, true}) {
        meter->resetAll();
        for (const Step& s : steps) {
            if (viaSetValues)
                meter->setValues(0.5f, s.clip, 0.5f, 0.1f, 0.1f);
            else
                meter->setValue2(s.clip);
            EXPECT_EQ(meter->getValue2(), s.value2) << s.clip << (viaSetValues ? " via setValues" : "");
            EXPECT_EQ(meter->getHold(), s.hold) << s.clip;
        }
    }
    meter->resetHold();
    EXPECT_FALSE(meter->getHold());
    EXPECT_EQ(meter->getValue1(), 0.5f) << "the needles keep their values";
    EXPECT_EQ(meter->getValue3(), 0.5f);
    meter->forget();
}

TEST_F(OldVuMeter2Test, ANegativeClipOnAnOffLedIsStoredAndHolds)
{
    COldVuMeter2* meter = add(make());
    meter->setValue2(-0.7f);
    EXPECT_EQ(meter->getValue2(), -0.7f);
    EXPECT_TRUE(meter->getHold());
    paint(meter);
    EXPECT_EQ(offscreen::pixel(frame, 114, 89), opaque(kHeld));
    meter->setValue2(-0.4f);
    EXPECT_EQ(meter->getValue2(), -0.7f) << "a held LED ignores values below 0.5";
}

TEST_F(OldVuMeter2Test, NonFiniteInputsRestAndNeverReachTheControlValue)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float v : bad) {
        COldVuMeter2* meter = add(make());
        meter->setValues(0.5f, 0.1f, 0.5f, 0.5f, 0.5f);
        meter->setValue1(v);
        meter->setValue3(v);
        meter->setPeakTextValue(v);
        meter->setVUTextValue(v);
        EXPECT_EQ(meter->getValue1(), 1e-9f) << v;
        EXPECT_EQ(meter->getValue3(), 1e-9f) << v;
        EXPECT_EQ(meter->getPeakTextValue(), 0.0) << v;
        EXPECT_EQ(meter->getVUTextValue(), 0.0) << v;
        meter->setValue2(v);
        EXPECT_EQ(meter->getValue2(), 1e-9f) << "an off LED stays off: " << v;
        meter->setValue2(1);
        meter->setValue2(v);
        EXPECT_TRUE(meter->getHold()) << "a lit LED holds, as for silence: " << v;
        EXPECT_TRUE(std::isfinite(meter->getValue()));

        meter->setValues(0.5f, 1, 0.5f, 0.5f, 0.5f);
        meter->setValues(v, v, v, v, v);
        EXPECT_EQ(meter->getValue1(), 1e-9f);
        EXPECT_EQ(meter->getValue3(), 1e-9f);
        EXPECT_TRUE(meter->getHold());
        EXPECT_EQ(meter->getPeakTextValue(), 0.0);
        EXPECT_EQ(meter->getVUTextValue(), 0.0);
        EXPECT_EQ(meter->getValue(), 0.f) << "the sum, below 0, clamped into 0..1";
        paint(meter);
        EXPECT_TRUE(near(at(needlePixel(kPivot, needleAngle(1e-6), 40)), kBlackNeedleCColor)) << "at rest";
        frame->removeView(meter);
    }
}

// --- needle law and read-out texts ---

TEST(NeedleAngleTest, FollowsThePowerLawFromOneHundredFiftyToThirtyDegrees)
{
    EXPECT_NEAR(needleAngle(1.44), deg(30), 1e-12);
    EXPECT_DOUBLE_EQ(needleAngle(0.72), 2.6179938779914944 - 2.0943951023931953 * std::pow(0.5, 1.2));
    EXPECT_NEAR(needleAngle(1.5), 0.41845, 1e-4) << "the cap, about 24 degrees";
    EXPECT_NEAR(needleAngle(1e-6), deg(150), 1e-6);
    EXPECT_NEAR(needleAngle(0), deg(150), 1e-15);
}

TEST(MeterReadoutTest, ShowsTwentyLogTenWithTwoDecimalsAndItsUnit)
{
    struct Case
    {
        double value;
        const char* unit;
        const char* text;
        bool red;
    };
    const Case cases[] = {
        {0.5, "dB", "-6.02dB", false},   {1.0, "dB", "0.00dB", true},      {0.999, "dB", "-0.01dB", false},
        {1e-6, "dB", "-oodB", false},    {0.2, "VU", "-13.98VU", false},   {1e-5, "dB", "-100.00dB", false},
        {9.99e-6, "VU", "-ooVU", false}, {0.0, "VU", "-ooVU", false},      {-0.5, "dB", "-oodB", false},
        {2.0, "VU", "6.02VU", true},     {8.7e-8, "dB", "-oodB", false},   {1e300, "dB", "6000.00dB", true},
        {0.1 * 1.58 * 4.98, "VU", "-2.08VU", false},
    };
    for (const Case& c : cases) {
        const MeterReadout r = meterReadout(c.value, c.unit);
        EXPECT_STREQ(r.text, c.text) << c.value;
        EXPECT_EQ(r.red, c.red) << c.value;
    }
}

// --- drawing ---

TEST_F(OldVuMeter2Test, ANewMeterRestsBothNeedlesAndShowsTheLedOff)
{
    COldVuMeter2* meter = add(make());
    paint(meter);
    const double rest = needleAngle(1e-6);
    // Radii whose points lie above the cover (rows 100 on).
    for (double r : {26.0, 35.0, 45.0, 55.0})
        EXPECT_TRUE(near(at(needlePixel(kPivot, rest, r)), kBlackNeedleCColor)) << "VU needle at radius " << r;
    EXPECT_EQ(offscreen::pixel(frame, 114, 89), opaque(kOff));
    EXPECT_EQ(offscreen::pixel(frame, 120, 60), opaque(kFace)) << "no needle elsewhere";
    EXPECT_EQ(meter->getValue1(), 1e-6f) << "drawing brings the stored values into range";
    EXPECT_EQ(meter->getValue3(), 1e-6f);
    EXPECT_EQ(meter->getValue2(), 1e-9f) << "1e-8 in single precision lies below 1e-8";
    EXPECT_FALSE(meter->isDirty());
}

TEST_F(OldVuMeter2Test, NeedlesPointWhereTheLawSays)
{
    struct Case
    {
        float value;
        double angle;
    };
    const Case cases[] = {
        {1.44f, deg(30)},
        {0.72f, 2.6179938779914944 - 2.0943951023931953 * std::pow(0.5, 1.2)},
        {10.f, needleAngle(1.5)}, // stored as 4, drawn at the cap
        {0.f, deg(150)},
        {0.8081f, deg(90)},
    };
    COldVuMeter2* meter = add(make());
    for (const Case& c : cases) {
        // The VU needle alone: the PPM needle rests.
        meter->setValues(c.value, 0, 0, 0, 0);
        paint(meter);
        for (double r : {30.0, 40.0, 50.0, 58.0})
            EXPECT_TRUE(near(at(needlePixel(kPivot, c.angle, r)), kBlackNeedleCColor))
                << c.value << " at radius " << r;
        // Five degrees either way, well clear of the needle, is face.
        for (double off : {deg(-5), deg(5)})
            EXPECT_EQ(offscreen::pixel(frame, needlePixel(kPivot, c.angle + off, 55).x,
                                       needlePixel(kPivot, c.angle + off, 55).y),
                      opaque(kFace))
                << c.value;
        // The red tip: from radius 46 to 61 only.
        meter->setValues(0, 0, c.value, 0, 0);
        paint(meter);
        if (c.value > 0) {
            EXPECT_TRUE(near(at(needlePixel(kPivot, c.angle, 54)), kRedNeedleCColor)) << c.value;
            EXPECT_EQ(offscreen::pixel(frame, needlePixel(kPivot, c.angle, 35).x,
                                       needlePixel(kPivot, c.angle, 35).y),
                      opaque(kFace))
                << "the PPM needle starts at radius 46: " << c.value;
        }
    }
}

TEST_F(OldVuMeter2Test, TheVuNeedleLiesOverThePpmNeedleAndTheCoverOverBoth)
{
    COldVuMeter2* meter = add(make());
    meter->setValues(1.44f, 0, 1.44f, 0, 0);
    paint(meter);
    EXPECT_TRUE(near(at(needlePixel(kPivot, deg(30), 54)), kBlackNeedleCColor));
    // Straight up: the needle runs through the cover (rows 100 to 120).
    meter->setValues(0.8081f, 0, 0.8081f, 0, 0);
    paint(meter);
    EXPECT_EQ(offscreen::pixel(frame, 115, 104), opaque(kCover));
    EXPECT_TRUE(near(at(115, 90), kBlackNeedleCColor));
}

TEST_F(OldVuMeter2Test, TheLedShowsItsStateFromItsThirdOfTheStrip)
{
    COldVuMeter2* meter = add(make());
    struct Case
    {
        float clip;
        uint32_t colour;
    };
    for (const Case& c : {Case{1.f, kLit}, Case{0.f, kHeld}, Case{0.9f, kLit}}) {
        meter->setValue2(c.clip);
        paint(meter);
        for (int y : {83, 89, 94})
            EXPECT_EQ(offscreen::pixel(frame, 112, y), opaque(c.colour)) << c.clip << " row " << y;
    }
    meter->resetHold();
    paint(meter);
    EXPECT_EQ(offscreen::pixel(frame, 108, 83), opaque(kOff));
    EXPECT_EQ(offscreen::pixel(frame, 119, 94), opaque(kOff));
    EXPECT_EQ(offscreen::pixel(frame, 112, 95), opaque(kFace)) << "one state high";
}

TEST_F(OldVuMeter2Test, OnlyTheFaceRectangleReachesTheScreen)
{
    // The control is larger than its face; the LED, the cover and the
    // read-outs reach beyond the face's right and bottom edges.
    COldVuMeter2* meter = add(make(CRect(50, 31, 220, 160), CPoint(150, 110), CRect(172, 60, 173, 61)));
    meter->setValue2(1);
    meter->setPeakTextValue(1);
    paint(meter);
    EXPECT_EQ(offscreen::pixel(frame, 174, 65), opaque(kLit)) << "inside the face";
    EXPECT_EQ(offscreen::pixel(frame, 177, 65), opaque(kLit));
    EXPECT_EQ(offscreen::pixel(frame, 178, 65), opaque(kBackground)) << "just outside";
    EXPECT_EQ(offscreen::pixel(frame, 177, 120), opaque(kCover));
    EXPECT_EQ(offscreen::pixel(frame, 177, 121), opaque(kBackground));
    EXPECT_EQ(offscreen::pixel(frame, 160, 125), opaque(kBackground));
    EXPECT_EQ(offscreen::pixel(frame, 49, 60), opaque(kBackground));
    EXPECT_EQ(offscreen::pixel(frame, 100, 30), opaque(kBackground));
    for (int y = 31; y < 160; ++y)
        for (int x = 178; x < 220; ++x)
            ASSERT_EQ(offscreen::pixel(frame, x, y), opaque(kBackground)) << x << "," << y;
}

TEST_F(OldVuMeter2Test, AFaceBeyondTheDrawingSurfaceIsCutAtItsEdge)
{
    COldVuMeter2* meter = add(make(CRect(330, 280, 458, 370), CPoint(330, 349), CRect(388, 332, 389, 333)));
    paint(meter);
    EXPECT_EQ(offscreen::pixel(frame, 399, 300), opaque(kFace));
    EXPECT_EQ(offscreen::pixel(frame, 400, 300), opaque(kBackground));
    EXPECT_EQ(offscreen::pixel(frame, 350, 339), opaque(kFace));
    EXPECT_EQ(offscreen::pixel(frame, 350, 340), opaque(kBackground));
}

TEST_F(OldVuMeter2Test, EachDrawingStartsAfreshWhereTheFaceIsSeeThrough)
{
    // The face is clear in rows 51 to 70 of the frame; a needle straight up
    // crosses them, and once it has moved the frame's background shows again.
    COldVuMeter2* meter = add(make(kSize, kCoverAt, kLed, kHoleFaceId));
    meter->setValues(0.8081f, 0, 0.0f, 0, 0);
    paint(meter);
    EXPECT_TRUE(near(at(115, 60), kBlackNeedleCColor));
    meter->setValues(0, 0, 0, 0, 0);
    paint(meter);
    EXPECT_EQ(offscreen::pixel(frame, 115, 60), opaque(kBackground));
    EXPECT_EQ(offscreen::pixel(frame, 114, 60), opaque(kBackground));
    EXPECT_EQ(offscreen::pixel(frame, 116, 60), opaque(kBackground));
}

TEST_F(OldVuMeter2Test, ReadoutsAreRedFromZeroDecibelsAndDarkBelow)
{
    if (!kNormalFontVerySmall->getFontFace())
        GTEST_SKIP() << "no font installed";
    COldVuMeter2* meter = add(make());
    // Anti-aliased strokes of a small font rarely reach the full colour: a
    // pixel counts by its hue once it is clearly darker than the face.
    auto count = [&](const CRect& r, bool red) {
        int n = 0;
        for (int y = int(r.top); y < int(r.bottom); ++y)
            for (int x = int(r.left); x < int(r.right); ++x) {
                const Rgb p = at(x, y);
                if (p.r + p.g + p.b < 600)
                    n += red ? p.r - p.g > 80 : p.r - p.g < 30;
            }
        return n;
    };
    struct Case
    {
        float peak, vu;
        bool peakRed, vuRed;
    };
    for (const Case& c : {Case{1.0f, 0.5f, true, false}, Case{0.999f, 1.5f, false, true}, Case{1e-6f, 0, false, false}}) {
        meter->setValues(0, 0, 0, c.peak, c.vu);
        paint(meter);
        EXPECT_EQ(count(kPeakText, true) > 3, c.peakRed) << c.peak;
        EXPECT_EQ(count(kPeakText, false) > 3, !c.peakRed) << c.peak;
        EXPECT_EQ(count(kVuText, true) > 3, c.vuRed) << c.vu;
        EXPECT_EQ(count(kVuText, false) > 3, !c.vuRed) << c.vu;
    }
}

TEST_F(OldVuMeter2Test, ACopyDrawsLikeItsOriginal)
{
    COldVuMeter2* meter = add(make());
    meter->setValues(0.9f, 1, 1.2f, 0.5f, 0.2f);
    auto* copy = static_cast<COldVuMeter2*>(meter->newCopy());
    EXPECT_EQ(copy->getValue1(), 0.9f);
    EXPECT_EQ(copy->getFaceRect(), meter->getFaceRect());
    EXPECT_EQ(copy->getListener(), meter->getListener());
    paint(meter);
    std::vector<uint32_t> original;
    for (int y = 31; y < 121; ++y)
        for (int x = 50; x < 178; ++x)
            original.push_back(offscreen::pixel(frame, x, y));
    frame->removeView(meter);
    add(copy);
    paint(copy);
    size_t i = 0;
    for (int y = 31; y < 121; ++y)
        for (int x = 50; x < 178; ++x)
            ASSERT_EQ(offscreen::pixel(frame, x, y), original[i++]) << x << "," << y;
}

// --- mouse ---

TEST_F(OldVuMeter2Test, ALeftClickWithAnyModifiersNotifiesInsideAnEdit)
{
    COldVuMeter2* meter = add(make());
    for (CButtonState buttons : {CButtonState(kLButton), CButtonState(kLButton | kShift | kControl | kAlt),
                                 CButtonState(kLButton | kRButton | kDoubleClick)}) {
        listener.reports.clear();
        listener.begins.clear();
        listener.ends.clear();
        EXPECT_EQ(offscreen::press(frame, CPoint(100, 60), buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        ASSERT_EQ(listener.reports.size(), 1u) << buttons;
        EXPECT_EQ(listener.reports[0].tag, 30);
        EXPECT_EQ(listener.begins, std::vector<int32_t>{30});
        EXPECT_EQ(listener.ends, std::vector<int32_t>{30});
        EXPECT_FALSE(meter->isEditing());
        offscreen::release(frame, CPoint(100, 60), buttons);
    }
}

TEST_F(OldVuMeter2Test, OtherButtonsAreNotHandled)
{
    COldVuMeter2* meter = add(make());
    CPoint where(100, 60);
    for (CButtonState buttons : {CButtonState(kRButton), CButtonState(kRButton | kControl), CButtonState(kMButton)}) {
        EXPECT_EQ(meter->onMouseDown(where, buttons), kMouseEventNotHandled);
        EXPECT_EQ(offscreen::press(frame, where, buttons), kMouseEventNotHandled);
    }
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_TRUE(listener.begins.empty());
}

TEST_F(OldVuMeter2Test, WithoutAListenerAClickOnlyBracketsTheEdit)
{
    COldVuMeter2* meter = make();
    meter->setListener(nullptr);
    CPoint where(100, 60);
    EXPECT_EQ(meter->onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FALSE(meter->isEditing());
    meter->mouse(nullptr, where, kLButton);
    meter->forget();
}

TEST_F(OldVuMeter2Test, TheOldStyleHandlerNotifiesOnALeftClickWhileTheMouseIsEnabled)
{
    COldVuMeter2* meter = make();
    CPoint where(100, 60);
    meter->mouse(nullptr, where, kRButton);
    EXPECT_TRUE(listener.reports.empty());
    meter->mouse(nullptr, where, kLButton | kShift);
    EXPECT_EQ(listener.reports.size(), 1u);
    EXPECT_TRUE(listener.begins.empty()) << "no edit bracket here";
    meter->setMouseEnabled(false);
    meter->mouse(nullptr, where, kLButton);
    EXPECT_EQ(listener.reports.size(), 1u);
    meter->forget();
}

} // namespace
