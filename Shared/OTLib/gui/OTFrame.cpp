/*
 * Routes the drawing, mouse, wheel and idle traffic of an editor window, giving a modal control
 * precedence over the kit's frame and its view list. A press settles where the gesture goes: it
 * resets outsideClick, sets it again when it lands outside a pass-through container, and the moves
 * and the release that follow read that flag. A modal control that is not a direct view of the
 * frame is drawn in a pass of its own, above the rest. The idle tick refreshes the clock before
 * updating controls and has dirty views redrawn afterwards.
 */
#include "OTLib/gui/OTFrame.h"

#include <vector>

#include "OTLib/gui/OTViewContainer.h"
#include "OTLib/plugin/OTEditorBase.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

namespace {
bool isContainer(const OTControl* c) { return c && c->getType() == kOTViewContainerType; }
}  // namespace

OTFrame::OTFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor, OTPluginBase* plugin,
                 CBitmap** bitmaps)
    : CFrame(size, systemWindow, editor), clock(getTicks()), plugin(plugin), bitmapTable(bitmaps),
      otEditor(dynamic_cast<OTEditorBase*>(editor))
{
}

OTFrame::~OTFrame()
{
    // Each close may hand the slot to the control that was modal before.
    for (int i = 0; i < 8 && modalControl; ++i)
        modalControl->looseFocus();
    // The loop above is bounded, so a control that keeps the slot cannot hang the destructor; the
    // slot is emptied here before the views go.
    modalControl = nullptr;
    // The views go while this frame is whole: a text field still being edited ends its entry
    // on the way out and gives the keyboard back through this frame's editor.
    removeAll(true);
}

void OTFrame::setModalControl(OTControl* control)
{
    // Setting the same control again must not end the hover, since nothing was covered or
    // uncovered.
    if (control == modalControl)
        return;
    modalControl = control;
    endHover();
}

bool OTFrame::modalIsForeign() const
{
    // A control attached inside a container of this frame counts as foreign too: only a direct
    // view of the frame does not.
    return modalControl && (!modalControl->isAttached() || modalControl->getParentView() != this);
}

// ---------------------------------------------------------------- drawing

void OTFrame::draw(CDrawContext* context)
{
    ++drawCounter;
    if (modalIsForeign()) {
        OTControl* modal = modalControl;
        // Hidden during the kit's pass, the modal control is drawn once, last and on top. The
        // local pointer keeps both visibility calls on the same control even if the slot changes
        // meanwhile.
        modal->setVisible(false);
        CFrame::drawRect(context, size);
        modal->setVisible(true);
        modal->draw(context);
        return;
    }
    CFrame::drawRect(context, size);
}

void OTFrame::drawRect(CDrawContext* context, const CRect& updateRect)
{
    ++drawCounter;
    if (updateRect.right <= updateRect.left || updateRect.bottom <= updateRect.top)
        return;
    if (modalIsForeign()) {
        const CRect area = modalControl->getSizeDirect();
        // Touching edges count as meeting: an area ending at 100 and an update starting at 100
        // take the modal path.
        const bool meets = area.left <= updateRect.right && updateRect.left <= area.right &&
                           area.top <= updateRect.bottom && updateRect.top <= area.bottom;
        if (meets) {
            OTControl* modal = modalControl;
            modal->setVisible(false);
            CFrame::drawRect(context, updateRect);
            modal->setVisible(true);
            modal->drawRect(context, updateRect);
            return;
        }
    }
    CFrame::drawRect(context, updateRect);
}

// ---------------------------------------------------------------- mouse

