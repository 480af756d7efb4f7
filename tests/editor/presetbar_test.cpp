// The preset bar on an editor that has nothing else: what open builds, and
// how the bar follows the user, the host and the bank.
#include "bar_editor.h"
#include "editor_fixture.h"

#include <CPSKickButton.h>
#include <CPSRockerSwitch.h>
#include <CPresetSystemEditor.h>
#include <CSaveLoadButton.h>
#include <MyFrame.h>
#include <QEB_Rnvt_Timer.h>

#include <COptionMenu.h>
#include <CTextEdit.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

using namespace VSTGUI;
using namespace editor_testing;

namespace {

// Plays both the host and the user against a live effect: host calls go in through dispatch,
// clicks and keys through the offscreen helpers, and the result is read back from the bank record,
// the name field and the menu. The fixture opens the editor before each test, so the bar's
// controls exist from the first line, and closes it afterwards. Controls and platform frame belong
// to one opening, so tests that close and reopen must fetch them again. The last tests leave the
// effect out and drive the timer functions alone, with a clock moved by hand.
class PresetBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The editor factory passed here is what makes the unchecked cast in editor() valid.
        effect = std::make_unique<Glowmere2>(RecordingHost::callback, Glowmere2Parts{BarEditor::make});
        ASSERT_TRUE(dispatch(*effect, effEditOpen));
        host.clear();
    }
    void TearDown() override
    {
        dispatch(*effect, effEditClose);
        effect.reset();
    }
    BarEditor* editor() const { return static_cast<BarEditor*>(effect->getEditor()); }
    CFrame* frame() const { return editor()->getFrame(); }
    COffscreenPlatformFrame* platform() const
    {
        // Usable only while the editor is open: after a close getFrame() is null, and a menu
        // answer set earlier belonged to the old frame.
        return static_cast<COffscreenPlatformFrame*>(frame()->getPlatformFrame());
    }
    std::string record(int index) const
    {
        // A name that fills its 24 bytes has no terminating zero, so the length is bounded; a
        // plain string constructor would read on into the rest of the record.
        return std::string(effect->getPresetBank()[index].name, strnlen(effect->getPresetBank()[index].name, 24));
    }
    std::string shownName() const { return editor()->getNameEdit()->getText(); }
    std::string title(int index) const { return editor()->getPresetMenu()->getEntry(index)->getTitle(); }
    void idle() { dispatch(*effect, effEditIdle); }
    // A host chunk of the bank with record `index` renamed.
    void hostChunkRenaming(int index, const char* name, int current)
    {
        void* data = nullptr;
        const VstIntPtr size = dispatch(*effect, effGetChunk, 0, 0, &data);
        // The chunk memory belongs to the effect, so the edit is made in a copy; the bank changes
        // only when effSetChunk hands it back.
        std::vector<unsigned char> chunk(static_cast<const unsigned char*>(data),
                                         static_cast<const unsigned char*>(data) + size);
        // The name is the first field of a record, so record 12 has its name at kChunkHeaderSize +
        // 12 * sizeof(presetstruct).
        char* field = reinterpret_cast<char*>(chunk.data() + kChunkHeaderSize + index * sizeof(presetstruct));
        // Clearing the whole field first keeps the tail of a longer old name from showing behind a
        // shorter new one.
        std::memset(field, 0, kPresetNameLen);
        std::memcpy(field, name, strnlen(name, kPresetNameLen));
        uint32_t currentWord = static_cast<uint32_t>(current);
        // The header word at byte 12 carries the current preset, in the machine's own byte order;
        // passing 12 makes getPresetNo() answer 12 once the chunk is set.
        std::memcpy(chunk.data() + 12, &currentWord, 4);
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_EQ(dispatch(*effect, effSetChunk, 0, size, chunk.data()), 0);
    }

    // Members are destroyed in reverse order, so the loop, the art and the host declared ahead of
    // the effect outlive it.
    FakeClockLoop loop;
    SyntheticArt art;
    RecordingHost host;
    std::unique_ptr<Glowmere2> effect;
};

