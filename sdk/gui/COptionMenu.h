// A control that opens a pop-up menu of entries; its value is the index of
// the current entry.
#pragma once

#include "CParamDisplay.h"

#include <string>
#include <vector>

namespace VSTGUI {

class CMenuItem : public CBaseObject
{
public:
    explicit CMenuItem(const char* title = "") : title(title ? title : "") {}
    // Mac OS Roman.
    void setTitle(const char* newTitle) { title = newTitle ? newTitle : ""; }
    const char* getTitle() const { return title.c_str(); }

    VSTGUI_TYPE_TEST(CMenuItem, CBaseObject)

private:
    std::string title;
};

class COptionMenu : public CParamDisplay
{
public:
    COptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background = nullptr,
                CBitmap* backgroundWhenClicked = nullptr, int32_t style = 0);
    ~COptionMenu() override;

    // Appends when `index` is -1 or past the end; returns the new entry.
    CMenuItem* addEntry(const char* title, int32_t index = -1);
    bool removeEntry(int32_t index);
    void removeAllEntry();
    int32_t getNbEntries() const { return static_cast<int32_t>(entries.size()); }
    CMenuItem* getEntry(int32_t index) const;

    bool setCurrent(int32_t index);
    CMenuItem* getCurrent() const { return getEntry(currentIndex); }
    int32_t getCurrentIndex() const { return currentIndex; }
    void setValue(float value) override;

    void setNbItemsPerColumn(int32_t count) { itemsPerColumn = count; }
    int32_t getNbItemsPerColumn() const { return itemsPerColumn; }

    void draw(CDrawContext* context) override;
    // Opens the menu; a choice becomes the current entry and is reported.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    CBaseObject* newCopy() const override { return nullptr; }
    VSTGUI_TYPE_TEST(COptionMenu, CParamDisplay)

private:
    std::vector<CMenuItem*> entries;
    CBitmap* bgWhenClicked;
    int32_t currentIndex = -1;
    int32_t itemsPerColumn = 0;
};

} // namespace VSTGUI
