// The editor's needle meter for one channel: a face with a long VU needle and
// a short red PPM needle tip on one pivot, a clip LED that holds, read-outs of
// the largest peak and VU value of the last two seconds, and a cover drawn
// over the needles. Every coordinate is the frame's, not the control's.
//
// The control value carries no reading: each setter writes a sum of the
// meter's values into it, so that the frame's redraw test sees a change.
#pragma once

#include <CControl.h>
#include <CDrawContext.h>

// Needle angle in radians, counter-clockwise from the positive x axis: 150
// degrees at rest, 30 degrees at full scale (1.44).
double needleAngle(double v);

// A read-out's text: the value in dB with two decimals ("-oo" below -100 dB)
// followed by the unit, and whether it shows in red (from 0 dB up).
struct MeterReadout
{
    char text[32];
    bool red;
};
MeterReadout meterReadout(double value, const char* unit);

class COldVuMeter2 : public VSTGUI::CControl
{
public:
    // The radii are the distances from the pivot at which the needles start
    // and end; `ledPosition` gives only the LED's top-left corner; the face
    // bitmap, not `size`, gives the face's extent. The meter takes its own
    // reference on each bitmap.
    COldVuMeter2(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, VSTGUI::CBitmap* face,
                 VSTGUI::CBitmap* cover, const VSTGUI::CRect& ledPosition, VSTGUI::CPoint coverPosition,
                 VSTGUI::CBitmap* led, VSTGUI::CPoint pivot, float vuInner, float vuOuter, float ppmInner,
                 float ppmOuter, const VSTGUI::CRect& peakTextRect, const VSTGUI::CRect& vuTextRect);
    COldVuMeter2(const COldVuMeter2& other);
    COldVuMeter2& operator=(const COldVuMeter2&) = delete;
    ~COldVuMeter2() override;

    // True while the clip LED holds.
    virtual bool getHold();
    // The LED goes off; the needles keep their values.
    virtual void resetHold();
    virtual void resetAll();
    // VU needle, linear (full scale 1.44).
    virtual void setValue1(float v);
    // Clip: at least 0.5 lights the LED; the first value below 0.5 after a
    // clip holds it until the next clip or a reset.
    virtual void setValue2(float v);
    // PPM needle, linear (full scale 1.44).
    virtual void setValue3(float v);
    virtual void setPeakTextValue(float v);
    virtual void setVUTextValue(float v);
    virtual void setValues(float vu, float clip, float ppm, float peak, float vuText);

    void draw(VSTGUI::CDrawContext* context) override;
    // A left click, with any modifiers, tells the listener; the editor then
    // clears the holds.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    // The old-style click handler; nothing in the toolkit calls it.
    void mouse(VSTGUI::CDrawContext* context, VSTGUI::CPoint& where, long buttons);

    VSTGUI::CBaseObject* newCopy() const override { return new COldVuMeter2(*this); }
    VSTGUI_TYPE_TEST(COldVuMeter2, VSTGUI::CControl)

    // What the meter holds, for its users and tests.
    float getValue1() const { return value1; }
    float getValue2() const { return value2; }
    float getValue3() const { return value3; }
    double getPeakTextValue() const { return peakTextValue; }
    double getVUTextValue() const { return vuTextValue; }
    const VSTGUI::CRect& getFaceRect() const { return faceRect; }
    const VSTGUI::CRect& getLedRect() const { return ledRect; }
    const VSTGUI::CPoint& getLedOffset(int state) const { return ledOffset[state]; }
    float getVuNeedleStart() const { return vuNeedleStart; }
    float getVuNeedleEnd() const { return vuNeedleEnd; }
    float getPpmNeedleStart() const { return ppmNeedleStart; }
    float getPpmNeedleEnd() const { return ppmNeedleEnd; }

    // The size of the meter's drawing surface, in frame pixels from the
    // frame's origin: a face reaching beyond it is cut off there.
    static constexpr int kDrawingWidth = 400;
    static constexpr int kDrawingHeight = 340;

private:
    void takeClip(float v);
    void drawNeedle(VSTGUI::CDrawContext* context, double angle, float start, float end) const;

    float value3;
    VSTGUI::CBitmap* faceBitmap;
    VSTGUI::CBitmap* coverBitmap;
    VSTGUI::CPoint coverPosition;
    float vuNeedleStart;
    float vuNeedleEnd;
    float ppmNeedleStart;
    float ppmNeedleEnd;
    VSTGUI::CRect faceRect;
    VSTGUI::CPoint pivot;
    VSTGUI::CRect peakTextRect;
    VSTGUI::CRect vuTextRect;
    double peakTextValue = 0;
    double vuTextValue = 0;
    VSTGUI::CBitmap* ledBitmap;
    VSTGUI::CPoint ledOffset[3];
    VSTGUI::CRect ledRect;
    float value2;
    float value1;
    // Each drawing builds the whole meter afresh; only the surface it is built
    // on is kept, since a meter repaints thirty times a second.
    VSTGUI::COffscreenContext* drawing = nullptr;
};