// One expected row of the bar. The type is held by reference because type_info cannot be copied;
// typeid objects last as long as the program.
struct BarView
{
    const std::type_info& type;
    int32_t tag;
    CRect place;
};

// The order matters as well as the places: the button tagged 1014 ends at x 148 and the one tagged
// 1004 starts at 147, so they share a column and the later one is drawn over the earlier.
TEST_F(PresetBarTest, OpenAddsTheThirteenControlsInOrder)
{
    const BarView expected[] = {
        {typeid(CTextEdit), 1000, CRect(171, 399, 289, 412)},
        {typeid(COptionMenu), 1012, CRect(290, 397, 300, 411)},
        {typeid(CPSRockerSwitch), 1001, CRect(310, 398, 341, 412)},
        {typeid(CSaveLoadButton), 1002, CRect(17, 398, 29, 412)},
        {typeid(CSaveLoadButton), 1003, CRect(67, 398, 79, 412)},
        {typeid(CPSKickButton), 1013, CRect(29, 400, 66, 410)},
        {typeid(CSaveLoadButton), 1004, CRect(147, 398, 159, 412)},
        {typeid(CSaveLoadButton), 1005, CRect(88, 398, 100, 412)},
        {typeid(CPSKickButton), 1014, CRect(101, 400, 148, 410)},
        {typeid(CPSKickButton), 1017, CRect(371, 398, 383, 412)},
        {typeid(CPSKickButton), 1015, CRect(349, 398, 361, 412)},
        {typeid(CPSKickButton), 1018, CRect(414, 398, 426, 412)},
        {typeid(CPSKickButton), 1016, CRect(392, 398, 404, 412)},
    };
    ASSERT_EQ(frame()->getNbViews(), 13);
    for (int i = 0; i < 13; ++i) {
        CView* view = frame()->getView(i);
        SCOPED_TRACE(i);
        // Compares the exact dynamic type, so a class derived from the expected one fails too.
        EXPECT_EQ(typeid(*view), expected[i].type);
        auto* control = dynamic_cast<CControl*>(view);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getTag(), expected[i].tag);
        EXPECT_EQ(view->getViewSize(), expected[i].place);
        EXPECT_EQ(control->getListener(), static_cast<CControlListener*>(editor()));
    }
    EXPECT_NE(editor()->getTimerHandle(), nullptr);
}

TEST_F(PresetBarTest, NameFieldAndMenuShowTheBank)
{
    CTextEdit* field = editor()->getNameEdit();
    EXPECT_EQ(shownName(), record(0));
    // The offset equals the field's top left corner, so the part of the background picture shown
    // is the part the field lies on.
    EXPECT_EQ(field->getBackOffset(), CPoint(171, 399));
    EXPECT_EQ(field->getBackColor(), (CColor{189, 207, 218, 255}));
    EXPECT_EQ(field->getFontColor(), (CColor{36, 36, 32, 255}));
    EXPECT_EQ(field->getFrameColor(), (CColor{36, 36, 32, 255}));
    EXPECT_EQ(field->getFont(), kNormalFontVerySmall);
    EXPECT_EQ(field->getHoriAlign(), kCenterText);

    COptionMenu* menu = editor()->getPresetMenu();
    EXPECT_EQ(menu->getStyle(), 0x1e00);
    EXPECT_EQ(menu->getBackOffset(), CPoint(290, 397));
    ASSERT_EQ(menu->getNbEntries(), 35);
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ(title(i), record(i)) << i;
}

