// A two-needle level meter on one dB scale (-38 dB at 135 degrees, 0 dB at 45)
// with a two-state LED, drawn straight into the context it is given. The
// editor keeps it beside its needle meter but places none.
#pragma once

#include <CControl.h>

class COldVuMeter : public VSTGUI::CControl
{
public:
    // An inert meter: no bitmaps, nothing to show.
    COldVuMeter();
    // `ledPosition` gives only the LED's top-left corner; the face bitmap, not
    // `size`, gives the face's extent. The meter takes its own reference on
    // each bitmap. The needle runs from `needleStart` to `needleEnd` - 1.
    COldVuMeter(const VSTGUI::CRect& size, VSTGUI::CBitmap* face, const VSTGUI::CRect& ledPosition,
                VSTGUI::CBitmap* led, VSTGUI::CPoint pivot, float needleStart, float needleEnd);
    COldVuMeter(const COldVuMeter& other);
    COldVuMeter& operator=(const COldVuMeter&) = delete;
    ~COldVuMeter() override;

    // The dark needle, linear.
    virtual void setValue1(float v);
    // The LED: on above 0.5.
    virtual void setValue2(float v);
    // The red needle, linear.
    virtual void setValue3(float v);

    void draw(VSTGUI::CDrawContext* context) override;

    VSTGUI::CBaseObject* newCopy() const override { return new COldVuMeter(*this); }
    VSTGUI_TYPE_TEST(COldVuMeter, VSTGUI::CControl)

    float getValue1() const { return value1; }
    float getValue2() const { return value2; }
    float getValue3() const { return value3; }
    const VSTGUI::CRect& getFaceRect() const { return faceRect; }
    const VSTGUI::CRect& getLedRect() const { return ledRect; }
    float getNeedleStart() const { return needleStart; }
    float getNeedleEnd() const { return needleEnd; }

    // Needle angles in radians, counter-clockwise from the positive x axis:
    // the first needle's scale position in single precision, the second
    // needle's worked in single precision throughout.
    static double firstNeedleAngle(float v);
    static float secondNeedleAngle(float v);

private:
    float value3 = 0;
    VSTGUI::CBitmap* faceBitmap = nullptr;
    float needleStart = 1;
    float needleEnd = 1;
    VSTGUI::CRect faceRect{1, 1, 1, 1};
    VSTGUI::CPoint pivot;
    VSTGUI::CBitmap* ledBitmap = nullptr;
    VSTGUI::CPoint ledOffset[2]; // on, off
    VSTGUI::CRect ledRect;
    float value2 = 0;
    float value1 = 0;
};
