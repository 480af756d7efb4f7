#include "COptionMenu.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"

namespace VSTGUI {

COptionMenu::COptionMenu(const CRect& rect, CControlListener* l, int32_t t, CBitmap* background,
                         CBitmap* whenClicked, int32_t s)
    : CParamDisplay(rect, background, s), bgWhenClicked(whenClicked)
{
    listener = l;
    tag = t;
    vmin = 0;
    vmax = 0;
    if (bgWhenClicked)
        bgWhenClicked->remember();
}

COptionMenu::~COptionMenu()
{
    removeAllEntry();
    if (bgWhenClicked)
        bgWhenClicked->forget();
}

CMenuItem* COptionMenu::addEntry(const char* title, int32_t index)
{
    auto* item = new CMenuItem(title);
    if (index < 0 || index >= getNbEntries())
        entries.push_back(item);
    else
        entries.insert(entries.begin() + index, item);
    vmax = static_cast<float>(entries.size() - 1);
    return item;
}

bool COptionMenu::removeEntry(int32_t index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    entries[static_cast<size_t>(index)]->forget();
    entries.erase(entries.begin() + index);
    vmax = entries.empty() ? 0.f : static_cast<float>(entries.size() - 1);
    if (currentIndex >= getNbEntries())
        currentIndex = getNbEntries() - 1;
    return true;
}

void COptionMenu::removeAllEntry()
{
    for (CMenuItem* item : entries)
        item->forget();
    entries.clear();
    vmax = 0;
    currentIndex = -1;
}

CMenuItem* COptionMenu::getEntry(int32_t index) const
{
    return index >= 0 && index < getNbEntries() ? entries[static_cast<size_t>(index)] : nullptr;
}

bool COptionMenu::setCurrent(int32_t index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    currentIndex = index;
    value = static_cast<float>(index);
    invalid();
    return true;
}

void COptionMenu::setValue(float v)
{
    if (!std::isfinite(v))
        return;
    setCurrent(static_cast<int32_t>(std::clamp(v, vmin, vmax) + 0.5f));
}

void COptionMenu::draw(CDrawContext* context)
{
    if (context) {
        drawBack(context);
        if (!(style & (kNoTextStyle | kNoDrawStyle)))
            if (CMenuItem* current = getCurrent())
                drawText(context, current->getTitle());
    }
    setDirty(false);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & (kLButton | kRButton)) || entries.empty())
        return kMouseEventNotHandled;
    CFrame* frame = getFrame();
    IPlatformFrame* platform = frame ? frame->getPlatformFrame() : nullptr;
    if (!platform)
        return kMouseEventNotHandled;
    PopupMenuRequest request;
    for (CMenuItem* item : entries)
        request.titles.emplace_back(item->getTitle());
    request.current = currentIndex;
    request.checkCurrent = (style & kCheckStyle) != 0;
    request.currentUnderPointer = (style & kPopupStyle) != 0;
    request.itemsPerColumn = itemsPerColumn;
    request.anchor = size;
    CPoint topLeft = size.getTopLeft();
    localToFrame(topLeft);
    request.anchor.moveTo(topLeft.x, topLeft.y);
    request.where = where;
    localToFrame(request.where);

    remember(); // the menu may run a loop of its own; keep alive across it
    const int32_t choice = platform->popupMenu(request);
    if (choice >= 0 && choice < getNbEntries()) {
        setCurrent(choice);
        beginEdit();
        valueChanged();
        endEdit();
    }
    forget();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace VSTGUI
