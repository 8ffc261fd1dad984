/*
 * Wraps the kit's text field in a library control and shares the drawing with it: while the entry
 * is open the field paints itself, otherwise the wrapper paints background and text from what the
 * field holds. Text, background, mouse area and the dirty state that callers see live in the
 * field, so the overrides forward to it. Opening an entry tells the editor that the keyboard is
 * taken, and closing it, or the first draw after it closed by itself, gives the keyboard back.
 */
#include "OTLib/gui/OTTextEdit.h"

#include <cstdio>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/plugin/OTEditorBase.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

OTTextEdit::OTTextEdit(const CRect& size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* background,
                       int style)
    : OTControl(size, listener, tag, frame, background), field(size, listener, tag, "textedit", background, style)
{
    setType(kOTTextEdit);
    field.setParentFrame(frame);
    field.setWantsFocus(true);
}

OTTextEdit::~OTTextEdit()
{
    // The listener goes first, so that closing an open entry during destruction reports nothing to
    // an owner that is perhaps being torn down too.
    field.setListener(nullptr);
    if (field.isEditing())
        field.looseFocus();
    setKeyGrab(false);
}

void OTTextEdit::remember() { field.remember(); }

void OTTextEdit::forget() { field.remember(); }

void OTTextEdit::setKeyGrab(bool grab)
{
    grabbing = grab;
    if (otFrame && otFrame->getOTEditor())
        otFrame->getOTEditor()->setKeyGrab(grab);
}

void OTTextEdit::setText(float v)
{
    // The largest float has 39 digits before the point; with sign, point and nine decimals that
    // makes 50 characters, so 64 are enough.
    char text[64];
    std::snprintf(text, sizeof(text), "%9.9f", static_cast<double>(v));
    field.setText(text);
}

void OTTextEdit::setText(int v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%d", v);
    field.setText(text);
    // Wrapper and field carry separate dirty marks; if either is set, both are set here, because
    // isDirty asks the field alone.
    setDirty(CControl::isDirty() || field.isDirty());
}

void OTTextEdit::setBackground(CBitmap* background)
{
    field.setBackground(background);
    field.setDirty(true);
}

CBitmap* OTTextEdit::getBackground() const { return field.getBackground(); }

void OTTextEdit::setViewSize(CRect& rect, bool)
{
    size = rect;
    CRect fieldRect(rect);
    // The field starts textTopOffset pixels below the widget's top, while size keeps the full
    // rectangle for the closed drawing. The mouse area is the field's rectangle widened by the
    // margins: a left edge of 10 with margins[0] at 3 gives 7.
    fieldRect.top += textTopOffset;
    field.setViewSize(fieldRect, false);
    field.setDirty(true);
    field.setMouseableArea(CRect(fieldRect.left - margins[0], fieldRect.top - margins[2],
                                 fieldRect.right + margins[1], fieldRect.bottom + margins[3]));
}

CRect& OTTextEdit::getMouseableArea(CRect& rect) const { return field.getMouseableArea(rect); }

const CRect& OTTextEdit::getMouseableArea() const { return field.getMouseableArea(); }

void OTTextEdit::setDirty(const bool val)
{
    CControl::setDirty(val);
    field.setDirty(val);
}

bool OTTextEdit::isDirty() const { return field.isDirty(); }

void OTTextEdit::takeFocus()
{
    // The editor hears of the grab before the field opens, and in looseFocus after it has closed,
    // so the keyboard counts as taken during the whole entry.
    setKeyGrab(true);
    field.takeFocus();
}

void OTTextEdit::looseFocus()
{
    field.looseFocus();
    setKeyGrab(false);
}

void OTTextEdit::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    if (field.isEditing()) {
        field.draw(context);
        return;
    }
    // The entry closed by itself (Return or Escape): the keyboard is free again.
    if (grabbing)
        setKeyGrab(false);
    if (CBitmap* background = field.getBackground()) {
        if (getTransparency())
            background->drawTransparent(context, size, CPoint(0, 0));
        else
            background->draw(context, size, CPoint(0, 0));
    }
    if (pictureFont) {
        pictureFont->draw(context, size, field.getText(), 0, pictureFontFlag, 1);
    } else {
        context->setFont(font, fontSize);
        context->setFontColor(field.getFontColor());
        context->drawStringUTF8(field.getText(), size, field.getHoriAlign(), true);
    }
    // The override clears the field's mark together with the control's own.
    setDirty(false);
}

CMouseEventResult OTTextEdit::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !field.getMouseableArea().pointInsideWithEdges(where))
        return kMouseEventNotHandled;
    field.setParentFrame(otFrame);
    field.setParentView(otFrame);
    setKeyGrab(true);
    if ((buttons & VSTGUI::kLButton) && (!otFrame || otFrame->getFocusView() != &field))
        field.onMouseDown(where, buttons);  // opens the entry unless a double click is wanted
    field.setText("invalid");
    return kMouseEventHandled;
}

bool OTTextEdit::editControlRect(CDrawContext* context, CPoint& offset, long& mode)
{
    if (mode == 2)
        size.offset(offset.x, offset.y);
    else if (mode == 8) {
        size.right += offset.x;
        size.bottom += offset.y;
    }
    if (context)
        draw(context);
    CRect fieldRect(size);
    field.setViewSize(fieldRect, false);
    field.setDirty(true);
    field.setMouseableArea(size);
    return true;
}
