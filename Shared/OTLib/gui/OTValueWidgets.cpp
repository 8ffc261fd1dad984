/*
 * Shows and edits single values: a tempo, a chosen cell of a grid, and a folder path kept in the
 * settings. The tempo control listens to its own text field and passes accepted numbers to the
 * timing object, whose tempo it compares at idle to know when to redraw. The grid turns mouse
 * positions into a cell number and reports that to its listener, and it also listens to step
 * buttons. The path displays read their setting once when constructed, and the selector writes it
 * back before it tells its listener.
 */
#include "OTLib/gui/OTValueWidgets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

namespace {

// Returns the text whole if it fits, else tries the slashes from left to right, so that the first
// tail narrow enough is also the longest. A tail is measured together with the character before
// its slash. With 10 pixels a character and an area of 135, "/home/user/songs" needs 160; the
// slash at index 5 measures "e/user/songs" as 120, and "../user/songs" is returned.
template <typename Measure>
std::string cutFromFront(const char* text, long areaWidth, bool fitsWhenEqual, Measure measure)
{
    // Null gives an empty string, since std::string can't be built from a null pointer.
    if (!text)
        return std::string();
    const std::string whole(text);
    const long full = measure(whole.c_str());
    // fitsWhenEqual matters for the whole text alone; a tail has to be narrower than the area in
    // both cases.
    if (full < areaWidth || (fitsWhenEqual && full == areaWidth))
        return whole;
    // The scan starts at 2, so a slash in the first two places is no cutting point: replacing so
    // little by two dots would save nothing.
    for (size_t i = 2; i < whole.size(); ++i) {
        if (whole[i] != '/')
            continue;
        if (measure(whole.c_str() + i - 1) < areaWidth)
            return ".." + whole.substr(i);
    }
    // No tail was narrow enough, or there was no slash to cut at: the caller gets the full text,
    // wider than its area.
    return whole;
}

}  // namespace

std::string cutStringReverseFolder(const char* text, OTPictureFont* font, CRect area)
{
    // Without a font there is nothing to measure with, so the text comes back uncut.
    if (!font)
        return text ? std::string(text) : std::string();
    return cutFromFront(text, static_cast<long>(area.width()), true,
                        [font](const char* t) { return font->getStringWidth(t); });
}

std::string cutStringReverseFolder(const char* text, CDrawContext* context, CRect area)
{
    if (!context)
        return text ? std::string(text) : std::string();
    return cutFromFront(text, static_cast<long>(area.width()), false,
                        [context](const char* t) { return static_cast<long>(context->getStringWidthUTF8(t)); });
}

// ---------------------------------------------------------------- tempo field

OTBPMControl::OTBPMControl(OTSystemInfo& timing, CRect area, int tag, OTFrame* frame, CBitmap* background)
    : OTControl(area, nullptr, tag, frame, background),
      textField(area, this, tag, "textedit", background),
      info(&timing)
{
    setType(kOTTextEdit);
}

OTBPMControl::~OTBPMControl()
{
    // The field has this object as its listener, so an open entry is closed here, while the
    // members and valueChanged still exist.
    if (textField.isEditing())
        textField.looseFocus();
}

void OTBPMControl::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    if (CBitmap* back = textField.getBackground()) {
        if (getTransparency())
            back->drawTransparent(context, size, CPoint(0, 0));
        else
            back->draw(context, size, CPoint(0, 0));
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%3.2f", static_cast<double>(static_cast<float>(info->tempo)));
    // The unrounded tempo is remembered, so update notices a change too small to alter the two
    // decimals shown.
    lastTempo = info->tempo;
    // The field's text follows the tempo, so that an entry opened later starts from the shown
    // number. It is touched only on a difference: 120 prints as "120.00", and an equal text is
    // left alone.
    if (std::strcmp(text, textField.getText()) != 0) {
        textField.setText(text);
        textField.setDirty(true);
    }
    if (OTPictureFont* picture = getPictureFont()) {
        picture->draw(context, size, text, alignment == 1 ? 1u : 0u, true, 0);
    } else {
        context->setFont(getFont(), getFontSize());
        context->setFontColor(textField.getFontColor());
        context->drawStringUTF8(text, size, VSTGUI::kCenterText, true);
    }
    OTControl::setDirty(false);
}

void OTBPMControl::update(CDrawContext* context)
{
    if (info->tempo != lastTempo)
        setDirty(true);
}

void OTBPMControl::valueChanged(CControl* control)
{
    if (control != &textField)
        return;
    const char* text = textField.getText();
    char* end = nullptr;
    const double typed = std::strtod(text, &end);
    // strtod leaves end at the start when it finds no number. Blanks after the number are
    // accepted, anything else refuses the entry: "120 " sets 120, "120 bpm" changes nothing.
    if (end == text)
        return;
    while (*end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end || !std::isfinite(typed))
        return;
    // The two limits act differently: 30 is raised to 45, whereas 500 is refused and the old tempo
    // stays.
    const float t = std::max(45.0f, static_cast<float>(typed));
    if (!(t < 500.0f))
        return;
    info->setTempo(static_cast<double>(t));
}

