// The control base and the view container: layers and visibility, hover companions on the frame's
// clock, placement helpers, child coordinates, the offscreen drawing path, and parts painted of a
// dirty container and of a container with a changed child.

#include <gtest/gtest.h>

#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTViewContainer.h"
#include "vstgui/CDragContainer.h"

using gui_test::Canvas;
using gui_test::ManualClock;
using gui_test::Probe;

namespace {

constexpr long W = 739;
constexpr long H = 511;

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override { frame = new OTFrame(CRect(0, 0, W, H), nullptr, nullptr); }
    void TearDown() override { delete frame; }
    // Pointer moves as the window host reports them.
    void pointer(long x, long y)
    {
        CPoint p(x, y);
        frame->setCurrentMouseState(true, p, 0);
        frame->onMouseMoved(p, 0);
    }
    void tick()
    {
        clock.advanceMs(25);
        frame->idle();
    }
    // A container with a red child near its top-left corner and a green one near its
    // bottom-right corner.
    OTViewContainer* boxOfTwo(Probe*& inside, Probe*& outside)
    {
        auto* box = new OTViewContainer(CRect(50, 40, 250, 190), nullptr, 0, frame);
        inside = new Probe(CRect(0, 0, 30, 20), frame, VSTGUI::kRedCColor);
        outside = new Probe(CRect(0, 0, 40, 40), frame, VSTGUI::kGreenCColor);
        box->addControl(inside, 10, 15);
        box->addControl(outside, 150, 100);
        return box;
    }
    // The window drawn whole, and an idle after it that leaves nothing to paint.
    void drawWhole(Canvas& canvas)
    {
        frame->draw(canvas.context);
        frame->invalidateDirtyViews();
        frame->takeDamage();
    }
    // The window painted where the host paints: through one part, clipped to it.
    void paintPart(Canvas& canvas, const CRect& part)
    {
        canvas.context->setClipRect(part);
        frame->drawRect(canvas.context, part);
    }
    // What the next idle sends to be painted, painted; answers those parts.
    std::vector<CRect> paintNextIdle(Canvas& canvas)
    {
        frame->invalidateDirtyViews();
        const std::vector<CRect> damage = frame->takeDamage();
        for (const CRect& r : damage)
            paintPart(canvas, r);
        return damage;
    }

    ManualClock clock;
    OTFrame* frame = nullptr;
};

TEST_F(WidgetTest, LayerMaskDecidesVisibilityClicksAndHitTest)
{
    Probe p(CRect(10, 10, 20, 20), frame);
    uint32_t mask[4] = {0, 0, 0, 0};
    CPoint inside(15, 15);
    p.setLayer(37);
    EXPECT_TRUE(p.isVisible());
    p.setLayerMask(mask);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.onMouseDown(inside, VSTGUI::kLButton), VSTGUI::kMouseEventNotHandled);
    EXPECT_FALSE(p.hitTest(inside));
    mask[1] = 1u << 5;  // bit 37
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(p.hitTest(inside));
    p.setVisible(false);
    EXPECT_FALSE(p.isVisible());
    p.setLayer(500);  // out of range: kept inside the 128-bit mask
    EXPECT_EQ(p.getLayer(), 127);
}

TEST_F(WidgetTest, AnInvisibleControlIsNeverDirtyAndEdgesCountForPressAndHit)
{
    OTControl c(CRect(10, 10, 20, 20), nullptr, 0, frame);
    c.setMouseableArea(CRect(0, 0, 5, 5));
    c.setValue(0.7f);
    EXPECT_TRUE(c.isDirty());
    c.setVisible(false);
    EXPECT_FALSE(c.isDirty());
    c.setVisible(true);
    CPoint corner(20, 20);
    EXPECT_EQ(c.onMouseDown(corner, VSTGUI::kLButton), VSTGUI::kMouseEventHandled);  // view rectangle
    EXPECT_FALSE(c.hitTest(corner));                                                   // mouseable area
    EXPECT_TRUE(c.hitTest(CPoint(5, 5)));
}

