/*
 * Holds the arithmetic and lookups that the editor's controls share, as free functions without
 * state of their own. Values read from a source pass through clamp and truncIndex before they
 * become pixels or frames, so odd input still ends in a usable position. The value helpers act on
 * the control they are given: wheelStep reports to its listener, while follow only takes a value
 * over and redraws.
 */
#include "editor/ControlSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "OTLib/gui/OTFrame.h"
#include "editor/OTBitmapFactory.h"
#include "editor/OTUniClientEditor.h"
#include "engine/OTRelaxed.h"
#include "vstgui/CBitmap.h"
#include "vstgui/AEffGUIEditor.h"

namespace control_support {

float read(const float* source) { return relaxedRead(*source); }

float dragFactor(long buttons) { return (buttons & VSTGUI::kShift) ? -0.0005f : -0.01f; }

float clamp(float v, float lo, float hi)
{
    // Written as a negated comparison because every comparison with NaN is false, so NaN lands
    // here as well.
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

long truncIndex(double v)
{
    if (!(v > 0.0))
        return 0;
    return v > 1.0e9 ? 1000000000L : static_cast<long>(v);
}

long clampFrame(const CBitmap* strip, long frameHeight, long index)
{
    if (index < 0 || !strip || frameHeight <= 0)
        return 0;
    // Whole frames only: a strip 100 high with frames of 27 holds 3, so index 5 becomes 2 and its
    // offset 54.
    const long frames = strip->getHeight() / frameHeight;
    if (frames <= 0)
        return 0;
    return index >= frames ? frames - 1 : index;
}

long frameOffset(const CBitmap* strip, long frameHeight, long index)
{
    return clampFrame(strip, frameHeight, index) * frameHeight;
}

CRect faderHandleRect(const CRect& view, long handleHeight, float v)
{
    const long travel = view.height() - handleHeight;
    // Measured up from the bottom edge: in a view from 0 to 100 with a handle of 20, v = 0.25
    // lifts it by 20 of the 80 pixels of travel, to 60..80.
    const long bottom = view.bottom - truncIndex(static_cast<double>(travel) * clamp(v, 0.0f, 1.0f));
    return CRect(view.left, bottom - handleHeight, view.right, bottom);
}

float pointedOnTrack(long y, long top, long bottom)
{
    float f;
    // f runs downwards from the top and is flipped at the end: on a track from 10 to 110, y = 35
    // gives 0.25 and returns 0.75. The test for equal ends keeps the division from having a zero
    // divisor.
    if (y > bottom)
        f = 1.0f;
    else if (y < top || bottom == top)
        f = 0.0f;
    else
        f = static_cast<float>(y - top) / static_cast<float>(std::labs(top - bottom));
    return 1.0f - f;
}

void report(CControl* control)
{
    if (CControlListener* listener = control->getListener())
        listener->valueChanged(control);
}

void wheelStep(OTControl* fader, const float* source, float step)
{
    // A turn of the wheel is a gesture of its own, as a drag is: one undo step (the Vedorave's
    // with the knobs it moved), and the host hears it begin and end.
    fader->beginEdit();
    // Steps from the bound source, not from the fader's own value, which may lag behind it.
    fader->setValue(clamp(read(source) + step, 0.0f, 1.0f));
    report(fader);
    fader->endEdit();
    fader->setDirty();
}

void follow(OTControl* control, const float* source)
{
    if (!source)
        return;
    const float v = read(source);
    if (v != control->getValue()) {
        control->setValue(v);
        control->setDirty();
    }
}

void openLearnMenu(OTControl* menu, CPoint where, long tag)
{
    CRect r = menu->getViewSize();
    r.moveTo(where.x, where.y);
    menu->setViewAndMouseSize(r);
    menu->setVisible(true);
    menu->showModal(kOTModalCloseOutside, &where, tag, nullptr, false);
}

void growMouseArea(OTControl* control, int left, int top, int right, int bottom)
{
    CRect mouse(control->getViewSize());
    mouse.left -= left;
    mouse.top -= top;
    mouse.right += right;
    mouse.bottom += bottom;
    control->setMouseableArea(mouse);
}

CBitmap* editorBitmap(OTFrame* frame, int id)
{
    if (!frame)
        return nullptr;
    auto* editor = dynamic_cast<OTUniClientEditor*>(frame->getOTEditor());
    if (!editor)
        editor = dynamic_cast<OTUniClientEditor*>(frame->getGUIEditor());
    return editor ? editor->getBmp(id) : nullptr;
}

CBitmap* namedBitmap(const char* file)
{
    // Table positions and bitmap ids run in parallel from kFirstId; entries without a name are
    // skipped.
    for (int i = 0; i < OTBitmapFactory::kNumEntries; ++i)
        if (const char* name = OTBitmapFactory::fileName(i); name && std::strcmp(name, file) == 0)
            return OTBitmapFactory::getBitmap(OTBitmapFactory::kFirstId + i);
    return nullptr;
}

}  // namespace control_support