CMouseEventResult OTFrame::onMouseDown(CPoint& where, const long& buttons)
{
    if (otEditor)
        otEditor->preMouseDown();
    // Cleared on every press, so an earlier outside click cannot steer this gesture.
    outsideClick = 0;
    if (!modalControl)
        return CFrame::onMouseDown(where, buttons);
    if (!isContainer(modalControl))
        return modalControl->onMouseDown(where, buttons);

    auto* container = static_cast<OTViewContainer*>(modalControl);
    switch (container->getModalMode()) {
    case kOTModalCloseOnOutside:
        if (!container->getSizeDirect().pointInsideWithEdges(where)) {
            // Closing comes first, then the same press goes to the kit, so one click both
            // dismisses the container and reaches the view beneath.
            container->looseFocus();
            return CFrame::onMouseDown(where, buttons);
        }
        break;
    case kOTModalPassOutside:
    case kOTModalPassOutsideRelease:
        if (!container->getSizeDirect().pointInsideWithEdges(where)) {
            // Set before the kit handles the press, so moves and the release go to the view
            // pressed outside although a modal container is up.
            outsideClick = 1;
            return CFrame::onMouseDown(where, buttons);
        }
        break;
    case kOTModalOutsideToWindow:
    case kOTModalReleaseAsks:
        // These modes test the close area, not the plain size, and leave outsideClick at 0: moves
        // still go to the container, and the release is judged by its own position.
        if (!container->getSizeForClose().pointInsideWithEdges(where))
            return CFrame::onMouseDown(where, buttons);
        break;
    default:
        break;
    }
    return container->onMouseDown(where, buttons);
}

CMouseEventResult OTFrame::kitRelease(CPoint& where, const long& buttons)
{
    if (!pMouseDownView)
        return kMouseEventNotHandled;
    // The view that took the press gets the release wherever the pointer is now, in frame
    // coordinates: with the frame's left at 10, an x of 50 becomes 40.
    CView* view = pMouseDownView;
    CPoint local(where.x - size.left, where.y - size.top);
    view->onMouseUp(local, buttons);
    pMouseDownView = nullptr;
    return kMouseEventHandled;
}

CMouseEventResult OTFrame::onMouseUp(CPoint& where, const long& buttons)
{
    if (!modalControl)
        return kitRelease(where, buttons);

    if (modalControl->getType() == kOTMenuHelper) {
        if (!modalControl->closesOnUnhandledRelease())
            return modalControl->onMouseUp(where, buttons);
        const CMouseEventResult r = modalControl->onMouseUp(where, buttons);
        // An unhandled release closes the menu, then ends the press the kit still holds. The slot
        // is tested again because the handler may have emptied it already.
        if (r == kMouseEventNotHandled) {
            if (modalControl)
                modalControl->looseFocus();
            return kitRelease(where, buttons);
        }
        // A handled release that emptied the slot is still passed on, so a view pressed before is
        // not left waiting for its release.
        return modalControl ? kMouseEventHandled : kitRelease(where, buttons);
    }

    if (isContainer(modalControl)) {
        auto* container = static_cast<OTViewContainer*>(modalControl);
        const OTModalMode mode = container->getModalMode();
        // A press that began outside ends outside, even when the button comes up over the
        // container.
        if ((mode == kOTModalPassOutside || mode == kOTModalPassOutsideRelease) && outsideClick == 1)
            return kitRelease(where, buttons);
        if (container->getSizeForClose().pointInsideWithEdges(where))
            return container->onMouseUp(where, buttons);
        // Reached only with the release outside the close area. If the container does not take it,
        // the view pressed through the kit gets its release.
        if (mode == kOTModalReleaseAsks)
            return container->looseFocusWanted() ? kMouseEventHandled : kitRelease(where, buttons);
        return container->onMouseUp(where, buttons);
    }
    return modalControl->onMouseUp(where, buttons);
}

CMouseEventResult OTFrame::onMouseMoved(CPoint& where, const long& buttons)
{
    if (otEditor)
        otEditor->preMouseMove();
    // The release leaves outsideClick alone, so after an outside click moves keep going to the kit
    // until the next press.
    if (modalControl && outsideClick == 0)
        return modalControl->onMouseMoved(where, buttons);
    return CFrame::onMouseMoved(where, buttons);
}

bool OTFrame::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (modalControl)
        return modalControl->onWheel(where, distance, buttons);
    return onWheel(where, VSTGUI::kMouseWheelAxisY, distance, buttons);
}

