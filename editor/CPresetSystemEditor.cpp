#include "CPresetSystemEditor.h"

#include "CPSKickButton.h"
#include "CPSRockerSwitch.h"
#include "CSaveLoadButton.h"
#include "LayoutGeometry.h"

#include <CBitmap.h>
#include <CFontDesc.h>
#include <CFrame.h>
#include <COptionMenu.h>
#include <CTextEdit.h>

#include <cstring>

using namespace VSTGUI;

namespace {

// The name field's text sits on the window background, on a pale inset.
constexpr CColor kNameBackColor{189, 207, 218, 255};
constexpr CColor kNameTextColor{36, 36, 32, 255};

} // namespace

CPresetSystemEditor::CPresetSystemEditor(AudioEffect* fx) : AEffGUIEditor(fx)
{
    presetEffect = dynamic_cast<CPresetSystemEffect*>(fx);
    if (presetEffect)
        presetEffect->attachEditor(this, this);
}

CPresetSystemEditor::~CPresetSystemEditor()
{
    // The effect deletes its editor from its last base destructor: what is
    // left of it must not be called from here on.
    presetEffect = nullptr;
    storePathsAndFilenames();
}

// --- the bar -----------------------------------------------------------------

void CPresetSystemEditor::presetName(int64_t index, char (&name)[kPresetNameLen + 1]) const
{
    std::memset(name, 0, sizeof name);
    const presetstruct* bank = presetEffect ? presetEffect->getPresetBank() : nullptr;
    if (bank && index >= 0 && index < kNumPresets)
        std::memcpy(name, bank[index].name, kPresetNameLen);
}

bool CPresetSystemEditor::open(void* parentWindow)
{
    (void)parentWindow;
    if (!frame || !presetEffect || !presetEffect->getPresetBank())
        return false;

    // Where each button keeps its rectangle and its pointer, by tag.
    struct ButtonFields
    {
        int32_t tag;
        CRect CPresetSystemEditor::*rect;
        CSaveLoadButton* CPresetSystemEditor::*saveLoad;
        CPSKickButton* CPresetSystemEditor::*kick;
    };
    static constexpr ButtonFields kButtonFields[] = {
        {kLoadPresetTag, &CPresetSystemEditor::loadPresetRect, &CPresetSystemEditor::loadPresetButton, nullptr},
        {kSavePresetTag, &CPresetSystemEditor::savePresetRect, &CPresetSystemEditor::savePresetButton, nullptr},
        {kDefaultPresetTag, &CPresetSystemEditor::defaultPresetRect, nullptr,
         &CPresetSystemEditor::defaultPresetButton},
        {kStoreATag, &CPresetSystemEditor::storeARect, nullptr, &CPresetSystemEditor::storeAButton},
        {kStoreBTag, &CPresetSystemEditor::storeBRect, nullptr, &CPresetSystemEditor::storeBButton},
        {kRecallATag, &CPresetSystemEditor::recallARect, nullptr, &CPresetSystemEditor::recallAButton},
        {kRecallBTag, &CPresetSystemEditor::recallBRect, nullptr, &CPresetSystemEditor::recallBButton},
        {kLoadBankTag, &CPresetSystemEditor::loadBankRect, &CPresetSystemEditor::loadBankButton, nullptr},
        {kSaveBankTag, &CPresetSystemEditor::saveBankRect, &CPresetSystemEditor::saveBankButton, nullptr},
        {kDefaultBankTag, &CPresetSystemEditor::defaultBankRect, nullptr, &CPresetSystemEditor::defaultBankButton},
    };

    auto* background = new CBitmap(CResourceDescription(layout::kBackgroundBitmap));

    const layout::Box nameBox = layout::nameFieldBox(kNormalFontVerySmall->getSize());
    nameRect = CRect(nameBox.left, nameBox.top, nameBox.right, nameBox.bottom);
    menuRect = toCRect(layout::kPresetMenu);
    rockerRect = toCRect(layout::kPresetRocker.place);
    for (const layout::BarControl& b : layout::kBarButtons)
        if (const ButtonFields* f = layout::findByTag(kButtonFields, b.tag))
            this->*f->rect = toCRect(b.place);

    char name[kPresetNameLen + 1];
    presetName(presetEffect->getPresetNo(), name);
    nameEdit = new CTextEdit(nameRect, this, kPresetNameTag, name, background, 0);
    // The field holds what a record's name holds, so that a rename keeps
    // every character the field showed.
    nameEdit->setMaxLength(kPresetNameLen);
    nameEdit->setBackOffset(nameRect.getTopLeft());
    nameEdit->setBackColor(kNameBackColor);
    nameEdit->setFont(kNormalFontVerySmall);
    nameEdit->setFontColor(kNameTextColor);
    nameEdit->setFrameColor(kNameTextColor);
    nameEdit->setHoriAlign(kCenterText);
    frame->addView(nameEdit);

    presetMenu = new COptionMenu(menuRect, this, kPresetMenuTag, background, nullptr, 0);
    presetMenu->setBackOffset(menuRect.getTopLeft());
    presetMenu->setNbItemsPerColumn(kMenuItemsPerColumn);
    presetMenu->setStyle(kPresetMenuStyle);
    for (int i = 0; i < kNumPresets; ++i) {
        presetName(i, name);
        presetMenu->addEntry(name);
    }
    presetMenu->setCurrent(static_cast<int32_t>(presetEffect->getPresetNo()));
    frame->addView(presetMenu);

    auto imageHeight = [](const CBitmap* bitmap, int images) {
        return static_cast<int64_t>(bitmap->getHeight()) / images;
    };
    {
        const layout::BarControl& r = layout::kPresetRocker;
        auto* bitmap = new CBitmap(CResourceDescription(r.bitmap));
        presetRocker = new CPSRockerSwitch(rockerRect, this, r.tag, imageHeight(bitmap, r.images), bitmap,
                                           CPoint(0, 0), kHorizontal);
        frame->addView(presetRocker);
        bitmap->forget();
    }
    for (const layout::BarControl& b : layout::kBarButtons) {
        auto* bitmap = new CBitmap(CResourceDescription(b.bitmap));
        const int64_t height = imageHeight(bitmap, b.images);
        const ButtonFields* f = layout::findByTag(kButtonFields, b.tag);
        CControl* control = nullptr;
        if (b.kind == layout::BarKind::kSaveLoad) {
            auto* button = new CSaveLoadButton(toCRect(b.place), this, b.tag, height, bitmap, CPoint(0, 0));
            control = button;
            if (f && f->saveLoad)
                this->*f->saveLoad = button;
        } else {
            auto* button = new CPSKickButton(toCRect(b.place), this, b.tag, height, bitmap, CPoint(0, 0),
                                             b.kind == layout::BarKind::kDoubleClickKick);
            control = button;
            if (f && f->kick)
                this->*f->kick = button;
        }
        frame->addView(control);
        bitmap->forget();
    }
    background->forget();

    bankChangesShown = presetEffect->getBankChanges();
    timerHandle = createTimer(this);
    return true;
}

