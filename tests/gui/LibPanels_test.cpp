// The library's panels and helpers: the pointer tracker's positions, the offscreen container's
// single drawing, the layer switch, the control mover, the label and the placeholder dialog.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTLibPanels.h"
#include "OTLib/gui/OTViewContainer.h"

using gui_test::Canvas;
using gui_test::ManualClock;
using gui_test::Probe;
using gui_test::RecordingListener;
using VSTGUI::MakeCColor;

namespace {

// Records the area's fields at every report.
class AreaListener : public CControlListener {
public:
    // The cast is unchecked, so this listener fits only an OTMouseArea. It copies the fields
    // during the call because some change afterwards: wheel is back at 0 once the report is over.
    void valueChanged(CControl* control) override
    {
        auto* a = static_cast<OTMouseArea*>(control);
        xs.push_back(a->x);
        ys.push_back(a->y);
        lefts.push_back(a->leftButton);
        wheels.push_back(a->wheel);
    }
    std::vector<float> xs, ys, lefts, wheels;
};

// Owns the frame for one test. Areas and probes declared after a Window on the stack are destroyed
// before it, so the frame is still there while their destructors run.
struct Window {
    Window() : frame(new OTFrame(CRect(0, 0, 200, 120), nullptr, nullptr)) {}
    ~Window() { delete frame; }
    OTFrame* frame;
};

// A child that leaves every press to the children after it.
class SilentChild : public OTControl {
public:
    using OTControl::OTControl;
    // The answer has to be "not implemented" for a container to ask its next child; "not handled"
    // would end the search there, as the offscreen test shows.
    CMouseEventResult onMouseDown(CPoint&, const long&) override { return VSTGUI::kMouseEventNotImplemented; }
};

}  // namespace

TEST(OTMouseAreaTest, DragsClampOnlyWithTheFlagAndPressesNever)
{
    struct Case { bool clamp; long pressX, dragX; float pressValue, dragValue; };
    // A place is the distance from the left edge over the width, here (x - 10) / 100. A drag to
    // 200 gives 1.9 and one to -40 gives -0.5; with the flag they become 1.0 and 0.0.
    const Case cases[] = {
        {true, 60, 200, 0.5f, 1.0f},
        {false, 60, 200, 0.5f, 1.9f},
        {true, 60, -40, 0.5f, 0.0f},
        {false, 60, -40, 0.5f, -0.5f},
        {true, 110, 110, 1.0f, 1.0f},  // the right edge itself belongs to the area
    };
    for (const Case& c : cases) {
        Window w;
        AreaListener listener;
        OTMouseArea area(CRect(10, 10, 110, 60), &listener, 1, w.frame);
        area.clamp = c.clamp;
        CPoint press(c.pressX, 35);
        ASSERT_EQ(area.onMouseDown(press, 2), VSTGUI::kMouseEventHandled);
        CPoint drag(c.dragX, 35);
        area.onMouseMoved(drag, 2);
        area.onMouseUp(drag, 0);
        // One report each for the press, the move and the release. The assertion stops the test
        // here, so the indexing below cannot run past the end.
        ASSERT_EQ(listener.xs.size(), 3u);
        EXPECT_FLOAT_EQ(listener.xs[0], c.pressValue) << c.clamp << " " << c.dragX;
        EXPECT_FLOAT_EQ(listener.xs[1], c.dragValue) << c.clamp << " " << c.dragX;
        EXPECT_FLOAT_EQ(area.getValue(), c.dragValue);
        // The release passes no buttons, so its report carries leftButton 0, while the value stays
        // where the drag ended.
        EXPECT_EQ(listener.lefts, (std::vector<float>{1.0f, 1.0f, 0.0f}));
        EXPECT_FALSE(area.tracking);
    }
    // Outside, hidden or without tracking nothing is reported.
    Window w;
    AreaListener listener;
    OTMouseArea area(CRect(10, 10, 110, 60), &listener, 1, w.frame);
    CPoint outside(5, 5);
    EXPECT_EQ(area.onMouseDown(outside, 2), VSTGUI::kMouseEventNotHandled);
    CPoint inside(20, 20);
    // The refused press started no tracking, so this move stays silent although it lies inside and
    // carries the left button.
    area.onMouseMoved(inside, 2);
    EXPECT_FALSE(area.onWheel(outside, 1.0f, 0));
    EXPECT_TRUE(listener.xs.empty());
    EXPECT_TRUE(area.onWheel(inside, 2.0f, 0));
    EXPECT_EQ(listener.wheels, (std::vector<float>{2.0f}));
    // The step lives only as long as its report: the listener saw 2.0, and the field reads 0 again
    // afterwards.
    EXPECT_EQ(area.wheel, 0.0f);

    // A new area clamps its drags.
    area.onMouseDown(inside, 2);
    // Unclamped this would be (300 - 10) / 100 = 2.9 across and (200 - 10) / 50 = 3.8 down, so
    // both axes show the clamp.
    CPoint beyond(300, 200);
    area.onMouseMoved(beyond, 2);
    EXPECT_EQ(listener.xs.back(), 1.0f);
    EXPECT_EQ(listener.ys.back(), 1.0f);
}

