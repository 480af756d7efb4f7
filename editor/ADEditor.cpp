#include "ADEditor.h"

#include "CAbout.h"
#include "CAnimKnob3.h"
#include "COldVuMeter2.h"
#include "CQEBOnOffButton.h"
#include "EditorColours.h"
#include "LayoutGeometry.h"
#include "MyFrame.h"

#include <CBitmap.h>
#include <CButtons.h>
#include <CFontDesc.h>
#include <CParamDisplay.h>
#include <Glowmere2.h>
#include <meters.h>
#include <value_text.h>

#include <cmath>

using namespace VSTGUI;

static_assert(std::atomic<std::thread::id>::is_always_lock_free);

namespace {

constexpr int32_t kLinearKnobMode = 2;

using layout::KnobPlace;

// What a knob's read-out shows of its parameter.
float readoutValue(Glowmere2& fx, const KnobPlace& k)
{
    return k.source == layout::ReadoutSource::kPlain ? fx.getParameterValue(k.tag) : fx.getParameter(k.tag);
}

CParamDisplay::StringConvert readoutConvert(layout::ReadoutText text)
{
    switch (text) {
    case layout::ReadoutText::kHz: return HzStringConvert;
    case layout::ReadoutText::kPercent: return percentStringConvert;
    case layout::ReadoutText::kdB: return dBStringConvert;
    case layout::ReadoutText::kShape: return shapeStringConvert;
    }
    return percentStringConvert;
}


constexpr float kVuNeedleInner = 3, kVuNeedleOuter = 62, kPpmNeedleInner = 47, kPpmNeedleOuter = 62;

// The needle's VU value: the history's VU relative to the reference, on the
// needle's scale; the read-out's: the two-second maximum in VU above it.
constexpr double kVuScale = 1.58;
constexpr double kVuNeedleTrim = 0.98;
constexpr double kVuTextTrim = 4.98;

CParamDisplay* makeReadout(CBitmap* background, const layout::ReadoutPlace& place, const CColor& colour,
                           float maximum, CParamDisplay::StringConvert convert, float value)
{
    auto* readout = new CParamDisplay(toCRect(place.place), background);
    readout->setBackOffset(toCPoint(place.backOffset));
    readout->setFont(kNormalFontVerySmall);
    readout->setFontColor(colour);
    readout->setHoriAlign(kCenterText);
    // The maximum first: a value set against the default maximum of 1 would
    // be cut to 1 ("1Hz").
    if (maximum > 0)
        readout->setMax(maximum);
    readout->setStringConvert(convert);
    readout->setValue(value);
    return readout;
}

} // namespace

ADEditor::ADEditor(CPresetSystemEffect* fx) : CPresetSystemEditor(fx)
{
    glowmere = dynamic_cast<Glowmere2*>(fx);
    background = new CBitmap(CResourceDescription(layout::kBackgroundBitmap));
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<int16_t>(background->getHeight());
    rect.right = static_cast<int16_t>(background->getWidth());
}

ADEditor::~ADEditor()
{
    // The timer must never fire on a destroyed editor, and no view may call
    // back into it.
    if (frame || isOpen())
        close();
    if (effect && effect->getEditor() == this)
        effect->setEditor(nullptr);
    if (background) {
        background->forget();
        background = nullptr;
    }
}

void ADEditor::make(Glowmere2& effect) { new ADEditor(&effect); }

CQEBOnOffButton* ADEditor::getButton(int index) const
{
    return index >= 0 && index < kNumParameterViews ? buttons[index] : nullptr;
}

CAnimKnob3* ADEditor::getKnob(int index) const
{
    return index >= 0 && index < kNumParameterViews ? knobs[index] : nullptr;
}

CParamDisplay* ADEditor::getReadout(int index) const
{
    return index >= 0 && index < kNumParameterViews ? readouts[index] : nullptr;
}

// --- open and close -------------------------------------------------------------

