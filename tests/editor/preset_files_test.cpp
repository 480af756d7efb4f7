// The preset bar's files and preferences on an editor that has nothing else:
// the dialogs it asks for, what it remembers, the files it writes and reads,
// what the next instance finds in the preferences, and what the host hears
// of the values the bar changes.
#include "../os/TestSupport.h"
#include "../support/FileSizeLimit.h"
#include "bar_editor.h"
#include "editor_fixture.h"

#include <CPresetSystemEditor.h>
#include <MyFrame.h>
#include <PresetPreferenceStore.h>
#include <PresetRecords.h>

#include <COptionMenu.h>
#include <CTextEdit.h>
#include <ErrorSink.h>
#include <FileChooser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace editor_testing;
namespace fs = std::filesystem;

namespace {

// Where the bar's buttons are pressed (inside each, clear of its neighbours).
const CPoint kLoadBank(23, 405), kSaveBank(73, 405), kDefaultBank(47, 405), kLoadPreset(153, 405),
    kSavePreset(94, 405), kDefaultPreset(124, 405), kStoreA(355, 405), kRecallA(377, 405), kStoreB(398, 405),
    kRecallB(420, 405);

using Bytes = std::vector<unsigned char>;

std::string name24(const presetstruct& p)
{
    return std::string(p.name, strnlen(p.name, kPresetNameLen));
}

class PresetFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config.Set(folder.Path() + "/config");
        qeb::os::SetFileChooser(&chooser);
        effect = make();
    }
    void TearDown() override
    {
        close(effect);
        effect.reset();
        qeb::os::SetFileChooser(nullptr);
    }

    std::unique_ptr<Glowmere2> make()
    {
        auto fx = std::make_unique<Glowmere2>(RecordingHost::callback, Glowmere2Parts{BarEditor::make});
        EXPECT_TRUE(dispatch(*fx, effEditOpen));
        return fx;
    }
    void close(const std::unique_ptr<Glowmere2>& fx)
    {
        if (fx)
            dispatch(*fx, effEditClose);
    }
    static BarEditor& editorOf(Glowmere2& fx) { return *static_cast<BarEditor*>(fx.getEditor()); }
    BarEditor& editor() const { return editorOf(*effect); }
    CFrame* frame() const { return editor().getFrame(); }

    // One press of a bar button answered with `answer` (nothing: a cancel).
    void press(CPoint where, std::optional<std::string> answer, CButtonState buttons = kLButton)
    {
        chooser.QueueAnswer(std::move(answer));
        offscreen::click(frame(), where, buttons);
    }
    void pressOn(Glowmere2& fx, CPoint where, bool twice = false, CButtonState buttons = kLButton)
    {
        CFrame* f = editorOf(fx).getFrame();
        if (twice)
            offscreen::doubleClick(f, where, buttons);
        else
            offscreen::click(f, where, buttons);
    }
    const qeb::os::FileChooserRequest& lastRequest() const { return chooser.Requests().back(); }

    std::string path(const std::string& name) const { return folder.Path() + "/" + name; }
    Bytes readFile(const std::string& file) const
    {
        std::ifstream in(file, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void writeFile(const std::string& file, const Bytes& bytes) const
    {
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    std::string shownName() const { return editor().getNameEdit()->getText(); }
    int menuCurrent() const { return static_cast<int>(editor().getPresetMenu()->getCurrentIndex()); }
    std::string title(int i) const { return editor().getPresetMenu()->getEntry(i)->getTitle(); }
    const presetstruct& record(int i) const { return effect->getPresetBank()[i]; }

    qeb::os::testing::TemporaryFolder folder;
    qeb::os::testing::ScopedEnvironment config{"XDG_CONFIG_HOME"};
    qeb::os::ScriptedFileChooser chooser;
    FakeClockLoop loop;
    SyntheticArt art;
    RecordingHost host;
    std::unique_ptr<Glowmere2> effect;
};

} // namespace

// --- the dialogs ----------------------------------------------------------------

TEST_F(PresetFilesTest, EachButtonAsksForItsDialog)
{
    using Mode = qeb::os::FileChooserMode;
    const struct
    {
        CPoint where;
        CButtonState buttons;
        Mode mode;
        const char* title;
        const char* type;
        const char* extension;
    } cases[] = {
        {kSaveBank, kLButton, Mode::Save, "Save bank", "QEB Bank", "qbk"},
        {kSavePreset, kLButton, Mode::Save, "Save preset", "QEB Preset", "qeb"},
        {kLoadBank, kLButton, Mode::Open, "Load bank", "QEB Bank", "qbk"},
        {kLoadPreset, kLButton, Mode::Open, "Load preset", "QEB Preset", "qeb"},
        // Only the right button alone asks for the other byte order.
        {kLoadBank, kRButton, Mode::Open, "Load bank (endian-reversed)", "QEB Bank", "qbk"},
        {kLoadPreset, kRButton, Mode::Open, "Load preset (endian-reversed)", "QEB Preset", "qeb"},
        {kLoadBank, kRButton | kControl, Mode::Open, "Load bank", "QEB Bank", "qbk"},
        {kLoadPreset, kRButton | kLButton, Mode::Open, "Load preset", "QEB Preset", "qeb"},
        {kSaveBank, kRButton, Mode::Save, "Save bank", "QEB Bank", "qbk"},
    };
    for (const auto& c : cases) {
        const size_t asked = chooser.Requests().size();
        press(c.where, std::nullopt, c.buttons);
        ASSERT_EQ(chooser.Requests().size(), asked + 1) << c.title;
        const auto& r = lastRequest();
        EXPECT_EQ(r.mode, c.mode) << c.title;
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.typeDescription, c.type) << c.title;
        EXPECT_EQ(r.extension, c.extension) << c.title;
        // A fresh preference domain: nothing to start from.
        EXPECT_EQ(r.startDirectory, "") << c.title;
        EXPECT_EQ(r.defaultName, "") << c.title;
    }
    // Cancelled dialogs changed nothing.
    EXPECT_EQ(editor().dir(), "");
    EXPECT_TRUE(fs::is_empty(folder.Path()) || !fs::exists(folder.Path() + "/config"));
}

