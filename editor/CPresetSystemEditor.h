// The editor half of the preset system: the preset bar along the bottom of
// the window (name field, menu of the 35 presets, rocker, preset and bank
// files, default bank and preset, memories A and B), the records of the
// preset and bank files, and what the user's preferences keep of them. The
// effect's editor derives from it.
#pragma once

#include "EditorLayout.h"

#include <AEffGUIEditor.h>
#include <CControl.h>
#include <CGraphicsTypes.h>
#include <CPresetSystemEffect.h>
#include <EditorHooks.h>

#include <cstddef>
#include <cstdint>

namespace VSTGUI {
class CTextEdit;
class COptionMenu;
class CFileExtension;
} // namespace VSTGUI
class CPSRockerSwitch;
class CSaveLoadButton;
class CPSKickButton;

// The packed records of the preset and bank files and of the MIDI set-up.
struct presetfilestruct;
struct bankfilestruct;
struct midifilestruct;

// The 1/30 s timer that drives the editor's idle while its window is open.
void* createTimer(AEffGUIEditor* editor);
void destroyTimer(void* handle);

class CPresetSystemEditor : public AEffGUIEditor, public VSTGUI::CControlListener, public CEditorHooks
{
public:
    // Room for 256 characters and the terminator.
    static constexpr std::size_t kPathBufferSize = 257;
    static constexpr int kBarControlCount = 13;
    static constexpr int32_t kMenuItemsPerColumn = 16;
    // Pop-up, check mark on the current entry, no text or value of its own:
    // the control shows only the background under it.
    static constexpr int32_t kPresetMenuStyle = 0x1e00;

    explicit CPresetSystemEditor(AudioEffect* effect);
    // Writes the remembered paths to the preferences.
    ~CPresetSystemEditor() override;

    // Builds the bar on the open frame and starts the timer; false without
    // a frame or an effect.
    bool open(void* parentWindow) override;
    void idle() override;

    // --- CControlListener: the bar's tags 1000..1018 ---
    void valueChanged(VSTGUI::CControl* control) override;
    // MIDI learning is not offered.
    virtual void endLearn() {}
    virtual void endCancel() {}

    // --- CEditorHooks ---
    // The host renamed the current preset: the field and the menu follow.
    void nameChangedExternal(const char* name) override;
    void loadDefaults() override;
    void setParameter(VstInt32 index, float value) override
    {
        (void)index;
        (void)value;
    }
    void suspend() override {}

    // --- records of the preset and bank files ---
    virtual void BufferToBank(bankfilestruct* record, bool reversed);
    virtual void BankToBuffer(bankfilestruct* record);
    virtual void BufferToPreset(presetfilestruct* record, bool reversed);
    virtual void PresetToBuffer(presetfilestruct* record);
    virtual void BufferToMidi(midifilestruct* record, bool reversed);
    virtual void MidiToBuffer(midifilestruct* record);

    // As nameChangedExternal, and the effect takes the name too.
    void nameChangedInternal(const char* name);

    // --- files ---
    void saveBank();
    void savePreset();
    void loadBank(bool reversed);
    void loadPreset(bool reversed);
    void loadMidi(bool reversed);
    void saveMidi();
    void saveDefaultMidi();
    void loadDefaultMidi();

    // --- defaults, memories and paths in the preferences ---
    void saveDefaultBank();
    void saveDefaultPreset();
    void loadDefaultBank();
    void loadDefaultPreset();
    void resetDefaultBank();
    void resetDefaultPreset();
    void resetDefaultMidi();
    void storeA();
    void storeB();
    void recallA();
    void recallB();
    void storePathsAndFilenames();
    void recallPathsAndFilenames();

    // --- read by tests and by the editor ---
    VSTGUI::CTextEdit* getNameEdit() const { return nameEdit; }
    VSTGUI::COptionMenu* getPresetMenu() const { return presetMenu; }
    CPSRockerSwitch* getPresetRocker() const { return presetRocker; }
    void* getTimerHandle() const { return timerHandle; }

protected:
    // Stops the timer and drops the bar's pointers; the frame releases the
    // controls when it closes.
    void forgetWindow() override;