bool ADEditor::open(void* parentWindow)
{
    if (!parentWindow || !background || !background->isLoaded() || !glowmere)
        return false;
    // A second open would leak the first window and every view of it.
    if (frame || isOpen())
        close();

    AEffGUIEditor::open(parentWindow);
    // Hooks that came while the window was closed are in the values open reads.
    pendingParameters.store(0, std::memory_order_relaxed);
    pendingSuspend.store(false, std::memory_order_relaxed);
    pendingResume.store(false, std::memory_order_relaxed);
    viewThread.store(std::this_thread::get_id(), std::memory_order_release);

    ERect* editorRect = nullptr;
    getRect(&editorRect);
    CRect frameRect(editorRect->left, editorRect->top, editorRect->left + background->getWidth(),
                    editorRect->top + background->getHeight());
    frame = new MyFrame(frameRect, parentWindow, this);
    if (!frame->getPlatformFrame()) {
        // The parent is no window on the display (never was, or is gone):
        // nothing would be shown, so nothing stays open and the host hears no.
        close();
        return false;
    }
    frame->setBackground(background);
    setKnobMode(kLinearKnobMode);

    buildViews();

    CPresetSystemEditor::open(parentWindow);
    return true;
}

void ADEditor::buildViews()
{
    Glowmere2& fx = *glowmere;

    latencyMsReadout = makeReadout(background, layout::kLatencyMsReadout, kDarkGreyCColor, 0, msStringConvert,
                                   static_cast<float>(fx.getLatencyms()));
    frame->addView(latencyMsReadout);
    latencySamplesReadout = makeReadout(background, layout::kLatencySamplesReadout, kDarkGreyCColor, 0,
                                        smpStringConvert, static_cast<float>(fx.getLatency()));
    frame->addView(latencySamplesReadout);

    for (int channel = 0; channel < 2; ++channel) {
        const layout::MeterPlace& m = layout::kMeters[channel];
        auto* led = new CBitmap(CResourceDescription(m.led));
        auto* face = new CBitmap(CResourceDescription(m.face));
        auto* cover = new CBitmap(CResourceDescription(m.cover));
        CRect size(m.at.x, m.at.y, m.at.x + face->getWidth(), m.at.y + face->getHeight());
        CRect ledPosition(m.ledAt.x, m.ledAt.y, m.ledAt.x + led->getWidth(), m.ledAt.y + led->getHeight() / 3);
        CRect peakText = toCRect(m.peakText);
        CRect vuText = toCRect(m.vuText);
        auto* meter = new COldVuMeter2(size, this, kMeterTag, face, cover, ledPosition, toCPoint(m.coverAt), led,
                                       toCPoint(m.pivot), kVuNeedleInner, kVuNeedleOuter, kPpmNeedleInner,
                                       kPpmNeedleOuter, peakText, vuText);
        led->forget();
        face->forget();
        cover->forget();
        meter->setDefaultValue(0.0001f);
        meter->setValue1(0.001f);
        meter->setValue2(0.001f);
        meter->setValue3(0.001f);
        meter->setValue(1e-5f);
        (channel ? rightMeter : leftMeter) = meter;
        frame->addView(meter);
    }

    for (const layout::ButtonPlace& b : layout::kButtons) {
        auto* bitmap = new CBitmap(CResourceDescription(b.bitmap));
        const CCoord imageHeight = bitmap->getHeight() / b.images;
        CRect place(b.at.x, b.at.y, b.at.x + bitmap->getWidth(), b.at.y + imageHeight);
        CControl* control = nullptr;
        if (b.kind == layout::ButtonKind::kSwitch) {
            prePostSwitch = new CHorizontalSwitch(place, this, b.tag, b.images, imageHeight, b.images, bitmap,
                                                  CPoint(0, 0));
            control = prePostSwitch;
        } else {
            buttons[b.tag] = new CQEBOnOffButton(place, this, b.tag, bitmap, 0);
            control = buttons[b.tag];
        }
        bitmap->forget();
        control->setValue(fx.getParameter(b.tag));
        frame->addView(control);
    }

    for (const KnobPlace& k : layout::kKnobs) {
        auto* bitmap = new CBitmap(CResourceDescription(k.bitmap));
        const int width = static_cast<int>(bitmap->getWidth());
        const int frameHeight = static_cast<int>(bitmap->getHeight() / layout::kKnobFrames);
        CRect place(k.at.x, k.at.y, k.at.x + bitmap->getWidth(), k.at.y + bitmap->getHeight() / layout::kKnobFrames);
        auto* knob = new CAnimKnob3(place, this, k.tag, layout::kKnobFrames, width, frameHeight, bitmap, CPoint(0, 0));
        bitmap->forget();
        knob->setDefaultValue(k.defaultValue);
        knob->setValue(fx.getParameter(k.tag));
        knobs[k.tag] = knob;
        frame->addView(knob);

        readouts[k.tag] = makeReadout(background, k.readout, kBlackCColor, k.maximum, readoutConvert(k.text),
                                      readoutValue(fx, k));
        frame->addView(readouts[k.tag]);
    }

    const layout::AboutPlace& a = layout::kAbout;
    auto* aboutBitmap = new CBitmap(CResourceDescription(a.bitmap));
    about = new CAbout(toCRect(a.hotArea), this, kAboutTag, aboutBitmap,
                       CRect(a.at.x, a.at.y, a.at.x + aboutBitmap->getWidth(), a.at.y + aboutBitmap->getHeight()),
                       CPoint(0, 0), toCPoint(a.versionAt));
    aboutBitmap->forget();
    frame->addView(about);
}