// With hover reports on, the idle reports the pointer only while it rests on the area (edges
// included), clamped with the flag.
TEST(OTMouseAreaTest, HoverReportsOnlyWhileThePointerIsOnTheArea)
{
    Window w;
    AreaListener listener;
    OTMouseArea area(CRect(10, 10, 110, 60), &listener, 1, w.frame);
    area.hoverReport = true;
    area.clamp = true;
    // 110 and 10 are the edges themselves and count as inside; 111 and 9 lie one pixel beyond them
    // and do not.
    const std::pair<long, bool> moves[] = {{60, true}, {111, false}, {110, true}, {9, false}, {10, true}};
    for (const auto& [x, inside] : moves) {
        // No mouse handler is called here: the area's update takes the pointer from the frame's
        // mouse state, so that must be set first.
        w.frame->setCurrentMouseState(true, CPoint(x, 35), 0);
        area.update(nullptr);
        EXPECT_EQ(area.inside, inside) << x;
    }
    // Five moves give three reports, for 60, 110 and 10. The two outside positions add nothing,
    // not even a clamped value.
    EXPECT_EQ(listener.xs, (std::vector<float>{0.5f, 1.0f, 0.0f}));
}

// Released, the area's companions stay for the frame's hide delay and then go.
TEST(OTMouseAreaTest, CompanionsGoTheHideDelayAfterTheRelease)
{
    ManualClock clock;
    Window w;
    w.frame->setHideDelay(40);
    w.frame->idle();
    OTMouseArea area(CRect(10, 10, 110, 60), nullptr, 1, w.frame);
    Probe info(CRect(120, 10, 160, 30), w.frame);
    area.setMouseOverControl(&info);
    area.showInfo();
    ASSERT_TRUE(info.isVisible());
    CPoint at(50, 30);
    area.onMouseDown(at, 2);
    area.onMouseUp(at, 0);
    // The steps add up: 20 ms after the release is still within the delay of 40, and 20 + 30 = 50
    // ms is past it.
    for (const auto& [ms, shown] : {std::pair{20, true}, std::pair{30, false}}) {
        clock.advanceMs(ms);
        w.frame->idle();
        area.updateInfo();
        EXPECT_EQ(info.isVisible(), shown) << ms;
    }
}

TEST(OTMouseAreaTest, LeftOnlyUndoAndZeroSizedAreas)
{
    Window w;
    OTMouseArea area(CRect(0, 0, 10, 10), nullptr, 1, w.frame);
    struct Case { bool leftOnly; long buttons; bool records; };
    // With leftOnlyUndo set, the left button's bit (2) decides: 8 alone records nothing, while 2 |
    // 16 still records because the extra bit does not matter.
    for (const Case& c : {Case{false, 2, true}, Case{false, 8, true}, Case{true, 2, true}, Case{true, 8, false},
                          Case{true, 2 | 16, true}}) {
        area.leftOnlyUndo = c.leftOnly;
        EXPECT_EQ(area.recordsUndoFor(c.buttons), c.records) << c.leftOnly << " " << c.buttons;
    }
    // No width, no height, and neither. A plain division by the extent would give infinity or no
    // number at all, so a flat axis has to report 0.
    for (const CRect& r : {CRect(10, 10, 10, 60), CRect(10, 10, 110, 10), CRect(10, 10, 10, 10)}) {
        AreaListener listener;
        OTMouseArea flat(r, &listener, 1, w.frame);
        flat.clamp = true;
        // The corner that all three rectangles share.
        CPoint p(10, 10);
        flat.onMouseDown(p, 2);
        CPoint q(90, 90);
        flat.onMouseMoved(q, 2);
        EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y));
        if (r.width() == 0) {
            EXPECT_EQ(flat.x, 0.0f);
        }
        if (r.height() == 0) {
            EXPECT_EQ(flat.y, 0.0f);
        }
    }
}