TEST_F(PresetFilesTest, EveryChosenFileIsRememberedForTheNextDialog)
{
    fs::create_directories(path("a"));
    fs::create_directories(path("b"));
    press(kSavePreset, path("a/warm.qeb"));
    EXPECT_EQ(editor().dir(), path("a/"));
    EXPECT_EQ(editor().presetName(), "warm.qeb");

    press(kSaveBank, std::nullopt);
    EXPECT_EQ(lastRequest().startDirectory, path("a/"));
    EXPECT_EQ(lastRequest().defaultName, "");

    // Remembered also when the file then cannot be read.
    press(kLoadBank, path("b/missing.qbk"));
    EXPECT_EQ(editor().dir(), path("b/"));
    EXPECT_EQ(editor().bankName(), "missing.qbk");
    EXPECT_EQ(editor().presetName(), "warm.qeb");

    press(kSaveBank, std::nullopt);
    EXPECT_EQ(lastRequest().startDirectory, path("b/"));
    EXPECT_EQ(lastRequest().defaultName, "missing.qbk");
    press(kLoadPreset, std::nullopt);
    EXPECT_EQ(lastRequest().startDirectory, path("b/"));
    EXPECT_EQ(lastRequest().defaultName, "warm.qeb");
}

TEST_F(PresetFilesTest, APathThatDoesNotFitStopsTheOperation)
{
    press(kSavePreset, path("first.qeb"));
    ASSERT_EQ(readFile(path("first.qeb")).size(), kPresetFileSize);
    const Bytes before = readFile(path("first.qeb"));

    qeb::os::StandardErrorCapture capture;
    const std::string longName = std::string(257, 'n') + ".qeb";
    press(kSavePreset, path(longName));
    EXPECT_NE(capture.Text().find("longer than 256 characters"), std::string::npos) << capture.Text();
    // The old folder and name stay, and the old file is not overwritten.
    EXPECT_EQ(editor().dir(), folder.Path() + "/");
    EXPECT_EQ(editor().presetName(), "first.qeb");
    EXPECT_EQ(readFile(path("first.qeb")), before);
}

// Without zenity or kdialog the file buttons cannot ask anything: one line on
// standard error names the programs, the name field says what to install
// until the next change in the bar, and nothing else happens.
TEST_F(PresetFilesTest, WithoutADialogProgramTheButtonsSaySoUntilTheNextChange)
{
    const std::string sign = "no dialog: need zenity";
    qeb::os::testing::TemporaryFolder emptyBin;
    qeb::os::ProgramFileChooser noPrograms(emptyBin.Path() + ":/nonexistent");
    ASSERT_FALSE(noPrograms.HasDialog());
    qeb::os::SetFileChooser(&noPrograms);
    effect->setPresetNo(4);
    const std::string name = name24(record(4));
    const std::string before7 = name24(record(7));

    const struct
    {
        const char* what;
        std::function<void()> next;
        int preset;        // selected afterwards
        std::string shown; // in the field afterwards
    } cases[] = {
        {"menu choice", [&] { offscreen::click(frame(), CPoint(295, 404)); }, 7, before7},
        {"store A", [&] { offscreen::click(frame(), kStoreA); }, 4, name},
        {"rename", [&] {
             offscreen::click(frame(), CPoint(230, 405));
             for (size_t i = 0; i < sign.size(); ++i)
                 offscreen::key(frame(), 0, kVKeyBack);
             for (char ch : std::string("typed"))
                 offscreen::key(frame(), ch);
             offscreen::key(frame(), 0, kVKeyReturn);
         }, 4, "typed"},
        // The field handing back the sign unedited renames nothing.
        {"unedited field", [&] {
             offscreen::click(frame(), CPoint(230, 405));
             offscreen::key(frame(), 0, kVKeyReturn);
         }, 4, name},
        {"host rename", [&] {
             char hostName[] = "From the host";
             dispatch(*effect, effSetProgramName, 0, 0, hostName);
         }, 4, "From the host"},
    };
    for (const CPoint button : {kLoadBank, kSaveBank, kLoadPreset, kSavePreset}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            effect->setPresetNo(4);
            std::memset(effect->getPresetBank()[4].name, 0, kPresetNameLen);
            std::memcpy(effect->getPresetBank()[4].name, name.data(), name.size());
            dispatch(*effect, effEditClose);
            dispatch(*effect, effEditOpen);
            static_cast<COffscreenPlatformFrame*>(frame()->getPlatformFrame())
                ->setMenuAnswer([](const PopupMenuRequest&) { return 7; });
            std::string message;
            {
                qeb::os::StandardErrorCapture capture;
                offscreen::click(frame(), button);
                message = capture.Text();
            }
            EXPECT_EQ(message, "Qeb Glowmere2: no file dialog: neither zenity nor kdialog was found on PATH; "
                               "install zenity to load and save preset and bank files\n");
            EXPECT_EQ(shownName(), sign);
            // Only the field shows it: the record, the menu and the host keep the name.
            EXPECT_EQ(name24(record(4)), name);
            EXPECT_EQ(title(4), name);
            char program[kVstMaxProgNameLen + 1] = {};
            dispatch(*effect, effGetProgramName, 0, 0, program);
            EXPECT_EQ(std::string(program), name);
            EXPECT_EQ(editor().dir(), "");
            EXPECT_TRUE(chooser.Requests().empty()) << "no other chooser stood in";

            c.next();
            EXPECT_EQ(effect->getPresetNo(), c.preset);
            EXPECT_EQ(shownName(), c.shown);
            EXPECT_EQ(name24(record(c.preset)), c.shown);
            EXPECT_EQ(title(c.preset), c.shown);
        }
    }
    qeb::os::SetFileChooser(&chooser);
}

