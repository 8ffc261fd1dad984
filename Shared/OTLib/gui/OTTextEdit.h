#pragma once
// The library's one-line text entry: draws its text itself while closed and opens the kit's text
// field on a click, telling the editor that the keyboard belongs to it meanwhile. The field
// reports the committed text to the listener, only when it changed. Reference counting never
// frees it: its owner deletes it.

#include "OTLib/gui/OTControl.h"
#include "vstgui/CTextEdit.h"

class OTTextEdit : public OTControl {
public:
    OTTextEdit(const CRect& size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* background,
               int style);
    ~OTTextEdit() override;

    // "%9.9f" of the value.
    void setText(float value);
    // "%d" of the value.
    void setText(int value);
    const char* getText() const { return field.getText(); }
    void setBackground(CBitmap* background) override;
    CBitmap* getBackground() const override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;
    CRect& getMouseableArea(CRect& rect) const override;
    const CRect& getMouseableArea() const override;
    void setDirty(const bool val = true) override;
    bool isDirty() const override;
    void takeFocus() override;
    void looseFocus() override;
    long onKeyDown(VstKeyCode& keyCode) override { return -1; }
    long onKeyUp(VstKeyCode& keyCode) override { return -1; }
    void update(CDrawContext* context) override {}
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // Mode 2 moves the widget by offset, mode 8 moves its right and bottom edges.
    bool editControlRect(CDrawContext* context, CPoint& offset, long& mode);
    // Both only keep the embedded field alive: the owner deletes the widget.
    void remember() override;
    void forget() override;

    VSTGUI::CTextEdit& getField() { return field; }

    int margins[4] = {0, 0, 0, 0};  // left, right, top, bottom
    int textTopOffset = 0;
    bool pictureFontFlag = true;

private:
    void setKeyGrab(bool grab);

    VSTGUI::CTextEdit field;
    bool grabbing = false;
};