TEST_F(PresetBarTest, MenuOffersThirtyFiveEntriesSixteenAColumnWithTheCurrentChecked)
{
    effect->setPresetNo(20);
    dispatch(*effect, effEditClose);
    // The preset was changed on the effect directly; opening again builds the bar from the new
    // current preset.
    dispatch(*effect, effEditOpen);
    // Answering -1 picks nothing, so preset 20 stays current and the request can be examined. It
    // is set after the reopening because the platform frame is new.
    platform()->setMenuAnswer([](const PopupMenuRequest&) { return -1; });
    offscreen::click(frame(), CPoint(295, 404));
    ASSERT_EQ(platform()->getMenuCount(), 1);
    const PopupMenuRequest& request = platform()->getLastMenu();
    EXPECT_EQ(request.titles.size(), 35u);
    // 35 entries at 16 a column make columns of 16, 16 and 3.
    EXPECT_EQ(request.itemsPerColumn, 16);
    EXPECT_EQ(request.current, 20);
    EXPECT_TRUE(request.checkCurrent);
    EXPECT_TRUE(request.currentUnderPointer);
    EXPECT_EQ(shownName(), record(20));
}

TEST_F(PresetBarTest, NamesOfTwentyFourBytesAreCutThere)
{
    // Fills the field to its last byte and leaves no terminator, so a reader that does not stop at
    // 24 would pick up the bytes behind it.
    std::memcpy(effect->getPresetBank()[3].name, "ABCDEFGHIJKLMNOPQRSTUVWX", 24);
    effect->setPresetNo(3);
    dispatch(*effect, effEditClose);
    dispatch(*effect, effEditOpen);
    EXPECT_EQ(title(3), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(shownName(), "ABCDEFGHIJKLMNOPQRSTUVWX");
}

TEST_F(PresetBarTest, MenuChoiceSelectsAppliesAndNamesFromTheRecord)
{
    platform()->setMenuAnswer([](const PopupMenuRequest&) { return 7; });
    offscreen::click(frame(), CPoint(295, 404));
    EXPECT_EQ(effect->getPresetNo(), 7);
    EXPECT_EQ(shownName(), record(7));
    EXPECT_EQ(editor()->getPresetMenu()->getCurrentIndex(), 7);
    // The live parameters must equal the chosen record's values, which shows that the choice was
    // applied and not merely marked in the menu.
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(effect->getParameter(i), effect->presetValue(7, i)) << i;
}

TEST_F(PresetBarTest, MenuChoiceAfterAHostChunkKeepsTheRecordsNewName)
{
    // Preset 0 stays current, so choosing 7 below is a real change made through an entry whose
    // title is out of date.
    hostChunkRenaming(7, "From the host", 0);
    EXPECT_NE(title(7), "From the host") << "no idle yet: the title is stale";
    platform()->setMenuAnswer([](const PopupMenuRequest&) { return 7; });
    offscreen::click(frame(), CPoint(295, 404));
    EXPECT_EQ(record(7), "From the host");
    EXPECT_EQ(shownName(), "From the host");
    // The choice itself refreshes the stale title, with no idle in between.
    EXPECT_EQ(title(7), "From the host");
}

TEST_F(PresetBarTest, BarFollowsAHostChunkAtTheNextIdle)
{
    hostChunkRenaming(12, "Chunk twelve", 12);
    EXPECT_EQ(effect->getPresetNo(), 12);
    // The effect takes the new preset at once, while the bar catches up only here.
    idle();
    EXPECT_EQ(title(12), "Chunk twelve");
    EXPECT_EQ(editor()->getPresetMenu()->getCurrentIndex(), 12);
    EXPECT_EQ(shownName(), "Chunk twelve");
}

TEST_F(PresetBarTest, RockerStepsAndStopsAtTheEnds)
{
    CPSRockerSwitch* rocker = editor()->getPresetRocker();
    // The rocker spans x 310 to 341, so 335 falls in its right half and steps up, and 315 in its
    // left half and steps down.
    const CPoint right(335, 405), left(315, 405);
    offscreen::click(frame(), right);
    EXPECT_EQ(effect->getPresetNo(), 1);
    EXPECT_EQ(shownName(), record(1));
    offscreen::click(frame(), left);
    // The steps go 0 to 1, back to 0, and this third click finds nothing below 0.
    offscreen::click(frame(), left);
    EXPECT_EQ(effect->getPresetNo(), 0) << "stops at the first preset";

    effect->setPresetNo(34);
    // The current preset's record is the live values, so the step at the
    // end has nothing to apply; a record changed behind the effect's back
    // shows that it applies nothing.
    const float live = effect->getParameter(4);
    effect->setPresetValue(34, 4, 0.123f);
    // If the live value happened to be 0.123 already, the check after the click would prove
    // nothing.
    ASSERT_NE(live, 0.123f);
    offscreen::click(frame(), right);
    EXPECT_EQ(effect->getPresetNo(), 34) << "stops at the last preset";
    EXPECT_FLOAT_EQ(effect->getParameter(4), live) << "and applies nothing";
    EXPECT_EQ(editor()->getPresetMenu()->getCurrentIndex(), 34);
    EXPECT_EQ(shownName(), record(34));
    // The rocker returns to 0 after a click and does not hold the direction pressed.
    EXPECT_FLOAT_EQ(rocker->getValue(), 0.f);
}

TEST_F(PresetBarTest, ThirtyCharacterNameIsStoredAndShownAsItsFirstTwentyFour)
{
    offscreen::click(frame(), CPoint(230, 405));
    // Thirty BackSpaces are more than the 24 bytes a name can have, so the field is empty whatever
    // preset 0 was called.
    for (int i = 0; i < 30; ++i)
        offscreen::key(frame(), 0, kVKeyBack);
    const std::string typed = "abcdefghijklmnopqrstuvwxyz1234";
    for (char c : typed)
        offscreen::key(frame(), c);
    offscreen::key(frame(), 0, kVKeyReturn);
    // The typed text is 26 letters and 4 digits; the first 24 characters end at "x".
    EXPECT_EQ(record(0), typed.substr(0, 24));
    EXPECT_EQ(shownName(), typed.substr(0, 24));
    EXPECT_EQ(title(0), typed.substr(0, 24));
    // One byte more than the longest program name, all zero, so a full name still ends in a
    // terminator.
    char program[kVstMaxProgNameLen + 1] = {};
    dispatch(*effect, effGetProgramName, 0, 0, program);
    EXPECT_EQ(std::string(program), typed.substr(0, 24));
}

// A name that fills its record's 24 bytes, from the host or typed, refuses
// what is typed into it wherever the caret stands: what the field showed
// while it was edited is what the rename keeps, in the record, the menu's
// entry and the host's program name, and the field edited again shows it
// as before. A longer name from the host shows as it is stored.
TEST_F(PresetBarTest, AFullNameRefusesAnInsertAndARenameKeepsWhatTheFieldShowed)
{
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWX", short23 = full.substr(0, 23);
    // One key press: either a character or a virtual key, with the other member 0.
    struct Key
    {
        int32_t character;
        unsigned char virt;
    };
    constexpr Key home{0, kVKeyHome}, left{0, kVKeyLeft}, del{0, kVKeyDelete}, back{0, kVKeyBack}, k{'k', 0},
        eAcute{0x00E9, 0};
    struct Case
    {
        const char* name;
        std::string fromHost;
        std::vector<Key> keys;
        std::string kept;
    };
    // In the Delete case, Home and Delete take away the "A", leaving 23 bytes, so the "k" fits in
    // front of "BCD...X". In the BackSpace case the "X" goes, the first "k" becomes byte 24 and
    // the second is refused.
    const Case cases[] = {
        {"Home and a letter", full, {home, k}, full},
        {"a letter inside", full, {left, left, k}, full},
        {"letters at the end", full, {k, k}, full},
        {"Delete, then a letter", full, {home, del, k}, "k" + full.substr(1)},
        {"BackSpace, then two letters", full, {back, k, k}, short23 + "k"},
        // é is one stored byte (Mac OS Roman 0x8E), so it fills the last one.
        {"23 bytes, then é and a letter", short23, {eAcute, k}, short23 + "\x8E"},
        {"a host name of 30 bytes", full + "123456", {home, k}, full},
    };
    const CRect field(171, 399, 289, 412);
    // Reads the field as drawn, 118 by 13 pixels, so that what the user sees during an edit can be
    // compared, not just the stored text.
    const auto picture = [&] {
        offscreen::render(frame());
        std::vector<uint32_t> pixels;
        for (int y = static_cast<int>(field.top); y < static_cast<int>(field.bottom); ++y)
            for (int x = static_cast<int>(field.left); x < static_cast<int>(field.right); ++x)
                pixels.push_back(offscreen::pixel(frame(), x, y));
        return pixels;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host call takes a pointer to writable characters and the case is const, hence the
        // copy.
        std::string hostName = c.fromHost;
        dispatch(*effect, effSetProgramName, 0, 0, hostName.data());
        ASSERT_EQ(record(0), c.fromHost.substr(0, 24));
        EXPECT_EQ(shownName(), record(0));

        offscreen::click(frame(), CPoint(230, 405));
        ASSERT_TRUE(editor()->getNameEdit()->isEditing());
        // A refused key still answers 1, the same as one that changes the text.
        for (const Key& key : c.keys)
            EXPECT_EQ(offscreen::key(frame(), key.character, key.virt), 1);
        // Moves the caret to the end, so where the case's keys left it does not enter into the
        // comparison of pictures.
        offscreen::key(frame(), 0, kVKeyEnd);
        const std::vector<uint32_t> showed = picture();
        offscreen::key(frame(), 0, kVKeyReturn);

        EXPECT_EQ(record(0), c.kept);
        EXPECT_EQ(shownName(), c.kept);
        EXPECT_EQ(title(0), c.kept);
        char program[kVstMaxProgNameLen + 1] = {};
        dispatch(*effect, effGetProgramName, 0, 0, program);
        EXPECT_EQ(std::string(program), c.kept);

        offscreen::click(frame(), CPoint(230, 405));
        // EXPECT_EQ would print both pixel lists on a failure.
        EXPECT_TRUE(picture() == showed) << "the field edited again shows what it showed";
        offscreen::key(frame(), 0, kVKeyEscape);
    }
}

TEST_F(PresetBarTest, HostRenameReachesFieldAndMenu)
{
    // Makes 5 the current preset first, since the host's rename names no index and goes to the
    // current one.
    platform()->setMenuAnswer([](const PopupMenuRequest&) { return 5; });
    offscreen::click(frame(), CPoint(295, 404));
    char name[] = "Renamed by host";
    dispatch(*effect, effSetProgramName, 0, 0, name);
    // No idle has run: unlike a chunk, a host rename reaches the bar at once.
    EXPECT_EQ(shownName(), "Renamed by host");
    EXPECT_EQ(title(5), "Renamed by host");
    EXPECT_EQ(record(5), "Renamed by host");
}

TEST_F(PresetBarTest, CloseStopsTheTimerAndDropsThePointers)
{
    dispatch(*effect, effEditClose);
    // The editor object outlives its window, so it can still be asked for its pointers, which must
    // now be null.
    EXPECT_EQ(editor()->getTimerHandle(), nullptr);
    EXPECT_EQ(editor()->getNameEdit(), nullptr);
    EXPECT_EQ(editor()->getPresetMenu(), nullptr);
    EXPECT_EQ(editor()->getPresetRocker(), nullptr);
    EXPECT_EQ(loop.loop.TimerCount(), 0u);
    // A host rename with the window closed reaches the bank and the host's
    // program name, and touches nothing of the closed bar.
    const std::string before1 = record(1);
    char name[] = "closed";
    dispatch(*effect, effSetProgramName, 0, 0, name);
    EXPECT_EQ(record(0), "closed");
    EXPECT_EQ(record(1), before1);
    char program[kVstMaxProgNameLen + 1] = {};
    dispatch(*effect, effGetProgramName, 0, 0, program);
    EXPECT_EQ(std::string(program), "closed");
    EXPECT_EQ(editor()->getFrame(), nullptr);
    EXPECT_EQ(editor()->getNameEdit(), nullptr);
    EXPECT_EQ(editor()->getPresetMenu(), nullptr);
    EXPECT_EQ(editor()->getTimerHandle(), nullptr);
    EXPECT_EQ(loop.loop.TimerCount(), 0u);
    // A second close with no window open must be harmless, and the open after it must still work.
    dispatch(*effect, effEditClose);
    // The next open shows the name given while it was closed.
    ASSERT_TRUE(dispatch(*effect, effEditOpen));
    EXPECT_EQ(shownName(), "closed");
    EXPECT_EQ(title(0), "closed");
}

// --- the timer ---

TEST_F(PresetBarTest, TimerTicksEveryThirtiethOfASecond)
{
    editor()->idles = 0;
    EXPECT_EQ(loop.loop.TimerCount(), 1u);
    ASSERT_TRUE(loop.loop.SecondsUntilNextTimer().has_value());
    // No time has passed on the fake clock since the open, so the whole interval is still ahead.
    EXPECT_DOUBLE_EQ(*loop.loop.SecondsUntilNextTimer(), kEditorTimerInterval);
    for (int i = 0; i < 5; ++i) {
        loop.advance(kEditorTimerInterval);
        loop.loop.Pump();
    }
    EXPECT_EQ(editor()->idles, 5);
}

} // namespace

