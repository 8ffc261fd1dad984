// The window root: modal routing of presses and releases for every modal mode, drawing of a
// modal control outside the list, view lookup through containers, wheel fall-through, idle.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTViewContainer.h"
#include "OTLib/plugin/OTEditorBase.h"

using gui_test::Canvas;
using gui_test::Probe;

namespace {

// Sends presses, moves, releases, wheel turns and idle ticks into an OTFrame and reads from the
// counters of Probe controls which view each one reached. The fixture covers the window with a
// background probe, so an event that passes the other views shows up there. Modal tests open a
// control with showModal, send events through the frame, and then check the modal slot, the
// visibility and the counters. Views handed to the frame are released by it, while containers made
// for a test are kept in a list and deleted at teardown.
constexpr long kFrameW = 739;
constexpr long kFrameH = 511;

// The background probe is given to the frame and goes with it, so teardown deletes only the
// containers and the frame. The containers go first, while the frame they are taken out of still
// exists.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, kFrameW, kFrameH), nullptr, nullptr);
        background = new Probe(CRect(0, 0, kFrameW, kFrameH), frame, VSTGUI::kGreyCColor);
        frame->addView(background);
    }
    void TearDown() override
    {
        // Closing one modal control can hand the slot back to the one before it, so a single call
        // isn't enough. The limit of eight keeps teardown from looping forever if the slot never
        // empties.
        for (int i = 0; i < 8 && frame->getModalControl(); ++i)
            frame->getModalControl()->looseFocus();
        for (OTViewContainer* c : owned) {
            // The frame gives the container up without releasing it, so the delete below is the
            // only one. A container that was closed earlier may already be out of the frame.
            frame->removeView(c, false);
            delete c;
        }
        delete frame;
    }
    // A container at (100, 100, 300, 300) with a child probe at (120, 120, 160, 160).
    OTViewContainer* makeContainer(Probe** childOut = nullptr)
    {
        auto* c = new OTViewContainer(CRect(100, 100, 300, 300), nullptr, 1, frame);
        auto* child = new Probe(CRect(0, 0, 40, 40), frame, VSTGUI::kBlueCColor, 2);
        // The child is built at the origin and placed relative to the container: 100 + 20 gives
        // 120, and its 40 pixels reach 160.
        c->addControl(child, 20, 20);
        owned.push_back(c);
        if (childOut)
            *childOut = child;
        return c;
    }

    OTFrame* frame = nullptr;
    Probe* background = nullptr;
    // Containers the test must delete itself. A test that deletes them early has to clear this
    // list, or teardown would delete them again.
    std::vector<OTViewContainer*> owned;
};

// Names the probe whose counter should rise. kNone means neither probe, which leaves open whether
// the container itself took the event.
enum Target { kNone, kBackground, kChild };

// One row of the routing table. closedByRelease describes the state after the release, so it is
// also true where the press has already closed the container.
struct RoutingCase {
    int mode;
    CPoint press;
    Target pressTo;
    bool closedByPress;
    Target releaseTo;
    bool closedByRelease;
};

const CPoint kOutside(10, 10);
const CPoint kEmpty(250, 250);  // inside the container, on no child
const CPoint kOnChild(130, 130);
const CPoint kOnEdge(300, 300);      // the container's far corner, which counts as inside
const CPoint kNearEdge(297, 297);    // inside; the release (3 pixels on) lands on that corner

// Joins the fixture to the table, so each row runs on a fresh frame with counters at zero.
class ModalRouting : public FrameTest, public ::testing::WithParamInterface<RoutingCase> {};

// The probe added after the box lies above it until showModal moves the box to the last place in
// the list, which is the top.
TEST_F(FrameTest, AModalControlInTheWindowStaysThereAboveTheOthers)
{
    OTViewContainer* box = makeContainer();
    frame->addView(box);
    frame->addView(new Probe(CRect(0, 0, 10, 10), frame, VSTGUI::kRedCColor));
    box->showModal(kOTModalOutsideToWindow);
    EXPECT_TRUE(frame->isChild(box));
    EXPECT_EQ(frame->getView(frame->getNbViews() - 1), box);
}

