/*
 * Implements small controls that do not depend on one another, and a mover that is no control
 * itself but is driven by calls from outside. The controls with children pass drawing, presses and
 * updates on to them, and of these only the offscreen container releases its children. Pointer
 * input ends up in public fields that the listener reads while it is being called, so the fields
 * must be set before each report. Layer switches mark the whole frame dirty, and so does the mover
 * in redrawMode 1.
 */
#include "OTLib/gui/OTLibPanels.h"

#include <algorithm>

#include "OTLib/gui/OTFrame.h"
#include "vstgui/CDrawContext.h"

namespace {

// Bits of the buttons word, tested one by one in take(): a word of 18 means left button with
// Shift.
constexpr long kLeft = 2;
constexpr long kRight = 8;
constexpr long kShift = 16;
constexpr long kCommand = 32;

// Marks the frame and not the control, because a control that moved or vanished no longer covers
// the area it has to be cleared from. Does nothing for a control without a frame.
void markFrameDirty(OTControl* control)
{
    if (OTFrame* frame = control->getOTFrame())
        frame->setDirty(true);
}

}  // namespace

// ---------------------------------------------------------------- dialog

OTDialog::OTDialog(CRect& area, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(area, listener, tag, frame)
{
}

void OTDialog::draw(CDrawContext* context)
{
    if (!context)
        return;
    const CColor green = VSTGUI::MakeCColor(0, 255, 0, 255), red = VSTGUI::MakeCColor(255, 0, 0, 255);
    if (!(context->getFillColor() == green))
        context->setFillColor(green);
    if (!(context->getFrameColor() == red))
        context->setFrameColor(red);
    // The fill has to come first, as it would cover the children. They follow in index order,
    // later ones on top.
    context->fillRect(size);
    context->drawRect(size);
    for (int i = 0; i < childCount; ++i)
        if (children && children[i])
            children[i]->draw(context);
}

CMouseEventResult OTDialog::onMouseDown(CPoint& where, const long& buttons)
{
    // The first child in index order that is hit gets the press, and its answer is final. Where
    // children overlap, this is the one drawn underneath.
    for (int i = 0; i < childCount; ++i)
        if (children && children[i] && children[i]->hitTest(where, 0))
            return children[i]->onMouseDown(where, buttons);
    return VSTGUI::kMouseEventNotHandled;
}

void OTDialog::update(CDrawContext* context)
{
    // A dirty dialog is drawn whole, children included, so their own updates wait for the next
    // pass. The mark is cleared even without a context.
    if (isDirty()) {
        if (context)
            draw(context);
        setDirty(false);
        return;
    }
    for (int i = 0; i < childCount; ++i)
        if (children && children[i])
            children[i]->update(context);
}

// ---------------------------------------------------------------- label

OTLabel::OTLabel(CRect area, CControlListener* listener, int tag, OTFrame* frame, const char* label, CFontDesc* labelFont,
                 unsigned labelFontSize, CColor colour, unsigned height, unsigned align)
    : OTControl(area, listener, tag, frame), text(label ? label : ""), lineHeight(height), alignment(align)
{
    setFont(labelFont);
    setFontSize(static_cast<int>(labelFontSize));
    setTextColor(colour);
    setMouseEnabled(false);
}

void OTLabel::draw(CDrawContext* context)
{
    // Only a hidden label with a font of its own stays blank; one without a font still draws
    // its text, in the kit's default font.
    if (!context || (!isVisible() && getFont()))
        return;
    context->setFont(getFont(), getFontSize());
    context->setFontColor(getTextColor());
    // Values above 2 become 2, which keeps the cast within the three alignments.
    const auto align = static_cast<VSTGUI::CHoriTxtAlign>(std::min(alignment, 2u));
    // A line height of 0 means one line centred in no special way: the text goes into the whole
    // area, one pixel in from the left, and is not split at breaks.
    if (lineHeight == 0) {
        CRect r = size;
        r.left += 1;
        context->drawStringUTF8(text.c_str(), r, align, true);
        setDirty(false);
        return;
    }
    // Lines break at newlines and at a backslash followed by n; each is cut for display only.
    constexpr size_t kShownPerLine = 127;
    long k = 0;
    size_t start = 0;
    // The test includes the end position, so an empty text or a trailing break still yields an
    // empty line. For "ab", a newline and "cd", size 5, the first line ends at 2 and the next
    // starts at 3; the second finds no break, and next becomes 6, which ends the loop.
    while (start <= text.size()) {
        size_t end = start, next = text.size() + 1;
        for (; end < text.size(); ++end) {
            if (text[end] == '\n') {
                next = end + 1;
                break;
            }
            // The check for a following character lets a backslash at the very end count as plain
            // text.
            if (text[end] == '\\' && end + 1 < text.size() && text[end + 1] == 'n') {
                next = end + 2;
                break;
            }
        }
        // The limit counts bytes. What exceeds it is dropped, not wrapped, since the next line
        // starts after the break.
        const std::string line = text.substr(start, std::min(end - start, kShownPerLine));
        // With a top of 10 and a line height of 14, the third line (k = 2) starts at 38. Lines are
        // not checked against the bottom of the area.
        const long top = static_cast<long>(size.top) + k * static_cast<long>(lineHeight);
        context->drawStringUTF8(line.c_str(), CRect(size.left, top, size.right, top + static_cast<long>(lineHeight)),
                                align, true);
        ++k;
        start = next;
    }
    setDirty(false);
}

// ---------------------------------------------------------------- mouse area

OTMouseArea::OTMouseArea(CRect area, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(area, listener, tag, frame)
{
}

// Fills the fields the listener reads, with the position as a fraction of the area: for a left
// edge of 100 and a width of 200, a pointer at 150 gives 0.25. One at 320 gives 1.1, or 1 when
// clamped.
void OTMouseArea::take(const CPoint& where, long buttons, bool clampToArea)
{
    leftButton = (buttons & kLeft) ? 1.0f : 0.0f;
    rightButton = (buttons & kRight) ? 1.0f : 0.0f;
    shift = (buttons & kShift) ? 1.0f : 0.0f;
    controlKey = (buttons & kCommand) ? 1.0f : 0.0f;
    // An area without width or height keeps its last position along that axis.
    if (size.width() > 0)
        x = static_cast<float>(where.x - size.left) / static_cast<float>(size.width());
    if (size.height() > 0)
        y = static_cast<float>(where.y - size.top) / static_cast<float>(size.height());
    if (clampToArea) {
        x = std::clamp(x, 0.0f, 1.0f);
        y = std::clamp(y, 0.0f, 1.0f);
    }
    // The control value mirrors the horizontal position only; y has to be read from its field.
    value = x;
}

void OTMouseArea::report()
{
    if (listener)
        listener->valueChanged(this);
}

bool OTMouseArea::recordsUndoFor(long buttons) const
{
    return !leftOnlyUndo || (buttons & kLeft);
}

CMouseEventResult OTMouseArea::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !isVisible() || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    // The point has passed the inside test, so its fractions lie within 0 to 1 without clamping.
    take(where, buttons, false);
    if (recordsUndoFor(buttons))
        OTBeginEdit();
    if (beginEndEdit)
        beginEdit();
    // Runs before tracking is set, so the listener still reads false on the press. The report of
    // the release, in turn, still reads true.
    report();
    tracking = true;
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTMouseArea::onMouseMoved(CPoint& where, const long& buttons)
{
    // Moves without a press are taken but change and report nothing.
    if (!tracking)
        return VSTGUI::kMouseEventHandled;
    // With clamp off, a drag beyond the area reports values below 0 or above 1.
    take(where, buttons, clamp);
    report();
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTMouseArea::onMouseUp(CPoint&, const long&)
{
    // The listener recognises the release by the cleared buttons. The release point is ignored, so
    // x and y stay as the last event left them.
    leftButton = rightButton = shift = controlKey = 0.0f;
    report();
    tracking = false;
    setDirty(true);
    if (beginEndEdit)
        endEdit();
    if (OTFrame* frame = getOTFrame())
        hideTime = frame->getClock() + frame->getHideDelay();
    return VSTGUI::kMouseEventHandled;
}

bool OTMouseArea::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!getMouseEnabled() || !size.pointInsideWithEdges(where))
        return false;
    take(where, buttons, false);
    // The distance is visible during this one report only; left standing, it would be read as a
    // new step by later reports.
    wheel = distance;
    report();
    wheel = 0.0f;
    return true;
}

void OTMouseArea::update(CDrawContext*)
{
    if (!hoverReport || !isVisible())
        return;
    CPoint where;
    OTFrame* frame = getOTFrame();
    if (!frame || !frame->getCurrentMouseLocation(where))
        return;
    inside = size.pointInsideWithEdges(where);
    // take() is given no buttons here and would clear the button and key fields, so they are saved
    // and put back around it.
    const float keepLeft = leftButton, keepRight = rightButton, keepShift = shift, keepControl = controlKey;
    take(where, 0, clamp);
    leftButton = keepLeft, rightButton = keepRight, shift = keepShift, controlKey = keepControl;
    // The position is stored for a pointer outside too, but reported only inside, and then on
    // every update, moved or not.
    if (inside)
        report();
}

// ---------------------------------------------------------------- offscreen container

OTOffScreenContainer::OTOffScreenContainer(CRect area, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(area, listener, tag, frame)
{
    // An area without width or height gets no offscreen, and drawing then does nothing. Children
    // can still be added and updated.
    if (area.width() > 0 && area.height() > 0)
        offscreen = std::make_unique<VSTGUI::COffscreenContext>(frame, static_cast<long>(area.width()),
                                                                static_cast<long>(area.height()),
                                                                VSTGUI::MakeCColor(0, 0, 0, 255));
}

// Drops the reference taken over in addControls(), which adds none of its own.
OTOffScreenContainer::~OTOffScreenContainer()
{
    for (OTControl* child : children)
        child->forget();
}

void OTOffScreenContainer::addControls(OTControl* child)
{
    if (!child)
        return;
    children.push_back(child);
    // Drawing at once lets a child added after the first draw() appear without clearing drawn.
    if (offscreen)
        child->draw(offscreen.get());
}

void OTOffScreenContainer::draw(CDrawContext* context)
{
    if (!offscreen)
        return;
    // Children are painted once and then only copied, so a change in a child shows only after
    // drawn is cleared.
    if (!drawn) {
        for (OTControl* child : children)
            child->draw(offscreen.get());
        drawn = true;
    }
    if (context)
        offscreen->copyFrom(context, size, CPoint(0, 0));
    setDirty(false);
}

void OTOffScreenContainer::drawRect(CDrawContext* context, const CRect&)
{
    // Copies the whole picture whatever the rectangle, and does not paint the children. Before the
    // first draw() it shows what addControls() put there.
    if (offscreen && context)
        offscreen->copyFrom(context, size, CPoint(0, 0));
}

CMouseEventResult OTOffScreenContainer::onMouseDown(CPoint& where, const long& buttons)
{
    where.offset(-size.left, -size.top);
    // The point now counts from the container's corner, as the children's places do: with a left
    // edge of 100, x 130 becomes 30. It is changed in place, for the caller too.
    for (OTControl* child : children) {
        const CMouseEventResult answer = child->onMouseDown(where, buttons);
        if (answer != VSTGUI::kMouseEventNotImplemented)
            return answer;
    }
    return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void OTOffScreenContainer::update(CDrawContext* context)
{
    for (OTControl* child : children)
        child->update(context);
    updateInfo();
}

// ---------------------------------------------------------------- layer switch

CMouseEventResult OTLayerChangeControl::apply(const uint32_t* pattern, long buttons)
{
    uint32_t* mask = getLayerMask();
    // A pointer crossing with a button or key down switches nothing, so a drag passing over leaves
    // the layers alone.
    if (!isVisible() || !enabled || buttons != 0 || !mask)
        return VSTGUI::kMouseEventHandled;
    // Copies the pattern's bits for this range, both ends included, and leaves other layers as
    // they are. Layer 37 is bit 5 of word 1. The limit of 128 keeps the index within four words,
    // and a null pattern clears the range.
    for (unsigned layer = firstLayer; layer <= lastLayer && layer < 128; ++layer) {
        const uint32_t bit = 1u << (layer % 32);
        if (pattern && (pattern[layer / 32] & bit))
            mask[layer / 32] |= bit;
        else
            mask[layer / 32] &= ~bit;
    }
    markFrameDirty(this);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTLayerChangeControl::onMouseEntered(CPoint&, const long& buttons)
{
    return apply(patterns, buttons);
}

CMouseEventResult OTLayerChangeControl::onMouseExited(CPoint&, const long& buttons)
{
    // The leaving mask starts four words in, after the entering one.
    return apply(patterns ? patterns + 4 : nullptr, buttons);
}

// ---------------------------------------------------------------- mover

void OTControlMover::addControl(OTControl* control)
{
    if (!control)
        return;
    // The base position is taken once, here, and all later offsets count from it. The view's
    // current corner serves when there is no related position.
    int x = 0, y = 0;
    if (!control->getVCRelatedPosition(x, y)) {
        x = static_cast<int>(control->getViewSize().left);
        y = static_cast<int>(control->getViewSize().top);
    }
    entries.push_back({control, x, y, 1});
    // A control joining a hidden group is hidden at once, as checkUpdate() may not be called again
    // soon.
    if (lastVisibility == 0.0f)
        control->setVisible(false);
}

void OTControlMover::showAll()
{
    for (Entry& e : entries)
        if (!e.control->isVisible())
            e.control->setVisible(true);
}

void OTControlMover::hideAll()
{
    for (Entry& e : entries) {
        if (!e.control->isVisible())
            continue;
        e.control->setVisible(false);
        // Reached only for controls that were visible until now, so repeated calls cause no
        // further redraws.
        if (redrawMode == 1)
            markFrameDirty(e.control);
    }
}

void OTControlMover::checkUpdate(float x, float y, float visibility)
{
    // An unchanged position is skipped, so frequent calls cost little and move nothing.
    if (x != lastX || y != lastY) {
        lastX = x;
        lastY = y;
        for (Entry& e : entries) {
            const CRect& now = e.control->getViewSize();
            // Counts from the base and not from the present place, so rounding never adds up. With
            // a base of 40, an offset of 200 and x at 0.25, the left edge lands at 90. The size is
            // kept.
            const auto left = static_cast<int32_t>(e.baseX + static_cast<long>(offsetX * x));
            const auto top = static_cast<int32_t>(e.baseY + static_cast<long>(offsetY * y));
            e.control->setViewAndMouseSizeVCAware(CRect(left, top, left + now.width(), top + now.height()));
            if (redrawMode == 1)
                markFrameDirty(e.control);
        }
    }
    // A negative visibility means leave it as it is; 0 hides the group and anything above shows
    // it.
    if (visibility >= 0.0f) {
        lastVisibility = visibility;
        if (visibility > 0.0f)
            showAll();
        else
            hideAll();
    }
}

void OTControlMover::forceUpdate()
{
    const float x = lastX, y = lastY;
    // Shifts the stored position so that it differs from the one passed on, which makes
    // checkUpdate() place every control again. That call also restores the stored values.
    lastX += 1.0f;
    lastY += 1.0f;
    checkUpdate(x, y, lastVisibility);
}

// Leaves positions alone. Unlike in checkUpdate(), a negative value hides the group here.
void OTControlMover::checkUpdateVisiblityOnly(float visibility)
{
    lastVisibility = visibility;
    if (visibility > 0.0f)
        showAll();
    else
        hideAll();
}