void CPresetSystemEditor::forgetWindow()
{
    if (timerHandle) {
        destroyTimer(timerHandle);
        timerHandle = nullptr;
    }
    // The sign goes with its field.
    nameEdit = nullptr;
    noDialogSignShown = false;
    presetMenu = nullptr;
    presetRocker = nullptr;
    savePresetButton = loadPresetButton = nullptr;
    storeAButton = recallAButton = storeBButton = recallBButton = defaultPresetButton = nullptr;
    saveBankButton = loadBankButton = nullptr;
    defaultBankButton = nullptr;
}

void CPresetSystemEditor::followBank()
{
    char name[kPresetNameLen + 1];
    const int64_t current = presetEffect->getPresetNo();
    if (presetMenu) {
        for (int i = 0; i < kNumPresets && i < presetMenu->getNbEntries(); ++i) {
            presetName(i, name);
            presetMenu->getEntry(i)->setTitle(name);
        }
        presetMenu->setCurrent(static_cast<int32_t>(current));
    }
    presetName(current, name);
    showNameInField(name);
}

void CPresetSystemEditor::idle()
{
    // A host chunk replaced the bank behind the bar's back (it may arrive on
    // any thread, so the bar catches up here, on its own).
    if (frame && presetEffect) {
        const uint32_t changes = presetEffect->getBankChanges();
        if (changes != bankChangesShown) {
            bankChangesShown = changes;
            followBank();
        }
    }
    AEffGUIEditor::idle();
}

void CPresetSystemEditor::showNameInField(const char* name)
{
    noDialogSignShown = false;
    if (nameEdit)
        nameEdit->setText(name);
}

void CPresetSystemEditor::showName(const char* name)
{
    showNameInField(name);
    if (presetMenu)
        if (CMenuItem* entry = presetMenu->getCurrent())
            entry->setTitle(name);
}

void CPresetSystemEditor::choosePreset(int64_t index)
{
    if (index < 0 || index >= kNumPresets)
        return;
    if (presetMenu)
        presetMenu->setCurrent(static_cast<int32_t>(index));
    // The record's own name: the menu's titles may be older than the bank.
    char name[kPresetNameLen + 1];
    presetName(index, name);
    showName(name);
    // Every write of a parameter lands in the current preset's record, so
    // that record is the live values: choosing it again (the rocker at an
    // end of the range) has nothing to apply, and an apply could only write
    // back what the parameters held a moment ago over what a host wrote since.
    if (index != presetEffect->getPresetNo())
        presetEffect->selectPreset(index, &barApply);
    presetEffect->setPresetName(name);
}

