// Controls: views with a value in a range, a tag and one listener.
#pragma once

#include "CView.h"

namespace VSTGUI {

class CControl;

class CControlListener
{
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
    virtual int32_t controlModifierClicked(CControl* control, CButtonState buttons)
    {
        (void)control;
        (void)buttons;
        return 0;
    }
    virtual void controlBeginEdit(CControl* control) { (void)control; }
    virtual void controlEndEdit(CControl* control) { (void)control; }
    virtual void controlTagWillChange(CControl* control) { (void)control; }
    virtual void controlTagDidChange(CControl* control) { (void)control; }
};

class CControl : public CView
{
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0,
             CBitmap* background = nullptr);
    CControl(const CControl& other) = default;

    // Stores the value clamped into min..max; tells no listener.
    virtual void setValue(float value);
    virtual float getValue() const { return value; }
    virtual void setMin(float v) { vmin = v; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float v) { vmax = v; }
    virtual float getMax() const { return vmax; }
    virtual void setDefaultValue(float v) { defaultValue = v; }
    virtual float getDefaultValue() const { return defaultValue; }
    // The value at the last drawing.
    virtual float getOldValue() const { return oldValue; }
    virtual void setOldValue(float v) { oldValue = v; }
    virtual void setWheelInc(float v) { wheelInc = v; }
    virtual float getWheelInc() const { return wheelInc; }

    virtual void setTag(int32_t newTag);
    virtual int32_t getTag() const { return tag; }
    virtual void setListener(CControlListener* l) { listener = l; }
    virtual CControlListener* getListener() const { return listener; }

    // Clamps the value into min..max.
    virtual void bounceValue();
    // Left button plus Control, nothing else: back to the default value.
    virtual bool checkDefaultValue(CButtonState buttons);
    // Tells the listener, when there is one.
    virtual void valueChanged();
    // The start and end of a user's change, for the listener and the host.
    virtual void beginEdit();
    virtual void endEdit();
    bool isEditing() const { return editing > 0; }
    // Lets the editor do its periodic work while a control tracks the mouse.
    void doIdleStuff();

    // A control that leaves its frame in the middle of a gesture (the window
    // closes during a drag) ends its open edits first, so that the host sees
    // every begun edit end.
    bool removed(CView* parent) override;

    // Dirty when marked so or when the value moved since the last drawing.
    bool isDirty() const override;
    void setDirty(bool dirty = true) override;

    CBaseObject* newCopy() const override { return new CControl(*this); }
    VSTGUI_TYPE_TEST(CControl, CView)

protected:
    CControlListener* listener;
    int32_t tag;
    float value = 0;
    float oldValue = 1;
    float defaultValue = 0.5f;
    float vmin = 0;
    float vmax = 1;
    float wheelInc = 0.1f;
    int32_t editing = 0;
};

// A control whose bitmap is a strip of images stacked top to bottom.
class IMultiBitmapControl
{
public:
    virtual ~IMultiBitmapControl() = default;
    virtual void setHeightOfOneImage(const CCoord& height) { heightOfOneImage = height; }
    virtual CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    virtual void setNumSubPixmaps(int32_t count) { subPixmaps = count; }
    virtual int32_t getNumSubPixmaps() const { return subPixmaps; }
    // The image count from the bitmap's height and the image height.
    virtual void autoComputeHeightOfOneImage() = 0;

protected:
    // How many whole images of heightOfOneImage the bitmap holds (none without one).
    void countImages(const CBitmap* bitmap);

    CCoord heightOfOneImage = 0;
    int32_t subPixmaps = 0;
};

} // namespace VSTGUI