// Only a shown sign is taken back: the same words typed as a name rename the
// preset.
TEST_F(PresetFilesTest, ANameTypedLikeTheSignIsAName)
{
    const std::string typed = "no dialog: need zenity";
    offscreen::click(frame(), CPoint(230, 405));
    for (size_t i = 0; i < kPresetNameLen; ++i)
        offscreen::key(frame(), 0, kVKeyBack);
    for (char ch : typed)
        offscreen::key(frame(), ch);
    offscreen::key(frame(), 0, kVKeyReturn);
    EXPECT_EQ(name24(record(0)), typed);
    EXPECT_EQ(shownName(), typed);
    EXPECT_EQ(title(0), typed);
}

// A cancelled dialog is the user's answer: no sign, no message.
TEST_F(PresetFilesTest, ACancelShowsNoSign)
{
    qeb::os::StandardErrorCapture capture;
    press(kLoadPreset, std::nullopt);
    press(kSaveBank, std::nullopt);
    EXPECT_EQ(shownName(), name24(record(0)));
    EXPECT_EQ(capture.Text(), "");
}

// --- saving and loading -------------------------------------------------------

TEST_F(PresetFilesTest, PresetFileRoundTripIntoAnotherPreset)
{
    effect->setPresetNo(6);
    const presetstruct saved = record(6);
    press(kSavePreset, path("six.qeb"));
    const Bytes file = readFile(path("six.qeb"));
    ASSERT_EQ(file.size(), kPresetFileSize);
    presetfilestruct expected{};
    writePresetRecord(expected, 0x524E5654, saved);
    EXPECT_EQ(file, Bytes(expected.bytes, expected.bytes + kPresetFileSize));

    offscreen::click(frame(), CPoint(295, 404)); // the menu opens
    effect->setPresetNo(11);
    press(kLoadPreset, path("six.qeb"));
    EXPECT_EQ(effect->getPresetNo(), 11);
    EXPECT_EQ(std::memcmp(&record(11), &saved, sizeof saved), 0);
    for (int i = 0; i < kNumPresetValues; ++i)
        EXPECT_EQ(effect->getParameter(i), saved.values[i]) << i;
    EXPECT_EQ(shownName(), name24(saved));
}

TEST_F(PresetFilesTest, BankFileRoundTripSelectsPresetZeroAndRetitlesTheMenu)
{
    std::vector<presetstruct> saved(effect->getPresetBank(), effect->getPresetBank() + kNumPresets);
    press(kSaveBank, path("all.qbk"));
    ASSERT_EQ(readFile(path("all.qbk")).size(), kBankFileSize);

    // Another bank, shown in the bar, with preset 5 current.
    for (int p = 0; p < kNumPresets; ++p) {
        effect->setPresetNo(p);
        effect->setPresetName(("other " + std::to_string(p)).c_str());
        effect->setParameter(0, 0.0f);
    }
    effect->setPresetNo(5);
    dispatch(*effect, effEditClose);
    dispatch(*effect, effEditOpen);
    ASSERT_EQ(title(20), "other 20");

    press(kLoadBank, path("all.qbk"));
    EXPECT_EQ(effect->getPresetNo(), 0);
    EXPECT_EQ(std::memcmp(effect->getPresetBank(), saved.data(), sizeof(presetstruct) * kNumPresets), 0);
    for (int i = 0; i < kNumPresetValues; ++i)
        EXPECT_EQ(effect->getParameter(i), saved[0].values[i]) << i;
    for (int p = 0; p < kNumPresets; ++p)
        EXPECT_EQ(title(p), name24(saved[p])) << p;
    EXPECT_EQ(menuCurrent(), 0);
    EXPECT_EQ(shownName(), name24(saved[0]));
}

TEST_F(PresetFilesTest, SavingOverAnExistingFileLeavesExactlyTheRecord)
{
    writeFile(path("old.qbk"), Bytes(9000, 0xAA));
    writeFile(path("old.qeb"), Bytes(9000, 0xAA));
    press(kSaveBank, path("old.qbk"));
    press(kSavePreset, path("old.qeb"));
    EXPECT_EQ(readFile(path("old.qbk")).size(), kBankFileSize);
    EXPECT_EQ(readFile(path("old.qeb")).size(), kPresetFileSize);
    // Nothing else is left in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.Path()))
        ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST_F(PresetFilesTest, AFailedSaveKeepsTheOldFile)
{
    const Bytes old(60, 0x11);
    writeFile(path("keep.qeb"), old);
    writeFile(path("keep.qbk"), old);
    // One capture per save: the limit holds for the captured output too.
    for (auto [where, name] : {std::pair{kSavePreset, "keep.qeb"}, std::pair{kSaveBank, "keep.qbk"}}) {
        std::string message;
        {
            qeb::os::StandardErrorCapture capture;
            qeb::testing::ScopedFileSizeLimit limit(100);
            ASSERT_TRUE(limit.Active());
            press(where, path(name));
            message = capture.Text();
        }
        EXPECT_EQ(readFile(path(name)), old) << name;
        EXPECT_NE(message.find("could not save \"" + path(name) + "\""), std::string::npos) << message;
    }
}

// A preset file from a machine of the other byte order loads right; loaded as
// endian-reversed, its values come out byte-reversed (and stored as the effect
// stores values).
TEST_F(PresetFilesTest, ForeignPresetFilesAndTheReversedLoad)
{
    effect->setPresetNo(2);
    const presetstruct original = record(2);
    presetfilestruct native{};
    writePresetRecord(native, 0x524E5654, original);
    presetfilestruct foreign = native;
    mySwapBytes(foreign.bytes);
    for (int i = 0; i < kNumPresetValues; ++i)
        mySwapBytes(foreign.bytes + 29 + 4 * i);
    writeFile(path("native.qeb"), Bytes(native.bytes, native.bytes + kPresetFileSize));
    writeFile(path("foreign.qeb"), Bytes(foreign.bytes, foreign.bytes + kPresetFileSize));

    auto swapped = [](float v) {
        const float s = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(v)));
        return std::isnan(s) ? 0.0f : std::clamp(s, 0.0f, 1.0f);
    };
    const struct
    {
        const char* file;
        CButtonState buttons;
        bool valuesSwapped;
    } cases[] = {
        {"native.qeb", kLButton, false},
        {"native.qeb", kRButton, true},
        {"foreign.qeb", kLButton, false},
        {"foreign.qeb", kRButton, true},
    };
    for (const auto& c : cases) {
        effect->setPresetNo(7);
        press(kLoadPreset, path(c.file), c.buttons);
        EXPECT_EQ(name24(record(7)), name24(original)) << c.file;
        for (int i = 0; i < kNumPresetValues; ++i) {
            const float want = c.valuesSwapped ? swapped(original.values[i]) : original.values[i];
            EXPECT_EQ(record(7).values[i], want) << c.file << " reversed " << c.valuesSwapped << " value " << i;
        }
    }
}

