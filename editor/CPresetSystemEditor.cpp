#include "CPresetSystemEditor.h"

#include "CPSKickButton.h"
#include "CPSRockerSwitch.h"
#include "CSaveLoadButton.h"

#include <CBitmap.h>
#include <CFontDesc.h>
#include <CFrame.h>
#include <COptionMenu.h>
#include <CTextEdit.h>

#include <cstring>

using namespace VSTGUI;

namespace {

constexpr int32_t kBackgroundBitmap = 13128;

// The name field's text sits on the window background, on a pale inset.
constexpr CColor kNameBackColor{189, 207, 218, 255};
constexpr CColor kNameTextColor{36, 36, 32, 255};

// One bitmap control of the bar: its tag, bitmap, number of stacked images
// and place. The order is the order of creation, so a later one lies above.
enum class BarKind { kSaveLoad, kKick, kDoubleClickKick };
struct BarButton
{
    int32_t tag;
    int32_t bitmap;
    int images;
    CRect place;
    BarKind kind;
};
constexpr BarButton kBarButtons[] = {
    {kLoadBankTag, 19994, 3, CRect(17, 398, 29, 412), BarKind::kSaveLoad},
    {kSaveBankTag, 19993, 3, CRect(67, 398, 79, 412), BarKind::kSaveLoad},
    {kDefaultBankTag, 19990, 3, CRect(29, 400, 66, 410), BarKind::kDoubleClickKick},
    {kLoadPresetTag, 19998, 3, CRect(147, 398, 159, 412), BarKind::kSaveLoad},
    {kSavePresetTag, 19999, 3, CRect(88, 398, 100, 412), BarKind::kSaveLoad},
    {kDefaultPresetTag, 19899, 3, CRect(101, 400, 148, 410), BarKind::kDoubleClickKick},
    {kRecallATag, 19991, 3, CRect(371, 398, 383, 412), BarKind::kKick},
    {kStoreATag, 19995, 3, CRect(349, 398, 361, 412), BarKind::kKick},
    {kRecallBTag, 19992, 3, CRect(414, 398, 426, 412), BarKind::kKick},
    {kStoreBTag, 19996, 3, CRect(392, 398, 404, 412), BarKind::kKick},
};
constexpr int32_t kRockerBitmap = 19997;
constexpr int kRockerImages = 5;

// The name field is drawn from its own line of the bar, centred on the font.
constexpr CCoord kNameTop = 400, kNameBottom = 411;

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

    auto* background = new CBitmap(CResourceDescription(kBackgroundBitmap));

    const CCoord fontSize = kNormalFontVerySmall->getSize();
    const CCoord centre = (kNameTop + kNameBottom) / 2;
    nameRect = CRect(171, centre - fontSize / 2 - 2, 289, centre + fontSize / 2 + 2);
    menuRect = CRect(290, 397, 300, 411);
    rockerRect = CRect(310, 398, 341, 412);
    for (const BarButton& b : kBarButtons) {
        CRect* r = nullptr;
        switch (b.tag) {
        case kLoadPresetTag: r = &loadPresetRect; break;
        case kSavePresetTag: r = &savePresetRect; break;
        case kDefaultPresetTag: r = &defaultPresetRect; break;
        case kStoreATag: r = &storeARect; break;
        case kStoreBTag: r = &storeBRect; break;
        case kRecallATag: r = &recallARect; break;
        case kRecallBTag: r = &recallBRect; break;
        case kLoadBankTag: r = &loadBankRect; break;
        case kSaveBankTag: r = &saveBankRect; break;
        case kDefaultBankTag: r = &defaultBankRect; break;
        }
        if (r)
            *r = b.place;
    }

