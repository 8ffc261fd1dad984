/*
 * Implements the shared behaviour of widgets: visibility, mouse handling, modal display,
 * placement, companions, shadow and edit reporting. Mouse enter and exit only set deadlines on the
 * frame's clock; the periodic update compares them and shows or hides the companions. Modal
 * display takes the frame's single modal slot and remembers the previous holder, which giving up
 * focus puts back. Position changes end in setViewSize, which leaves the mouseable area alone, so
 * callers that move a control must move that area themselves. Snapshot undo goes through one set
 * of hooks common to all controls.
 */
#include "OTLib/gui/OTControl.h"

#include <cairo.h>

#include <algorithm>
#include <cassert>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTUndoManager.h"
#include "OTLib/gui/OTColours.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTViewContainer.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

namespace {
// The library's snapshot undo history records what an edit is about to change.
OTSnapshotUndoHooks undoHooks{
    [](OTUndoManager* manager) { manager->createUndo(); },
    [](OTUndoManager* manager, long index) { manager->createUndo(index); },
    [](OTUndoManager* manager, OTChunkableClass* object) { manager->createUndo(object); },
};
}  // namespace

OTControl::OTControl(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, CBitmap* background)
    : CControl(size, listener, tag, background), otFrame(frame)
{
    setParentFrame(frame);
    // Without a frame the font stays null and the font size 0, so code using them must cope with
    // that.
    if (frame) {
        font = frame->getDefaultFont();
        fontSize = frame->getDefaultFontSize();
        textColor = VSTGUI::kBlackCColor;
    } else {
        textColor = VSTGUI::kWhiteCColor;
    }
}

OTControl::~OTControl() = default;

// ---------------------------------------------------------------- drawing and state

void OTControl::draw(CDrawContext* context)
{
    if (!hasName || !context)
        return;
    const long w = context->getStringWidthUTF8(name.c_str());
    const long left = size.left + (size.width() - w) / 2;
    const CRect caption(left, size.bottom - 12, left + w, size.bottom);
    const CColor colour = *OTLIB::getOTColor(kOTColour1);
    context->setFontColor(colour);
    context->setFrameColor(colour);
    context->setFont(font, 12, font ? font->getStyle() : 0);
    context->drawStringUTF8(name.c_str(), caption, VSTGUI::kCenterText, true);
}

bool OTControl::isDirty() const
{
    // The kit's flag is not consulted while hidden, so hiding a control does not clear a pending
    // redraw.
    if (!isVisible())
        return false;
    return CControl::isDirty();
}

void OTControl::setVisible(bool state)
{
    visibleFlag = state;
    setDirty(true);
}

bool OTControl::layerBitSet(const uint32_t* mask, int layer)
{
    // Layers spread over four 32-bit words, 0 to 127: layer 37 is bit 5 of word 1. The clamp keeps
    // the index inside the mask.
    const int bit = std::clamp(layer, 0, 127);
    return (mask[bit / 32] >> (bit % 32)) & 1u;
}

bool OTControl::isVisible() const
{
    if (!visibleFlag)
        return false;
    if (!layerMask)
        return true;
    return layerBitSet(layerMask, layer);
}

// ---------------------------------------------------------------- mouse

