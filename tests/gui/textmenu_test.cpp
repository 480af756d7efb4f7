#include "test_support.h"

#include <vstgui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace testing_support;

namespace {

class TextMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = makeFrame(200, 100);
        platform = dynamic_cast<COffscreenPlatformFrame*>(frame->getPlatformFrame());
        ASSERT_NE(platform, nullptr);
    }
    void TearDown() override { frame->close(); }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            offscreen::key(frame, static_cast<unsigned char>(*c));
    }

    // The preset name field's font, black on white so that ink shows.
    CTextEdit* addNameField(const CRect& rect, const char* text)
    {
        auto* edit = new CTextEdit(rect, &listener, 1000, text);
        edit->setFont(kNormalFontVerySmall);
        edit->setBackColor(kWhiteCColor);
        edit->setFontColor(kBlackCColor);
        edit->setStyle(kNoFrame);
        frame->addView(edit);
        return edit;
    }

    CFrame* frame = nullptr;
    COffscreenPlatformFrame* platform = nullptr;
    RecordingListener listener;
};

TEST_F(TextMenuTest, TextEditCommitsThroughTheListener)
{
    auto* edit = new CTextEdit(CRect(0, 0, 100, 14), &listener, 1000, "Init");
    frame->addView(edit);
    offscreen::click(frame, CPoint(5, 5));
    ASSERT_TRUE(edit->isEditing());
    EXPECT_EQ(frame->getFocusView(), edit);
    offscreen::key(frame, 0, kVKeyBack);
    type("X 2");
    offscreen::key(frame, 0x00E9); // é, Mac OS Roman 0x8E
    EXPECT_STREQ(edit->getText(), "Init") << "unchanged until the commit";
    EXPECT_EQ(offscreen::key(frame, 0, kVKeyReturn), 1);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_STREQ(edit->getText(), "IniX 2\x8E");
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].tag, 1000);
}