TEST(OTOffScreenContainerTest, DrawsItsChildrenOnceAndRoutesPressesInItsOwnCoordinates)
{
    Window w;
    auto* box = new OTOffScreenContainer(CRect(20, 20, 80, 60), nullptr, 1, w.frame);
    // Children are placed in the box's own coordinates, so this one covers x 20 to 50 of the
    // window: pixel 25 falls on it and pixel 60 does not.
    auto* child = new Probe(CRect(0, 0, 30, 40), w.frame, MakeCColor(255, 0, 0, 255));
    box->addControls(child);
    w.frame->addView(box);
    Canvas canvas(w.frame, 200, 120);
    box->draw(canvas.context);
    EXPECT_EQ(canvas.pixel(25, 25), MakeCColor(255, 0, 0, 255));
    EXPECT_EQ(canvas.pixel(60, 25), MakeCColor(0, 0, 0, 255)) << "the offscreen's own black";
    // The new colour stays unseen at first, because the second draw only copies the picture kept
    // from the first. Clearing the drawn flag makes the next draw render the children again, so a
    // changed child needs that step.
    child->fill = MakeCColor(0, 0, 255, 255);
    box->draw(canvas.context);
    EXPECT_EQ(canvas.pixel(25, 25), MakeCColor(255, 0, 0, 255)) << "not drawn again";
    box->drawn = false;
    box->draw(canvas.context);
    EXPECT_EQ(canvas.pixel(25, 25), MakeCColor(0, 0, 255, 255));

    CPoint press(30, 30);
    box->onMouseDown(press, 2);
    // The container shifts the caller's point in place by its top left corner, (30, 30) - (20,
    // 20). A point that has been passed in can't be used again as a window position.
    EXPECT_EQ(press, CPoint(10, 10));
    EXPECT_EQ(child->presses, 1);
    // In the box this is (55, 35), to the right of the child, which is only 30 wide.
    CPoint miss(75, 55);
    EXPECT_EQ(box->onMouseDown(miss, 2), VSTGUI::kMouseEventNotHandled) << "the first child decides";
    CRect grown(0, 0, 150, 100);
    // The new size is ignored; the box keeps the rectangle it was made with.
    box->setViewSize(grown);
    EXPECT_EQ(box->getViewSize(), CRect(20, 20, 80, 60));
    // Nothing is compared for the empty box: its draw only has to return.
    OTOffScreenContainer empty(CRect(0, 0, 0, 0), nullptr, 1, w.frame);
    empty.draw(canvas.context);

    // Children that leave the press pass it on; when none takes it, it is taken without moves
    // or a release.
    OTOffScreenContainer layered(CRect(100, 20, 160, 60), nullptr, 1, w.frame);
    layered.addControls(new SilentChild(CRect(0, 0, 60, 40), nullptr, 2, w.frame));
    CPoint nobody(110, 30);
    EXPECT_EQ(layered.onMouseDown(nobody, 2), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    auto* under = new Probe(CRect(0, 0, 60, 40), w.frame);
    // Added second and so asked second. Its one press shows that the silent child before it let
    // the press through.
    layered.addControls(under);
    CPoint taken(110, 30);
    EXPECT_EQ(layered.onMouseDown(taken, 2), VSTGUI::kMouseEventHandled);
    EXPECT_EQ(under->presses, 1);
}

TEST(OTLayerChangeControlTest, SwitchesItsLayersOnlyWithoutAButtonHeld)
{
    Window w;
    // The switch itself sits on layer 64, which both patterns keep shown.
    uint32_t mask[4] = {0xFFFFFFFFu, 0, 1, 0};
    // Layer n is bit n % 32 of word n / 32, so 127 is the top bit of word 3 and 64 the lowest of
    // word 2. The first four words apply on entering, the last four on leaving.
    const uint32_t patterns[8] = {0x0000000Au, 0, 1, 0x80000000u,  // enter: layers 1, 3, 64 and 127
                                  0x00000005u, 0, 1, 0};            // leave: layers 0, 2 and 64
    OTLayerChangeControl layers(CRect(0, 0, 10, 10), nullptr, 1, w.frame);
    layers.setLayer(64);
    layers.setLayerMask(mask);
    layers.patterns = patterns;
    layers.firstLayer = 0;
    // This is beyond the 128 layers the mask has bits for, so the cases also cover a range that
    // ends past the last layer.
    layers.lastLayer = 200;
    struct Case { bool enter; long buttons; uint32_t word0, word3; };
    // The rows build on each other, since the mask is carried over. The third still expects the
    // entering pattern because leaving with 16 held changes nothing.
    const Case cases[] = {
        {true, 2, 0xFFFFFFFFu, 0},           // a button held: nothing
        {true, 0, 0x0000000Au, 0x80000000u},
        {false, 16, 0x0000000Au, 0x80000000u},
        {false, 0, 0x00000005u, 0},
    };
    for (const Case& c : cases) {
        CPoint p(5, 5);
        if (c.enter)
            layers.onMouseEntered(p, c.buttons);
        else
            layers.onMouseExited(p, c.buttons);
        EXPECT_EQ(mask[0], c.word0) << c.enter << " " << c.buttons;
        EXPECT_EQ(mask[3], c.word3) << c.enter << " " << c.buttons;
    }
    // Only the layers from first to last change.
    layers.firstLayer = 1;
    layers.lastLayer = 1;
    // From an empty mask the entering pattern 0xA would set layers 1 and 3. With the range
    // narrowed to layer 1, only bit 1 (0x2) appears.
    mask[0] = 0;
    CPoint p(5, 5);
    layers.onMouseEntered(p, 0);
    EXPECT_EQ(mask[0], 0x2u);
}

TEST(OTControlMoverTest, PlacesByScaledOffsetsAndAppliesVisibility)
{
    Window w;
    auto* a = new Probe(CRect(10, 20, 30, 30), w.frame);
    auto* b = new Probe(CRect(50, 5, 60, 15), w.frame);
    w.frame->addView(a);
    w.frame->addView(b);
    OTControlMover mover;
    mover.addControl(a);
    mover.addControl(b);
    mover.setOffset(100, -40);
    struct Case { float x, y, visibility; CRect wantA; bool visible; };
    // Each place is the starting place plus the factor times the offset, and moves do not add up:
    // 10 + 0.5 x 100 = 60 and 20 + 0.25 x -40 = 10. 0.999 x 100 is cut to 99, giving 109.
    // Visibility carries over between rows, so the last one is still visible from the row before.
    const Case cases[] = {
        {0.5f, 0.25f, 1.0f, CRect(60, 10, 80, 20), true},
        {0.5f, 0.25f, 0.0f, CRect(60, 10, 80, 20), false},  // unchanged place: only visibility
        {0.5f, 0.25f, -1.0f, CRect(60, 10, 80, 20), false}, // negative: nothing
        {0.999f, 0.0f, 1.0f, CRect(109, 20, 129, 30), true}, // products truncate
        {-0.5f, 1.0f, -3.0f, CRect(-40, -20, -20, -10), true},
    };
    for (const Case& c : cases) {
        mover.checkUpdate(c.x, c.y, c.visibility);
        EXPECT_EQ(a->getViewSize(), c.wantA) << c.x << "," << c.y << "," << c.visibility;
        EXPECT_EQ(a->isVisible(), c.visible) << c.visibility;
        EXPECT_EQ(b->getViewSize().width(), 10);
    }
    CRect moved(0, 0, 20, 10);
    // The control is moved without the mover knowing. forceUpdate puts it back at the last
    // factors, -0.5 and 1.0, though these have not changed.
    a->setViewAndMouseSizeVCAware(moved);
    mover.forceUpdate();
    EXPECT_EQ(a->getViewSize(), CRect(-40, -20, -20, -10));
    // Here a negative value hides the control, whereas checkUpdate leaves the visibility alone for
    // one.
    mover.checkUpdateVisiblityOnly(-1.0f);
    EXPECT_FALSE(a->isVisible());
    // The condition looks at the control each time it is asked, so the same object turns true once
    // the control is shown again.
    OTViewVisibleCondition condition(a);
    EXPECT_FALSE(condition.isTrue());
    mover.checkUpdateVisiblityOnly(0.5f);
    EXPECT_TRUE(condition.isTrue());
}

TEST(OTLabelAndDialogTest, LabelLinesAndTheEmptyDialogBox)
{
    Window w;
    const std::string longLine(400, 'W');
    // The text holds a written backslash and n as well as a real line break. Both start a new line
    // when drawn, but the stored text keeps the two written characters, hence 9 before the long
    // line.
    auto* label = new OTLabel(CRect(10, 10, 190, 70), nullptr, 1, w.frame, ("one\\ntwo\n" + longLine).c_str(), nullptr,
                              12, MakeCColor(255, 255, 255, 255), 20, 0);
    EXPECT_FALSE(label->getMouseEnabled());
    EXPECT_EQ(label->getText().size(), 9u + longLine.size());
    w.frame->addView(label);
    Canvas canvas(w.frame, 200, 120);
    label->draw(canvas.context);
    // Looks for any painted pixel in a band 20 rows high, one band for each line of text. The band
    // from 75 lies below the label, so it shows that the overlong third line does not run on
    // downwards.
    auto inkIn = [&](long top) {
        for (long y = top; y < top + 20; ++y)
            for (long x = 10; x < 190; ++x)
                if (canvas.pixel(static_cast<int>(x), static_cast<int>(y)).alpha != 0)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(10) && inkIn(30) && inkIn(50));
    EXPECT_FALSE(inkIn(75));

    // Hidden, a label with a font of its own stays blank; one without still draws its lines in
    // the kit's default font.
    label->setVisible(false);
    // The cast gives both list entries the same pointer type, which the loop's braced list needs.
    for (CFontDesc* font : {static_cast<CFontDesc*>(nullptr), VSTGUI::kSystemFont}) {
        label->setFont(font);
        // A fresh canvas for each font keeps earlier ink out of the count, and the first canvas
        // still holds the label as it looked when shown.
        Canvas hidden(w.frame, 200, 120);
        label->draw(hidden.context);
        long ink = 0, sameAsShown = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x) {
                ink += hidden.pixel(x, y).alpha != 0;
                sameAsShown += hidden.pixel(x, y) == canvas.pixel(x, y);
            }
        if (font) {
            EXPECT_EQ(ink, 0);
        } else {
            EXPECT_GT(ink, 100);
            EXPECT_EQ(sameAsShown, 200 * 120);
        }
    }
    label->setFont(nullptr);
    label->setVisible(true);

    CRect r(100, 80, 140, 110);
    OTDialog dialog(r, nullptr, 1, w.frame);
    dialog.draw(canvas.context);
    EXPECT_EQ(canvas.pixel(120, 95), MakeCColor(0, 255, 0, 255));
    CPoint p(120, 95);
    // Even a press in the middle of the box is left for others.
    EXPECT_EQ(dialog.onMouseDown(p, 2), VSTGUI::kMouseEventNotHandled);

    // Only the first childCount entries are the dialog's: the one after them stays undrawn.
    Probe shown(CRect(105, 85, 115, 95), w.frame, VSTGUI::kBlueCColor);
    Probe beyond(CRect(125, 85, 135, 95), w.frame, VSTGUI::kRedCColor);
    // The dialog is given only a pointer to this array, which carries no length, so childCount has
    // to be set along with it and the array must last as long as the dialog draws from it.
    OTControl* list[] = {&shown, &beyond};
    dialog.children = list;
    dialog.childCount = 1;
    dialog.draw(canvas.context);
    EXPECT_EQ(canvas.pixel(110, 90), VSTGUI::kBlueCColor);
    // The box's own green is still here; had the second entry been drawn, this pixel would be red.
    EXPECT_EQ(canvas.pixel(130, 90), MakeCColor(0, 255, 0, 255));
}