// Stands in for an editor with no effect behind it; the timer reaches it through idle(), which
// counts the tick before running the test's hook.
class CountingEditor : public AEffGUIEditor
{
public:
    CountingEditor() : AEffGUIEditor(nullptr) {}
    void idle() override
    {
        ++ticks;
        // Calling an empty std::function throws, and one of the tests sets no hook.
        if (onTick)
            onTick();
    }
    int ticks = 0;
    std::function<void()> onTick;
};

TEST(EditorTimer, NoTickAfterDestroyTimerAlsoFromInsideATick)
{
    FakeClockLoop loop;
    CountingEditor editor;
    void* handle = createTimer(&editor);
    // The tick destroys the very timer that is calling it, so the timer code must cope with its
    // handle going away before idle() returns.
    editor.onTick = [&] {
        destroyTimer(handle);
        handle = nullptr;
    };
    loop.advance(kEditorTimerInterval);
    loop.loop.Pump();
    EXPECT_EQ(editor.ticks, 1);
    for (int i = 0; i < 3; ++i) {
        loop.advance(kEditorTimerInterval);
        loop.loop.Pump();
    }
    EXPECT_EQ(editor.ticks, 1);
    EXPECT_EQ(loop.loop.TimerCount(), 0u);
}

TEST(EditorTimer, NoTickAfterDestroyTimer)
{
    FakeClockLoop loop;
    CountingEditor editor;
    void* handle = createTimer(&editor);
    loop.advance(kEditorTimerInterval / 2);
    loop.loop.Pump();
    EXPECT_EQ(editor.ticks, 0);
    // The two halves add up to one interval, so the tick comes now and not at the first Pump.
    loop.advance(kEditorTimerInterval / 2);
    loop.loop.Pump();
    EXPECT_EQ(editor.ticks, 1);
    destroyTimer(handle);
    // A whole second is about thirty intervals, so a timer still alive would certainly have
    // ticked.
    loop.advance(1.0);
    loop.loop.Pump();
    EXPECT_EQ(editor.ticks, 1);
}