CMouseEventResult OTControl::onMouseDown(CPoint& where, const long& buttons)
{
    if (isVisible() && getMouseEnabled() && size.pointInsideWithEdges(where))
        return VSTGUI::kMouseEventHandled;
    return VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult OTControl::onMouseUp(CPoint& where, const long& buttons) { return VSTGUI::kMouseEventNotHandled; }

CMouseEventResult OTControl::onMouseMoved(CPoint& where, const long& buttons)
{
    return VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult OTControl::onMouseEntered(CPoint& where, const long& buttons)
{
    // Only a deadline is set here; updateInfo does the showing. Setting hideTime to -1 cancels a
    // hide still pending from an earlier exit, so returning in time keeps the companions up.
    showTime = otFrame ? otFrame->getClock() + otFrame->getShowDelay() : 0;
    hideTime = -1;
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTControl::onMouseExited(CPoint& where, const long& buttons)
{
    // The mirror of entering: showTime at -1 cancels a show that has not happened yet, so a quick
    // pass over the control shows nothing.
    hideTime = otFrame ? otFrame->getClock() + otFrame->getHideDelay() : 0;
    showTime = -1;
    return VSTGUI::kMouseEventHandled;
}

bool OTControl::hitTest(const CPoint& where, const long buttons)
{
    return mouseableArea.pointInsideWithEdges(where) && isVisible() && getMouseEnabled();
}

bool OTControl::onWheel(const CPoint& where, const float& distance, const long& buttons) { return false; }

bool OTControl::onWheel(const CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                        const long& buttons)
{
    return axis == VSTGUI::kMouseWheelAxisY ? onWheel(where, distance, buttons) : false;
}

// ---------------------------------------------------------------- modality

void OTControl::looseFocus()
{
    if (!otFrame)
        return;
    // The slot is emptied only if this control holds it, and before the previous control gets it
    // back. Clearing previousModal afterwards keeps a second call from handing the slot over
    // again.
    if (otFrame->getModalControl() == this)
        otFrame->setModalControl(nullptr);
    if (previousModal)
        otFrame->setModalControl(previousModal);
    previousModal = nullptr;
    otFrame->setDirty(true);
}

void OTControl::showModal(OTModalMode mode, CPoint* where, long id, CRect* anchor, bool flag)
{
    if (!otFrame)
        return;
    // The two pass-outside modes leave previousModal as it is; the other modes record the current
    // holder, if there is one. This must happen before setModalControl replaces that holder.
    const bool keepsPrevious = mode != kOTModalPassOutside && mode != kOTModalPassOutsideRelease;
    if (keepsPrevious && otFrame->getModalControl())
        previousModal = otFrame->getModalControl();
    otFrame->setModalControl(this);
    otFrame->hideInfos();

    // Taking the view out and inserting it again changes its place in the drawing order; false
    // asks the frame to keep its reference, so the control survives the removal. A control that is
    // not directly in the frame is not removed and stays where it is.
    if (otFrame->removeView(this, false)) {
        const bool onTop = mode == kOTModalAll || mode == kOTModalCloseOutside || mode == kOTModalCloseInside;
        if (onTop) {
            if (!isAttached())
                otFrame->appendOnTop(this);
        } else {
            otFrame->addView(this);
        }
    }

    CRect area(size);
    // The shadow is painted outside the view rectangle, so the repaint area grows by its width on
    // the right and bottom.
    if (style & kStyleShadow) {
        area.right += shadowWidth;
        area.bottom += shadowWidth;
    }
    otFrame->invalidRect(area);
    setDirty(true);
}

void OTControl::setListener(CControlListener* l) { listener = l; }

// ---------------------------------------------------------------- placement

void OTControl::setViewSize(CRect& rect, bool invalid)
{
    size = rect;
    setDirty(true);
}

void OTControl::autoPlacement(const CRect& anchor)
{
    if (!autoPlacementOn)
        return;
    const long w = size.width();
    const long h = size.height();
    const long cy = anchor.top + (anchor.bottom - anchor.top) / 2;
    long left;
    long right;
    // The left side needs the control's width plus the 10 pixel gap. For a width of 100, an anchor
    // starting at 150 gives 40 to 140; an anchor from 80 to 130 has too little room on its left,
    // so the control goes to 140 to 240.
    if (anchor.left > w + 10) {
        right = anchor.left - 10;
        left = right - w;
        if (left < 0) {
            left = 0;
            right = w;
        }
    } else {
        left = anchor.right < -10 ? 0 : anchor.right + 10;
        right = left + w;
    }
    // Centred on the anchor's middle line, then pushed down if it would start above the window.
    long top = cy - h / 2;
    if (top < 0)
        top = 0;
    setViewSize(CRect(left, top, right, top + h));
}

void OTControl::setViewAndMouseSize(CRect rect)
{
    mouseableArea = rect;
    setViewSize(rect);
}

void OTControl::setViewAndMouseSizeVCAware(CRect rect)
{
    // The type string is checked before the static_cast, which does no check of its own.
    auto* container = pParentView && pParentView->isTypeOf("OTVC") ? static_cast<OTViewContainer*>(pParentView)
                                                                     : nullptr;
    if (!container) {
        // Outside a container rect is the full new rectangle in window coordinates. Both old
        // rectangles are copied first because setViewSize overwrites size, and the mouse area is
        // worked out from the old relation.
        const CRect mouse = mouseableArea;
        const CRect view = size;
        if (type == kOTImage)
            moveDrawingRect(rect.left, rect.top);
        else
            setViewSize(rect);
        if (mouse == view) {
            mouseableArea = rect;
        } else {
            // Each edge keeps its distance from the matching view edge: view (10, 10, 50, 30) with
            // mouse area (12, 12, 48, 28), moved to (100, 100, 140, 120), gives (102, 102, 138,
            // 118).
            mouseableArea = CRect(mouse.left - view.left + rect.left, mouse.top - view.top + rect.top,
                                  mouse.right - view.right + rect.right, mouse.bottom - view.bottom + rect.bottom);
        }
        return;
    }
    const CRect& box = container->getViewSize();
    for (OTViewContainerEntry& e : container->getEntries()) {
        if (e.control != this)
            continue;
        // Inside a container only the top-left of rect counts, as an offset from the container's
        // corner; the control keeps its size. With the container at 200, an offset of 30 and the
        // control at 210, dx is 20. View and mouse area move by the same amount.
        e.x = rect.left;
        e.y = rect.top;
        const long dx = box.left + e.x - size.left;
        const long dy = box.top + e.y - size.top;
        CRect moved(size);
        moved.offset(dx, dy);
        if (type == kOTImage)
            moveDrawingRect(moved.left, moved.top);
        setViewSize(moved);
        mouseableArea.offset(dx, dy);
    }
}

void OTControl::fixPosition()
{
    const CRect old = size;
    CRect r(size);
    if (old.left < 0)
        r.offset(-old.left, 0);
    if (old.top < 0)
        r.offset(0, -old.top);
    // Overhang on the right and bottom is measured on the rectangle as it was: in a frame 800
    // wide, a right edge at 830 moves the control 30 to the left.
    if (pParentFrame) {
        const long fw = pParentFrame->getWidth();
        const long fh = pParentFrame->getHeight();
        if (fw < old.right)
            r.offset(-(old.right - fw), 0);
        if (fh < old.bottom)
            r.offset(0, -(old.bottom - fh));
    }
    if (r != size)
        setViewSize(r);
}

bool OTControl::checkForOverlapAndFail(const CRect& r) const
{
    // True means that r sticks out on the left, top or right. The bottom edge is not tested, nor
    // is the right edge without a frame.
    if (r.left < 0 || r.top < 0)
        return true;
    return otFrame && r.right > otFrame->getWidth();
}

bool OTControl::getVCRelatedPosition(int& x, int& y)
{
    if (!pParentView || !pParentView->isTypeOf("OTVC"))
        return false;
    auto* container = static_cast<OTViewContainer*>(pParentView);
    // When no entry holds this control, x and y keep the caller's values although the answer is
    // true.
    for (const OTViewContainerEntry& e : container->getEntries()) {
        if (e.control == this) {
            x = static_cast<int>(e.x);
            y = static_cast<int>(e.y);
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------- companions

void OTControl::setMouseOverControl(OTControl* companion)
{
    assert(companion);
    if (!companion)
        return;
    // The list stores a plain pointer and the destructor deletes no companion, so the companion
    // must outlive its use here.
    hoverCompanions.push_back(companion);
    companion->setVisible(false);
}

void OTControl::setMouseControl(OTControl* companion)
{
    assert(companion);
    if (!companion)
        return;
    placedCompanions.push_back(companion);
    companion->setVisible(false);
}

void OTControl::update(CDrawContext* context) { updateInfo(); }

void OTControl::updateInfo()
{
    // A control that becomes invisible takes its companions down at once, without waiting for the
    // hide deadline.
    if (!isVisible()) {
        if (infoShown)
            hideInfo();
        return;
    }
    const int64_t clock = otFrame ? otFrame->getClock() : 0;
    if (infoShown) {
        // A hideTime of -1 means no exit is pending. Otherwise the companions stay until the clock
        // has passed the deadline.
        if (hideTime == -1 || clock <= hideTime)
            return;
        hideInfo();
        if (infoShown)
            return;
    }
    // The comparison is strict: entered at clock 1000 with a delay of 500, the companions appear
    // on the first update after 1500.
    if (showTime != -1 && clock > showTime)
        showInfo();
}

void OTControl::showInfo()
{
    for (OTControl* c : hoverCompanions) {
        // A companion whose layer is switched off keeps its visible flag off, so switching the
        // layer on later does not make it pop up by itself.
        if (c->getLayerMask() && !layerBitSet(c->getLayerMask(), c->getLayer()))
            continue;
        c->setVisible(true);
        c->setDirty(true);
        invalidRect(c->getSizeDirect());
    }
    for (OTControl* c : placedCompanions) {
        if (c->isVisible())
            continue;
        // Placement comes before the repaint request, so that the request covers the new position.
        c->autoPlacement(size);
        c->setVisible(true);
        c->setDirty(true);
        invalidRect(c->getSizeDirect());
    }
    // With both deadlines cleared, nothing more happens until the next enter or exit.
    showTime = -1;
    hideTime = -1;
    infoShown = true;
}

void OTControl::hideInfo()
{
    for (OTControl* c : placedCompanions) {
        if (!c->isVisible())
            continue;
        // The repaint has to be requested explicitly: a hidden control never reports itself dirty,
        // so the dirty mark set by setVisible would not clear its picture from the window.
        invalidRect(c->getSizeDirect());
        c->setVisible(false);
    }
    for (OTControl* c : hoverCompanions) {
        if (!c->isVisible())
            continue;
        invalidRect(c->getSizeDirect());
        c->setVisible(false);
    }
    infoShown = false;
}

void OTControl::setName(const char* text)
{
    // Null removes the name; the text is replaced separately because a std::string cannot be
    // assigned a null pointer.
    hasName = text != nullptr;
    name = text ? text : "";
}

// ---------------------------------------------------------------- shadow

void OTControl::drawShadow(CDrawContext* context, CRect* r)
{
    if (!r || !context)
        return;
    // The frame's bitmap is borrowed. Only when there is none is a one-pixel opaque black bitmap
    // made for this call, and that one is released at the end.
    CBitmap* pixel = otFrame ? otFrame->getShadowBitmap() : nullptr;
    CBitmap* made = nullptr;
    if (!pixel) {
        VSTGUI::CFrame* frame = otFrame ? otFrame : context->getFrame();
        if (!frame)
            return;
        made = new CBitmap(*frame, 1, 1);
        if (cairo_surface_t* s = made->getSurface()) {
            cairo_t* cr = cairo_create(s);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        pixel = made;
    }
    const long L = r->left, T = r->top, R = r->right, B = r->bottom;
    if (T < B) {
        for (int i = 0; i < shadowWidth; ++i) {
            const long x = R + i;
            // Opacity changes by the step for each column outward: the defaults give 128, 108, 88,
            // 68, 48. The result must stay within 0 to 255, since the cast wraps: with the default
            // alpha and step, a width of 8 would reach -12, which becomes 244.
            const auto alpha = static_cast<unsigned char>(shadowAlpha + i * shadowAlphaStep);
            // Each column starts and ends one pixel lower than the one before, which slants the
            // shadow away from the top corner.
            for (long y = T + 1 + i; y <= B + i; ++y)
                pixel->drawAlphaBlend(context, CRect(x, y, x + 1, y + 1), CPoint(0, 0), alpha);
        }
    }
    if (L < R - 1) {
        for (int j = 0; j < shadowWidth; ++j) {
            const long y = B + j;
            const auto alpha = static_cast<unsigned char>(shadowAlpha + j * shadowAlphaStep);
            // Row j stops at R - 1 + j, just short of the column pixel at R + j, so no corner
            // pixel is blended twice and darkened.
            for (long x = L + 1 + j; x <= R - 1 + j; ++x)
                pixel->drawAlphaBlend(context, CRect(x, y, x + 1, y + 1), CPoint(0, 0), alpha);
        }
    }
    if (made)
        made->forget();
}

// ---------------------------------------------------------------- snapshot undo

namespace {
OTUndoManager* snapshotManager(OTFrame* frame)
{
    // Each link may be null, and a null manager makes the callers skip recording.
    OTPluginBase* plugin = frame ? frame->getPlugin() : nullptr;
    OTSystemInfo* info = plugin ? plugin->getSysInfo() : nullptr;
    return info ? info->undoManager : nullptr;
}
}  // namespace

// Replaces all three hooks for every control in the process; a hook left null records nothing.
void OTControl::setSnapshotUndoHooks(const OTSnapshotUndoHooks& hooks) { undoHooks = hooks; }

void OTControl::OTBeginEdit()
{
    if (undoMode == 0)
        return;
    OTUndoManager* manager = snapshotManager(otFrame);
    if (!manager)
        return;
    // Mode 2 records the whole state, mode 1 only the parameter numbered by the control's tag.
    // Call this before the value changes, since the snapshot is meant to hold the old one.
    if (undoMode == 2 && undoHooks.wholeState)
        undoHooks.wholeState(manager);
    else if (undoMode == 1 && undoHooks.parameter)
        undoHooks.parameter(manager, tag);
}

void OTControl::OTBeginEditChunkClass(OTChunkableClass* object)
{
    if (undoMode == 0)
        return;
    OTUndoManager* manager = snapshotManager(otFrame);
    if (!manager)
        return;
    // A null object falls back to the whole state, whichever nonzero undo mode is set.
    if (!object) {
        if (undoHooks.wholeState)
            undoHooks.wholeState(manager);
    } else if (undoHooks.object) {
        undoHooks.object(manager, object);
    }
}

void OTControl::reportValue()
{
    assert(listener && "a reporting control needs a listener");
    // Leaving before beginEdit means that no edit is opened without a matching end.
    if (!listener)
        return;
    if (beginEndEdit)
        beginEdit();
    listener->valueChanged(this);
    if (beginEndEdit)
        endEdit();
}

// ---------------------------------------------------------------- free helpers

CRect calcPosition(int side, const CRect& anchor, const CRect& box, int gap)
{
    const long w = box.width();
    const long h = box.height();
    // As unsigned, a negative side becomes a huge number, so one comparison rejects both ends.
    if (static_cast<unsigned>(side) > 3u)
        return CRect(0, 0, w, h);
    // cx is already the left edge of the centred box, while cy is still the anchor's middle line;
    // the side cases subtract half the height themselves.
    const long cx = anchor.left + (anchor.right - anchor.left) / 2 - w / 2;
    const long cy = anchor.top + (anchor.bottom - anchor.top) / 2;
    CRect r;
    switch (side) {
    case 0:
        // For anchor (100, 100, 200, 120), a 40 by 20 box and gap 5, this gives (55, 100, 95,
        // 120).
        r.right = anchor.left - gap;
        r.left = r.right - w;
        r.top = cy - h / 2;
        r.bottom = r.top + h;
        break;
    case 1:
        r.left = anchor.right + gap;
        r.right = r.left + w;
        r.top = cy - h / 2;
        r.bottom = r.top + h;
        break;
    case 2:
        r.bottom = anchor.top - gap;
        r.top = r.bottom - h;
        r.left = cx;
        r.right = r.left + w;
        break;
    default:
        r.top = anchor.bottom + gap;
        r.bottom = r.top + h;
        r.left = cx;
        r.right = r.left + w;
        break;
    }
    // The box is shifted, not cut, so it keeps its size but may then cover the anchor. The right
    // and bottom of the window are unknown here and left to the caller.
    if (r.left < 0)
        r.offset(-r.left, 0);
    if (r.top < 0)
        r.offset(0, -r.top);
    return r;
}

void repairRect(CRect& rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
}
