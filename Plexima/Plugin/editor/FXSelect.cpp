/*
 * Containers whose children report to them: each turns the reporting child's tag into its own
 * result and then reports itself onward. In the effect selector the tag is a menu position and
 * becomes the control's value; in the curve chooser it goes into a separate field. A button's tag,
 * its image band and its grid cell all derive from the same index, so a change to the order must
 * keep the three in step.
 */
#include "editor/FXSelect.h"

#include "OTLib/gui/OTBackgroundImage.h"
#include "editor/ControlSupport.h"
#include "editor/OnMouseOverButton.h"
#include "vstgui/CBitmap.h"

namespace {

constexpr int kMenuImage = 1067;       // "Edit MNU FX.png": the 24 names
constexpr int kDragImage = 1117;       // "Main FX Drag.png": one 63-pixel band per effect
constexpr int kPageImage = 1036;       // "Edit BG.bmp"
constexpr int kRows = 12;
constexpr int kSelectColumnX = 103;
constexpr int kRowPitch = 32;
constexpr int kTopMargin = 2;

// A picture in its own size at the container's top-left; clicks pass through it.
OTBackgroundImage* backgroundOf(OTFrame* frame, int id)
{
    CBitmap* image = control_support::editorBitmap(frame, id);
    // A bitmap that was not found gives an empty rectangle, so its size is never read through
    // null.
    const CRect area = image ? CRect(0, 0, image->getWidth(), image->getHeight()) : CRect(0, 0, 0, 0);
    return new OTBackgroundImage(area, nullptr, FXSelect::kBackgroundTag, frame, image);
}

}  // namespace

FXSelect::FXSelect(const CRect& size, CControlListener* listener, int tag, OTFrame* frame)
    : OTViewContainer(size, listener, tag, frame)
{
    addControl(backgroundOf(frame, kMenuImage), 0, 0);
    CBitmap* bands = control_support::editorBitmap(frame, kDragImage);
    for (int i = 0; i < kNumButtons; ++i) {
        auto* button = new OnMouseOverButton(CRect(0, 0, kButtonWidth, kButtonHeight), this, i, frame);
        button->setBackground(bands);
        button->hoverOnly = true;
        // Offset of this effect's band in the shared image: position 2 starts at 63 * 2 = 126.
        button->row = kButtonHeight * i;
        // Positions 0 to 11 fill the left column, 12 to 23 the right; position 13 lands at x 103,
        // y 2 + 32 * 1 = 34. Rows are 32 pixels apart while buttons are 63 high, so neighbours
        // overlap until updateMouseRange() narrows their clickable areas.
        addControl(button, i < kRows ? 0 : kSelectColumnX, kTopMargin + kRowPitch * (i % kRows));
    }
}

FXSelect::~FXSelect() = default;

OnMouseOverButton* FXSelect::getButton(int position) const
{
    if (position < 0 || position >= kNumButtons)
        return nullptr;
    // The cast relies on tags 0 to 23 belonging to the buttons alone; the background's tag, 1000,
    // lies outside that range.
    return static_cast<OnMouseOverButton*>(getControlByTag(position));
}

void FXSelect::init()
{
    for (int i = 0; i < kNumButtons; ++i)
        if (OnMouseOverButton* button = getButton(i)) {
            button->hovered = false;
            button->setDirty(true);
        }
}

void FXSelect::updateMouseRange()
{
    for (int i = 0; i < kNumButtons; ++i)
        if (OnMouseOverButton* button = getButton(i)) {
            const CRect& r = button->getViewSize();
            // Cutting 15 pixels at top and bottom leaves 33 of 63, close to the row pitch of 32.
            button->setMouseableArea(CRect(r.left + 15, r.top + 15, r.right - 5, r.bottom - 15));
        }
}

void FXSelect::update(CDrawContext* context)
{
    OTViewContainer::update(context);
}

void FXSelect::valueChanged(CControl* control)
{
    if (!control)
        return;
    // The button's tag is used, not its value: position 7 reports as 7.0.
    setValue(static_cast<float>(control->getTag()));
    control_support::report(this);
}

InvisibleClickControl::InvisibleClickControl(const CRect& size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame)
{
}

InvisibleClickControl::~InvisibleClickControl() = default;

CMouseEventResult InvisibleClickControl::onMouseDown(CPoint& where, const long& buttons)
{
    if (isVisible() && size.pointInsideWithEdges(where) && getMouseEnabled())
        control_support::report(this);
    return VSTGUI::kMouseEventNotHandled;
}

CurveSelect::CurveSelect(const CRect& size, CControlListener* listener, int tag, OTFrame* frame)
    : OTViewContainer(size, listener, tag, frame)
{
    addControl(backgroundOf(frame, kPageImage), 0, 0);
    for (int i = 0; i < kNumCurves; ++i)
        addControl(new InvisibleClickControl(CRect(0, 0, 27, 27), this, i, frame), 352, 35);
}

CurveSelect::~CurveSelect() = default;

void CurveSelect::valueChanged(CControl* control)
{
    if (!control)
        return;
    // The control's own value stays untouched, so a listener has to read getChosenCurve().
    chosenCurve = static_cast<int>(control->getTag());
    control_support::report(this);
}