    // The effect as its preset system; null when the editor has none.
    CPresetSystemEffect* presetEffect = nullptr;

    char currentDir[kPathBufferSize] = {};
    char bankFileName[kPathBufferSize] = {};
    char presetFileName[kPathBufferSize] = {};

    VSTGUI::CTextEdit* nameEdit = nullptr;
    VSTGUI::COptionMenu* presetMenu = nullptr;
    CPSRockerSwitch* presetRocker = nullptr;
    CSaveLoadButton* savePresetButton = nullptr;
    CSaveLoadButton* loadPresetButton = nullptr;
    CPSKickButton* storeAButton = nullptr;
    CPSKickButton* recallAButton = nullptr;
    CPSKickButton* storeBButton = nullptr;
    CPSKickButton* recallBButton = nullptr;
    CPSKickButton* defaultPresetButton = nullptr;
    CSaveLoadButton* saveBankButton = nullptr;
    CSaveLoadButton* loadBankButton = nullptr;
    CPSKickButton* defaultBankButton = nullptr;

    // Name, menu, rocker, load preset, save preset, default preset, store A,
    // store B, recall A, recall B, load bank, save bank, default bank.
    VSTGUI::CRect nameRect, menuRect, rockerRect, loadPresetRect, savePresetRect, defaultPresetRect, storeARect,
        storeBRect, recallARect, recallBRect, loadBankRect, saveBankRect, defaultBankRect;

    void* timerHandle = nullptr;

private:
    // Record `index`'s name, terminated after its 24 bytes.
    void presetName(int64_t index, char (&name)[kPresetNameLen + 1]) const;
    // Shows `name` in the field and as the menu's current title, where they exist.
    void showName(const char* name);
    // Shows a preset's name in the field, where it exists, in place of
    // whatever it showed (the no-dialog sign too).
    void showNameInField(const char* name);
    // Selects `index` in the effect and names it from its own record.
    void choosePreset(int64_t index);

    // Titles, check mark and name from the bank as it is now.
    void followBank();

    // A preset action (a step, a menu choice, a file load, a recall) is one
    // change of the effect, made whole, record and live values together,
    // before the host hears of it. A host may close the editor (and open it
    // anew) from inside any call the action makes to it: the action goes on
    // to its end all the same, so that what plays, what the host saves and
    // what it was told agree.
    //
    // What the bar's latest preset apply wrote, filled by the apply itself:
    // each action of the bar clears it first, so that what the host is told
    // afterwards is that action's own writes, never a value a host wrote
    // before, during or after them (or while a dialog was open).
    PresetApply barApply{};
    // Some hosts re-read the parameters on the display update the apply asks
    // for, others do not, and a value re-read is not an edit the host
    // records: each parameter the bar's latest apply changed is told to the
    // host, in index order, with the value the apply wrote.
    void tellHostOfChanges();

    // The effect's count of bank replacements (host chunks) the bar shows.
    uint32_t bankChangesShown = 0;

    // Runs one file dialog and takes its one chosen file into currentDir and
    // `name`; false when the dialog was cancelled, there was no dialog to
    // show (the bar then says so) or the path does not fit.
    bool chooseFile(bool save, const char* title, const VSTGUI::CFileExtension& type, char* name,
                    uint8_t chosenFlag);
    // A file button found no dialog program: a line on standard error, and
    // the name field says so instead of the name until the next change.
    void showNoDialogSign();
    // That next change: the name field shows the name again. True when the
    // change was the field handing back the sign itself, which renames nothing.
    bool takeBackNoDialogSign(VSTGUI::CControl* control);
    // The name field shows the sign, not a name: a name typed to read like
    // the sign is still a name.
    bool noDialogSignShown = false;
    // The remembered paths this instance has set since it started, so that
    // its end writes back only those and leaves another instance's choices.
    static constexpr uint8_t kChosenDir = 1, kChosenBank = 2, kChosenPreset = 4;
    uint8_t pathsChosen = 0;
};
