/*
 * Groups child controls at offsets from its own corner and hands events, idle calls and drawing on
 * to them. Children are painted in the order they were added, so presses, hits and wheel steps are
 * offered in reverse, topmost first. Three pointers remember who took the press, who is hovered
 * and who a drag is over; they must be cleared when a child goes. Shown modally the container adds
 * itself to the frame, and losing focus hides and removes it. Changes travel as dirty marks: idle
 * turns them into invalid rectangles, and drawRect then paints those.
 */
#include "OTLib/gui/OTViewContainer.h"

#include <cassert>
#include <cstring>

#include "OTLib/gui/OTFrame.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

using VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

OTViewContainer::OTViewContainer(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame, nullptr)
{
    type = kOTViewContainerType;
}

OTViewContainer::~OTViewContainer()
{
    // The children still in the list and marked as owned die with the container; one to be kept
    // has to be taken out with removeControl first.
    removeAll();
    delete offscreen;
}

// ---------------------------------------------------------------- children

void OTViewContainer::moveChildTo(OTControl* child, long x, long y)
{
    // The target is in frame coordinates, and view and mouse area shift by the same distance, so a
    // mouse area larger or smaller than the view keeps its margins. Moving a view from left 10 to
    // 30 shifts a mouse area from 8 to 28.
    const CRect& view = child->getViewSize();
    const long dx = x - view.left;
    const long dy = y - view.top;
    CRect moved(view);
    moved.offset(dx, dy);
    // The mouse area is copied before setViewSize and set after it, because setViewSize may
    // overwrite it, as this class's own version does.
    CRect mouse(child->getMouseableArea());
    mouse.offset(dx, dy);
    if (child->getType() == kOTImage)
        child->moveDrawingRect(x, y);
    child->setViewSize(moved);
    child->setMouseableArea(mouse);
}

void OTViewContainer::addControl(OTControl* child, int x, int y)
{
    assert(child);
    if (!child)
        return;
    // With kKeepPosition the child's rectangle is not touched and the offset is recorded as 0, 0.
    if (x == kKeepPosition) {
        children.push_back({child, 0, 0, true});
    } else {
        children.push_back({child, x, y, true});
        moveChildTo(child, size.left + x, size.top + y);
    }
    // The child is told of its container after it was placed, so it finds its final rectangle.
    child->attached(this);
    child->setDirty(true);
}

void OTViewContainer::addControlCenterX(OTControl* child, int y)
{
    if (!child)
        return addControl(child, 0, y);
    // The result is an offset from the container's left edge: a child 50 wide in a container 200
    // wide gets 100 - 25 = 75.
    addControl(child, static_cast<int>(size.width() / 2 - child->getViewSize().width() / 2), y);
}

void OTViewContainer::readjustControl(OTControl* child, int x, int y)
{
    // The loop doesn't stop at a match, so a child listed more than once has all its entries
    // changed.
    for (OTViewContainerEntry& e : children) {
        if (e.control != child)
            continue;
        if (x == kKeepPosition) {
            e.x = 0;
            e.y = 0;
        } else {
            e.x = x;
            e.y = y;
            moveChildTo(child, size.left + x, size.top + y);
        }
    }
}

void OTViewContainer::removeControl(OTControl* child)
{
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it->control != child)
            continue;
        // The first matching entry goes and the child is not deleted: from here on the caller is
        // responsible for it.
        children.erase(it);
        // The child may be deleted by its owner now: the container keeps no pointer to it.
        bool stillHeld = false;
        for (const OTViewContainerEntry& e : children)
            stillHeld = stillHeld || e.control == child;
        // The same child may be listed twice. The remembered pointers are cleared when its last
        // entry is gone, since until then it can still receive events.
        if (!stillHeld) {
            if (mouseDownChild == child)
                mouseDownChild = nullptr;
            if (hoverChild == child)
                hoverChild = nullptr;
            if (dragTarget == child)
                dragTarget = nullptr;
        }
        return;
    }
}