// A file that is not a whole record of ours changes nothing: not the bank, not
// the current preset, not the bar.
TEST_F(PresetFilesTest, RefusedFilesChangeNothing)
{
    effect->setPresetNo(4);
    dispatch(*effect, effEditClose);
    dispatch(*effect, effEditOpen);
    press(kSaveBank, path("good.qbk"));
    press(kSavePreset, path("good.qeb"));
    const Bytes bank = readFile(path("good.qbk")), preset = readFile(path("good.qeb"));

    auto changed = [](Bytes b, size_t at, unsigned char v) {
        b[at] = v;
        return b;
    };
    const struct
    {
        const char* file;
        Bytes bytes;
        bool isBank;
    } cases[] = {
        {"presettag.qbk", changed(bank, 4, 0x21), true},
        {"other.qbk", changed(bank, 0, 'X'), true},
        {"short.qbk", Bytes(bank.begin(), bank.end() - 1), true},
        {"empty.qbk", Bytes{}, true},
        {"preset.qbk", preset, true},
        {"banktag.qeb", changed(preset, 4, 0x37), false},
        {"other.qeb", changed(preset, 3, 0), false},
        {"short.qeb", Bytes(preset.begin(), preset.begin() + 140), false},
        {"zero.qeb", Bytes(kPresetFileSize, 0), false},
    };
    void* data = nullptr;
    const VstIntPtr size = dispatch(*effect, effGetChunk, 0, 0, &data);
    const Bytes chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    const std::string shown = shownName();
    for (const auto& c : cases) {
        writeFile(path(c.file), c.bytes);
        for (CButtonState buttons : {kLButton, kRButton}) {
            host.clear();
            press(c.isBank ? kLoadBank : kLoadPreset, path(c.file), buttons);
            dispatch(*effect, effGetChunk, 0, 0, &data);
            EXPECT_EQ(Bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size), chunk)
                << c.file;
            EXPECT_EQ(effect->getPresetNo(), 4) << c.file;
            EXPECT_EQ(menuCurrent(), 4) << c.file;
            EXPECT_EQ(shownName(), shown) << c.file;
            EXPECT_TRUE(host.of(audioMasterUpdateDisplay).empty()) << c.file;
        }
    }
    // A missing file too.
    press(kLoadBank, path("missing.qbk"));
    EXPECT_EQ(effect->getPresetNo(), 4);
}

TEST_F(PresetFilesTest, ALongerFileIsReadAsItsFirstRecord)
{
    effect->setPresetNo(3);
    press(kSavePreset, path("p.qeb"));
    Bytes longer = readFile(path("p.qeb"));
    const presetstruct three = record(3);
    longer.resize(500, 0x5A);
    writeFile(path("long.qeb"), longer);
    effect->setPresetNo(8);
    press(kLoadPreset, path("long.qeb"));
    EXPECT_EQ(std::memcmp(&record(8), &three, sizeof three), 0);
}

TEST_F(PresetFilesTest, RecordOperationsWorkWithTheWindowClosed)
{
    dispatch(*effect, effEditClose);
    BarEditor& e = editor();
    effect->setPresetNo(9);
    presetfilestruct preset{};
    e.PresetToBuffer(&preset);
    bankfilestruct bank{};
    e.BankToBuffer(&bank);
    effect->setPresetNo(1);
    e.BufferToPreset(&preset, false);
    EXPECT_EQ(std::memcmp(&record(1), &record(9), sizeof(presetstruct)), 0);
    effect->setPresetNo(12);
    e.BufferToBank(&bank, false);
    EXPECT_EQ(effect->getPresetNo(), 0);

    // The MIDI record carries parameters 28 to 55; 31 is one the effect keeps.
    midifilestruct midi{};
    effect->setParameter(31, 0.25f);
    e.MidiToBuffer(&midi);
    EXPECT_EQ(midi.bytes[4], kMidiFileTag);
    effect->setParameter(31, 0.75f);
    e.BufferToMidi(&midi, false);
    EXPECT_EQ(effect->getParameter(31), 0.25f);
    // Without a window the file operations do nothing.
    e.saveBank();
    e.loadPreset(false);
    EXPECT_TRUE(chooser.Requests().empty());
    dispatch(*effect, effEditOpen);
}

// --- the preferences across instances ----------------------------------------------

TEST_F(PresetFilesTest, AFreshDomainGivesTheFactoryBankAndNoPaths)
{
    Glowmere2 factory(nullptr);
    EXPECT_EQ(effect->getPresetNo(), 0);
    EXPECT_EQ(std::memcmp(effect->getPresetBank(), factory.getPresetBank(), sizeof(presetstruct) * kNumPresets), 0);
    EXPECT_EQ(editor().dir(), "");
    EXPECT_EQ(editor().bankName(), "");
    EXPECT_EQ(editor().presetName(), "");
}