TEST_F(TextMenuTest, EscapeCancelsWithoutAReport)
{
    auto* edit = new CTextEdit(CRect(0, 0, 100, 14), &listener, 1000, "Init");
    frame->addView(edit);
    offscreen::click(frame, CPoint(5, 5));
    type("abc");
    offscreen::key(frame, 0, kVKeyEscape);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_STREQ(edit->getText(), "Init");
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(TextMenuTest, ClickElsewhereCommits)
{
    auto* edit = new CTextEdit(CRect(0, 0, 100, 14), &listener, 1000, "");
    frame->addView(edit);
    offscreen::click(frame, CPoint(5, 5));
    type("new");
    offscreen::click(frame, CPoint(150, 50));
    EXPECT_STREQ(edit->getText(), "new");
    EXPECT_EQ(listener.reports.size(), 1u);
}

// A text put in from outside is shown as far as its room goes (all of it
// where it fits exactly), whether it came before the room was set or after,
// and typing into it adds nothing.
TEST_F(TextMenuTest, TextIsKeptToItsLimit)
{
    const std::string name24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
    struct Case
    {
        const char* name;
        size_t room;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"the most any text holds", CTextEdit::kMaxTextLength, std::string(300, 'a'), std::string(255, 'a')},
        {"a name of 30 bytes in a room of 24", 24, "abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwx"},
        {"a name of exactly 24 bytes", 24, name24, name24},
        {"a room larger than any text holds", 1000, std::string(300, 'a'), std::string(255, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool roomFirst : {false, true}) {
            SCOPED_TRACE(roomFirst ? "room, then text" : "text, then room");
            auto* edit = new CTextEdit(CRect(0, 0, 100, 14), &listener, 1000, roomFirst ? "" : c.text.c_str());
            edit->setMaxLength(c.room);
            if (roomFirst)
                edit->setText(c.text.c_str());
            frame->addView(edit);
            EXPECT_EQ(edit->getMaxLength(), std::min(c.room, CTextEdit::kMaxTextLength));
            EXPECT_EQ(std::string(edit->getText()), c.shown);
            offscreen::click(frame, CPoint(5, 5));
            type("bbb");
            offscreen::key(frame, 0, kVKeyReturn);
            EXPECT_EQ(std::string(edit->getText()), c.shown);
            frame->removeView(edit);
        }
    }
}

// Keys while editing, from the caret's start at the end of the text: where
// the caret ends and what Return then commits.
TEST_F(TextMenuTest, KeysMoveTheCaretAndEditAtIt)
{
    struct Key
    {
        int32_t character;
        unsigned char virt;
        unsigned char modifier;
    };
    constexpr Key left{0, kVKeyLeft, 0}, right{0, kVKeyRight, 0}, home{0, kVKeyHome, 0}, end{0, kVKeyEnd, 0},
        del{0, kVKeyDelete, 0}, back{0, kVKeyBack, 0}, x{'x', 0, 0};
    const std::string full(CTextEdit::kMaxTextLength, 'a');
    // A preset name's room: 24 bytes, one to a Mac OS Roman character.
    constexpr size_t kNameRoom = 24;
    const std::string name24 = "ABCDEFGHIJKLMNOPQRSTUVWX", name23 = name24.substr(0, 23);
    constexpr Key k{'k', 0, 0}, eAcute{0x00E9, 0, 0}, euro{0x20AC, 0, 0}, han{0x4E00, 0, 0};
    struct Case
    {
        const char* name;
        std::string initial;
        std::vector<Key> keys;
        std::string committed;
        size_t caret;
        size_t room = CTextEdit::kMaxTextLength;
    };
    const Case cases[] = {
        {"at the end to begin with", "Init", {}, "Init", 4},
        {"Left, then typing", "Init", {left, x}, "Inixt", 4},
        {"Home, then typing", "Init", {home, x}, "xInit", 1},
        {"Home, Right, Right, Delete", "Init", {home, right, right, del}, "Int", 2},
        {"Left, Left, BackSpace", "Init", {left, left, back}, "Iit", 1},
        {"Home, then End, then typing", "Init", {home, end, x}, "Initx", 5},
        {"Shift types at the caret", "Init", {home, {'I', 0, kModifierShift}}, "IInit", 1},
        {"Left at the start", "Init", {home, left, left}, "Init", 0},
        {"Right at the end", "Init", {right, right}, "Init", 4},
        {"Delete at the end", "Init", {del}, "Init", 4},
        {"BackSpace at the start", "Init", {home, back}, "Init", 0},
        {"the empty text", "", {left, right, home, end, del, back}, "", 0},
        {"a full text takes no more", full, {home, x}, full, 0},
        {"nor at its end", full, {x}, full, full.size()},
        {"Delete makes room", full, {home, del, x}, "x" + full.substr(1), 1},
        // "été": each step passes one stored character.
        {"one Mac OS Roman byte a step", "\x8Et\x8E", {home, right, del, {0xE8, 0, 0}}, "\x8E\x8F\x8E", 2},
        {"Ctrl and Alt move nothing", "Init",
         {{0, kVKeyHome, kModifierControl}, {0, kVKeyLeft, kModifierAlternate}, {0, kVKeyDelete, kModifierControl}},
         "Init", 4},
        // A full name keeps every character it holds: what is typed into it
        // is refused, at its start, inside and at its end.
        {"a full name refuses a letter at its start", name24, {home, k}, name24, 0, kNameRoom},
        {"inside", name24, {left, left, k}, name24, 22, kNameRoom},
        {"and at its end", name24, {k, k}, name24, 24, kNameRoom},
        {"a full name refuses é", name24, {home, eAcute}, name24, 0, kNameRoom},
        {"Delete makes room in a name", name24, {home, del, k}, "k" + name24.substr(1), 1, kNameRoom},
        {"BackSpace too", name24, {back, k}, name23 + "k", 24, kNameRoom},
        // é and € are two and three bytes in UTF-8 but one stored byte each.
        {"a name of 23 bytes takes é as its 24th", name23, {eAcute, k}, name23 + "\x8E", 24, kNameRoom},
        {"or €", name23, {home, euro, k}, "\xDB" + name23, 1, kNameRoom},
        {"or a letter", name23, {k, k}, name23 + "k", 24, kNameRoom},
        {"a character with no stored form adds nothing", name23, {han}, name23, 23, kNameRoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* edit = new CTextEdit(CRect(0, 0, 100, 14), &listener, 1000, c.initial.c_str());
        edit->setMaxLength(c.room);
        frame->addView(edit);
        offscreen::click(frame, CPoint(5, 5));
        ASSERT_TRUE(edit->isEditing());
        for (const Key& key : c.keys) {
            const bool shortcut = key.modifier & (kModifierControl | kModifierAlternate);
            EXPECT_EQ(offscreen::key(frame, key.character, key.virt, key.modifier), shortcut ? -1 : 1);
        }
        EXPECT_EQ(edit->getCaretPosition(), c.caret);
        offscreen::key(frame, 0, kVKeyReturn);
        EXPECT_EQ(std::string(edit->getText()), c.committed);
        frame->removeView(edit);
    }
}

// Ctrl or Alt make a key a shortcut of the host's: it types nothing, edits
// nothing, and is answered "not handled", down and up. Shift alone types.
TEST_F(TextMenuTest, KeysWithCtrlOrAltAreLeftToTheHost)
{
    struct Case
    {
        const char* name;
        int32_t character;
        unsigned char virt;
        unsigned char modifier;
        int32_t answer;
        const char* committed;
    };
    const Case cases[] = {
        {"a", 'a', 0, 0, 1, "Currenta"},
        {"Shift+A", 'A', 0, kModifierShift, 1, "CurrentA"},
        {"Ctrl+A", 'a', 0, kModifierControl, -1, "Current"},
        {"Alt+A", 'a', 0, kModifierAlternate, -1, "Current"},
        {"Ctrl+Alt+A", 'a', 0, kModifierControl | kModifierAlternate, -1, "Current"},
        {"Ctrl+Shift+A", 'A', 0, kModifierControl | kModifierShift, -1, "Current"},
        {"Ctrl+Backspace", 0, kVKeyBack, kModifierControl, -1, "Current"},
        {"Ctrl+Return", 0, kVKeyReturn, kModifierControl, -1, "Current"},
        {"Alt+Escape", 0, kVKeyEscape, kModifierAlternate, -1, "Current"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* edit = new CTextEdit(CRect(0, 0, 100, 14), &listener, 1000, "Current");
        frame->addView(edit);
        offscreen::click(frame, CPoint(5, 5));
        ASSERT_TRUE(edit->isEditing());
        VstKeyCode down{c.character, c.virt, c.modifier}, up = down;
        EXPECT_EQ(frame->onKeyDown(down), c.answer);
        EXPECT_EQ(frame->onKeyUp(up), c.answer);
        EXPECT_TRUE(edit->isEditing()) << "still editing";
        offscreen::key(frame, 0, kVKeyReturn);
        EXPECT_STREQ(edit->getText(), c.committed);
        frame->removeView(edit);
    }
}

// Which columns of a text field hold ink (anything but its white back), over
// the field's height, once the frame has painted what changed.
std::vector<bool> inkedColumns(CFrame* frame, const CRect& field)
{
    offscreen::render(frame);
    std::vector<bool> inked;
    for (int x = static_cast<int>(field.left); x < static_cast<int>(field.right); ++x) {
        bool any = false;
        for (int y = static_cast<int>(field.top); y < static_cast<int>(field.bottom); ++y)
            any = any || offscreen::pixel(frame, x, y) != opaque(0xFFFFFF);
        inked.push_back(any);
    }
    return inked;
}

int lastInked(const std::vector<bool>& inked, int before)
{
    for (int x = std::min(before, static_cast<int>(inked.size())) - 1; x >= 0; --x)
        if (inked[static_cast<size_t>(x)])
            return x;
    return -1;
}


TEST_F(TextMenuTest, TheCaretStandsAPixelClearOfTheTextAndTheTextStaysPut)
{
    const CRect field(0, 0, 118, 13);
    CTextEdit* edit = addNameField(field, "Current");
    const std::vector<bool> shown = inkedColumns(frame, field);
    const int end = lastInked(shown, 118);
    ASSERT_GT(end, 0);

    offscreen::click(frame, CPoint(5, 5));
    ASSERT_TRUE(edit->isEditing());
    const std::vector<bool> edited = inkedColumns(frame, field);
    // The text itself has not moved.
    for (int x = 0; x <= end; ++x)
        EXPECT_EQ(edited[static_cast<size_t>(x)], shown[static_cast<size_t>(x)]) << "column " << x;
    // Then one clear column, then the caret down the field's middle rows.
    EXPECT_FALSE(edited[static_cast<size_t>(end + 1)]);
    const int caret = end + 2;
    for (int y = 3; y <= 9; ++y)
        EXPECT_NE(offscreen::pixel(frame, caret, y), opaque(0xFFFFFF)) << "row " << y;
    EXPECT_EQ(lastInked(edited, 118), caret);

    // Typing moves the caret along, still clear of the last letter.
    type("c");
    const std::vector<bool> typed = inkedColumns(frame, field);
    const int caretNow = lastInked(typed, 118);
    EXPECT_GT(caretNow, caret);
    EXPECT_FALSE(typed[static_cast<size_t>(caretNow - 1)]);
    EXPECT_TRUE(typed[static_cast<size_t>(caretNow - 2)] || typed[static_cast<size_t>(caretNow - 3)]);
}

// The field's pixels, column by column, once the frame has painted what
// changed.
std::vector<std::vector<uint32_t>> fieldColumns(CFrame* frame, const CRect& field)
{
    offscreen::render(frame);
    std::vector<std::vector<uint32_t>> columns;
    for (int x = static_cast<int>(field.left); x < static_cast<int>(field.right); ++x) {
        columns.emplace_back();
        for (int y = static_cast<int>(field.top); y < static_cast<int>(field.bottom); ++y)
            columns.back().push_back(offscreen::pixel(frame, x, y));
    }
    return columns;
}

// The pixels, as (column, row) in the field, in which two pictures of a
// field differ.
std::vector<std::pair<int, int>> differingPixels(const std::vector<std::vector<uint32_t>>& a,
                                                 const std::vector<std::vector<uint32_t>>& b)
{
    std::vector<std::pair<int, int>> differing;
    for (size_t x = 0; x < a.size() && x < b.size(); ++x)
        for (size_t y = 0; y < a[x].size() && y < b[x].size(); ++y)
            if (a[x][y] != b[x][y])
                differing.emplace_back(static_cast<int>(x), static_cast<int>(y));
    return differing;
}

// The columns in which two pictures of a field differ.
std::vector<int> differingColumns(const std::vector<std::vector<uint32_t>>& a,
                                  const std::vector<std::vector<uint32_t>>& b)
{
    std::vector<int> differing;
    for (const auto& [x, y] : differingPixels(a, b))
        if (differing.empty() || differing.back() != x)
            differing.push_back(x);
    return differing;
}

int firstInked(const std::vector<bool>& inked)
{
    const auto found = std::find(inked.begin(), inked.end(), true);
    return found == inked.end() ? -1 : static_cast<int>(found - inked.begin());
}

// While the field is edited the caret is the one column that differs from
// the field not being edited. Before a letter it stands in the gap: in the
// column just before that letter's ink, and on none of its pixels (the stems
// of t, T and r stay whole, as does the hook of a j that reaches back under
// the letter before). After the last letter it stands a pixel clear of it.
// Once the edit is over, by Return or Escape, nothing of it is left.
TEST_F(TextMenuTest, TheCaretIsDrawnAtItsPlaceOnlyWhileTheFieldIsEdited)
{
    const CRect field(0, 0, 118, 13);
    // The text drawn from the left edge of a field of its own, one letter
    // more at a time, shows the pixels of each letter's ink.
    const CRect twin(0, 20, 118, 33);
    for (const std::string text : {"Current", "tTrtr", "Treat", "ajaw"}) {
        SCOPED_TRACE(text);
        CTextEdit* letters = addNameField(twin, "");
        letters->setHoriAlign(kLeftText);
        std::vector<std::vector<std::pair<int, int>>> ink;
        for (size_t count = 1; count <= text.size(); ++count) {
            const auto before = fieldColumns(frame, twin);
            letters->setText(text.substr(0, count).c_str());
            frame->idle();
            ink.push_back(differingPixels(before, fieldColumns(frame, twin)));
            ASSERT_FALSE(ink.back().empty()) << "letter " << count - 1;
        }

        CTextEdit* edit = addNameField(field, text.c_str());
        const auto shown = fieldColumns(frame, field);
        const std::vector<bool> inked = inkedColumns(frame, field);
        const int first = firstInked(inked), last = lastInked(inked, 118);
        ASSERT_GT(first, 0);
        // Where the centred text stands from the twin's left edge.
        const int shift = first - firstInked(inkedColumns(frame, twin));

        for (unsigned char ending : {kVKeyReturn, kVKeyEscape}) {
            SCOPED_TRACE(ending == kVKeyReturn ? "Return" : "Escape");
            offscreen::click(frame, CPoint(5, 5));
            ASSERT_TRUE(edit->isEditing());
            offscreen::key(frame, 0, kVKeyHome);
            for (size_t caret = 0; caret <= text.size(); ++caret) {
                SCOPED_TRACE(caret);
                const auto edited = fieldColumns(frame, field);
                const std::vector<int> caretColumns = differingColumns(shown, edited);
                ASSERT_EQ(caretColumns.size(), 1u);
                const int x = caretColumns[0];
                for (int y = 3; y <= 9; ++y)
                    EXPECT_EQ(offscreen::pixel(frame, x, y), opaque(0)) << "row " << y;
                if (caret == text.size()) {
                    EXPECT_EQ(x, last + 2);
                } else {
                    // The next letter's pixels in the rows the caret covers.
                    const auto caretPixels = differingPixels(shown, edited);
                    int nextLetter = 118;
                    for (const auto& [inkX, inkY] : ink[caret]) {
                        const bool caretRow = std::any_of(caretPixels.begin(), caretPixels.end(),
                                                          [&](const auto& p) { return p.second == inkY; });
                        if (caretRow)
                            nextLetter = std::min(nextLetter, inkX + shift);
                    }
                    EXPECT_EQ(x, nextLetter - 1) << "just before the next letter";
                }
                offscreen::key(frame, 0, kVKeyRight);
            }
            offscreen::key(frame, 0, ending);
            ASSERT_FALSE(edit->isEditing());
            EXPECT_TRUE(differingColumns(shown, fieldColumns(frame, field)).empty());
        }
        frame->removeView(edit);
        frame->removeView(letters);
    }
}

// The window losing the keyboard ends the edit as Return does: the text
// committed, the listener told, the focus let go, the caret gone.
TEST_F(TextMenuTest, LosingTheKeyboardFocusCommitsAsReturnDoes)
{
    const CRect field(0, 0, 118, 13);
    std::vector<std::vector<uint32_t>> seen[2];
    RecordingListener listeners[2];
    for (const bool focusLost : {false, true}) {
        SCOPED_TRACE(focusLost ? "focus lost" : "Return");
        RecordingListener& told = listeners[focusLost];
        auto* edit = new CTextEdit(field, &told, 1000, "Init");
        edit->setBackColor(kWhiteCColor);
        frame->addView(edit);
        offscreen::click(frame, CPoint(5, 5));
        offscreen::key(frame, 0, kVKeyHome);
        offscreen::key(frame, 'x');
        if (focusLost)
            frame->onKeyboardFocusLost();
        else
            offscreen::key(frame, 0, kVKeyReturn);
        EXPECT_FALSE(edit->isEditing());
        EXPECT_EQ(frame->getFocusView(), nullptr);
        EXPECT_STREQ(edit->getText(), "xInit");
        EXPECT_EQ(told.begins, std::vector<int32_t>{1000});
        EXPECT_EQ(told.reports.size(), 1u);
        EXPECT_EQ(told.ends, std::vector<int32_t>{1000});
        seen[focusLost] = fieldColumns(frame, field);
        frame->removeView(edit);
    }
    EXPECT_TRUE(differingColumns(seen[0], seen[1]).empty());
}

// Home in a text wider than the field brings its start back into view,
// where it stands when not edited, with the caret just before it.
TEST_F(TextMenuTest, HomeInAWideTextShowsItsStartWithTheCaretBeforeIt)
{
    const CRect field(0, 0, 118, 13);
    CTextEdit* edit = addNameField(field, "Wide Mastering Bus Warmt");
    const auto shown = fieldColumns(frame, field);
    offscreen::click(frame, CPoint(5, 5));
    const auto begun = fieldColumns(frame, field);
    ASSERT_FALSE(differingColumns(shown, begun).empty()) << "the edit begins showing the end";
    offscreen::key(frame, 0, kVKeyHome);
    ASSERT_EQ(edit->getCaretPosition(), 0u);
    EXPECT_EQ(differingColumns(shown, fieldColumns(frame, field)), std::vector<int>{1});
    // End shows the end again, as when the edit began.
    offscreen::key(frame, 0, kVKeyEnd);
    EXPECT_TRUE(differingColumns(begun, fieldColumns(frame, field)).empty());
}

TEST_F(TextMenuTest, ATextWiderThanTheFieldShowsItsStartAndWhileEditedItsEnd)
{
    // 24 characters of a preset name in the preset bar's field.
    const CRect field(0, 0, 118, 13);
    addNameField(field, "Wide Mastering Bus Warmt");
    const std::vector<bool> shown = inkedColumns(frame, field);
    // The first letter whole, two pixels in; the end cut at the right edge.
    EXPECT_FALSE(shown[0]);
    EXPECT_FALSE(shown[1]);
    EXPECT_TRUE(shown[2] || shown[3]);
    EXPECT_TRUE(shown[117] || shown[116]);

    offscreen::click(frame, CPoint(5, 5));
    type("h");
    const std::vector<bool> edited = inkedColumns(frame, field);
    // The caret two pixels in from the right edge, the last letter just
    // before it: what is typed stays in view.
    EXPECT_EQ(lastInked(edited, 118), 116);
    EXPECT_FALSE(edited[115]);
    EXPECT_TRUE(edited[114] || edited[113]);
}

TEST_F(TextMenuTest, MenuChoiceBecomesCurrentAndIsReported)
{
    auto* menu = new COptionMenu(CRect(10, 20, 20, 30), &listener, 1012, nullptr, nullptr,
                                 kPopupStyle | kCheckStyle | kNoTextStyle | kNoDrawStyle);
    for (int i = 0; i < 35; ++i)
        menu->addEntry(("Preset " + std::to_string(i)).c_str());
    menu->setNbItemsPerColumn(16);
    menu->setCurrent(3);
    frame->addView(menu);
    EXPECT_FLOAT_EQ(menu->getMax(), 34.f);
    platform->setMenuAnswer([](const PopupMenuRequest&) { return 7; });
    EXPECT_EQ(offscreen::click(frame, CPoint(15, 25)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    const PopupMenuRequest& request = platform->getLastMenu();
    EXPECT_EQ(request.titles.size(), 35u);
    EXPECT_EQ(request.titles[7], "Preset 7");
    EXPECT_EQ(request.current, 3);
    EXPECT_TRUE(request.checkCurrent);
    EXPECT_TRUE(request.currentUnderPointer);
    EXPECT_EQ(request.itemsPerColumn, 16);
    EXPECT_EQ(request.anchor, CRect(10, 20, 20, 30));
    EXPECT_EQ(menu->getCurrentIndex(), 7);
    EXPECT_FLOAT_EQ(menu->getValue(), 7.f);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_STREQ(menu->getCurrent()->getTitle(), "Preset 7");
}

TEST_F(TextMenuTest, CancelledMenuChangesNothing)
{
    auto* menu = new COptionMenu(CRect(10, 20, 20, 30), &listener, 1012);
    menu->addEntry("a");
    menu->addEntry("b");
    menu->setCurrent(1);
    frame->addView(menu);
    platform->setMenuAnswer([](const PopupMenuRequest&) { return -1; });
    offscreen::click(frame, CPoint(15, 25));
    platform->setMenuAnswer([](const PopupMenuRequest&) { return 99; }); // out of range counts as cancel
    offscreen::click(frame, CPoint(15, 25));
    EXPECT_EQ(platform->getMenuCount(), 2);
    EXPECT_EQ(menu->getCurrentIndex(), 1);
    EXPECT_TRUE(listener.reports.empty());
}

class ScriptedChooser : public IFileChooser
{
public:
    std::vector<std::string> choose(const FileSelectorRequest& r) override
    {
        request = r;
        return answer;
    }
    FileSelectorRequest request;
    std::vector<std::string> answer;
};

TEST_F(TextMenuTest, FileSelectorHandsItsSettingsToTheChooser)
{
    ScriptedChooser chooser;
    frame->setFileChooser(&chooser);
    chooser.answer = {"/a/b/c.qbk"};
    CNewFileSelector* selector = CNewFileSelector::create(frame, CNewFileSelector::kSelectSaveFile);
    ASSERT_NE(selector, nullptr);
    selector->setTitle("Save bank");
    selector->setInitialDirectory("/a/");
    selector->setDefaultSaveName("c.qbk");
    selector->setDefaultExtension(CFileExtension("QEB Bank", "qbk"));
    ASSERT_TRUE(selector->runModal());
    EXPECT_TRUE(chooser.request.save);
    EXPECT_EQ(chooser.request.title, "Save bank");
    EXPECT_EQ(chooser.request.initialDirectory, "/a/");
    EXPECT_EQ(chooser.request.defaultSaveName, "c.qbk");
    ASSERT_EQ(chooser.request.extensions.size(), 1u);
    EXPECT_EQ(chooser.request.extensions[0].getExtension(), "qbk");
    EXPECT_EQ(selector->getNumSelectedFiles(), 1u);
    EXPECT_STREQ(selector->getSelectedFile(0), "/a/b/c.qbk");
    EXPECT_EQ(selector->getSelectedFile(1), nullptr);
    selector->forget();
}

TEST_F(TextMenuTest, FileSelectorRefusesRelativePathsAndCancels)
{
    ScriptedChooser chooser;
    frame->setFileChooser(&chooser);
    CNewFileSelector* selector = CNewFileSelector::create(frame, CNewFileSelector::kSelectFile);
    chooser.answer = {"relative.qeb"};
    EXPECT_FALSE(selector->runModal());
    chooser.answer = {};
    EXPECT_FALSE(selector->runModal());
    EXPECT_FALSE(chooser.request.save);
    selector->forget();
    EXPECT_EQ(CNewFileSelector::create(nullptr), nullptr);
}

} // namespace