void OTViewContainer::removeAll()
{
    // The list is emptied and the pointers cleared before the first delete, so a child's
    // destructor that calls back into the container meets no half-deleted neighbours.
    std::vector<OTViewContainerEntry> old;
    old.swap(children);
    mouseDownChild = nullptr;
    hoverChild = nullptr;
    dragTarget = nullptr;
    for (OTViewContainerEntry& e : old)
        if (e.owned)
            delete e.control;
}

OTControl* OTViewContainer::getFirstControl() const { return children.empty() ? nullptr : children.front().control; }

OTControl* OTViewContainer::getControlByTag(long tag) const
{
    // If several children share a tag, the one added first is found.
    for (const OTViewContainerEntry& e : children)
        if (e.control->getTag() == tag)
            return e.control;
    return nullptr;
}

OTViewContainerEntry* OTViewContainer::getControlPosByTag(int tag)
{
    // The result points into the vector, so it must not be kept across adding or removing a child.
    for (OTViewContainerEntry& e : children)
        if (e.control->getTag() == tag)
            return &e;
    return nullptr;
}

OTControl* OTViewContainer::getControlByType(OTControlTypes t) const
{
    for (const OTViewContainerEntry& e : children)
        if (e.control->getType() == t)
            return e.control;
    return nullptr;
}

OTControl* OTViewContainer::childAt(const CPoint& where) const
{
    // Children added later lie on top, hence the search from the back; hidden ones are passed
    // over.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (it->control->isVisible() && it->control->hitTest(where, -1))
            return it->control;
    return nullptr;
}

OTControl* OTViewContainer::getViewAt(const CPoint& where) const { return childAt(where); }

OTControl* OTViewContainer::getCurrentView() const
{
    CPoint where;
    if (!otFrame || !otFrame->getCurrentMouseLocation(where))
        return nullptr;
    return childAt(where);
}

void OTViewContainer::getRelativeCtrlPos(OTControl* child, int& x, int& y) const
{
    // For a control that is not in the list, x and y keep the caller's values.
    for (const OTViewContainerEntry& e : children) {
        if (e.control == child) {
            x = static_cast<int>(e.x);
            y = static_cast<int>(e.y);
            return;
        }
    }
}

void OTViewContainer::setAllVisible(bool state)
{
    for (OTViewContainerEntry& e : children)
        e.control->setVisible(state);
}

void OTViewContainer::setAllDirty(bool state)
{
    for (OTViewContainerEntry& e : children)
        e.control->setDirty(state);
}

void OTViewContainer::setControlPositionAbsolut(CPoint& where, int tag)
{
    OTViewContainerEntry* e = getControlPosByTag(tag);
    if (!e)
        return;
    // The point is in frame coordinates, and the entry then gets the matching offset: 130 in a
    // container starting at 100 is stored as 30. Without that, the next move of the container
    // would put the child back at its old place. The view rectangle alone is set here.
    CRect r(e->control->getViewSize());
    r.moveTo(where.x, where.y);
    e->control->setViewSize(r);
    e->x = where.x - size.left;
    e->y = where.y - size.top;
}

void OTViewContainer::setNewRelativePosition(CPoint where, int tag)
{
    OTViewContainerEntry* e = getControlPosByTag(tag);
    assert(e && "no child with this tag");
    if (!e)
        return;
    // This also takes a frame position, in spite of the method's name, and unlike
    // setControlPositionAbsolut it moves view and mouse area together.
    CRect r(e->control->getViewSize());
    r.moveTo(where.x, where.y);
    e->control->setViewAndMouseSize(r);
    e->x = where.x - size.left;
    e->y = where.y - size.top;
}

void OTViewContainer::setNewWidthHeight(int tag, int width, int height)
{
    OTViewContainerEntry* e = getControlPosByTag(tag);
    assert(e && "no child with this tag");
    if (!e)
        return;
    const CRect& old = e->control->getViewSize();
    // The top left corner stays, so the stored offset remains right. A negative height keeps the
    // present bottom edge.
    const CRect r(old.left, old.top, old.left + width, height < 0 ? old.bottom : old.top + height);
    e->control->setViewAndMouseSize(r);
}