bool OTBPMControl::isDirty() const
{
    return textField.isDirty();
}

void OTBPMControl::setDirty(const bool flag)
{
    OTControl::setDirty(flag);
    textField.setDirty(flag);
}

CMouseEventResult OTBPMControl::onMouseDown(CPoint&, const long&)
{
    return VSTGUI::kMouseEventNotHandled;
}

CRect& OTBPMControl::getMouseableArea(CRect& rect) const
{
    return textField.getMouseableArea(rect);
}

const CRect& OTBPMControl::getMouseableArea() const
{
    return textField.getMouseableArea();
}

void OTBPMControl::looseFocus()
{
    textField.looseFocus();
}

void OTBPMControl::takeFocus()
{
    textField.takeFocus();
}

void OTBPMControl::setBackground(CBitmap* background)
{
    textField.setBackground(background);
    textField.setDirty(true);
}

CBitmap* OTBPMControl::getBackground() const
{
    return textField.getBackground();
}

long OTBPMControl::editControlRect(CDrawContext* context, CPoint& delta, long& mode)
{
    // Mode 8 moves the right and bottom edges, mode 2 the whole rectangle; any other mode just
    // puts the field back on the control's present rectangle.
    if (mode == 8) {
        size.right += delta.x;
        size.bottom += delta.y;
    } else if (mode == 2) {
        size.offset(delta.x, delta.y);
    }
    mouseableArea = size;
    draw(context);
    CRect placed = size;
    textField.setViewSize(placed);
    textField.setMouseableArea(placed);
    textField.setDirty(true);
    return 1;
}

// ---------------------------------------------------------------- radio matrix

