#include "test_support.h"

#include <vstgui.h>

#include <gtest/gtest.h>

#include <string>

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

TEST_F(TextMenuTest, TextIsKeptToItsLimit)
{
    auto* edit = new CTextEdit(CRect(0, 0, 100, 14), &listener, 1000, std::string(300, 'a').c_str());
    frame->addView(edit);
    EXPECT_EQ(std::string(edit->getText()).size(), CTextEdit::kMaxTextLength);
    offscreen::click(frame, CPoint(5, 5));
    type("bbb");
    offscreen::key(frame, 0, kVKeyReturn);
    EXPECT_EQ(std::string(edit->getText()), std::string(255, 'a'));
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