void OTViewContainer::hideInfos()
{
    for (OTViewContainerEntry& e : children) {
        // A nested container first hides the infos of its own children, then its own is hidden
        // like any other child's.
        if (e.control->getType() == kOTViewContainerType)
            static_cast<OTViewContainer*>(e.control)->hideInfos();
        e.control->hideInfo();
    }
}

void OTViewContainer::enableOffscreen()
{
    // Calling this again rebuilds the buffer, for instance for a changed background colour. It is
    // as large as the frame because children draw at frame coordinates. Without a frame there is
    // no buffer and drawing goes straight to the given context.
    delete offscreen;
    offscreen = nullptr;
    if (otFrame)
        offscreen = new VSTGUI::COffscreenContext(otFrame, otFrame->getWidth(), otFrame->getHeight(), backColor);
}

void OTViewContainer::setValueAndSend(float v, float second)
{
    // Both values are stored before the call, so the listener can read the pair.
    setValue(v);
    secondValue = second;
    assert(listener && "setValueAndSend needs a listener");
    if (listener)
        listener->valueChanged(this);
}

bool OTViewContainer::isTypeOf(const char* t) const { return t && std::strcmp(t, "OTVC") == 0; }

void OTViewContainer::setVisible(bool state) { OTControl::setVisible(state); }

bool OTViewContainer::looseFocusWanted()
{
    looseFocus();
    return true;
}

// ---------------------------------------------------------------- events

CMouseEventResult OTViewContainer::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible())
        return kMouseEventNotHandled;
    mouseDownChild = nullptr;
    // Topmost first; the list may change under a child's handler, so walk by index.
    for (size_t i = children.size(); i-- > 0;) {
        // A handler may have removed several children; an index past the new end is skipped until
        // the walk is back inside the list.
        if (i >= children.size())
            continue;
        OTControl* child = children[i].control;
        const CMouseEventResult r = child->onMouseDown(where, buttons);
        // This answer ends the press at once: no child is remembered, so no moves or release are
        // passed to it.
        if (r == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            return r;
        if (r == kMouseEventHandled) {
            mouseDownChild = child;
            break;
        }
    }
    if (mouseDownChild)
        return kMouseEventHandled;
    // No child took the press, so the modal mode decides whether it closes the container,
    // depending for two of the modes on which side of the closing rectangle it fell.
    const bool inside = getSizeForClose().pointInsideWithEdges(where);
    if (modalMode == kOTModalCloseAnyAndRelease || modalMode == kOTModalCloseAny ||
        (modalMode == kOTModalCloseInside && inside) || (modalMode == kOTModalCloseOutside && !inside)) {
        looseFocus();
        // The container has just left the frame, so it asks for no further moves or release.
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult OTViewContainer::onMouseUp(CPoint& where, const long& buttons)
{
    // One release is taken without reaching a child or closing anything, and the flag then
    // switches itself off.
    if (swallowRelease) {
        swallowRelease = false;
        return kMouseEventHandled;
    }
    CMouseEventResult r = kMouseEventHandled;
    if (mouseDownChild) {
        r = mouseDownChild->onMouseUp(where, buttons);
        // The child's handler may have closed the container or removed the child, which clears
        // mouseDownChild. In this mode a release closes the container unless the pressed child is
        // still held after its handler.
        if (!mouseDownChild && modalMode == kOTModalPassOutsideRelease)
            looseFocus();
    } else if (modalMode == kOTModalPassOutsideRelease) {
        looseFocus();
    }
    if (modalMode == kOTModalCloseAnyAndRelease)
        looseFocus();
    mouseDownChild = nullptr;
    return r;
}

CMouseEventResult OTViewContainer::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible())
        return kMouseEventNotHandled;
    // Moves go to the child that took the press wherever the pointer is, so a drag may leave its
    // rectangle.
    if (mouseDownChild)
        return mouseDownChild->onMouseMoved(where, buttons);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult OTViewContainer::onMouseEntered(CPoint& where, const long& buttons)
{
    return isVisible() && size.pointInsideWithEdges(where) ? kMouseEventHandled : kMouseEventNotHandled;
}

CMouseEventResult OTViewContainer::onMouseExited(CPoint& where, const long& buttons)
{
    return isVisible() ? kMouseEventHandled : kMouseEventNotHandled;
}

bool OTViewContainer::hitTest(const CPoint& where, const long buttons)
{
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || !getMouseEnabled())
        return false;
    // With hitChildren set, gaps between the children do not count as a hit; otherwise the whole
    // mouse area does.
    if (!hitChildren)
        return true;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (it->control->hitTest(where, buttons))
            return true;
    return false;
}