void CPresetSystemEditor::valueChanged(CControl* control)
{
    // A control of a closed window (one a host closed from inside an earlier
    // call of the same gesture) reaches nothing.
    if (!presetEffect || !control || !control->isInOpenFrame())
        return;
    if (takeBackNoDialogSign(control))
        return;
    // What each tag of the bar does with its control and the control's value;
    // any other tag does nothing here.
    using Action = void (*)(CPresetSystemEditor& bar, CControl& control, float value);
    struct TagAction
    {
        int32_t tag;
        Action action;
    };
    // A double-click on a default button stores, a double-click with Control
    // (0.5) forgets; the button's return to rest (0) must not forget the
    // user's default.
    using Step = void (CPresetSystemEditor::*)();
    static constexpr auto storeOrForget = [](CPresetSystemEditor& bar, float value, Step store, Step forget) {
        if (value >= 0.75f)
            (bar.*store)();
        else if (value == 0.5f)
            (bar.*forget)();
    };
    static constexpr TagAction kActions[] = {
        {kPresetNameTag,
         [](CPresetSystemEditor& bar, CControl& control, float) {
             auto& edit = static_cast<CTextEdit&>(control);
             char name[kPresetNameLen + 1] = {};
             std::strncpy(name, edit.getText(), kPresetNameLen);
             bar.showName(name);
             bar.presetEffect->setPresetName(name);
         }},
        {kPresetRockerTag,
         [](CPresetSystemEditor& bar, CControl&, float value) {
             const int64_t current = bar.presetEffect->getPresetNo();
             if (value > 0)
                 bar.choosePreset(std::min<int64_t>(current + 1, kNumPresets - 1));
             else if (value < 0)
                 bar.choosePreset(std::max<int64_t>(current - 1, 0));
         }},
        {kPresetMenuTag,
         [](CPresetSystemEditor& bar, CControl&, float value) {
             bar.choosePreset(static_cast<int64_t>(value + 0.5f));
         }},
        {kLoadBankTag, [](CPresetSystemEditor& bar, CControl&, float value) { bar.loadBank(value == 0.5f); }},
        {kLoadPresetTag, [](CPresetSystemEditor& bar, CControl&, float value) { bar.loadPreset(value == 0.5f); }},
        {kSaveBankTag, [](CPresetSystemEditor& bar, CControl&, float) { bar.saveBank(); }},
        {kSavePresetTag, [](CPresetSystemEditor& bar, CControl&, float) { bar.savePreset(); }},
        {kDefaultBankTag,
         [](CPresetSystemEditor& bar, CControl&, float value) {
             storeOrForget(bar, value, &CPresetSystemEditor::saveDefaultBank, &CPresetSystemEditor::resetDefaultBank);
         }},
        {kDefaultPresetTag,
         [](CPresetSystemEditor& bar, CControl&, float value) {
             storeOrForget(bar, value, &CPresetSystemEditor::saveDefaultPreset,
                           &CPresetSystemEditor::resetDefaultPreset);
         }},
        {kStoreATag, [](CPresetSystemEditor& bar, CControl&, float) { bar.storeA(); }},
        {kStoreBTag, [](CPresetSystemEditor& bar, CControl&, float) { bar.storeB(); }},
        {kRecallATag, [](CPresetSystemEditor& bar, CControl&, float) { bar.recallA(); }},
        {kRecallBTag, [](CPresetSystemEditor& bar, CControl&, float) { bar.recallB(); }},
    };
    const TagAction* a = layout::findByTag(kActions, control->getTag());
    if (!a)
        return;
    // Only a preset apply fills the record, so an action that applies none
    // tells the host nothing.
    barApply = {};
    a->action(*this, *control, control->getValue());
    tellHostOfChanges();
}

void CPresetSystemEditor::tellHostOfChanges()
{
    // Taken whole first: a host may answer a call with anything that leads
    // back here, and what it is told must not depend on its answers. A host
    // that closes the editor while it hears of a preset still hears all of
    // it: the effect has changed already, and a parameter it never hears of
    // would stay at the old value in its automation.
    const PresetApply applied = barApply;
    for (int i = 0; i < kNumPresetValues; ++i)
        if (applied[i].changed)
            presetEffect->tellHostParameter(i, applied[i].value);
}

void CPresetSystemEditor::nameChangedExternal(const char* name)
{
    char text[kPresetNameLen + 1] = {};
    if (name)
        std::strncpy(text, name, kPresetNameLen);
    showName(text);
}

void CPresetSystemEditor::nameChangedInternal(const char* name)
{
    nameChangedExternal(name);
    if (presetEffect)
        presetEffect->setPresetName(name);
}