bool OTFrame::onWheel(const CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                      const long& buttons)
{
    if (modalControl)
        return modalControl->onWheel(where, axis, distance, buttons);
    // No wheel while a view holds the mouse button, so a drag and a scroll cannot change values
    // together.
    if (pMouseDownView)
        return false;
    CView* view = pModalView ? pModalView : getViewAt(where, false);
    while (view) {
        const bool taken = view->onWheel(where, axis, distance, buttons);
        // A container's child is answered in place of the container: search on below that.
        CView* inList = isChild(view) ? view : view->getParentView();
        // The search below needs a view of this frame's own list, hence the step from child to
        // container; a view that has left the list ends the search.
        CView* below = inList && isChild(inList) ? getViewBelow(where, inList) : nullptr;
        if (taken || !below)
            return taken;
        view = below;
    }
    return false;
}

void OTFrame::looseFocus()
{
    if (modalControl) {
        modalControl->looseFocus();
        return;
    }
    CFrame::looseFocus();
}

// ---------------------------------------------------------------- views

bool OTFrame::addView(CView* view)
{
    if (insertBefore)
        return CFrame::addView(view, insertBefore);
    return CFrame::addView(view, nullptr);
}

bool OTFrame::appendOnTop(CView* view)
{
    if (!view || view->isAttached())
        return false;
    // Pushed straight onto the list, since addView would honour the insert-before view. List entry
    // and parent frame are set before attached runs, so the view can already use both.
    views.push_back(view);
    view->setParentFrame(this);
    view->attached(this);
    view->invalid();
    return true;
}

CView* OTFrame::getViewAt(const CPoint& where, const bool& deep) const
{
    const CPoint p(where.x - size.left, where.y - size.top);
    // Walked from the back because later views are drawn above earlier ones. A container without a
    // child at the point does not block the views behind it.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CView* v = *it;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->getMouseableArea().pointInsideWithEdges(p))
            continue;
        auto* c = dynamic_cast<OTControl*>(v);
        if (!isContainer(c))
            return v;
        if (OTControl* child = static_cast<OTViewContainer*>(c)->getViewAt(p))
            return child;
    }
    return nullptr;
}

void OTFrame::hideInfos()
{
    // Works on a copy, so views added or removed by these calls do not disturb the iteration.
    const std::vector<CView*> snapshot(views);
    for (CView* v : snapshot) {
        auto* c = dynamic_cast<OTControl*>(v);
        if (!c)
            continue;
        if (isContainer(c))
            static_cast<OTViewContainer*>(c)->hideInfos();
        c->hideInfo();
    }
}

// ---------------------------------------------------------------- idle

void OTFrame::idle()
{
    // Refreshed first, so every control updated in this tick reads the same time.
    clock = getTicks();
    if (redrawAll) {
        invalid();
        redrawAll = false;
    }
    // Other controls stand still in this mode. A modal control outside the list is skipped here
    // and, when unattached, served at the end.
    if (modalOnly && modalControl) {
        if (isChild(modalControl))
            modalControl->update(nullptr);
    } else {
        const std::vector<CView*> snapshot(views);
        for (CView* v : snapshot) {
            // An earlier update may have removed this view, so membership is checked before the
            // pointer is used.
            if (!isChild(v))
                continue;
            auto* c = dynamic_cast<OTControl*>(v);
            if (!c)
                continue;
            const uint32_t* mask = c->getLayerMask();
            // With the top bit of the mask's fourth word set, only controls on layer 100 are
            // updated.
            if (mask && (mask[3] >> 31) && c->getLayer() != 100)
                continue;
            c->update(nullptr);
        }
    }
    // After the updates, so what they marked dirty is redrawn in the same tick.
    if (isOpen())
        invalidateDirtyViews();
    if (modalControl && !modalControl->isAttached())
        modalControl->update(nullptr);
}

OTSystemInfo* OTFrame::getSystemInfo() { return otEditor ? otEditor->getSystemInfo() : nullptr; }