bool OTViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isVisible())
        return false;
    for (size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue;
        OTControl* child = children[i].control;
        // A child under the pointer that declines the wheel passes it on to the one below.
        if (child->getViewSize().pointInsideWithEdges(where) && child->onWheel(where, distance, buttons))
            return true;
    }
    return false;
}

long OTViewContainer::onKeyDown(VstKeyCode& keyCode)
{
    for (size_t i = 0; i < children.size(); ++i) {
        // The answer -1 means the key was not used. Children are asked in the order they were
        // added, and the first other answer ends the search.
        const long r = children[i].control->onKeyDown(keyCode);
        if (r != -1)
            return r;
    }
    return -1;
}

long OTViewContainer::onKeyUp(VstKeyCode& keyCode)
{
    for (size_t i = 0; i < children.size(); ++i) {
        const long r = children[i].control->onKeyUp(keyCode);
        if (r != -1)
            return r;
    }
    return -1;
}

void OTViewContainer::onDragEnter(VSTGUI::CDragContainer* drag, const CPoint& where)
{
    OTControl* child = childAt(where);
    // The former target hears that the drag left before the new one hears that it entered.
    if (dragTarget && dragTarget != child)
        dragTarget->onDragLeave(drag, where);
    dragTarget = child;
    if (child)
        child->onDragEnter(drag, where);
}

void OTViewContainer::onDragMove(VSTGUI::CDragContainer* drag, const CPoint& where)
{
    OTControl* child = childAt(where);
    // While the child stays the same it gets moves; a change of child is turned into a leave and
    // an enter, even though the container itself saw just a move.
    if (dragTarget && dragTarget == child) {
        child->onDragMove(drag, where);
        return;
    }
    if (dragTarget)
        dragTarget->onDragLeave(drag, where);
    dragTarget = child;
    if (child)
        child->onDragEnter(drag, where);
}

void OTViewContainer::onDragLeave(VSTGUI::CDragContainer* drag, const CPoint& where)
{
    if (dragTarget)
        dragTarget->onDragLeave(drag, where);
    dragTarget = nullptr;
}

bool OTViewContainer::onDrop(VSTGUI::CDragContainer* drag, const CPoint& where)
{
    // The drop goes to the child that last got the enter, with no new search by position, and the
    // target is then forgotten without a leave.
    const bool taken = dragTarget ? dragTarget->onDrop(drag, where) : false;
    dragTarget = nullptr;
    return taken;
}

// ---------------------------------------------------------------- modality

void OTViewContainer::looseFocus()
{
    OTControl::looseFocus();
    // The frame is marked for a full redraw because the area the container covered has to be
    // painted again.
    if (otFrame) {
        otFrame->setDirty(true);
        otFrame->setRedrawAll(true);
    }
    setVisible(false);
    // The false tells the kit not to release the container while removing it, so it can be shown
    // again later.
    if (otFrame)
        otFrame->removeView(this, false);
    // A container that is closed gets no release, exit or leave any more, so nothing may stay
    // remembered for the next time it is shown.
    mouseDownChild = nullptr;
    hoverChild = nullptr;
    dragTarget = nullptr;
}

