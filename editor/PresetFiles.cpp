// The preset and bank files and their records.
#include "CPresetSystemEditor.h"

#include "PresetLoading.h"
#include "RecordFiles.h"

#include <CFrame.h>
#include <CNewFileSelector.h>
#include <CTextEdit.h>
#include <ErrorSink.h>
#include <XPlat.h>

#include <cstring>
#include <string>

using namespace VSTGUI;

namespace {

const CFileExtension kBankFileType("QEB Bank", "qbk");
const CFileExtension kPresetFileType("QEB Preset", "qeb");

// Shown in the name field, in place of the preset's name, after a file
// button found no dialog program to ask the user with; it fits in the field's
// room of a name, so it is shown whole.
constexpr const char* kNoDialogSign = "no dialog: need zenity";

} // namespace

// --- records ------------------------------------------------------------------

void CPresetSystemEditor::BufferToBank(bankfilestruct* record, bool reversed)
{
    if (!presetEffect || !record)
        return;
    // The record is checked before anything changes: a refused one leaves the
    // effect on its preset and the bar as it was.
    if (!loadBankIntoEffect(*presetEffect, record->bytes, reversed, &barApply))
        return;
    followBank();
}

void CPresetSystemEditor::BankToBuffer(bankfilestruct* record)
{
    if (presetEffect && record)
        bankRecordFromEffect(*presetEffect, *record);
}

void CPresetSystemEditor::BufferToPreset(presetfilestruct* record, bool reversed)
{
    if (!presetEffect || !record)
        return;
    char name[kPresetNameLen + 1];
    if (loadPresetIntoEffect(*presetEffect, record->bytes, reversed, name, &barApply))
        showName(name);
}

void CPresetSystemEditor::PresetToBuffer(presetfilestruct* record)
{
    if (presetEffect && record)
        presetRecordFromEffect(*presetEffect, *record);
}

void CPresetSystemEditor::BufferToMidi(midifilestruct* record, bool reversed)
{
    if (!presetEffect || !record)
        return;
    const auto values =
        readMidiRecord(record->bytes, static_cast<uint32_t>(presetEffect->getUniqueID()), reversed);
    if (!values)
        return;
    for (int i = 0; i < kNumMidiValues; ++i)
        presetEffect->setParameter(kFirstMidiParam + i, (*values)[i]);
}

void CPresetSystemEditor::MidiToBuffer(midifilestruct* record)
{
    if (!presetEffect || !record)
        return;
    MidiRecordValues values;
    for (int i = 0; i < kNumMidiValues; ++i)
        values[i] = presetEffect->getParameter(kFirstMidiParam + i);
    writeMidiRecord(*record, static_cast<uint32_t>(presetEffect->getUniqueID()), values);
}

// --- files ----------------------------------------------------------------------

bool CPresetSystemEditor::chooseFile(bool save, const char* title, const CFileExtension& type, char* name,
                                     uint8_t chosenFlag)
{
    if (!frame)
        return false;
    CNewFileSelector* selector =
        CNewFileSelector::create(frame, save ? CNewFileSelector::kSelectSaveFile : CNewFileSelector::kSelectFile);
    if (!selector)
        return false;
    selector->setTitle(title);
    selector->setInitialDirectory(currentDir);
    selector->setDefaultSaveName(name);
    selector->setDefaultExtension(type);
    selector->setAllowMultiFileSelection(false);
    selector->runModal();
    std::string path;
    if (selector->getNumSelectedFiles() == 1)
        path = selector->getSelectedFile(0);
    const bool noDialog = selector->hadNoDialog();
    selector->forget();
    if (noDialog)
        showNoDialogSign();
    if (path.empty())
        return false;
    // The old folder and name must not stand in for a path that does not fit:
    // a save would then overwrite the file used before.
    if (!XPlatGetFileNameAndDir(path.c_str(), name, kPathBufferSize, currentDir, kPathBufferSize)) {
        qeb::os::WriteStandardError("Qeb Glowmere2: the chosen file \"" + path +
                                    "\" has a folder or name longer than 256 characters; nothing was done\n");
        return false;
    }
    pathsChosen |= kChosenDir | chosenFlag;
    return true;
}

// Without a dialog program a click on a file button would do nothing at all;
// the user sees why in the bar, and the log says what to install.
void CPresetSystemEditor::showNoDialogSign()
{
    qeb::os::WriteStandardError("Qeb Glowmere2: no file dialog: neither zenity nor kdialog was found on PATH; "
                                "install zenity to load and save preset and bank files\n");
    if (nameEdit) {
        nameEdit->setText(kNoDialogSign);
        noDialogSignShown = true;
    }
}

bool CPresetSystemEditor::takeBackNoDialogSign(CControl* control)
{
    if (!noDialogSignShown || !presetEffect)
        return false;
    // The user typed over the sign: a new name, taken as any other.
    if (control == nameEdit && std::strcmp(nameEdit->getText(), kNoDialogSign) != 0) {
        noDialogSignShown = false;
        return false;
    }
    char name[kPresetNameLen + 1];
    presetName(presetEffect->getPresetNo(), name);
    showNameInField(name);
    // The field itself handed back the sign unedited: that is no new name.
    return control == nameEdit;
}

void CPresetSystemEditor::saveBank()
{
    if (!chooseFile(true, "Save bank", kBankFileType, bankFileName, kChosenBank))
        return;
    bankfilestruct record{};
    BankToBuffer(&record);
    saveRecordFile(currentDir, bankFileName, record.bytes, sizeof record.bytes);
}

void CPresetSystemEditor::savePreset()
{
    if (!chooseFile(true, "Save preset", kPresetFileType, presetFileName, kChosenPreset))
        return;
    presetfilestruct record{};
    PresetToBuffer(&record);
    saveRecordFile(currentDir, presetFileName, record.bytes, sizeof record.bytes);
}

void CPresetSystemEditor::loadBank(bool reversed)
{
    if (!chooseFile(false, reversed ? "Load bank (endian-reversed)" : "Load bank", kBankFileType, bankFileName,
                    kChosenBank))
        return;
    // A file that cannot be opened or is shorter than a bank changes nothing.
    const auto bytes = readRecordFile(currentDir, bankFileName, kBankFileSize);
    if (!bytes)
        return;
    bankfilestruct record;
    std::memcpy(record.bytes, bytes->data(), sizeof record.bytes);
    BufferToBank(&record, reversed);
    if (frame)
        frame->invalid();
}

void CPresetSystemEditor::loadPreset(bool reversed)
{
    if (!chooseFile(false, reversed ? "Load preset (endian-reversed)" : "Load preset", kPresetFileType,
                    presetFileName, kChosenPreset))
        return;
    const auto bytes = readRecordFile(currentDir, presetFileName, kPresetFileSize);
    if (!bytes)
        return;
    presetfilestruct record;
    std::memcpy(record.bytes, bytes->data(), sizeof record.bytes);
    BufferToPreset(&record, reversed);
    if (frame)
        frame->invalid();
}

// MIDI learning is not offered: there is nothing to keep.
void CPresetSystemEditor::loadMidi(bool) {}
void CPresetSystemEditor::saveMidi() {}
void CPresetSystemEditor::saveDefaultMidi() {}
void CPresetSystemEditor::loadDefaultMidi() {}