TEST_F(PresetFilesTest, TheDefaultBankIsWhatTheNextInstanceStartsWith)
{
    effect->setPresetNo(4);
    effect->setPresetName("Mine");
    effect->setParameter(3, 0.125f);
    pressOn(*effect, kDefaultBank); // a single click does nothing
    EXPECT_FALSE(presetprefs::domain().GetData(presetprefs::kDefaultBank));
    pressOn(*effect, kDefaultBank, true);
    ASSERT_TRUE(presetprefs::domain().GetData(presetprefs::kDefaultBank));
    close(effect);
    effect.reset();

    effect = make();
    EXPECT_EQ(name24(record(4)), "Mine");
    EXPECT_EQ(record(4).values[3], 0.125f);
    EXPECT_EQ(effect->getPresetNo(), 0);

    // Control with the double-click forgets it: the next one has the factory bank.
    pressOn(*effect, kDefaultBank, true, kLButton | kControl);
    EXPECT_FALSE(presetprefs::domain().GetData(presetprefs::kDefaultBank));
    close(effect);
    effect.reset();
    effect = make();
    EXPECT_NE(name24(record(4)), "Mine");
}

TEST_F(PresetFilesTest, TheDefaultPresetLandsInRecordZeroOfTheNextInstance)
{
    effect->setPresetNo(6);
    effect->setPresetName("Default X");
    const presetstruct six = record(6);
    pressOn(*effect, kDefaultPreset, true);
    close(effect);
    effect.reset();

    effect = make();
    EXPECT_EQ(effect->getPresetNo(), 0);
    EXPECT_EQ(std::memcmp(&record(0), &six, sizeof six), 0);
    for (int i = 0; i < kNumPresetValues; ++i)
        EXPECT_EQ(effect->getParameter(i), six.values[i]) << i;
    EXPECT_EQ(shownName(), "Default X");

    pressOn(*effect, kDefaultPreset, true, kLButton | kControl);
    EXPECT_FALSE(presetprefs::domain().GetData(presetprefs::kDefaultPreset));
}

TEST_F(PresetFilesTest, MemoriesStoreAndRecallAcrossInstances)
{
    effect->setPresetNo(3);
    const presetstruct three = record(3);
    pressOn(*effect, kStoreA);
    effect->setPresetNo(9);
    pressOn(*effect, kRecallA);
    EXPECT_EQ(effect->getPresetNo(), 9);
    EXPECT_EQ(std::memcmp(&record(9), &three, sizeof three), 0);
    for (int i = 0; i < kNumPresetValues; ++i)
        EXPECT_EQ(effect->getParameter(i), three.values[i]) << i;
    EXPECT_EQ(shownName(), name24(three));

    // Nothing stored in B: its recall changes nothing.
    effect->setPresetNo(12);
    const presetstruct twelve = record(12);
    pressOn(*effect, kRecallB);
    EXPECT_EQ(std::memcmp(&record(12), &twelve, sizeof twelve), 0);
    pressOn(*effect, kStoreB);

    // A second instance, made while the first is still there, sees both.
    auto second = make();
    second->setPresetNo(20);
    pressOn(*second, kRecallA);
    EXPECT_EQ(std::memcmp(&second->getPresetBank()[20], &three, sizeof three), 0);
    pressOn(*second, kRecallB);
    EXPECT_EQ(std::memcmp(&second->getPresetBank()[20], &twelve, sizeof twelve), 0);
    close(second);
}

TEST_F(PresetFilesTest, StoredRecordsOfTheWrongSizeAreIgnored)
{
    close(effect);
    effect.reset();
    qeb::os::PreferenceDomain prefs = presetprefs::domain();
    prefs.SetData(presetprefs::kDefaultBank, Bytes(kBankFileSize - 1, 0).data(), kBankFileSize - 1);
    Bytes preset(kPresetFileSize + 1, 0);
    prefs.SetData(presetprefs::kDefaultPreset, preset.data(), preset.size());
    prefs.SetString(presetprefs::kCurrDir, std::string(300, 'd'));
    ASSERT_TRUE(prefs.Synchronize());

    effect = make();
    Glowmere2 factory(nullptr);
    EXPECT_EQ(std::memcmp(effect->getPresetBank(), factory.getPresetBank(), sizeof(presetstruct) * kNumPresets), 0);
    EXPECT_EQ(editor().dir(), "");
}

TEST_F(PresetFilesTest, PathsComeBackInTheNextInstance)
{
    fs::create_directories(path("a/b"));
    press(kSaveBank, path("a/b/c.qbk"));
    close(effect);
    effect.reset();
    {
        const qeb::os::PreferenceDomain prefs = presetprefs::domain();
        EXPECT_EQ(prefs.GetString(presetprefs::kCurrDir), path("a/b/"));
        EXPECT_EQ(prefs.GetString(presetprefs::kCurrBank), "c.qbk");
        EXPECT_FALSE(prefs.GetString(presetprefs::kCurrPreset));
    }
    effect = make();
    EXPECT_EQ(editor().dir(), path("a/b/"));
    EXPECT_EQ(editor().bankName(), "c.qbk");
    press(kLoadBank, std::nullopt);
    EXPECT_EQ(lastRequest().startDirectory, path("a/b/"));
    EXPECT_EQ(lastRequest().defaultName, "c.qbk");
}

