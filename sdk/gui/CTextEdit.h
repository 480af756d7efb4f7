// A text field edited in place: a left click starts editing with the caret
// at the end, Return commits through the listener, Escape cancels, and losing
// the focus commits. While editing, Left and Right move the caret by a
// character, Home and End to the ends, typing inserts at it, BackSpace
// deletes the character before it and Delete the one after it.
#pragma once

#include "CParamDisplay.h"

#include <string>

namespace VSTGUI {

class CTextEdit : public CParamDisplay
{
public:
    // Texts are Mac OS Roman, one byte to a character, and at most this many
    // bytes, unless a smaller limit is set.
    static constexpr size_t kMaxTextLength = 255;

    CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = nullptr,
              CBitmap* background = nullptr, int32_t style = 0);
    CTextEdit(const CTextEdit& other) = default;
    ~CTextEdit() override;

    virtual void setText(const char* text);
    const char* getText() const { return text.c_str(); }
    // The room of what the text is stored into, in bytes (at most
    // kMaxTextLength), set before the field is edited: a longer text is shown
    // cut to it, and typing into a full text inserts nothing, so that the
    // field never shows more than what a commit keeps.
    void setMaxLength(size_t bytes);
    size_t getMaxLength() const { return maxLength; }
    bool isEditing() const { return editing; }
    // Where typing inserts while editing: the count of characters before it.
    size_t getCaretPosition() const { return caret; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;
    bool wantsFocus() const override { return true; }
    void takeFocus() override;
    void looseFocus() override;

    CBaseObject* newCopy() const override { return new CTextEdit(*this); }
    VSTGUI_TYPE_TEST(CTextEdit, CParamDisplay)

private:
    void endEditing(bool commit);
    void moveCaret(size_t to);

    std::string text;
    std::string editText;
    // An index into editText; Mac OS Roman keeps one character to a byte.
    size_t caret = 0;
    size_t maxLength = kMaxTextLength;
    bool editing = false;
};

} // namespace VSTGUI