TEST_F(WidgetTest, HoverCompanionsAppearAtTheNextIdleAndNeverForABriefPass)
{
    auto* target = new Probe(CRect(100, 100, 150, 150), frame);
    auto* info = new Probe(CRect(160, 100, 200, 120), frame);
    frame->addView(target);
    frame->addView(info);
    target->setMouseOverControl(info);
    EXPECT_FALSE(info->isVisible());
    frame->idle();

    // Enter and leave within one idle period.
    pointer(120, 120);
    pointer(300, 300);
    tick();
    EXPECT_FALSE(info->isVisible());
    tick();
    EXPECT_FALSE(info->isVisible());

    // Rest on it: shown at the next idle, hidden at the idle after leaving.
    pointer(120, 120);
    EXPECT_FALSE(info->isVisible());
    tick();
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(target->isInfoShown());
    pointer(300, 300);
    EXPECT_TRUE(info->isVisible());
    tick();
    EXPECT_FALSE(info->isVisible());
}

TEST_F(WidgetTest, ContainerChildrenGetHoverFromTheContainersUpdate)
{
    auto* box = new OTViewContainer(CRect(100, 100, 300, 300), nullptr, 0, frame);
    auto* child = new Probe(CRect(0, 0, 20, 20), frame);
    auto* info = new Probe(CRect(0, 0, 30, 10), frame);
    box->addControl(child, 10, 10);
    box->addControl(info, 50, 10);
    child->setMouseOverControl(info);
    frame->addView(box);
    frame->setCurrentMouseState(true, CPoint(115, 115), 0);
    tick();
    EXPECT_EQ(box->getHoverChild(), child);
    EXPECT_FALSE(info->isVisible());
    tick();
    EXPECT_TRUE(info->isVisible());
    // A pressed button freezes the hover tracking.
    frame->setCurrentMouseState(true, CPoint(280, 280), VSTGUI::kLButton);
    tick();
    EXPECT_EQ(box->getHoverChild(), child);
    frame->setCurrentMouseState(true, CPoint(280, 280), 0);
    tick();
    EXPECT_EQ(box->getHoverChild(), nullptr);
    tick();
    EXPECT_FALSE(info->isVisible());
}

