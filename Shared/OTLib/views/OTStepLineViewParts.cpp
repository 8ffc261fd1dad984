/*
 * Shared pieces of the step line views: finding the step under the pointer, painting each step
 * from a strip of frames, and opening a step's menu. Hit testing divides the mouse rectangle
 * evenly, while painting takes the cell width from the strip bitmap, so the two agree only if
 * those widths match.
 */
#include "OTLib/views/OTStepLineViewParts.h"

#include "OTLib/models/OTStepLine.h"
#include "vstgui/CBitmap.h"

namespace otstepline {

long hitCellWidth(const CRect& mouseRect, std::uint64_t steps)
{
    if (steps == 0)
        return 0;
    // Whole pixels only: 100 pixels over 16 steps give 6 each, and the remainder at the right
    // belongs to no step.
    return static_cast<long>(mouseRect.width()) / static_cast<long>(static_cast<int32_t>(steps));
}

long cellAt(const CRect& mouseRect, std::uint64_t steps, const CPoint& where)
{
    const long w = hitCellWidth(mouseRect, steps);
    if (w <= 0 || where.y < mouseRect.top || where.y > mouseRect.bottom)
        return -1;
    for (std::uint64_t i = 0; i < steps; ++i) {
        const long left = static_cast<long>(mouseRect.left) + static_cast<long>(i) * w;
        // Both edges count, so a shared edge goes to the left cell: at width 6, offset 6 is still
        // step 0.
        if (where.x >= left && where.x <= left + w)
            return static_cast<long>(i);
    }
    return -1;
}

void drawSteps(CDrawContext* context, const CRect& view, const OTStepLine& model, CBitmap* strip,
               CBitmap* highlight, int frameOffset)
{
    if (!strip || !model.layers || model.currentLayer >= model.layerCount)
        return;
    const float* values = model.layers[model.currentLayer];
    const long cell = static_cast<long>(strip->getWidth());
    const long height = static_cast<long>(view.height());
    for (std::uint64_t i = 0; i < model.steps; ++i) {
        // Frames are stacked downwards, each as high as the view: value 5 with offset 1 and height
        // 20 copies from y 80. Values below the offset draw nothing.
        const long frame = static_cast<long>(values[i]) - frameOffset;
        if (frame < 0)
            continue;
        CBitmap* bitmap = highlight && i == model.playPosition ? highlight : strip;
        const long left = static_cast<long>(view.left) + static_cast<long>(i) * cell;
        const CRect r(left, view.top, left + cell, view.bottom);
        bitmap->draw(context, r, CPoint(0, frame * height));
    }
}

void openStepMenu(OTControl* menu, long tag, long step, CPoint& where, const CRect& view)
{
    menu->setVisible(true);
    // The tag and step are stored before the menu opens, so that they are in place while it is
    // shown.
    menu->setAdditionalID(tag);
    menu->setAdditionalIDOffset(step);
    CRect anchor(where.x, view.top, view.right, view.bottom);
    menu->showModal(kOTModalCloseOutside, &where, tag, &anchor);
}

}  // namespace otstepline