// An older instance that closes last must not take back the folder a newer
// one chose; it writes only what it chose itself.
TEST_F(PresetFilesTest, AnInstanceWritesBackOnlyThePathsItChose)
{
    fs::create_directories(path("new"));
    fs::create_directories(path("old"));
    auto newer = make();
    // The newer instance chooses a bank and goes.
    chooser.QueueAnswer(path("new/n.qbk"));
    pressOn(*newer, kSaveBank);
    close(newer);
    newer.reset();

    // The older one chose nothing: its end leaves the domain as it is.
    close(effect);
    effect.reset();
    {
        const qeb::os::PreferenceDomain prefs = presetprefs::domain();
        EXPECT_EQ(prefs.GetString(presetprefs::kCurrDir), path("new/"));
        EXPECT_EQ(prefs.GetString(presetprefs::kCurrBank), "n.qbk");
    }

    // One that chooses a preset writes the folder and the preset's name only.
    effect = make();
    press(kSavePreset, path("old/o.qeb"));
    close(effect);
    effect.reset();
    const qeb::os::PreferenceDomain prefs = presetprefs::domain();
    EXPECT_EQ(prefs.GetString(presetprefs::kCurrDir), path("old/"));
    EXPECT_EQ(prefs.GetString(presetprefs::kCurrPreset), "o.qeb");
    EXPECT_EQ(prefs.GetString(presetprefs::kCurrBank), "n.qbk");
    effect = make();
}

// --- what the host hears ---------------------------------------------------------

namespace {

struct Told
{
    VstInt32 index;
    float value;
    bool operator==(const Told&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Told& t)
{
    return out << "(" << t.index << ", " << t.value << ")";
}

const CPoint kRockerRight(335, 405), kRockerLeft(315, 405), kMenu(295, 404);
constexpr uint32_t kUniqueID = 0x524E5654;

class PresetAutomationTest : public PresetFilesTest
{
protected:
    // The files the cases load, made from the factory bank: a preset file of
    // "Default" with a reserved parameter set, and a bank file whose first
    // record is "mix2".
    void SetUp() override
    {
        PresetFilesTest::SetUp();
        effect->copyBankTo(factoryBank);
        presetstruct preset = factoryBank[1];
        preset.values[20] = 0.25f;
        presetfilestruct presetFile{};
        writePresetRecord(presetFile, kUniqueID, preset);
        writeFile(presetFilePath(), Bytes(presetFile.bytes, presetFile.bytes + kPresetFileSize));
        presetstruct bank[kNumPresets];
        effect->copyBankTo(bank);
        bank[0] = factoryBank[5];
        bankfilestruct bankFile{};
        writeBankRecord(bankFile, kUniqueID, bank);
        writeFile(bankFilePath(), Bytes(bankFile.bytes, bankFile.bytes + kBankFileSize));
    }
    std::string presetFilePath() const { return path("one.qeb"); }
    std::string bankFilePath() const { return path("mix.qbk"); }

    // The parameters the host was told of, in the order it was told.
    std::vector<Told> told()
    {
        std::vector<Told> out;
        for (const HostCall& c : host.of(audioMasterAutomate))
            out.push_back({c.index, c.value});
        return out;
    }
    void chooseInMenu(int32_t entry)
    {
        static_cast<COffscreenPlatformFrame*>(frame()->getPlatformFrame())->setMenuAnswer(
            [entry](const PopupMenuRequest&) { return entry; });
        offscreen::click(frame(), kMenu);
    }

    presetstruct factoryBank[kNumPresets];
};

} // namespace

// The expected calls are the factory presets' differences, read off their
// table: the host hears of exactly those parameters that changed.
TEST_F(PresetAutomationTest, EachBarActionTellsTheHostTheChangedParametersInOrder)
{
    const auto click = [this](CPoint where) { offscreen::click(frame(), where); };
    struct Case
    {
        const char* action;
        int64_t startPreset;
        std::function<void()> act;
        std::vector<Told> expected;
    };
    const Case cases[] = {
        // "Default" to "preamp1": only the saturation differs.
        {"rocker next", 1, [&] { click(kRockerRight); }, {{4, 0.75f}}},
        // "mix1" to "preamp2".
        {"rocker previous", 4, [&] { click(kRockerLeft); },
         {{4, 0.35f}, {5, 0.571429f}, {6, 0.0f}, {8, 0.0f}, {9, 0.5f}, {10, 0.0f}, {11, 0.5f}, {12, 0.0f},
          {13, 0.5f}}},
        // "Current" and "Default" hold the same values.
        {"rocker to equal values", 0, [&] { click(kRockerRight); }, {}},
        // The last preset applied again.
        {"rocker next at the last", 34, [&] { click(kRockerRight); }, {}},
        // "Current" to "Fat Kick - QVR".
        {"menu choice", 0, [this] { chooseInMenu(33); },
         {{2, 0.75f}, {4, 0.35f}, {5, 0.857f}, {6, 1.0f}, {7, 0.3333f}, {8, 0.25f}, {9, 0.5625f}, {10, 1.0f},
          {11, 0.0f}, {12, 0.6f}, {13, 0.3333f}}},
        // "preamp1" takes "Default" with a reserved parameter set.
        {"preset file", 2, [&] { press(kLoadPreset, presetFilePath()); }, {{4, 0.2f}, {20, 0.25f}}},
        // On "mix4", a bank whose first record is "mix2".
        {"bank file", 7, [&] { press(kLoadBank, bankFilePath()); },
         {{4, 0.3f}, {7, 0.38f}, {9, 0.5f}, {11, 0.6f}, {12, 0.37f}, {13, 0.7f}}},
        // "preamp2" stored, recalled on "mastering2".
        {"recall A", 3,
         [&] {
             click(kStoreA);
             effect->setPresetNo(9);
             host.clear();
             click(kRecallA);
         },
         {{4, 0.35f}, {5, 0.571429f}, {6, 0.0f}, {7, 0.5f}, {8, 0.0f}, {9, 0.5f}, {10, 0.0f}, {12, 0.0f},
          {13, 0.5f}}},
        // Nothing stored in B: nothing changes.
        {"recall B, empty", 6, [&] { click(kRecallB); }, {}},
    };
    // A host may answer by setting the value it was told: that changes
    // nothing and is not told back.
    for (const bool echoing : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.action) + (echoing ? ", host echoing" : ""));
            effect->copyBankFrom(factoryBank);
            effect->setPresetNo(c.startPreset);
            host.clear();
            host.setEchoing(echoing);
            c.act();
            host.setEchoing(false);
            EXPECT_EQ(told(), c.expected);
            for (const Told& t : told())
                EXPECT_EQ(effect->getParameter(t.index), t.value) << t.index;
        }
    }
}