// Sends one press, move and release through the frame for a single row. The probes are compared
// after the press and again after the release, because a mode may route or close differently at
// each step.
TEST_P(ModalRouting, PressAndReleaseGoWhereTheModeSays)
{
    const RoutingCase& c = GetParam();
    Probe* child = nullptr;
    OTViewContainer* box = makeContainer(&child);
    box->showModal(static_cast<OTModalMode>(c.mode));
    ASSERT_EQ(frame->getModalControl(), box);

    // The mouse handlers take the point by non-const reference, so the constant case is copied
    // first.
    CPoint p = c.press;
    frame->onMouseDown(p, VSTGUI::kLButton);
    EXPECT_EQ(background->presses, c.pressTo == kBackground ? 1 : 0);
    EXPECT_EQ(child->presses, c.pressTo == kChild ? 1 : 0);
    EXPECT_EQ(frame->getModalControl() == nullptr, c.closedByPress);
    EXPECT_EQ(box->isVisible(), !c.closedByPress);

    // The move and the release share a point three pixels on. From kNearEdge, 297 + 3 gives 300,
    // the container's corner: mode 6 closes on a release outside, so staying open there shows that
    // the corner counts as inside.
    CPoint move(p.x + 3, p.y + 3);
    frame->onMouseMoved(move, VSTGUI::kLButton);
    frame->onMouseUp(move, 0);
    EXPECT_EQ(background->releases, c.releaseTo == kBackground ? 1 : 0);
    EXPECT_EQ(child->releases, c.releaseTo == kChild ? 1 : 0);
    EXPECT_EQ(frame->getModalControl() == nullptr, c.closedByRelease);
    // While the container stays open, moves follow the release's road.
    if (!c.closedByPress) {
        EXPECT_EQ(background->moves, c.releaseTo == kBackground ? 1 : 0);
        EXPECT_EQ(child->moves, c.releaseTo == kChild ? 1 : 0);
    }
}

// Outside the container the background's share differs by mode. In modes 0 and 6 it gets the press
// but not the release, in modes 7 and 8 it gets both, and in mode 9 it gets both although the
// press has already closed the container.
INSTANTIATE_TEST_SUITE_P(
    EveryMode, ModalRouting,
    ::testing::Values(
        // Outside the container.
        RoutingCase{0, kOutside, kBackground, false, kNone, false}, RoutingCase{1, kOutside, kNone, false, kNone, false},
        RoutingCase{2, kOutside, kNone, true, kNone, true}, RoutingCase{3, kOutside, kNone, false, kNone, false},
        RoutingCase{4, kOutside, kNone, true, kNone, true}, RoutingCase{5, kOutside, kNone, true, kNone, true},
        RoutingCase{6, kOutside, kBackground, false, kNone, true},
        RoutingCase{7, kOutside, kBackground, false, kBackground, false},
        RoutingCase{8, kOutside, kBackground, false, kBackground, false},
        RoutingCase{9, kOutside, kBackground, true, kBackground, true},
        // Inside, on no child.
        RoutingCase{0, kEmpty, kNone, false, kNone, false}, RoutingCase{1, kEmpty, kNone, false, kNone, false},
        RoutingCase{2, kEmpty, kNone, false, kNone, false}, RoutingCase{3, kEmpty, kNone, true, kNone, true},
        RoutingCase{4, kEmpty, kNone, true, kNone, true}, RoutingCase{5, kEmpty, kNone, true, kNone, true},
        RoutingCase{6, kEmpty, kNone, false, kNone, false}, RoutingCase{7, kEmpty, kNone, false, kNone, false},
        RoutingCase{8, kEmpty, kNone, false, kNone, true}, RoutingCase{9, kEmpty, kNone, false, kNone, false},
        // On the container's edges: inside for the press and for the release.
        RoutingCase{0, kOnEdge, kNone, false, kNone, false}, RoutingCase{9, kOnEdge, kNone, false, kNone, false},
        RoutingCase{7, kOnEdge, kNone, false, kNone, false}, RoutingCase{6, kNearEdge, kNone, false, kNone, false},
        RoutingCase{3, kOnEdge, kNone, true, kNone, true}, RoutingCase{2, kOnEdge, kNone, false, kNone, false},
        // On a child that takes the press: it keeps press, moves and release; only mode 5 closes
        // on the release.
        RoutingCase{0, kOnChild, kChild, false, kChild, false}, RoutingCase{1, kOnChild, kChild, false, kChild, false},
        RoutingCase{2, kOnChild, kChild, false, kChild, false}, RoutingCase{3, kOnChild, kChild, false, kChild, false},
        RoutingCase{4, kOnChild, kChild, false, kChild, false}, RoutingCase{5, kOnChild, kChild, false, kChild, true},
        RoutingCase{6, kOnChild, kChild, false, kChild, false}, RoutingCase{7, kOnChild, kChild, false, kChild, false},
        RoutingCase{8, kOnChild, kChild, false, kChild, false},
        RoutingCase{9, kOnChild, kChild, false, kChild, false}));