void OTViewContainer::showModal(OTModalMode mode, CPoint* where, long id, CRect* anchor, bool flag)
{
    if (where && otFrame) {
        const long w = size.width();
        const long h = size.height();
        // The container is pushed back inside the right and bottom edges: 200 wide at x 700 in a
        // frame of 800, it opens at 600. The caller's point is changed too, and the base class
        // receives the corrected one.
        if (where->x + w > otFrame->getWidth())
            where->x = otFrame->getWidth() - w;
        if (where->y + h > otFrame->getHeight())
            where->y = otFrame->getHeight() - h;
        setViewSize(CRect(where->x, where->y, where->x + w, where->y + h));
    }
    // A forced mode set on the container wins over the one the caller asks for.
    modalMode = forcedModalMode != kOTModalNone ? forcedModalMode : mode;
    setVisible(true);
    if (otFrame)
        otFrame->addView(this);
    // The callback runs when the container is already visible and in the frame, and the id is set
    // just before so that the callback can read it.
    if (showCallback) {
        setAdditionalID(id);
        showCallback(this, showCallbackData);
    }
    OTControl::showModal(mode, where, id, anchor, flag);
}

// ---------------------------------------------------------------- idle

void OTViewContainer::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    updateInfo();
    // The list is walked by index with the size read afresh each time, since a child's update may
    // add or remove children.
    for (size_t i = 0; i < children.size(); ++i)
        children[i].control->update(context);
    // While a mouse button is down the hover stays frozen, and the update callback is not called
    // either.
    if (otFrame && otFrame->getCurrentMouseButtons() != 0)
        return;

    CPoint where;
    OTControl* over = otFrame && otFrame->getCurrentMouseLocation(where) ? childAt(where) : nullptr;
    if (over) {
        // Enter and exit are found by comparing with the last idle's child. The old child is told
        // of the exit first, with the point 0, 0 instead of the real position.
        if (over != hoverChild) {
            CPoint none(0, 0);
            if (hoverChild)
                hoverChild->onMouseExited(none, 0);
            // The position is asked for again, because the exit handler ran in between.
            CPoint again;
            if (otFrame->getCurrentMouseLocation(again))
                over->onMouseEntered(again, 0);
            hoverChild = over;
        }
    } else {
        if (hoverChild) {
            CPoint none(0, 0);
            hoverChild->onMouseExited(none, 0);
        }
        hoverChild = nullptr;
    }
    if (updateCallback)
        updateCallback(this, updateCallbackData);
}

void OTViewContainer::setViewSize(CRect& rect, bool invalid)
{
    // The old corner is saved before size is overwritten, since it decides below whether the
    // children have to move.
    const long oldLeft = size.left;
    const long oldTop = size.top;
    size = rect;
    setDirty(true);
    mouseableArea = rect;
    // A mere change of width or height leaves the children where they are.
    if (rect.left == oldLeft && rect.top == oldTop)
        return;
    // Places are worked out from the stored offsets, not from the last position: with the
    // container moved from 100 to 150, a child at offset 30 lands on 180. A nested container moves
    // its own children in turn through its setViewSize.
    for (size_t i = 0; i < children.size(); ++i)
        moveChildTo(children[i].control, size.left + children[i].x, size.top + children[i].y);
}

// ---------------------------------------------------------------- drawing

void OTViewContainer::drawBackground(CDrawContext* target)
{
    // If several style bits are set, the bitmap wins over the fill and the fill over the nine
    // slices; a bitmap style without a bitmap falls through to the next one.
    if ((style & kStyleBitmap) && pBackground) {
        pBackground->draw(target, size, CPoint(0, 0));
    } else if (style & kStyleFill) {
        target->setFillColor(backColor);
        target->fillRect(size);
    } else if (style & kStyleNineSlice) {
        nineSlice.draw(size, target);
    }
}

void OTViewContainer::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    CDrawContext* target = offscreen ? offscreen : context;
    if (!(style & kStyleNoBackground)) {
        drawBackground(target);
        if (style & kStyleShadow)
            drawShadow(target, nullptr);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        // A child that begins left of the container needs the clip opened by its overhang, or that
        // part would be cut off: an offset of -5 moves the clip's left edge 5 pixels out.
        if (children[i].x < 0) {
            CRect clip;
            target->getClipRect(clip);
            clip.left += children[i].x;
            target->setClipRect(clip);
        }
        children[i].control->draw(target);
    }
    setDirty(false);
    // The buffer uses frame coordinates, so the container's corner is also the source position of
    // the copy.
    if (offscreen)
        offscreen->copyFrom(context, size, CPoint(size.left, size.top));
}