namespace {

// A file dialog during which the host moves parameters, as its automation
// does while the user looks for a file.
class HostMovingChooser final : public qeb::os::FileChooser
{
public:
    HostMovingChooser(std::function<void()> meanwhile, std::optional<std::string> answer)
        : meanwhile(std::move(meanwhile)), answer(std::move(answer))
    {
    }
    std::optional<std::string> Choose(const qeb::os::FileChooserRequest&) override
    {
        meanwhile();
        return answer;
    }

private:
    std::function<void()> meanwhile;
    std::optional<std::string> answer;
};

} // namespace

// The host writes values no preset holds at the moments that matter: at each
// display update, which comes after the apply's writes (a file or a memory is
// applied before its name asks for one), it sets "highLevel" (13); just after
// the apply has written "output" (3) it sets "mix" (2), already written, and
// "saturation" (4), still to come. None of its values is told back. A
// parameter the apply writes over one of them is told with the apply's value.
TEST_F(PresetAutomationTest, HostWritesAroundAndAmongTheApplysWritesAreNotToldBack)
{
    const auto click = [this](CPoint where) { offscreen::click(frame(), where); };
    constexpr float kHostMix = 0.123f, kHostSaturation = 0.456f, kHostHighLevel = 0.333f;
    AEffect* aeffect = effect->getAeffect();
    struct Case
    {
        const char* action;
        int64_t startPreset;
        std::function<void()> act;
        std::vector<Told> expected;
        std::function<void()> prepare = [] {};
    };
    const Case cases[] = {
        // "Default" to "preamp1": the saturation, from the host's value.
        {"rocker next", 1, [&] { click(kRockerRight); }, {{4, 0.75f}}},
        // "Current" to "Fat Kick - QVR", as with a quiet host.
        {"menu choice", 0, [this] { chooseInMenu(33); },
         {{2, 0.75f}, {4, 0.35f}, {5, 0.857f}, {6, 1.0f}, {7, 0.3333f}, {8, 0.25f}, {9, 0.5625f}, {10, 1.0f},
          {11, 0.0f}, {12, 0.6f}, {13, 0.3333f}}},
        // "preamp1" takes "Default" with a reserved parameter set.
        {"preset file", 2, [&] { press(kLoadPreset, presetFilePath()); }, {{4, 0.2f}, {20, 0.25f}}},
        // "preamp2" stored, recalled on "mastering2".
        {"recall A", 9, [&] { click(kRecallA); },
         {{4, 0.35f}, {5, 0.571429f}, {6, 0.0f}, {7, 0.5f}, {8, 0.0f}, {9, 0.5f}, {10, 0.0f}, {12, 0.0f},
          {13, 0.5f}},
         [&] {
             effect->setPresetNo(3);
             click(kStoreA);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        effect->copyBankFrom(factoryBank);
        c.prepare();
        effect->setPresetNo(c.startPreset);
        host.clear();
        host.setAnswer(audioMasterUpdateDisplay, [&] { aeffect->setParameter(aeffect, 13, kHostHighLevel); });
        editor().onParameter = [&](VstInt32 index) {
            if (index != 3)
                return;
            aeffect->setParameter(aeffect, 2, kHostMix);
            aeffect->setParameter(aeffect, 4, kHostSaturation);
        };
        c.act();
        editor().onParameter = nullptr;
        host.setAnswer(audioMasterUpdateDisplay, nullptr);
        EXPECT_EQ(told(), c.expected);
        EXPECT_EQ(effect->getParameter(13), kHostHighLevel) << "the host wrote last";
    }
}

// A host may close the editor, or close it and open it again, from inside
// any call a preset action makes to it: at a display update or while it hears
// of a parameter. The action is one change of the effect all the same: what
// plays, the chunk the host saves (another instance restores it to the same
// values) and what the host heard are what they are when nobody closes
// anything, and each parameter the action changed is heard once.
TEST_F(PresetAutomationTest, APresetActionIsWholeWhereverTheHostClosesTheEditor)
{
    const auto click = [this](CPoint where) { offscreen::click(frame(), where); };
    // "mix3" (6) saved to a file, for a load on "mastering3" (11).
    presetfilestruct sixFile{};
    writePresetRecord(sixFile, kUniqueID, factoryBank[6]);
    writeFile(path("six.qeb"), Bytes(sixFile.bytes, sixFile.bytes + kPresetFileSize));
    struct Case
    {
        const char* action;
        int64_t startPreset;
        std::function<void()> act;
        std::function<void()> prepare = [] {};
    };
    const Case cases[] = {
        {"rocker next", 3, [&] { click(kRockerRight); }},
        {"menu choice", 0, [this] { chooseInMenu(33); }},
        {"preset file", 11, [&] { press(kLoadPreset, path("six.qeb")); }},
        {"recall A", 9, [&] { click(kRecallA); },
         [&] {
             effect->setPresetNo(3);
             click(kStoreA);
         }},
        {"bank file", 7, [&] { press(kLoadBank, bankFilePath()); }},
    };
    enum class Answer { kNone, kClose, kCloseAndOpen };
    struct Outcome
    {
        std::vector<float> playing;
        Bytes chunk;
        std::vector<Told> told;
        size_t answerable = 0;
    };
    const VstInt32 parameters = effect->getAeffect()->numParams;
    const auto play = [&](const Case& c, VstInt32 opcode, size_t at, Answer answer) {
        dispatch(*effect, effEditClose);
        EXPECT_TRUE(dispatch(*effect, effEditOpen));
        effect->copyBankFrom(factoryBank);
        c.prepare();
        effect->setPresetNo(c.startPreset);
        host.clear();
        size_t seen = 0;
        host.setAnswer(opcode, [&] {
            if (++seen != at)
                return;
            dispatch(*effect, effEditClose);
            if (answer == Answer::kCloseAndOpen) {
                EXPECT_TRUE(dispatch(*effect, effEditOpen));
            }
        });
        c.act();
        host.setAnswer(opcode, nullptr);
        Outcome out;
        for (VstInt32 i = 0; i < parameters; ++i)
            out.playing.push_back(effect->getParameter(i));
        void* data = nullptr;
        const VstIntPtr size = dispatch(*effect, effGetChunk, 0, 0, &data);
        out.chunk.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        out.told = told();
        out.answerable = host.of(opcode).size();
        return out;
    };
    for (const Case& c : cases) {
        for (const VstInt32 opcode : {audioMasterUpdateDisplay, audioMasterAutomate}) {
            const Outcome whole = play(c, opcode, 0, Answer::kNone);
            ASSERT_GT(whole.answerable, 0u) << c.action;
            std::vector<VstInt32> heard;
            for (const Told& t : whole.told)
                heard.push_back(t.index);
            std::sort(heard.begin(), heard.end());
            EXPECT_EQ(std::adjacent_find(heard.begin(), heard.end()), heard.end()) << "a parameter told twice";
            for (size_t at = 1; at <= whole.answerable; ++at) {
                for (const Answer answer : {Answer::kClose, Answer::kCloseAndOpen}) {
                    SCOPED_TRACE(testing::Message()
                                 << c.action << ", " << (answer == Answer::kClose ? "closed" : "closed and opened")
                                 << " at " << (opcode == audioMasterAutomate ? "automation " : "display update ")
                                 << at << " of " << whole.answerable);
                    const Outcome cut = play(c, opcode, at, answer);
                    EXPECT_EQ(cut.playing, whole.playing);
                    EXPECT_EQ(cut.chunk, whole.chunk);
                    EXPECT_EQ(cut.told, whole.told);
                    // What the host saved restores to what plays.
                    Glowmere2 other(RecordingHost::callback, Glowmere2Parts{BarEditor::make});
                    Bytes chunk = cut.chunk;
                    dispatch(other, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
                    for (VstInt32 i = 0; i < parameters; ++i)
                        EXPECT_EQ(other.getParameter(i), cut.playing[static_cast<size_t>(i)]) << i;
                }
            }
        }
    }
}

// What the host moves while a load dialog is open is its own: a cancel tells
// nothing, a file tells what its apply changed from the values the host left.
TEST_F(PresetAutomationTest, NothingIsComparedAcrossALoadDialog)
{
    struct Case
    {
        const char* action;
        CPoint button;
        std::optional<std::string> answer;
        int64_t startPreset;
        // What the host sets meanwhile: the saturation to the file's own
        // value, "lowFreq" (7) to one of its own.
        float saturation;
        std::vector<Told> expected;
    };
    const Case cases[] = {
        {"preset dialog cancelled", kLoadPreset, std::nullopt, 2, 0.2f, {}},
        {"bank dialog cancelled", kLoadBank, std::nullopt, 7, 0.3f, {}},
        // "preamp1" takes "Default" and its reserved value.
        {"preset file", kLoadPreset, presetFilePath(), 2, 0.2f, {{7, 0.5f}, {20, 0.25f}}},
        // On "mix4", a bank whose first record is "mix2".
        {"bank file", kLoadBank, bankFilePath(), 7, 0.3f,
         {{7, 0.38f}, {9, 0.5f}, {11, 0.6f}, {12, 0.37f}, {13, 0.7f}}},
    };
    AEffect* aeffect = effect->getAeffect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        effect->copyBankFrom(factoryBank);
        effect->setPresetNo(c.startPreset);
        host.clear();
        HostMovingChooser dialog(
            [&] {
                aeffect->setParameter(aeffect, 4, c.saturation);
                aeffect->setParameter(aeffect, 7, 0.111f);
            },
            c.answer);
        qeb::os::SetFileChooser(&dialog);
        offscreen::click(frame(), c.button);
        qeb::os::SetFileChooser(&chooser);
        EXPECT_EQ(told(), c.expected);
    }
}

TEST_F(PresetAutomationTest, WhatTheHostChangesItselfIsNotToldBack)
{
    AEffect* aeffect = effect->getAeffect();
    void* data = nullptr;
    const VstIntPtr size = dispatch(*effect, effGetChunk, 0, 0, &data);
    Bytes chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    const uint32_t fatKick = 33;
    std::memcpy(chunk.data() + 12, &fatKick, 4);
    char name[] = "Renamed";
    host.clear();

    ASSERT_EQ(dispatch(*effect, effSetChunk, 0, size, chunk.data()), 0);
    ASSERT_EQ(effect->getPresetNo(), 33);
    aeffect->setParameter(aeffect, 4, 0.9f);
    aeffect->setParameter(aeffect, 20, 0.5f);
    dispatch(*effect, effSetProgramName, 0, 0, name);
    EXPECT_TRUE(told().empty());
}

TEST_F(PresetAutomationTest, DefaultsLoadedAtConstructionAreNotTold)
{
    // A default bank whose first record is "Fat Kick - QVR", and a default
    // preset of "digital" over it, both unlike the factory's first preset.
    presetstruct fatKick;
    effect->copyPresetTo(33, fatKick);
    effect->copyPresetFrom(0, fatKick);
    pressOn(*effect, kDefaultBank, true);
    effect->setPresetNo(32);
    pressOn(*effect, kDefaultPreset, true);
    host.clear();

    auto second = make();
    ASSERT_EQ(second->getParameter(5), 1.0f) << "the default preset was applied";
    EXPECT_TRUE(told().empty());
    close(second);
}
