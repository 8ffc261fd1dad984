/*
 * Shows 16 levels as a staircase and lets the pointer overwrite them in place. The offset picks
 * the step drawn at the left edge, and drawing and hit testing both go through firstStep, so a
 * click lands on the step seen under it. A press opens an edit and sets dragging, moves write
 * further steps while that flag holds, and the release closes the edit. The table belongs to
 * someone else and is reached through the steps pointer, which may be null.
 */
#include "editor/StepSeqView.h"

#include "editor/ControlSupport.h"
#include "vstgui/CDrawContext.h"

namespace cs = control_support;

StepSeqView::StepSeqView(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame, nullptr)
{
}

int StepSeqView::firstStep() const
{
    // An offset of 0.5 gives 7.5, truncated to step 7. The cap keeps a larger offset from starting
    // past the last step.
    const long start = offsetSource ? cs::truncIndex(static_cast<double>(cs::read(offsetSource)) * 15) : 0;
    return static_cast<int>(start > 15 ? 15 : start);
}

float StepSeqView::recttotabley(long y) const
{
    // With top 100 and bottom 150, y 110 gives 1 - 10/50 = 0.8. The two edge tests also catch
    // every y when the height is zero, so the division is not reached then.
    if (y >= size.bottom)
        return 0.0f;
    if (y < size.top)
        return 1.0f;
    return 1.0f - static_cast<float>(y - size.top) / static_cast<float>(size.bottom - size.top);
}

int StepSeqView::recttotablex(long x) const
{
    long column;
    if (x < size.left)
        column = 0;
    else if (x >= size.right)
        column = 15;
    else
        column = 16 * (x - size.left) / (size.right - size.left);
    // With width 160, a pointer 45 pixels in is column 4; if step 14 is shown first, the index is
    // 18 and wraps to 2. Column and start are each at most 15, so one subtraction is enough.
    long index = column + firstStep();
    if (index >= 16)
        index -= 16;
    return static_cast<int>(index);
}

void StepSeqView::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible() || !steps)
        return;
    const long w = size.width() / 16;
    const long h = size.height() - 2;
    const long base = size.bottom - 1;
    const int start = firstStep();
    // Keeps the line one pixel inside the top and bottom edges. With a height of 52, level 0.5
    // lies 25 pixels above the base line.
    auto levelY = [&](int i) {
        return base - cs::truncIndex(static_cast<double>(h) * cs::clamp(steps[i], 0.0f, 1.0f));
    };
    context->moveTo(CPoint(size.left, levelY(start)));
    long x = size.left;
    // Each step draws a riser at its left edge and then its tread. The first riser has no length,
    // because the pen already stands at that level.
    for (int n = 0, i = start; n < kSteps; ++n, i = (i + 1) % kSteps) {
        const long y = levelY(i);
        context->setFrameColor(VSTGUI::MakeCColor(91, 125, 111, 255));
        context->lineTo(CPoint(x, y));
        x += w;
        context->setFrameColor(VSTGUI::MakeCColor(110, 208, 163, 255));
        context->lineTo(CPoint(x, y));
    }
}

void StepSeqView::setStepAt(const CPoint& where)
{
    steps[recttotablex(where.x)] = recttotabley(where.y);
}

CMouseEventResult StepSeqView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !steps || !size.pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    // Opened before any edit begins, so dragging stays false and the later release reports
    // nothing. Without a menu, a right press edits like a left one.
    if ((buttons & VSTGUI::kRButton) && menu) {
        menu->setVisible(true);
        menu->showModal(kOTModalCloseOutside, &where, 0, &size, false);
        return VSTGUI::kMouseEventHandled;
    }
    // Announced before the first level is written, so the listener can still read the old table.
    if (listener)
        listener->controlBeginEdit(this);
    setStepAt(where);
    dragging = true;
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult StepSeqView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible() || !steps || !getMouseEnabled() || !buttons || !dragging)
        return VSTGUI::kMouseEventNotHandled;
    setStepAt(where);
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult StepSeqView::onMouseUp(CPoint& where, const long& buttons)
{
    // Only a gesture that began ends: the release after the menu's right click must not make
    // the listener record an undo step it never took the steps for.
    const bool wasDragging = dragging;
    dragging = false;
    if (wasDragging && listener)
        listener->controlEndEdit(this);
    return VSTGUI::kMouseEventHandled;
}

bool StepSeqView::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    // Claims the wheel while visible but changes no step.
    return isVisible();
}

void StepSeqView::update(CDrawContext* context)
{
    if (!offsetSource)
        return;
    const float offset = cs::read(offsetSource);
    // Only a changed offset causes a redraw here; a table changed from elsewhere needs its own
    // setDirty.
    if (offset != lastOffset) {
        lastOffset = offset;
        setDirty();
    }
}

// Each axis is clamped separately, so a line's slope can change. In a rectangle from 0 to 100, the
// points (50, 50) and (150, 120) become (50, 50) and (100, 100).
bool boundPoint(CPoint& a, CPoint& b, const CRect& r)
{
    if (!r.pointInsideWithEdges(a) && !r.pointInsideWithEdges(b))
        return false;
    for (CPoint* p : {&a, &b}) {
        p->x = p->x < r.left ? r.left : (p->x > r.right ? r.right : p->x);
        p->y = p->y < r.top ? r.top : (p->y > r.bottom ? r.bottom : p->y);
    }
    return true;
}