void ADEditor::forgetWindow()
{
    viewThread.store(std::thread::id(), std::memory_order_release);
    CPresetSystemEditor::forgetWindow();
    for (int i = 0; i < kNumParameterViews; ++i) {
        buttons[i] = nullptr;
        knobs[i] = nullptr;
        readouts[i] = nullptr;
    }
    prePostSwitch = nullptr;
    leftMeter = rightMeter = nullptr;
    about = nullptr;
    latencySamplesReadout = latencyMsReadout = nullptr;
}

// --- the two parameter roads ---------------------------------------------------------

void ADEditor::valueChanged(CControl* control)
{
    CPresetSystemEditor::valueChanged(control);
    // A control of a closed window changes no parameter and tells the host
    // nothing: a host may have closed the editor from inside an earlier call
    // of the same gesture (its begin of the edit, say).
    if (!control || !glowmere || !control->isInOpenFrame())
        return;
    const int32_t tag = control->getTag();
    if (tag >= 0 && tag < kNumParameterViews) {
        glowmere->setParameterAutomated(tag, control->getValue());
        return;
    }
    if (tag == kMeterTag && leftMeter && rightMeter && (leftMeter->getHold() || rightMeter->getHold())) {
        leftMeter->resetHold();
        rightMeter->resetHold();
        leftMeter->setDirty(true);
        rightMeter->setDirty(true);
        if (frame)
            frame->invalid();
    }
}