TEST_F(WidgetTest, ContainerPlacesChildrenRelativeAndMovesThemWithItsCorner)
{
    OTViewContainer box(CRect(50, 40, 250, 190), nullptr, 0, frame);
    auto* a = new Probe(CRect(0, 0, 30, 20), frame, VSTGUI::kRedCColor, 1);
    auto* b = new Probe(CRect(400, 300, 410, 310), frame, VSTGUI::kGreenCColor, 2);
    a->setMouseableArea(CRect(2, 2, 10, 10));
    box.addControl(a, 10, 15);
    box.addControl(b, OTViewContainer::kKeepPosition, 0);
    EXPECT_EQ(a->getViewSize(), CRect(60, 55, 90, 75));
    EXPECT_EQ(a->getMouseableArea(), CRect(62, 57, 70, 65));
    EXPECT_EQ(b->getViewSize(), CRect(400, 300, 410, 310));
    int x = 0, y = 0;
    EXPECT_TRUE(a->getVCRelatedPosition(x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 15);

    box.setViewSize(CRect(50, 40, 400, 400));  // same corner, new size: nobody moves
    EXPECT_EQ(a->getViewSize(), CRect(60, 55, 90, 75));
    EXPECT_EQ(b->getViewSize(), CRect(400, 300, 410, 310));
    box.setViewSize(CRect(70, 45, 270, 195));
    EXPECT_EQ(a->getViewSize(), CRect(80, 60, 110, 80));
    EXPECT_EQ(a->getMouseableArea(), CRect(82, 62, 90, 70));
    EXPECT_EQ(b->getViewSize(), CRect(70, 45, 80, 55));  // kept-position children jump to the corner

    CPoint where(100, 100);
    box.setControlPositionAbsolut(where, 1);
    EXPECT_EQ(a->getViewSize(), CRect(100, 100, 130, 120));
    box.getRelativeCtrlPos(a, x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 55);
    box.setControlPositionAbsolut(where, 99);  // no such tag: nothing
    EXPECT_EQ(box.getControlByTag(2), b);
    EXPECT_EQ(box.getControlByTag(99), nullptr);
}

TEST_F(WidgetTest, AnInnerContainerHandsADragToTheChildUnderThePointer)
{
    class DragChild : public OTControl {
    public:
        DragChild(OTFrame* f) : OTControl(CRect(0, 0, 40, 40), nullptr, 0, f) {}
        void onDragEnter(VSTGUI::CDragContainer*, const CPoint&) override { log += "enter "; }
        void onDragMove(VSTGUI::CDragContainer*, const CPoint&) override { log += "move "; }
        void onDragLeave(VSTGUI::CDragContainer*, const CPoint&) override { log += "leave "; }
        std::string log;
    };
    // The frame looks one container deep; the inner container routes the drag itself.
    auto* box = new OTViewContainer(CRect(100, 100, 200, 200), nullptr, 0, frame);
    auto* inner = new OTViewContainer(CRect(0, 0, 100, 50), nullptr, 0, frame);
    auto* left = new DragChild(frame);
    auto* right = new DragChild(frame);
    inner->addControl(left, 0, 0);
    inner->addControl(right, 50, 0);
    box->addControl(inner, 0, 0);
    frame->addView(box);
    VSTGUI::CDragContainer drag;
    drag.addItem("/tmp/a.wav");
    frame->dragEnter(&drag, CPoint(110, 110));
    frame->dragMove(&drag, CPoint(120, 110));
    frame->dragMove(&drag, CPoint(160, 110));
    frame->dragMove(&drag, CPoint(170, 120));
    EXPECT_EQ(left->log, "enter move leave ");
    EXPECT_EQ(right->log, "enter move ");
    frame->removeView(box);
}

TEST_F(WidgetTest, ContainerWithoutListenerReportsNothing)
{
    OTViewContainer box(CRect(0, 0, 10, 10), nullptr, 0, frame);
    EXPECT_DEBUG_DEATH(box.setValueAndSend(0.5f, 0.25f), "listener");
}

TEST_F(WidgetTest, ContainerCloseRulesAndHitChildren)
{
    auto* box = new OTViewContainer(CRect(100, 100, 200, 200), nullptr, 0, frame);
    box->addControl(new Probe(CRect(0, 0, 10, 10), frame), 0, 0);
    EXPECT_FALSE(box->hitTest(CPoint(150, 150)));  // empty area
    EXPECT_TRUE(box->hitTest(CPoint(105, 105)));
    box->setHitChildren(false);
    EXPECT_TRUE(box->hitTest(CPoint(150, 150)));
    CPoint where(700, 500);
    box->showModal(kOTModalCloseAny, &where);
    EXPECT_EQ(where, CPoint(639, 411));  // kept inside the window, the caller's point too
    EXPECT_EQ(box->getViewSize(), CRect(639, 411, 739, 511));
    box->looseFocus();
    CPoint negative(-20, -30);
    box->showModal(kOTModalCloseAny, &negative);
    EXPECT_EQ(negative, CPoint(-20, -30));
    box->looseFocus();
    delete box;
}

TEST_F(WidgetTest, ContainerDrawsTheSamePixelsDirectlyAndThroughItsOffscreen)
{
    auto build = [this]() {
        auto* box = new OTViewContainer(CRect(50, 40, 250, 190), nullptr, 0, frame);
        box->setStyle(OTViewContainer::kStyleFill);
        box->setBackColor(VSTGUI::MakeCColor(10, 20, 30, 255));
        box->addControl(new Probe(CRect(0, 0, 30, 20), frame, VSTGUI::kRedCColor), 10, 15);
        box->addControl(new Probe(CRect(0, 0, 40, 40), frame, VSTGUI::kGreenCColor), 150, 100);
        return box;
    };
    OTViewContainer* direct = build();
    frame->addView(direct);
    Canvas a(frame, W, H);
    frame->draw(a.context);
    EXPECT_EQ(a.pixel(61, 56), VSTGUI::kRedCColor);
    EXPECT_EQ(a.pixel(201, 141), VSTGUI::kGreenCColor);
    EXPECT_EQ(a.pixel(100, 100), VSTGUI::MakeCColor(10, 20, 30, 255));
    frame->removeView(direct);

    OTViewContainer* buffered = build();
    buffered->enableOffscreen();
    frame->addView(buffered);
    Canvas b(frame, W, H);
    frame->draw(b.context);
    EXPECT_EQ(a.words(), b.words());
}

// A dirty container that the window paints through a part only draws every child into that
// part; a child reaching outside it, drawn there but not seen whole, is painted after the next
// idle, while one that lay inside is not asked again.
TEST_F(WidgetTest, ADirtyContainerPaintedInPartHasTheChildrenItLeftOutPaintedNext)
{
    Probe* inside = nullptr;
    Probe* outside = nullptr;
    OTViewContainer* box = boxOfTwo(inside, outside);
    frame->addView(box);
    Canvas canvas(frame, W, H);
    drawWhole(canvas);
    ASSERT_EQ(canvas.pixel(201, 141), VSTGUI::kGreenCColor);

    // The child's picture changes and the container is to be drawn anew, but the window paints
    // only the part over the other child.
    outside->fill = VSTGUI::kBlueCColor;
    box->setDirty(true);
    const CRect part = inside->getViewSize();
    paintPart(canvas, part);
    EXPECT_EQ(canvas.pixel(201, 141), VSTGUI::kGreenCColor);

    for (const CRect& r : paintNextIdle(canvas))
        EXPECT_FALSE(r.rectOverlap(part)) << "the part already painted is not painted again";
    EXPECT_EQ(canvas.pixel(201, 141), VSTGUI::kBlueCColor);
}

// A child changed since the last idle (by a press, a wheel step) while the window paints a part
// of its container that does not hold it whole is painted whole after the next idle. A panel's
// child that the part holds is painted at once, and neither it nor its panel is painted again.
TEST_F(WidgetTest, AChildChangedBeforeThePaintOfAnotherPartIsPaintedWholeAfterTheNextIdle)
{
    const struct {
        const char* what;
        bool inPanel;
        CRect part;
        bool paintedAtOnce;
    } rows[] = {
        {"a child outside the part", false, CRect(60, 55, 90, 75), false},
        {"a child reaching out of the part", false, CRect(190, 130, 220, 160), false},
        {"a panel's child inside the part", true, CRect(55, 40, 180, 80), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Probe* inside = nullptr;
        Probe* outside = nullptr;
        OTViewContainer* box = boxOfTwo(inside, outside);
        auto* panel = new OTViewContainer(CRect(0, 0, 100, 60), nullptr, 0, frame);
        auto* deep = new Probe(CRect(0, 0, 20, 20), frame, VSTGUI::kGreenCColor);
        box->addControl(panel, 100, 0);
        panel->addControl(deep, 5, 5);
        frame->addView(box);
        Canvas canvas(frame, W, H);
        drawWhole(canvas);

        Probe* changed = row.inPanel ? deep : outside;
        const CRect& r = changed->getViewSize();
        const CPoint far(r.right - 1, r.bottom - 1);  // the corner farthest from the part
        ASSERT_EQ(canvas.pixel(far.x, far.y), VSTGUI::kGreenCColor);
        changed->fill = VSTGUI::kBlueCColor;
        changed->setDirty(true);
        paintPart(canvas, row.part);
        EXPECT_EQ(canvas.pixel(far.x, far.y) == VSTGUI::kBlueCColor, row.paintedAtOnce);

        EXPECT_EQ(paintNextIdle(canvas).empty(), row.paintedAtOnce);
        EXPECT_EQ(canvas.pixel(far.x, far.y), VSTGUI::kBlueCColor);
        frame->removeView(box);
    }
}

TEST_F(WidgetTest, AutoPlacementAndCalcPosition)
{
    OTControl c(CRect(0, 0, 40, 20), nullptr, 0, frame);
    c.autoPlacement(CRect(50, 100, 60, 110));  // anchor.left == w + 10: goes right
    EXPECT_EQ(c.getViewSize(), CRect(70, 95, 110, 115));
    c.autoPlacement(CRect(51, 0, 60, 10));  // room on the left; top cut at 0
    EXPECT_EQ(c.getViewSize(), CRect(1, 0, 41, 20));
    c.autoPlacement(CRect(-30, 50, -20, 60));  // far left of a narrow window
    EXPECT_EQ(c.getViewSize(), CRect(0, 45, 40, 65));
    c.setAutoPlacementFlag(false);
    c.autoPlacement(CRect(300, 300, 310, 310));
    EXPECT_EQ(c.getViewSize(), CRect(0, 45, 40, 65));

    const CRect box(0, 0, 40, 20);
    const CRect anchor(100, 100, 120, 140);
    EXPECT_EQ(calcPosition(0, anchor, box, 5), CRect(55, 110, 95, 130));
    EXPECT_EQ(calcPosition(1, anchor, box, 5), CRect(125, 110, 165, 130));
    EXPECT_EQ(calcPosition(2, anchor, box, 5), CRect(90, 75, 130, 95));
    EXPECT_EQ(calcPosition(3, anchor, box, 5), CRect(90, 145, 130, 165));
    EXPECT_EQ(calcPosition(4, anchor, box, 5), CRect(0, 0, 40, 20));
    EXPECT_EQ(calcPosition(-1, anchor, box, 5), CRect(0, 0, 40, 20));
    EXPECT_EQ(calcPosition(0, CRect(10, 100, 20, 140), box, 5), CRect(0, 110, 40, 130));
    CRect r(10, 20, 5, 2);
    repairRect(r);
    EXPECT_EQ(r, CRect(5, 2, 10, 20));
}

TEST_F(WidgetTest, FixPositionAndOverlapCheck)
{
    OTControl c(CRect(-5, 10, W + 15, 30), nullptr, 0, frame);
    c.fixPosition();
    EXPECT_EQ(c.getViewSize(), CRect(-15, 10, W + 5, 30));  // +5, then -(754 - 739)
    EXPECT_FALSE(c.checkForOverlapAndFail(CRect(0, 500, 10, 600)));  // only the bottom leaves
    EXPECT_FALSE(c.checkForOverlapAndFail(CRect(0, 0, W, 10)));  // ends at the frame's right edge
    EXPECT_TRUE(c.checkForOverlapAndFail(CRect(0, 0, W + 1, 10)));
    EXPECT_TRUE(c.checkForOverlapAndFail(CRect(-1, 0, 10, 10)));
}

TEST_F(WidgetTest, ShadowColumnsAndRowsFadeOut)
{
    VSTGUI::CDrawLog log;
    frame->setDrawLog(&log);
    Canvas canvas(frame, W, H);
    OTControl c(CRect(0, 0, 10, 10), nullptr, 0, frame);
    c.drawShadow(canvas.context, nullptr);
    EXPECT_TRUE(log.getEntries().empty());
    CRect r(10, 10, 20, 15);
    c.drawShadow(canvas.context, &r);
    // Five columns of five pixels, five rows of nine.
    ASSERT_EQ(log.getEntries().size(), 5u * 5u + 5u * 9u);
    EXPECT_EQ(log.getEntries()[0].rect, CRect(20, 11, 21, 12));
    EXPECT_EQ(log.getEntries()[0].alpha, 128);
    EXPECT_EQ(log.getEntries()[5].rect, CRect(21, 12, 22, 13));
    EXPECT_EQ(log.getEntries()[5].alpha, 108);
    EXPECT_EQ(log.getEntries()[24].alpha, 48);
    EXPECT_EQ(canvas.pixel(20, 11).alpha, 128);
    log.clear();
    CRect thin(10, 10, 11, 15);
    c.drawShadow(canvas.context, &thin);
    EXPECT_EQ(log.getEntries().size(), 25u);  // no bottom row for a one-pixel-wide rectangle
    frame->setDrawLog(nullptr);
}

TEST_F(WidgetTest, SetViewAndMouseSizeVCAwareKeepsTheMouseOffsetOutsideAContainer)
{
    OTControl c(CRect(10, 10, 30, 30), nullptr, 0, frame);
    c.setMouseableArea(CRect(12, 12, 28, 28));
    c.setViewAndMouseSizeVCAware(CRect(100, 100, 120, 120));
    EXPECT_EQ(c.getViewSize(), CRect(100, 100, 120, 120));
    EXPECT_EQ(c.getMouseableArea(), CRect(102, 102, 118, 118));

    OTViewContainer box(CRect(50, 50, 200, 200), nullptr, 0, frame);
    auto* child = new OTControl(CRect(0, 0, 10, 10), nullptr, 0, frame);
    box.addControl(child, 5, 5);
    child->setViewAndMouseSizeVCAware(CRect(20, 30, 999, 999));
    EXPECT_EQ(child->getViewSize(), CRect(70, 80, 80, 90));
    EXPECT_EQ(child->getMouseableArea(), CRect(70, 80, 80, 90));
}

}  // namespace
