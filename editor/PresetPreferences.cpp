// What the user's preferences keep of the preset system: the default bank
// and preset, the memories A and B, and the folders and names of the last
// files.
#include "CPresetSystemEditor.h"

#include "PresetPreferenceStore.h"
#include "PresetRecords.h"

#include <cstring>

namespace {

void storePreset(CPresetSystemEditor& editor, const char* key)
{
    presetfilestruct record{};
    editor.PresetToBuffer(&record);
    qeb::os::PreferenceDomain prefs = presetprefs::domain();
    presetprefs::writeRecord(prefs, key, record.bytes, sizeof record.bytes);
}

// A stored preset into the current one; nothing happens when none of the
// right size is stored.
void recallPreset(CPresetSystemEditor& editor, const char* key)
{
    const auto bytes = presetprefs::readRecord(presetprefs::domain(), key, kPresetFileSize);
    if (!bytes)
        return;
    presetfilestruct record;
    std::memcpy(record.bytes, bytes->data(), sizeof record.bytes);
    editor.BufferToPreset(&record, false);
}

void removeKey(const char* key)
{
    qeb::os::PreferenceDomain prefs = presetprefs::domain();
    presetprefs::remove(prefs, key);
}

} // namespace

void CPresetSystemEditor::loadDefaults()
{
    loadDefaultBank();
    loadDefaultPreset();
    recallPathsAndFilenames();
}

void CPresetSystemEditor::saveDefaultBank()
{
    bankfilestruct record{};
    BankToBuffer(&record);
    qeb::os::PreferenceDomain prefs = presetprefs::domain();
    presetprefs::writeRecord(prefs, presetprefs::kDefaultBank, record.bytes, sizeof record.bytes);
}

void CPresetSystemEditor::saveDefaultPreset()
{
    storePreset(*this, presetprefs::kDefaultPreset);
}

void CPresetSystemEditor::loadDefaultBank()
{
    // Without a stored bank the factory bank stays as it is.
    const auto bytes = presetprefs::readRecord(presetprefs::domain(), presetprefs::kDefaultBank, kBankFileSize);
    if (!bytes)
        return;
    bankfilestruct record;
    std::memcpy(record.bytes, bytes->data(), sizeof record.bytes);
    BufferToBank(&record, false);
}

void CPresetSystemEditor::loadDefaultPreset()
{
    recallPreset(*this, presetprefs::kDefaultPreset);
}

void CPresetSystemEditor::resetDefaultBank()
{
    removeKey(presetprefs::kDefaultBank);
}

void CPresetSystemEditor::resetDefaultPreset()
{
    removeKey(presetprefs::kDefaultPreset);
}

void CPresetSystemEditor::resetDefaultMidi()
{
    removeKey(presetprefs::kDefaultMidi);
}

void CPresetSystemEditor::storeA()
{
    storePreset(*this, presetprefs::kMemoAPreset);
}

void CPresetSystemEditor::storeB()
{
    storePreset(*this, presetprefs::kMemoBPreset);
}

void CPresetSystemEditor::recallA()
{
    recallPreset(*this, presetprefs::kMemoAPreset);
}

void CPresetSystemEditor::recallB()
{
    recallPreset(*this, presetprefs::kMemoBPreset);
}

void CPresetSystemEditor::storePathsAndFilenames()
{
    // Only what this instance chose: another instance may have chosen other
    // folders since this one started, and those stay.
    if (!pathsChosen)
        return;
    qeb::os::PreferenceDomain prefs = presetprefs::domain();
    if (pathsChosen & kChosenDir)
        prefs.SetString(presetprefs::kCurrDir, currentDir);
    if (pathsChosen & kChosenBank)
        prefs.SetString(presetprefs::kCurrBank, bankFileName);
    if (pathsChosen & kChosenPreset)
        prefs.SetString(presetprefs::kCurrPreset, presetFileName);
    prefs.Synchronize();
}

void CPresetSystemEditor::recallPathsAndFilenames()
{
    const qeb::os::PreferenceDomain prefs = presetprefs::domain();
    struct Path
    {
        const char* key;
        char* buffer;
    } paths[] = {{presetprefs::kCurrDir, currentDir},
                 {presetprefs::kCurrBank, bankFileName},
                 {presetprefs::kCurrPreset, presetFileName}};
    for (const Path& p : paths)
        if (const auto value = presetprefs::readPath(prefs, p.key, kPathBufferSize))
            std::memcpy(p.buffer, value->c_str(), value->size() + 1);
}
