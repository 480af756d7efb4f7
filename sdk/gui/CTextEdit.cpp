#include "CTextEdit.h"

#include "CDrawContext.h"
#include "CFrame.h"
#include "MacRoman.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

namespace {

// A key with Ctrl or Alt is a shortcut, never an edit: the field leaves its
// text alone and answers "not handled", so that the key goes on to the host
// and the host's own shortcuts keep working while a name is being typed.
bool isShortcut(const VstKeyCode& keyCode) { return keyCode.modifier & (kModifierControl | kModifierAlternate); }

// The keys an edit uses, down and up alike: those that end it, move the
// caret or delete at it, and every character (one the name cannot hold
// types nothing, but is the field's all the same). Any other key (Tab, Up,
// a function key) is the host's, its release as well as its press.
bool isFieldKey(const VstKeyCode& keyCode)
{
    if (isShortcut(keyCode))
        return false;
    switch (keyCode.virt) {
    case 0:
        return keyCode.character >= 0x20 && keyCode.character != 0x7F;
    case kVKeyReturn:
    case kVKeyEnter:
    case kVKeyEscape:
    case kVKeyBack:
    case kVKeyDelete:
    case kVKeyLeft:
    case kVKeyRight:
    case kVKeyHome:
    case kVKeyEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

CTextEdit::CTextEdit(const CRect& rect, CControlListener* l, int32_t t, const char* initial,
                     CBitmap* background, int32_t s)
    : CParamDisplay(rect, background, s)
{
    listener = l;
    tag = t;
    setText(initial);
}

CTextEdit::~CTextEdit() = default;

void CTextEdit::setText(const char* newText)
{
    std::string next = newText ? std::string(newText).substr(0, maxLength) : std::string();
    if (next != text) {
        text = std::move(next);
        setDirty(true);
    }
}

void CTextEdit::setMaxLength(size_t bytes)
{
    maxLength = std::min(bytes, kMaxTextLength);
    setText(text.c_str());
}

void CTextEdit::draw(CDrawContext* context)
{
    if (context) {
        drawBack(context);
        const std::string& shown = editing ? editText : text;
        context->setFont(fontID);
        const CCoord width = context->getStringWidth(shown.c_str());
        // A text wider than the field keeps the end that matters in view:
        // its start when it is shown, the end being typed (with room for the
        // caret) while it is edited.
        CRect area = size;
        CHoriTxtAlign align = horiTxtAlign;
        const bool wideEdit = editing && width > size.getWidth() - 3;
        if (wideEdit) {
            align = kRightText;
            area.right -= 3;
        } else if (!editing && width > size.getWidth()) {
            align = kLeftText;
            area.left += 2;
        }
        // Where the text starts, placed as drawString places it.
        CCoord start = area.left;
        if (align == kCenterText)
            start = std::round(area.left + (area.getWidth() - width) / 2);
        else if (align == kRightText)
            start = std::round(area.right - width);
        CCoord caretX = 0;
        if (editing) {
            const CCoord before = context->getStringWidth(editText.substr(0, caret).c_str());
            // A caret moved left of the view of a wide text takes the text
            // along, until its start stands where it stands when not edited.
            if (wideEdit && start + before < size.left + 2) {
                start = size.left + 2 - before;
                area.left = start;
                align = kLeftText;
            }
            // Letters stand close at this size, often with ink across their
            // whole advance: the caret takes the last column of the advance
            // before it (before the first letter, the column before it), which
            // ends where the next letter begins, so it covers none of that
            // letter. After the last letter it stands a pixel clear of it.
            const CCoord pen = start + before;
            caretX = caret > 0 && caret == editText.size() ? std::ceil(pen) + 1 : std::floor(pen) - 1;
            caretX = std::clamp(caretX, size.left, size.right - 1);
        }
        if (!shown.empty()) {
            context->setFontColor(fontColor);
            context->drawString(shown.c_str(), area, align, antialias);
        }
        if (editing) {
            context->setFrameColor(fontColor);
            context->setLineWidth(1);
            context->drawLine(CPoint(caretX, size.top + 2), CPoint(caretX, size.bottom - 3));
        }
    }
    setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    if (CFrame* frame = getFrame(); frame && !editing)
        frame->setFocusView(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus()
{
    if (editing)
        return;
    editing = true;
    editText = text;
    caret = editText.size();
    invalid();
}

void CTextEdit::looseFocus()
{
    if (editing)
        endEditing(true);
}

void CTextEdit::endEditing(bool commit)
{
    editing = false;
    if (CFrame* frame = getFrame(); frame && frame->getFocusView() == this)
        frame->setFocusView(nullptr);
    invalid();
    if (!commit)
        return;
    setText(editText.c_str());
    beginEdit();
    valueChanged();
    endEdit();
}

int32_t CTextEdit::onKeyDown(VstKeyCode& keyCode)
{
    if (!editing || !isFieldKey(keyCode))
        return -1;
    switch (keyCode.virt) {
    case kVKeyReturn:
    case kVKeyEnter:
        endEditing(true);
        return 1;
    case kVKeyEscape:
        endEditing(false);
        return 1;
    case kVKeyBack:
        if (caret > 0)
            editText.erase(--caret, 1);
        invalid();
        return 1;
    case kVKeyDelete:
        if (caret < editText.size())
            editText.erase(caret, 1);
        invalid();
        return 1;
    case kVKeyLeft:
        moveCaret(caret > 0 ? caret - 1 : 0);
        return 1;
    case kVKeyRight:
        moveCaret(std::min(caret + 1, editText.size()));
        return 1;
    case kVKeyHome:
        moveCaret(0);
        return 1;
    case kVKeyEnd:
        moveCaret(editText.size());
        return 1;
    default:
        break;
    }
    const int32_t byte = unicodeToMacRoman(static_cast<uint32_t>(keyCode.character));
    if (byte < 0x20) // no Mac OS Roman form, or a control character
        return 1;
    // A full text refuses the character: what the field shows is all that a
    // commit keeps.
    if (editText.size() < maxLength) {
        editText.insert(caret++, 1, static_cast<char>(byte));
        invalid();
    }
    return 1;
}

void CTextEdit::moveCaret(size_t to)
{
    if (to == caret)
        return;
    caret = to;
    invalid();
}

int32_t CTextEdit::onKeyUp(VstKeyCode& keyCode) { return editing && isFieldKey(keyCode) ? 1 : -1; }

} // namespace VSTGUI