bool ADEditor::onViewThread() const
{
    return viewThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void ADEditor::setParameter(VstInt32 index, float)
{
    if (index < 0 || index >= kNumParameterViews)
        return;
    if (!onViewThread()) {
        // Only the window's thread touches views: close may be freeing them.
        pendingParameters.fetch_or(1u << index, std::memory_order_release);
        return;
    }
    if (frame)
        showParameter(index);
}

void ADEditor::showParameter(int index)
{
    if (!glowmere)
        return;
    Glowmere2& fx = *glowmere;
    CControl* control = nullptr;
    float value = 0;
    switch (index) {
    case kProcessParam:
    case kLowOnParam:
    case kHighOnParam:
    case kOutSaturationParam:
        control = buttons[index];
        value = fx.getParameterValue(index);
        break;
    case kShapeParam:
        control = knobs[index];
        value = fx.getParameterValue(index) / 7;
        break;
    case kPrePostParam:
        control = prePostSwitch;
        value = static_cast<float>(std::floor(2.0 * fx.getParameter(index) + 0.5) * 0.5);
        break;
    default:
        control = knobs[index];
        value = fx.getParameter(index);
        break;
    }
    if (control)
        control->setValue(value);
    // Only knobs have read-outs.
    if (CParamDisplay* readout = readouts[index])
        if (const KnobPlace* k = layout::findByTag(layout::kKnobs, index))
            readout->setValue(readoutValue(fx, *k));
}

// --- idle, suspend and resume -------------------------------------------------------

void ADEditor::idle()
{
    if (idleDepth > 0)
        return;
    ++idleDepth;
    CPresetSystemEditor::idle();
    if (frame) {
        applyPending();
        refreshMeters();
    }
    --idleDepth;
}

void ADEditor::applyPending()
{
    uint32_t changed = pendingParameters.exchange(0, std::memory_order_acquire);
    for (int index = 0; changed; ++index, changed >>= 1)
        if (changed & 1u)
            showParameter(index);
    if (pendingSuspend.exchange(false, std::memory_order_acquire)) {
        restMeters();
        frame->setDirty(true);
    }
    if (pendingResume.exchange(false, std::memory_order_acquire)) {
        showLatency();
        restMeters();
    }
}

float ADEditor::nextJitter()
{
    // The C library's generator, of our own: 31 bits, scaled as its rand() was.
    jitterState = jitterState * 1103515245u + 12345u;
    const uint32_t sample = jitterState >> 1;
    return static_cast<float>(static_cast<double>(sample) * 1e-15);
}

void ADEditor::refreshMeters()
{
    if (!glowmere)
        return;
    const MeterReading r = readMeterHistory(glowmere->getMeterHistory());
    // While the about box shows, the meters keep their last values.
    if (about && about->getValue() != 0)
        return;
    ++refreshCount;
    auto feed = [this](COldVuMeter2* meter, double vu, double clip, double ppm, double peak, double vuMax) {
        if (!meter)
            return;
        meter->setValues(static_cast<float>(vu * kVuScale * kVuNeedleTrim), static_cast<float>(clip),
                         static_cast<float>(ppm), static_cast<float>(peak),
                         static_cast<float>(vuMax * kVuScale * kVuTextTrim));
        meter->setValue(nextJitter());
        meter->setDirty(true);
    };
    feed(leftMeter, r.vuLeft, r.clipLeft, r.ppmLeft, r.peakMax2sLeft, r.vuMax2sLeft);
    feed(rightMeter, r.vuRight, r.clipRight, r.ppmRight, r.peakMax2sRight, r.vuMax2sRight);
}

void ADEditor::restMeters()
{
    for (COldVuMeter2* meter : {leftMeter, rightMeter}) {
        if (!meter)
            continue;
        meter->setValue1(0);
        meter->setValue2(0);
        meter->setValue3(0);
    }
}

void ADEditor::showLatency()
{
    if (!glowmere)
        return;
    if (latencyMsReadout)
        latencyMsReadout->setValue(static_cast<float>(glowmere->getLatencyms()));
    if (latencySamplesReadout)
        latencySamplesReadout->setValue(static_cast<float>(glowmere->getLatency()));
}

void ADEditor::suspend()
{
    if (!onViewThread()) {
        pendingSuspend.store(true, std::memory_order_release);
        return;
    }
    restMeters();
    if (frame)
        frame->setDirty(true);
}

void ADEditor::resume()
{
    if (!onViewThread()) {
        pendingResume.store(true, std::memory_order_release);
        return;
    }
    if (frame)
        showLatency();
    restMeters();
}
