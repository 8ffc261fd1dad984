/*
 * Stacks an overview strip and a zoomed slice view over one shared sampler and keeps the two in
 * step. The container is the listener of both children, so a change in either arrives in
 * valueChanged, which refreshes the other one. Files reach the sampler by a drop or through the
 * open panel.
 */
#include "OTLib/views/OTSliceSamplerView.h"

#include <cstring>

#include "OTLib/audiofile/OTSliceSampler.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "OTLib/views/OTAudioSliceView.h"
#include "OTLib/views/OTAudioZoomView.h"
#include "OTLib/views/OTSliceViewHelpers.h"

OTSliceSamplerView::OTSliceSamplerView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
                                       OTSliceSampler* sampler)
    : OTViewContainer(size, listener, static_cast<int>(tag), frame), sampler(sampler)
{
    const long w = size.width();
    // The overview takes y 0 to 31 and the slice view starts at 32, leaving a gap of one pixel; it
    // ends at 125.
    zoomView = new OTAudioZoomView(CRect(0, 0, w, 31), this, kTagZoomView, frame, sampler);
    sliceView = new OTAudioSliceView(CRect(0, 0, w, 93), this, kTagSliceView, frame, sampler);
    addControl(zoomView, 0, 0);
    addControl(sliceView, 0, 32);
}

void OTSliceSamplerView::valueChanged(CControl* control)
{
    // The child that sent the change is not refreshed here, only its counterpart.
    if (control->getTag() == kTagSliceView) {
        zoomView->preDraw();
    } else if (control->getTag() == kTagZoomView) {
        sliceView->setRerender();
        sliceView->setDirty(true);
    }
    setDirty(true);
}

void OTSliceSamplerView::draw(CDrawContext* context)
{
    if (isVisible())
        OTViewContainer::draw(context);
}

void OTSliceSamplerView::update(CDrawContext* context)
{
    if (isVisible())
        OTViewContainer::update(context);
}

CMouseEventResult OTSliceSamplerView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !size.pointInsideWithEdges(where))
        return VSTGUI::kMouseEventNotHandled;
    return OTViewContainer::onMouseDown(where, buttons);
}

void OTSliceSamplerView::setVisible(bool state)
{
    // Mouse handling is switched together with visibility, so a hidden editor takes no clicks.
    visibleFlag = state;
    setDirty(true);
    setMouseEnabled(state);
}

void OTSliceSamplerView::setViewSize(CRect& rect, bool invalid)
{
    size = rect;
    setDirty(true);
}

bool OTSliceSamplerView::onDrop(VSTGUI::CDragContainer* drag, const CPoint& where)
{
    // A drop that loads nothing returns false and leaves the view undirtied.
    if (!otLoadDropIntoCurrentLayer(sampler, drag))
        return false;
    setDirty(true);
    return true;
}

void OTSliceSamplerView::doFileLoadDialog()
{
    if (!sampler)
        return;
    OTFileChooser chooser(otFrame ? otFrame->getPlugin() : nullptr);
    // The buffer goes in as the start folder and comes back as the chosen file, so its size limits
    // both; an empty one means no stored folder.
    char path[OTFileChooser::kShortPath];
    sliceview::audioStartFolder(path, sizeof(path));
    if (chooser.load(path, "wav", nullptr, nullptr, sizeof(path)))
        sampler->loadFile(path, false, -1, false, nullptr, 0);
}