// A child that takes the press without wanting moves or the release.
class OneShot : public Probe {
public:
    using Probe::Probe;
    // Lets Probe count the press but drops its answer, so the test can tell that the press arrived
    // even though no later event should follow.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        Probe::onMouseDown(where, buttons);
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
};

// The child's answer comes back unchanged through the container and the frame. No pressed child is
// kept, so the move and the release at the same point, still over the child, don't reach it.
TEST_F(FrameTest, APressAnsweredWithThreeIsNotRemembered)
{
    auto* box = new OTViewContainer(CRect(100, 100, 300, 300), nullptr, 1, frame);
    auto* child = new OneShot(CRect(0, 0, 40, 40), frame);
    box->addControl(child, 20, 20);
    owned.push_back(box);
    box->showModal(kOTModalAll);
    CPoint p(130, 130);
    EXPECT_EQ(frame->onMouseDown(p, VSTGUI::kLButton), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(box->getMouseDownChild(), nullptr);
    frame->onMouseMoved(p, VSTGUI::kLButton);
    frame->onMouseUp(p, 0);
    EXPECT_EQ(child->moves, 0);
    EXPECT_EQ(child->releases, 0);
}

// The background covers (10, 10), so its zero count shows that the press did not slip past the
// modal control. The modal probe's own press count isn't checked, because Probe counts only
// presses that were handled. Teardown closes the control.
TEST_F(FrameTest, AModalControlThatIsNoContainerGetsEveryEvent)
{
    auto* modal = new Probe(CRect(400, 400, 420, 420), frame);
    frame->addView(modal);
    modal->showModal(kOTModalAll);
    CPoint far(10, 10);
    frame->onMouseDown(far, VSTGUI::kLButton);  // outside its rectangle: not handled, still its
    frame->onMouseMoved(far, VSTGUI::kLButton);
    frame->onMouseUp(far, 0);
    EXPECT_EQ(background->presses, 0);
    EXPECT_EQ(modal->moves, 1);
    EXPECT_EQ(modal->releases, 1);
    CPoint wheelAt(410, 410);
    EXPECT_TRUE(frame->onWheel(wheelAt, 1.0f, 0));
    EXPECT_EQ(modal->wheels, 1);
}

// Neither container was added by hand: showModal puts each into the frame on top, above the late
// probe too. Closing the second takes it out again, returns the slot to the first and asks for a
// full redraw.
TEST_F(FrameTest, ShowModalOnTopAndLooseFocusHandsTheSlotBack)
{
    OTViewContainer* first = makeContainer();
    OTViewContainer* second = makeContainer();
    auto* late = new Probe(CRect(0, 0, 5, 5), frame);
    frame->addView(late);
    first->showModal(kOTModalCloseOutside);
    EXPECT_EQ(frame->getView(frame->getNbViews() - 1), first);
    second->showModal(kOTModalAll);
    EXPECT_EQ(second->getPreviousModal(), first);
    EXPECT_EQ(frame->getView(frame->getNbViews() - 1), second);
    second->looseFocus();
    EXPECT_EQ(frame->getModalControl(), first);
    EXPECT_FALSE(frame->isChild(second));
    EXPECT_TRUE(frame->getRedrawAll());
    first->looseFocus();
    EXPECT_EQ(frame->getModalControl(), nullptr);
}

TEST_F(FrameTest, LooseFocusClosesOnlyTheModalControlOrElseReachesEveryView)
{
    OTViewContainer* open = makeContainer();
    frame->addView(open);  // a plain view of the window
    OTViewContainer* modal = makeContainer();
    modal->showModal(kOTModalAll);
    frame->looseFocus();
    EXPECT_FALSE(modal->isVisible());
    EXPECT_EQ(frame->getModalControl(), nullptr);
    EXPECT_TRUE(open->isVisible());
    frame->looseFocus();  // no modal control now: every view of the window hears it
    EXPECT_FALSE(open->isVisible());
}

// The first container is still modal when the second opens, yet the second records no predecessor.
// Closing it therefore empties the slot instead of handing it back, and the next pass starts with
// no modal control.
TEST_F(FrameTest, ModesSevenAndEightDoNotRecordThePreviousModal)
{
    for (const OTModalMode mode : {kOTModalPassOutside, kOTModalPassOutsideRelease}) {
        OTViewContainer* first = makeContainer();
        OTViewContainer* second = makeContainer();
        first->showModal(kOTModalAll);
        second->showModal(mode);
        EXPECT_EQ(second->getPreviousModal(), nullptr) << "mode " << mode;
        second->looseFocus();
        EXPECT_EQ(frame->getModalControl(), nullptr) << "mode " << mode;
    }
}

// With a marker set, a new view lands just below it and the marker stays last. Adding a view a
// second time is refused and answers false.
TEST_F(FrameTest, InsertBeforeViewPlacesAddedViews)
{
    auto* marker = new Probe(CRect(0, 0, 5, 5), frame);
    frame->addView(marker);
    frame->setInsertBefore(marker);
    auto* added = new Probe(CRect(0, 0, 5, 5), frame);
    EXPECT_TRUE(frame->addView(added));
    EXPECT_EQ(frame->getView(frame->getNbViews() - 1), marker);
    EXPECT_EQ(frame->getView(frame->getNbViews() - 2), added);
    EXPECT_FALSE(frame->addView(added));  // attached already
    // Modes 1 to 3 still go above everything; another mode goes before the marker too.
    struct Case { OTModalMode mode; bool onTop; };
    const Case cases[] = {{kOTModalAll, true}, {kOTModalCloseOutside, true}, {kOTModalCloseInside, true},
                          {kOTModalCloseAny, false}};
    for (const Case& c : cases) {
        OTViewContainer* box = makeContainer();
        box->showModal(c.mode);
        // In mode 4 the box went in below the marker, so the marker is still last. The cast gives
        // both arms of the conditional a common pointer type.
        EXPECT_EQ(frame->getView(frame->getNbViews() - 1), c.onTop ? static_cast<CView*>(box) : marker)
            << "mode " << c.mode;
        // Closes the box before the next mode is tried, so the slot is free and the marker is last
        // again.
        box->looseFocus();
    }
    frame->setInsertBefore(nullptr);
}

// With nine nested containers, numbers 8 down to 1 use up the eight closings and number 0 stays
// visible. With three, all are closed.
TEST_F(FrameTest, DestroyingTheFrameClosesThreeNestedModalContainers)
{
    // Up to eight nested containers are closed, the last shown first; a ninth below them stays.
    for (const size_t nested : {size_t(3), size_t(9)}) {
        std::vector<OTViewContainer*> stack;
        for (size_t i = 0; i < nested; ++i) {
            stack.push_back(makeContainer());
            stack.back()->showModal(kOTModalAll);
        }
        // With nine nested, container 0 is still in the frame when the frame is destroyed. The
        // extra reference keeps it alive for the visibility check below.
        stack.front()->remember();  // the frame releases what it still holds: keep it for the test
        delete frame;
        // The next pass and teardown both need a live frame. The old background probe went with
        // the old frame, so its pointer is cleared.
        frame = new OTFrame(CRect(0, 0, kFrameW, kFrameH), nullptr, nullptr);
        background = nullptr;
        for (size_t i = 0; i < nested; ++i)
            EXPECT_EQ(stack[i]->isVisible(), nested > 8 && i == 0) << nested << " nested, container " << i;
        // The containers were taken out of the old frame without being released: the test owns them.
        for (OTViewContainer* x : owned)
            delete x;
        // Keeps teardown from deleting the same containers a second time.
        owned.clear();
    }
}

// The point (250, 250) is inside the container but on no child, so the search goes on to the
// background. The point (160, 160) is the child's far corner and still finds the child.
TEST_F(FrameTest, GetViewAtAnswersAChildOrSearchesBelowNeverTheContainer)
{
    Probe* child = nullptr;
    OTViewContainer* box = makeContainer(&child);
    frame->addView(box);
    EXPECT_EQ(frame->getViewAt(CPoint(130, 130)), child);
    EXPECT_EQ(frame->getViewAt(CPoint(250, 250)), background);
    EXPECT_EQ(frame->getViewAt(CPoint(160, 160)), child);  // edges included
    auto* corner = new Probe(CRect(400, 400, 420, 420), frame);
    frame->addView(corner);
    EXPECT_EQ(frame->getViewAt(CPoint(420, 420)), corner);  // a view's own far edge too
}

// Probe counts a wheel turn before it answers, so a refused turn is counted too. That is how the
// test sees that the upper view was asked first; when both views refuse, the frame answers false.
TEST_F(FrameTest, WheelFallsThroughToTheViewBelow)
{
    auto* upper = new Probe(CRect(0, 0, 50, 50), frame);
    upper->takesWheel = false;
    frame->addView(upper);
    EXPECT_TRUE(frame->onWheel(CPoint(10, 10), 1.0f, 0));
    EXPECT_EQ(upper->wheels, 1);
    EXPECT_EQ(background->wheels, 1);
    background->takesWheel = false;
    EXPECT_FALSE(frame->onWheel(CPoint(10, 10), 1.0f, 0));
}

// The lower child covers 120 to 180, the upper 120 to 160 and the one aside 250 to 270, so (130,
// 130) lies on the first two only. Even when both refuse, the turn is not offered to the
// background behind the modal container.
TEST_F(FrameTest, AModalContainerOffersTheWheelToItsTopmostChildFirst)
{
    auto* box = new OTViewContainer(CRect(100, 100, 300, 300), nullptr, 1, frame);
    auto* lower = new Probe(CRect(0, 0, 60, 60), frame);
    auto* upper = new Probe(CRect(0, 0, 40, 40), frame);
    auto* aside = new Probe(CRect(0, 0, 20, 20), frame);  // topmost, but not under the pointer
    box->addControl(lower, 20, 20);
    box->addControl(upper, 20, 20);
    box->addControl(aside, 150, 150);
    owned.push_back(box);
    box->showModal(kOTModalAll);
    CPoint at(130, 130);
    EXPECT_TRUE(frame->onWheel(at, 1.0f, 0));
    EXPECT_EQ(upper->wheels, 1);
    EXPECT_EQ(lower->wheels, 0);
    upper->takesWheel = false;  // falls through to the child below
    EXPECT_TRUE(frame->onWheel(at, 1.0f, 0));
    EXPECT_EQ(upper->wheels, 2);
    EXPECT_EQ(lower->wheels, 1);
    lower->takesWheel = false;
    EXPECT_FALSE(frame->onWheel(at, 1.0f, 0));
    EXPECT_EQ(aside->wheels, 0);
    EXPECT_EQ(background->wheels, 0);
}

// Bit 127 is the top bit of the fourth word, since 3 * 32 + 31 = 127. Setting that word to
// 0x7FFFFFFF clears this bit alone, and the view is then polled.
TEST_F(FrameTest, IdleSkipsViewsWhoseMaskHasBit127UnlessTheirLayerIs100)
{
    uint32_t mask[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    auto* skipped = new Probe(CRect(0, 0, 5, 5), frame);
    auto* kept = new Probe(CRect(0, 0, 5, 5), frame);
    skipped->setLayerMask(mask);
    skipped->setLayer(3);
    kept->setLayerMask(mask);
    kept->setLayer(100);
    frame->addView(skipped);
    frame->addView(kept);
    frame->idle();
    EXPECT_EQ(skipped->updates, 0);
    EXPECT_EQ(kept->updates, 1);
    EXPECT_EQ(background->updates, 1);
    // The views read the mask through the pointer they were given, so changing the local array is
    // enough and setLayerMask isn't called again.
    mask[3] = 0x7FFFFFFFu;
    frame->idle();
    EXPECT_EQ(skipped->updates, 1);
}

// The modal probe is missing from the frame's list, so the frame has to draw and poll it
// separately. Each block uses a new canvas, so pixels from the full draw can't pass for those of a
// partial one.
TEST_F(FrameTest, AForeignModalControlIsDrawnOverEverythingAndByDrawRectOnlyWhereItMeets)
{
    auto* modal = new Probe(CRect(20, 20, 40, 40), frame, VSTGUI::kRedCColor);
    modal->showModal(kOTModalAll);  // not in the frame's list
    ASSERT_FALSE(frame->isChild(modal));
    {
        Canvas canvas(frame, kFrameW, kFrameH);
        frame->draw(canvas.context);
        EXPECT_EQ(canvas.pixel(30, 30), VSTGUI::kRedCColor);
        EXPECT_EQ(canvas.pixel(100, 100), VSTGUI::kGreyCColor);
    }
    {
        Canvas canvas(frame, kFrameW, kFrameH);
        frame->drawRect(canvas.context, CRect(200, 200, 300, 300));
        // Zero alpha means that nothing was painted here: the part begins at 200, well away from
        // the modal control and from this pixel.
        EXPECT_EQ(canvas.pixel(30, 30).alpha, 0);
        frame->drawRect(canvas.context, CRect(41, 41, 60, 60));
        EXPECT_EQ(canvas.pixel(30, 30).alpha, 0);
        // The pixel at (30, 30) is outside this part, yet it turns red: once the rectangles meet
        // at (40, 40), the control is drawn whole.
        frame->drawRect(canvas.context, CRect(40, 40, 60, 60));  // touching its corner is meeting it
        EXPECT_EQ(canvas.pixel(30, 30), VSTGUI::kRedCColor);
        frame->drawRect(canvas.context, CRect(35, 35, 60, 60));
        EXPECT_EQ(canvas.pixel(36, 36), VSTGUI::kRedCColor);
    }
    // One full draw and four partial ones. The partial draws that missed the modal control count
    // as well.
    EXPECT_EQ(frame->getDrawCounter(), 5);
    frame->idle();  // not among the frame's views, it is still polled
    EXPECT_EQ(modal->updates, 1);
    // The test holds the reference to this control because the frame's list never did. It leaves
    // the modal slot before it is released, so the frame isn't left pointing at it.
    modal->looseFocus();
    modal->forget();
}

// The first move comes with no button down and is reported as well, which makes two moves and one
// press.
TEST_F(FrameTest, TheEditorHearsOfEveryPressAndMoveFirst)
{
    struct Hooks : OTEditorBase {
        Hooks() : OTEditorBase(nullptr) {}
        void preMouseDown() override { ++downs; }
        void preMouseMove() override { ++moves; }
        int downs = 0;
        int moves = 0;
    } hooks;
    frame->setOTEditor(&hooks);
    CPoint p(10, 10);
    frame->onMouseMoved(p, 0);
    frame->onMouseDown(p, VSTGUI::kLButton);
    frame->onMouseMoved(p, VSTGUI::kLButton);
    frame->onMouseUp(p, 0);
    EXPECT_EQ(hooks.downs, 1);
    EXPECT_EQ(hooks.moves, 2);
    // The hooks are local to this test while the frame lives until teardown, so they are detached
    // before they go out of scope.
    frame->setOTEditor(nullptr);
}

TEST_F(FrameTest, IdleRunsTheRedrawAllRequestAndClearsIt)
{
    // Discards the damage gathered while the fixture was set up, so what is read after idle comes
    // from the redraw request.
    frame->takeDamage();
    frame->setRedrawAll(true);
    frame->idle();
    EXPECT_FALSE(frame->getRedrawAll());
    const std::vector<CRect> damage = frame->takeDamage();
    // Stops the test here if nothing was damaged, since front() on an empty vector is undefined.
    ASSERT_FALSE(damage.empty());
    EXPECT_EQ(damage.front(), CRect(0, 0, kFrameW, kFrameH));
}

}  // namespace