    char name[kPresetNameLen + 1];
    presetName(presetEffect->getPresetNo(), name);
    nameEdit = new CTextEdit(nameRect, this, kPresetNameTag, name, background, 0);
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
        auto* bitmap = new CBitmap(CResourceDescription(kRockerBitmap));
        presetRocker = new CPSRockerSwitch(rockerRect, this, kPresetRockerTag, imageHeight(bitmap, kRockerImages),
                                           bitmap, CPoint(0, 0), kHorizontal);
        frame->addView(presetRocker);
        bitmap->forget();
    }
    for (const BarButton& b : kBarButtons) {
        auto* bitmap = new CBitmap(CResourceDescription(b.bitmap));
        const int64_t height = imageHeight(bitmap, b.images);
        CControl* control = nullptr;
        if (b.kind == BarKind::kSaveLoad) {
            auto* button = new CSaveLoadButton(b.place, this, b.tag, height, bitmap, CPoint(0, 0));
            control = button;
            switch (b.tag) {
            case kLoadBankTag: loadBankButton = button; break;
            case kSaveBankTag: saveBankButton = button; break;
            case kLoadPresetTag: loadPresetButton = button; break;
            case kSavePresetTag: savePresetButton = button; break;
            }
        } else {
            auto* button = new CPSKickButton(b.place, this, b.tag, height, bitmap, CPoint(0, 0),
                                             b.kind == BarKind::kDoubleClickKick);
            control = button;
            switch (b.tag) {
            case kDefaultBankTag: defaultBankButton = button; break;
            case kDefaultPresetTag: defaultPresetButton = button; break;
            case kStoreATag: storeAButton = button; break;
            case kStoreBTag: storeBButton = button; break;
            case kRecallATag: recallAButton = button; break;
            case kRecallBTag: recallBButton = button; break;
            }
        }
        frame->addView(control);
        bitmap->forget();
    }
    background->forget();

    bankChangesShown = presetEffect->getBankChanges();
    timerHandle = createTimer(this);
    return true;
}

void CPresetSystemEditor::close()
{
    if (timerHandle) {
        destroyTimer(timerHandle);
        timerHandle = nullptr;
    }
    nameEdit = nullptr;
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
    if (nameEdit)
        nameEdit->setText(name);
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

void CPresetSystemEditor::showName(const char* name)
{
    if (nameEdit)
        nameEdit->setText(name);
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
    presetEffect->setPresetNo(index);
    presetEffect->setPresetName(name);
}

void CPresetSystemEditor::valueChanged(CControl* control)
{
    if (!presetEffect || !control)
        return;
    if (takeBackNoDialogSign(control))
        return;
    const float value = control->getValue();
    switch (control->getTag()) {
    case kPresetNameTag: {
        auto* edit = static_cast<CTextEdit*>(control);
        char name[kPresetNameLen + 1] = {};
        std::strncpy(name, edit->getText(), kPresetNameLen);
        showName(name);
        presetEffect->setPresetName(name);
        break;
    }
    case kPresetRockerTag: {
        const int64_t current = presetEffect->getPresetNo();
        if (value > 0)
            choosePreset(std::min<int64_t>(current + 1, kNumPresets - 1));
        else if (value < 0)
            choosePreset(std::max<int64_t>(current - 1, 0));
        break;
    }
    case kPresetMenuTag:
        choosePreset(static_cast<int64_t>(value + 0.5f));
        break;
    case kLoadBankTag: loadBank(value == 0.5f); break;
    case kLoadPresetTag: loadPreset(value == 0.5f); break;
    case kSaveBankTag: saveBank(); break;
    case kSavePresetTag: savePreset(); break;
    // A double-click stores, a double-click with Control (0.5) forgets; the
    // button's return to rest (0) must not forget the user's default.
    case kDefaultBankTag:
        if (value >= 0.75f)
            saveDefaultBank();
        else if (value == 0.5f)
            resetDefaultBank();
        break;
    case kDefaultPresetTag:
        if (value >= 0.75f)
            saveDefaultPreset();
        else if (value == 0.5f)
            resetDefaultPreset();
        break;
    case kStoreATag: storeA(); break;
    case kStoreBTag: storeB(); break;
    case kRecallATag: recallA(); break;
    case kRecallBTag: recallB(); break;
    default: break;
    }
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