namespace {

// Whether painting the part paints every pixel of r.
bool holdsWhole(const CRect& part, const CRect& r)
{
    return r.left >= part.left && r.top >= part.top && r.right <= part.right && r.bottom <= part.bottom;
}

}  // namespace

void OTViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!context || !checkUpdate(updateRect) || !isVisible())
        return;
    const bool whole = holdsWhole(updateRect, size);
    // An update that covers the container entirely is handled as a full redraw, whatever the marks
    // say.
    if (whole)
        bDirty = true;
    // The base class is asked on purpose: the override is also true for a changed child, which
    // does not need the whole container drawn.
    if (CControl::isDirty()) {
        draw(context);
        setDirty(false);
        // Drawn through a part only, a child reaching outside it was not painted whole, though
        // it now takes the value it drew as shown and redraws only when that value changes
        // again: it is marked, so that the next idle has it painted.
        if (!whole)
            for (const OTViewContainerEntry& e : children)
                if (!holdsWhole(updateRect, e.control->getViewSize()) && e.control->isVisible())
                    e.control->setDirty(true);
        return;
    }
    CDrawContext* target = offscreen ? offscreen : context;
    // The background is restored just where the update and the container overlap, and the source
    // offset follows: a part starting at 120 in a container starting at 100 is copied from 20
    // pixels into the bitmap.
    CRect part(updateRect);
    part.bound(size);
    if ((style & kStyleBitmap) && pBackground) {
        pBackground->draw(target, part, CPoint(part.left - size.left, part.top - size.top));
    } else if (style & kStyleFill) {
        // The filled area reaches one pixel beyond the update on each side but never outside the
        // container.
        CRect grown(updateRect.left - 1, updateRect.top - 1, updateRect.right + 1, updateRect.bottom + 1);
        grown.bound(size);
        target->setFillColor(backColor);
        target->fillRect(grown);
    } else if (style & kStyleNineSlice) {
        nineSlice.draw(size, target);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        OTControl* child = children[i].control;
        // The mark is read before drawing, because drawRect may clear it.
        const bool dirty = child->isDirty();
        // A child is skipped when it is both unchanged and untouched by the update.
        if (!dirty && !child->checkUpdate(updateRect))
            continue;
        // A child changed since the last idle (a press, a wheel step) and painted now through a
        // part that does not hold it whole is drawn into that part only, yet takes the value it
        // drew as shown: it stays marked, so that the next idle has it painted whole. A container
        // child sees to its own children.
        const bool leftOut = dirty && !child->isViewContainer() && !holdsWhole(updateRect, child->getViewSize());
        child->drawRect(target, updateRect);
        if (leftOut)
            child->setDirty(true);
    }
    if (offscreen)
        offscreen->copyFrom(context, size, CPoint(size.left, size.top));
}

bool OTViewContainer::isDirty() const
{
    if (CControl::isDirty())
        return true;
    // A changed child makes the container count as dirty, and through nested containers this
    // reaches up to the outermost one.
    for (const OTViewContainerEntry& e : children)
        if (e.control->isDirty())
            return true;
    return false;
}

void OTViewContainer::invalid()
{
    if (!isVisible())
        return;
    // If the container itself changed, its whole rectangle is invalidated, and the children's
    // marks are cleared because that repaint includes them.
    if (CControl::isDirty()) {
        invalidRect(size);
        for (OTViewContainerEntry& e : children)
            e.control->setDirty(false);
        setDirty(false);
        return;
    }
    CRect area;
    for (size_t i = 0; i < children.size(); ++i) {
        OTControl* child = children[i].control;
        if (!child->isDirty() || !child->isVisible())
            continue;
        // A nested container invalidates its own areas; the other changed children are gathered
        // into one rectangle that covers them all, so space between them is repainted too.
        if (child->getType() == kOTViewContainerType) {
            child->invalid();
        } else {
            area.unite(child->getViewSize());
            // The mark is cleared once the area is recorded, or the next idle would invalidate the
            // same child again.
            child->setDirty(false);
        }
    }
    if (!area.isEmpty())
        invalidRect(area);
}