OTRadioMatrix::OTRadioMatrix(CRect area, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(area, listener, tag, frame)
{
}

long OTRadioMatrix::pixToX(long x) const
{
    // Cells have a whole number of pixels, so the right edge can have pixels left over, and the
    // minimum below gives them to the last column. With 4 columns in 103 pixels a cell is 25 wide;
    // offset 60 gives column 2, and offset 102 gives 4, limited to 3.
    const long cellWidth = columns > 0 ? static_cast<long>(size.width()) / columns : 0;
    if (x <= size.left || cellWidth <= 0)
        return 0;
    if (x >= size.right)
        return columns - 1;
    return std::min<long>((x - static_cast<long>(size.left)) / cellWidth, columns - 1);
}

long OTRadioMatrix::pixToY(long y) const
{
    // Rows follow the same rule as columns, with leftover pixels at the bottom belonging to the
    // last row.
    const long cellHeight = rows > 0 ? static_cast<long>(size.height()) / rows : 0;
    if (y <= size.top || cellHeight <= 0)
        return 0;
    if (y >= size.bottom)
        return rows - 1;
    return std::min<long>((y - static_cast<long>(size.top)) / cellHeight, rows - 1);
}

bool OTRadioMatrix::cellAt(const CPoint& where, long& cell) const
{
    // Fewer pixels than cells would make a cell zero pixels wide or high, so no cell can be named.
    if (columns <= 0 || rows <= 0 || size.width() < columns || size.height() < rows)
        return false;
    // Cells are numbered row by row from 0: with 4 columns, row 2 and column 1 give 2 * 4 + 1 = 9.
    cell = pixToY(static_cast<long>(where.y)) * columns + pixToX(static_cast<long>(where.x));
    return true;
}

void OTRadioMatrix::draw(CDrawContext* context)
{
    if (!isVisible() || !cellBitmap || !context)
        return;
    if (pBackground)
        pBackground->draw(context, size, CPoint(0, 0));
    if (columns <= 0 || rows <= 0)
        return;
    const float shown = selected ? *selected : value;
    // A negative or non-finite number shows cell 0, and a fraction is cut off.
    const long s = std::isfinite(shown) && shown > 0.0f ? static_cast<long>(shown) : 0;
    const long c = s % columns, r = s / columns;
    const long cw = static_cast<long>(size.width()) / columns, ch = static_cast<long>(size.height()) / rows;
    if (cw <= 0 || ch <= 0)
        return;
    const long left = static_cast<long>(size.left) + c * cw, top = static_cast<long>(size.top) + r * ch;
    // cellBitmap pictures the whole grid, so the source offset equals the cell's place within the
    // control. For a grid of 4 by 2 cells in 100 by 50 pixels, cell 6 is column 2, row 1, copied
    // from (50, 25).
    cellBitmap->draw(context, CRect(left, top, left + cw, top + ch), CPoint(c * cw, r * ch));
    setDirty(false);
}

CMouseEventResult OTRadioMatrix::select(CPoint& where, bool undo)
{
    // The press passes true and the moves of a drag false, so OTBeginEdit is called once for the
    // gesture and not again at each move.
    if (undo)
        OTBeginEdit();
    long cell = 0;
    if (cellAt(where, cell)) {
        value = static_cast<float>(cell);
        // The listener is called on each press or drag step over a usable grid, even if the cell
        // is still the same.
        if (listener)
            listener->valueChanged(this);
    }
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTRadioMatrix::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInside(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    return select(where, true);
}

CMouseEventResult OTRadioMatrix::onMouseMoved(CPoint& where, const long& buttons)
{
    // Moves without a button are taken but select nothing.
    if (buttons == 0)
        return VSTGUI::kMouseEventHandled;
    return select(where, false);
}

CMouseEventResult OTRadioMatrix::onMouseUp(CPoint& where, const long&)
{
    long cell = 0;
    if (cellAt(where, cell))
        value = static_cast<float>(cell);
    return VSTGUI::kMouseEventHandled;
}

void OTRadioMatrix::update(CDrawContext*)
{
    updateInfo();
}

void OTRadioMatrix::valueChanged(CControl* button)
{
    // A step button counts when its value is back at 0, that is on release; its report at press
    // time is ignored.
    if (!button || button->getValue() != 0.0f)
        return;
    const long tagOf = button->getTag();
    if (tagOf != kNextTag && tagOf != kPreviousTag) {
        OTMSGBOX("unknown value in RadioMatrix::valueChanged : val:");
        return;
    }
    // An empty grid has no cell to step to: a previous step would otherwise store -1.
    if (count <= 0)
        return;
    long cell = std::isfinite(value) && value > 0.0f ? static_cast<long>(value) : 0;
    // With a count of 5, next from cell 4 gives 0 and previous from cell 0 gives 4. The step
    // starts from the control's own value, not from what selected points to.
    if (tagOf == kNextTag)
        cell = cell + 1 > count - 1 ? 0 : cell + 1;
    else
        cell = cell - 1 < 0 ? count - 1 : cell - 1;
    value = static_cast<float>(cell);
    if (listener)
        listener->valueChanged(this);
}

// ---------------------------------------------------------------- settings paths

OTRegPathVisualizer::OTRegPathVisualizer(CRect area, CControlListener* listener, int tag, OTFrame* frame,
                                         const char* settingsKey)
    : OTControl(area, listener, tag, frame), key(settingsKey ? settingsKey : "none"), path("not set")
{
    // If the settings hold nothing under the key, path keeps the "not set" given in the
    // initialiser list.
    char stored[OTRegistry::kTextCapacity] = {};
    if (getkeyvalue(key.c_str(), stored))
        path = stored;
}

void OTRegPathVisualizer::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    if (pBackground)
        pBackground->draw(context, size, CPoint(0, 0));
    if (OTPictureFont* picture = getPictureFont()) {
        // The path is cut with the same font that then draws it, as the two ways of measuring give
        // different widths.
        picture->draw(context, size, cutStringReverseFolder(path.c_str(), picture, size).c_str(), 0, true, 0);
    } else {
        context->setFont(getFont(), getFontSize());
        context->setFontColor(getTextColor());
        context->drawStringUTF8(cutStringReverseFolder(path.c_str(), context, size).c_str(), size, VSTGUI::kLeftText,
                                true);
    }
    setDirty(false);
}

OTFolderSelector::OTFolderSelector(CRect area, CControlListener* listener, int tag, OTFrame* frame,
                                   const char* settingsKey)
    : OTRegPathVisualizer(area, listener, tag, frame, settingsKey)
{
}

void OTFolderSelector::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    if (pBackground)
        pBackground->draw(context, size, CPoint(0, 0));
    context->setFont(getFont(), getFontSize());
    context->setFontColor(getTextColor());
    // Unlike the base class, this draws the path uncut and with the context's font, even if a
    // picture font is set.
    context->drawStringUTF8(path.c_str(), size, VSTGUI::kLeftText, true);
    setDirty(false);
}

CMouseEventResult OTFolderSelector::onMouseDown(CPoint& where, const long&)
{
    if (!size.pointInside(where) || !isVisible())
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    OTFileChooser chooser(getOTFrame() ? getOTFrame()->getPlugin() : nullptr, nullptr, nullptr);
    // The stored path is only the panel's start; one that does not fit the buffer starts it empty.
    std::vector<char> buffer(OTFileChooser::kLongPath, '\0');
    // The comparison is strict so that the zero-filled buffer keeps at least one terminating zero
    // after the path.
    if (path.size() < buffer.size())
        std::copy(path.begin(), path.end(), buffer.begin());
    if (chooser.dir(buffer.data(), "choose directory", OTFileChooser::kLongPath)) {
        // Path and setting are both updated before the listener is called, so a listener reading
        // either one gets the new folder.
        path = buffer.data();
        setkeyvalue(key.c_str(), path.c_str());
        if (listener)
            listener->valueChanged(this);
    }
    return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}
