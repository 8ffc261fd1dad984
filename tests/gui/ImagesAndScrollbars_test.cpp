// Nine-slice backgrounds, image widgets and scroll bars, on pixels, the draw log and the floats
// the bars write.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTBackgroundImage.h"
#include "OTLib/gui/OTDragImage.h"
#include "OTLib/gui/OTImage.h"
#include "OTLib/gui/OTResizableBackground.h"
#include "OTLib/gui/OTScrollXY.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "OTLib/gui/OTScrollbarY.h"
#include "vstgui/CBitmap.h"

using gui_test::Canvas;
using gui_test::Probe;
using gui_test::RecordingListener;
using VSTGUI::CDrawLogEntry;
using VSTGUI::MakeCColor;

namespace {

const CColor kCorner = MakeCColor(255, 0, 0, 255);
const CColor kEdge = MakeCColor(0, 255, 0, 255);
const CColor kFill = MakeCColor(0, 0, 255, 255);

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        res.writePng("corner.png", 8, 8, [](int, int) { return 0xFF0000FFu; });
        res.writePng("edge.png", 8, 8, [](int, int) { return 0x00FF00FFu; });
        res.writePng("piece.png", 10, 20, [](int x, int) { return (static_cast<uint32_t>(x) * 20u) << 24 | 0xFFu; });
        corner = new CBitmap(VSTGUI::CResourceDescription("corner.png"));
        edge = new CBitmap(VSTGUI::CResourceDescription("edge.png"));
        piece = new CBitmap(VSTGUI::CResourceDescription("piece.png"));
        res.writePng("line.png", 1, 1, [](int, int) { return 0x00FF00FFu; });
        line = new CBitmap(VSTGUI::CResourceDescription("line.png"));
        frame = new OTFrame(CRect(0, 0, 300, 200), nullptr, nullptr);
        frame->setDrawLog(&log);
        canvas = new Canvas(frame, 300, 200);
    }
    void TearDown() override
    {
        delete canvas;
        delete frame;
        corner->forget();
        edge->forget();
        piece->forget();
        line->forget();
    }
    OTResizableBackground nineSlice()
    {
        OTResizableBackground bg;
        bg.topLeft = bg.topRight = bg.bottomLeft = bg.bottomRight = corner;
        bg.top = bg.bottom = bg.left = bg.right = edge;
        bg.fillColor = kFill;
        bg.enabled = true;
        return bg;
    }
    std::vector<CDrawLogEntry> draws(const std::string& name) const { return log.bitmapDraws(name); }

    guikit_test::TempResources res;
    CBitmap* corner = nullptr;
    CBitmap* edge = nullptr;
    CBitmap* piece = nullptr;
    CBitmap* line = nullptr;  // one green pixel
    OTFrame* frame = nullptr;
    Canvas* canvas = nullptr;
    VSTGUI::CDrawLog log;
};

TEST_F(PictureTest, NineSliceAtASizeOtherThanItsPieces)
{
    OTResizableBackground bg = nineSlice();
    bg.draw(CRect(0, 0, 100, 40), canvas->context);
    // Top edge tiles from 8 to 92, the last one cut.
    std::vector<CRect> top;
    for (const CDrawLogEntry& e : draws("edge.png"))
        if (e.rect.top == 0)
            top.push_back(e.rect);
    ASSERT_EQ(top.size(), 11u);
    EXPECT_EQ(top.front(), CRect(8, 0, 16, 8));
    EXPECT_EQ(top.back(), CRect(88, 0, 92, 8));
    EXPECT_EQ(draws("corner.png").size(), 4u);

    EXPECT_EQ(canvas->pixel(0, 0), kCorner);
    EXPECT_EQ(canvas->pixel(99, 39), kCorner);
    EXPECT_EQ(canvas->pixel(7, 7), kCorner);  // the fill starts at (7, 7) but the corner covers it
    EXPECT_EQ(canvas->pixel(50, 3), kEdge);
    EXPECT_EQ(canvas->pixel(50, 36), kEdge);
    EXPECT_EQ(canvas->pixel(3, 20), kEdge);
    EXPECT_EQ(canvas->pixel(96, 20), kEdge);
    EXPECT_EQ(canvas->pixel(50, 20), kFill);
    EXPECT_EQ(canvas->pixel(91, 31), kFill);
    EXPECT_EQ(canvas->pixel(100, 20).alpha, 0);  // nothing outside

    Canvas other(frame, 300, 200);
    bg.enabled = false;
    bg.draw(CRect(0, 0, 100, 40), other.context);
    EXPECT_EQ(other.pixel(50, 20).alpha, 0);
}

TEST_F(PictureTest, NineSliceFillReachesOnePixelUnderTheLeftTopAndBottomPieces)
{
    // Clear corners and edges of 8 by 8 show the fill alone: over 100 x 40 it covers (7, 7) to
    // (92, 33), a pixel under the left and top edges and the bottom edge's first row, short of
    // the right edge.
    res.writePng("clear.png", 8, 8, [](int, int) { return 0u; });
    auto* clear = new CBitmap(VSTGUI::CResourceDescription("clear.png"));
    OTResizableBackground bg = nineSlice();
    bg.topLeft = bg.topRight = bg.bottomLeft = bg.bottomRight = clear;
    bg.top = bg.bottom = bg.left = bg.right = clear;
    bg.draw(CRect(0, 0, 100, 40), canvas->context);
    const struct {
        const char* side;
        CPoint inside, outside;
    } edges[] = {{"left", CPoint(7, 20), CPoint(6, 20)},
                 {"top", CPoint(50, 7), CPoint(50, 6)},
                 {"right", CPoint(91, 20), CPoint(92, 20)},
                 {"bottom", CPoint(50, 32), CPoint(50, 33)},
                 {"top left", CPoint(7, 7), CPoint(6, 6)},
                 {"bottom right", CPoint(91, 32), CPoint(92, 33)}};
    for (const auto& e : edges) {
        EXPECT_EQ(canvas->pixel(static_cast<int>(e.inside.x), static_cast<int>(e.inside.y)), kFill) << e.side;
        EXPECT_EQ(canvas->pixel(static_cast<int>(e.outside.x), static_cast<int>(e.outside.y)).alpha, 0) << e.side;
    }
    clear->forget();
}

TEST_F(PictureTest, NineSliceTilesOnePixelEdges)
{
    OTResizableBackground bg = nineSlice();
    bg.top = bg.bottom = bg.left = bg.right = line;
    bg.draw(CRect(0, 0, 40, 30), canvas->context);
    EXPECT_EQ(draws("line.png").size(), 2u * 24u + 2u * 14u);
    EXPECT_EQ(canvas->pixel(20, 0), kEdge);
    EXPECT_EQ(canvas->pixel(20, 29), kEdge);
}

TEST_F(PictureTest, AClickOnABackgroundImageReachesTheControlBelow)
{
    auto* below = new Probe(CRect(0, 0, 50, 50), frame);
    auto* image = new OTBackgroundImage(CRect(0, 0, 50, 50), nullptr, 0, frame, piece);
    frame->addView(below);
    frame->addView(image);
    EXPECT_EQ(piece->getNbReference(), 2);
    CPoint p(10, 10);
    EXPECT_EQ(frame->onMouseDown(p, VSTGUI::kLButton), VSTGUI::kMouseEventHandled);
    EXPECT_EQ(below->presses, 1);
    image->setSourceOffset(CPoint(2, 3));
    image->drawRect(canvas->context, CRect(5, 6, 8, 9));
    const auto d = draws("piece.png");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].rect, CRect(5, 6, 8, 9));
    EXPECT_EQ(d[0].offset, CPoint(7, 9));
}

TEST_F(PictureTest, ADragImageReportsStartStepsAndReturnHome)
{
    RecordingListener listener;
    auto* drag = new OTDragImage(CRect(20, 20, 40, 40), &listener, 5, frame, piece);
    frame->addView(drag);
    CPoint p(25, 25);
    frame->onMouseDown(p, VSTGUI::kLButton);
    EXPECT_TRUE(drag->isDragging());
    CPoint q(40, 30);
    frame->onMouseMoved(q, VSTGUI::kLButton);
    EXPECT_EQ(drag->getViewSize(), CRect(35, 25, 55, 45));
    CPoint r(55, 35);
    frame->onMouseMoved(r, VSTGUI::kLButton);
    EXPECT_EQ(drag->getViewSize(), CRect(50, 30, 70, 50));  // dragged by (30, 10)
    frame->onMouseUp(r, 0);
    EXPECT_EQ(drag->getViewSize(), CRect(20, 20, 40, 40));
    EXPECT_EQ(listener.values, (std::vector<float>{-1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(drag->isDragging());
}

TEST_F(PictureTest, ADragImageUnderTheMouseIsRedrawnFaint)
{
    auto* drag = new OTDragImage(CRect(20, 20, 40, 40), nullptr, 5, frame, piece);
    drag->setHoverAlpha(60);
    frame->addView(drag);
    frame->invalidateDirtyViews();
    frame->takeDamage();
    CPoint p(25, 25);
    frame->onMouseMoved(p, 0);
    frame->invalidateDirtyViews();
    EXPECT_EQ(frame->takeDamage(), (std::vector<CRect>{CRect(20, 20, 40, 40)}));
    drag->draw(canvas->context);
    const auto faint = draws("piece.png");
    ASSERT_EQ(faint.size(), 1u);
    EXPECT_EQ(faint[0].mode, CDrawLogEntry::kAlphaBlend);
    EXPECT_EQ(faint[0].alpha, 60);
}

TEST_F(PictureTest, AnImageFollowsItsFloatsAndDrawsNothingFromANegativeSource)
{
    float x = 5.0f, extra = 10.0f, sy = -1.0f;
    OTImage image(CRect(0, 0, 20, 20), nullptr, 0, frame, piece);
    EXPECT_FALSE(image.getMouseEnabled());
    image.setPosition(&x, nullptr);
    image.setExtraSize(&extra, nullptr);
    image.update(nullptr);
    EXPECT_EQ(image.getViewSize(), CRect(5, 0, 35, 20));
    image.setSourcePosition(nullptr, &sy);
    image.update(nullptr);
    image.draw(canvas->context);
    EXPECT_TRUE(draws("piece.png").empty());
    sy = 0.0f;
    image.update(nullptr);
    image.setTileWidth(10);
    image.draw(canvas->context);
    const auto tiles = draws("piece.png");
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[2].rect, CRect(25, 0, 35, 20));
    image.setFrozen(true);
    x = 50.0f;
    image.update(nullptr);
    EXPECT_EQ(image.getViewSize(), CRect(5, 0, 35, 20));
    EXPECT_FALSE(image.hitTest(CPoint(10, 10)));
    image.setClickable(true);
    EXPECT_TRUE(image.hitTest(CPoint(10, 10)));
}

// A scrolled control with a virtual height of its own.
class Scrolled : public OTControl {
public:
    Scrolled(const CRect& r, OTFrame* f, long virtualHeight) : OTControl(r, nullptr, 0, f), virtualHeight(virtualHeight) {}
    long getVirtualHeight() override { return virtualHeight; }
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override
    {
        wheelAt = where;
        return true;
    }
    long virtualHeight;
    CPoint wheelAt;
};

TEST_F(PictureTest, AttachedThumbGeometry)
{
    float zoom = 0.0f, position = 0.5f;
    Scrolled list(CRect(0, 0, 100, 100), frame, 400);
    OTScrollbarY bar(CRect(100, 0, 110, 100), nullptr, 0, frame, zoom, position);
    bar.attachedControl = &list;
    EXPECT_EQ(bar.getScrollBarHeight(), 25);
    bar.draw(canvas->context);
    EXPECT_EQ(bar.getThumbTop(), 37);
    EXPECT_EQ(bar.getThumbBottom(), 62);
    EXPECT_EQ(canvas->pixel(105, 40), VSTGUI::kWhiteCColor);
    EXPECT_EQ(canvas->pixel(105, 30).alpha, 0);
    EXPECT_EQ(canvas->pixel(100, 40).alpha, 0);  // one pixel in from the sides

    list.virtualHeight = 100000;  // never shorter than 15
    EXPECT_EQ(bar.getScrollBarHeight(), 15);
    bar.topPiece = bar.middlePiece = bar.bottomPiece = piece;  // or than the three pieces
    EXPECT_EQ(bar.getScrollBarHeight(), 60);

    list.virtualHeight = 100;  // nothing to scroll: nothing drawn, presses change nothing
    bar.topPiece = bar.middlePiece = bar.bottomPiece = nullptr;
    log.clear();
    Canvas fresh(frame, 300, 200);
    bar.draw(fresh.context);
    EXPECT_EQ(fresh.pixel(105, 50).alpha, 0);
    CPoint p(105, 90);
    EXPECT_EQ(bar.onMouseDown(p, VSTGUI::kLButton), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(position, 0.5f);

    Scrolled empty(CRect(0, 0, 100, 0), frame, 400);  // no visible height: no division
    bar.attachedControl = &empty;
    EXPECT_EQ(bar.getScrollBarHeight(), 100);
}

TEST_F(PictureTest, AttachedThumbTilesAOnePixelMiddle)
{
    float zoom = 0.0f, position = 0.5f;
    Scrolled list(CRect(0, 0, 100, 100), frame, 400);
    OTScrollbarX bar(CRect(100, 0, 110, 100), nullptr, 0, frame, zoom, position);
    bar.attachedControl = &list;
    bar.topPiece = bar.bottomPiece = corner;
    bar.middlePiece = line;
    bar.draw(canvas->context);
    // The thumb spans 37..62: the corners cover 8 pixels at each end, the line the 9 between.
    EXPECT_EQ(draws("line.png").size(), 9u);
    EXPECT_EQ(canvas->pixel(101, 50), kEdge);  // a piece is drawn from the bar's left, not stretched
}

// Through the frame, as a person clicks, on both attached bars: a press below the thumb pages down
// by the thumb's share of the bar (25 of 100 pixels), one above it pages up, both stopping at the
// ends; a press on the thumb drags it, 75 pixels of travel covering the whole range.
TEST_F(PictureTest, AttachedPagingAndDragging)
{
    float zoom = 0.0f, position = 0.0f;
    auto* list = new Scrolled(CRect(0, 0, 100, 100), frame, 400);
    auto* bar = new OTScrollbarY(CRect(100, 0, 110, 100), nullptr, 0, frame, zoom, position);
    bar->attachedControl = list;
    frame->addView(list);
    frame->addView(bar);
    struct Click {
        float from;
        int y;
        float after;
    };
    // The thumb spans 25 pixels from 0, 18, 37, 56 or 75 for the positions 0 to 1 in quarters.
    const Click clicks[] = {{0.0f, 99, 0.25f},  {0.25f, 44, 0.5f},  {0.5f, 63, 0.75f}, {0.75f, 99, 1.0f},
                            {1.0f, 74, 0.75f},  {0.75f, 55, 0.5f},  {0.5f, 36, 0.25f}, {0.25f, 17, 0.0f},
                            {0.9f, 99, 1.0f},   {0.1f, 1, 0.0f}};
    // The horizontal bar's attached mode is the same vertical bar, and it reports each page.
    RecordingListener listener;
    float zoomX = 0.0f, positionX = 0.0f;
    auto* barX = new OTScrollbarX(CRect(200, 0, 210, 100), &listener, 0, frame, zoomX, positionX);
    barX->attachedControl = list;
    frame->addView(barX);
    const struct {
        OTControl* bar;
        float& position;
        int x;
    } bars[] = {{bar, position, 105}, {barX, positionX, 205}};
    for (const auto& b : bars) {
        for (const Click& c : clicks) {
            b.position = c.from;
            b.bar->draw(canvas->context);
            CPoint p(b.x, c.y);
            frame->onMouseDown(p, VSTGUI::kLButton);
            frame->onMouseUp(p, 0);
            EXPECT_FLOAT_EQ(b.position, c.after) << "bar at " << b.x << ", press at " << c.y << " from " << c.from;
        }
    }
    EXPECT_EQ(listener.values.size(), std::size(clicks));

    position = 1.0f;
    bar->draw(canvas->context);
    CPoint onThumb(105, 80);
    EXPECT_EQ(frame->onMouseDown(onThumb, VSTGUI::kLButton), VSTGUI::kMouseEventHandled);
    CPoint up(105, 80 - 30);
    frame->onMouseMoved(up, VSTGUI::kLButton);
    EXPECT_NEAR(position, 0.6f, 1e-6);
    frame->onMouseUp(up, 0);
    EXPECT_EQ(bar->onMouseMoved(up, VSTGUI::kLButton), VSTGUI::kMouseEventNotHandled);

    EXPECT_TRUE(bar->onWheel(CPoint(105, 10), 2.0f, 0));
    EXPECT_EQ(list->wheelAt, CPoint(1, 1));
}

// A list's bar that keeps the drag after a page: the press beside the thumb pages (25 of 100
// pixels) and the same press then drags on from there, 15 of 75 pixels of travel adding 0.2;
// a bar without it ends the press with the page, and the move that follows changes nothing.
TEST_F(PictureTest, AttachedPageThenDragOnlyWhenTheBarKeepsTheDrag)
{
    auto* list = new Scrolled(CRect(0, 0, 100, 100), frame, 400);
    frame->addView(list);
    const struct {
        bool keep;
        CMouseEventResult press;
        float afterMove;
    } cases[] = {{true, VSTGUI::kMouseEventHandled, 0.45f},
                 {false, VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents, 0.25f}};
    for (const auto& c : cases) {
        RecordingListener listener;
        float zoom = 0.0f, position = 0.0f;
        auto* bar = new OTScrollbarX(CRect(200, 0, 210, 100), &listener, 0, frame, zoom, position);
        bar->attachedControl = list;
        bar->keepDragAfterPage = c.keep;
        frame->addView(bar);
        bar->draw(canvas->context);
        CPoint below(205, 60);
        EXPECT_EQ(frame->onMouseDown(below, VSTGUI::kLButton), c.press) << c.keep;
        EXPECT_FLOAT_EQ(position, 0.25f) << c.keep;
        CPoint further(205, 75);
        frame->onMouseMoved(further, VSTGUI::kLButton);
        EXPECT_NEAR(position, c.afterMove, 1e-6) << c.keep;
        frame->onMouseUp(further, 0);
        EXPECT_EQ(listener.values.size(), c.keep ? 2u : 1u) << c.keep;
        frame->removeView(bar, true);
    }
}

// Both bars hand a wheel over themselves to the control they scroll, at that control's top-left
// corner plus one; a wheel beside a bar is not theirs.
TEST_F(PictureTest, AttachedBarsHandTheWheelOverThemToTheirControl)
{
    Scrolled list(CRect(20, 30, 120, 130), frame, 400);
    float zoom = 0.0f, positionY = 0.0f, positionX = 0.0f;
    OTScrollbarY barY(CRect(120, 30, 130, 130), nullptr, 0, frame, zoom, positionY);
    OTScrollbarX barX(CRect(140, 30, 150, 130), nullptr, 0, frame, zoom, positionX);
    barY.attachedControl = &list;
    barX.attachedControl = &list;
    const struct {
        OTControl* bar;
        CPoint over;
    } bars[] = {{&barY, CPoint(125, 80)}, {&barX, CPoint(145, 80)}};
    for (const auto& b : bars) {
        list.wheelAt = CPoint(-1, -1);
        EXPECT_FALSE(b.bar->onWheel(CPoint(b.over.x, 140), 1.0f, 0)) << b.over.x;
        EXPECT_EQ(list.wheelAt, CPoint(-1, -1)) << b.over.x;
        EXPECT_TRUE(b.bar->onWheel(b.over, 1.0f, 0)) << b.over.x;
        EXPECT_EQ(list.wheelAt, CPoint(21, 31)) << b.over.x;
    }
}

// Both attached bars: an idle after the owner moved the position marks the bar for redrawing (its
// thumb moved), an idle without a move does not; a press on the thumb drags it, 30 of 75 pixels
// of travel taking 0.4 off the position.
TEST_F(PictureTest, AttachedBarsRedrawAtIdleAfterTheOwnerMovesThemAndDragTheirThumb)
{
    auto* list = new Scrolled(CRect(0, 0, 100, 100), frame, 400);
    frame->addView(list);
    RecordingListener listener;
    float zoom = 0.0f, positionY = 0.0f, positionX = 0.0f;
    auto* barY = new OTScrollbarY(CRect(100, 0, 110, 100), &listener, 0, frame, zoom, positionY);
    auto* barX = new OTScrollbarX(CRect(200, 0, 210, 100), &listener, 0, frame, zoom, positionX);
    barY->attachedControl = list;
    barX->attachedControl = list;
    const struct {
        OTControl* bar;
        float& position;
        int x;
        std::size_t reports;  // the horizontal bar reports each drag step
    } bars[] = {{barY, positionY, 105, 0}, {barX, positionX, 205, 1}};
    for (const auto& b : bars) {
        frame->addView(b.bar);
        b.position = 0.0f;
        b.bar->draw(canvas->context);
        b.bar->setDirty(false);
        b.bar->update(nullptr);
        EXPECT_FALSE(b.bar->isDirty()) << b.x;
        b.position = 1.0f;
        b.bar->update(nullptr);
        EXPECT_TRUE(b.bar->isDirty()) << b.x;

        b.bar->draw(canvas->context);
        listener.values.clear();
        CPoint onThumb(b.x, 80);
        EXPECT_EQ(frame->onMouseDown(onThumb, VSTGUI::kLButton), VSTGUI::kMouseEventHandled) << b.x;
        CPoint up(b.x, 50);
        frame->onMouseMoved(up, VSTGUI::kLButton);
        EXPECT_NEAR(b.position, 0.6f, 1e-6) << b.x;
        frame->onMouseUp(up, 0);
        EXPECT_EQ(listener.values.size(), b.reports) << b.x;
    }
}

TEST_F(PictureTest, FreeModeDragsAndThumbs)
{
    RecordingListener listener;
    float zoom = 0.0f, position = 0.0f;
    OTScrollbarY bar(CRect(0, 0, 20, 109), &listener, 0, frame, zoom, position);
    CPoint start(10, 10);
    EXPECT_EQ(bar.onMouseDown(start, VSTGUI::kLButton), VSTGUI::kMouseEventHandled);
    CPoint down(10, 210);
    bar.onMouseMoved(down, VSTGUI::kLButton);
    EXPECT_FLOAT_EQ(position, 1.0f);  // 200 pixels: the whole range
    EXPECT_EQ(listener.values.size(), 1u);
    bar.zoomDrag = false;
    CPoint sideways(110, 210);
    bar.onMouseMoved(sideways, VSTGUI::kLButton);
    EXPECT_FLOAT_EQ(zoom, 0.0f);
    EXPECT_EQ(listener.values.size(), 1u);  // nothing changed: no report
    EXPECT_FALSE(bar.onWheel(CPoint(5, 5), 1.0f, 0));  // no attached control

    // Free-mode thumb: inner height 105, zoom 1 gives the shortest thumb of 5 at the bottom.
    zoom = 1.0f;
    bar.draw(canvas->context);
    EXPECT_EQ(canvas->pixel(10, 106), VSTGUI::kWhiteCColor);
    EXPECT_EQ(canvas->pixel(10, 102), VSTGUI::kWhiteCColor);
    EXPECT_EQ(canvas->pixel(10, 101), VSTGUI::kBlackCColor);
    EXPECT_EQ(canvas->pixel(0, 50), VSTGUI::kWhiteCColor);  // frame

    float zx = 0.0f, px = 0.0f;
    OTScrollbarX hbar(CRect(0, 150, 100, 160), &listener, 0, frame, zx, px);
    hbar.maxZoom = 0.95f;
    CPoint h0(10, 155);
    hbar.onMouseDown(h0, VSTGUI::kLButton);
    CPoint h1(50, 555);
    hbar.onMouseMoved(h1, VSTGUI::kLButton);
    EXPECT_FLOAT_EQ(zx, 0.95f);
    EXPECT_FLOAT_EQ(px, 0.2f);
    CPoint outside(10, 10);
    EXPECT_EQ(hbar.onMouseDown(outside, VSTGUI::kLButton), VSTGUI::kMouseEventNotHandled);
}

TEST_F(PictureTest, FreePiecedThumbIsLeftOutWhenEverythingShows)
{
    float zoom = 0.0f, position = 0.0f;
    OTScrollbarY bar(CRect(0, 0, 10, 100), nullptr, 0, frame, zoom, position);
    bar.topPiece = bar.bottomPiece = corner;
    bar.middlePiece = line;
    for (float z : {0.0f, 0.5f}) {
        zoom = z;
        log.clear();
        bar.draw(canvas->context);
        EXPECT_EQ(draws("corner.png").size(), z == 0.0f ? 0u : 2u) << z;
    }
}

TEST_F(PictureTest, ScrollXYMovesOnePairPerButton)
{
    RecordingListener listener;
    float x1 = 0.5f, y1 = 0.5f, x2 = 0.1f, y2 = 0.1f;
    OTScrollXY area(CRect(0, 0, 50, 50), &listener, 0, frame, x1, y1, x2, y2);
    area.limitY2 = 0.2f;
    CPoint a(20, 40);  // measured from (0, 0): the last point of no earlier drag
    area.onMouseMoved(a, VSTGUI::kLButton);
    EXPECT_FLOAT_EQ(x1, 0.6f);
    EXPECT_FLOAT_EQ(y1, 0.7f);
    CPoint b(40, 80);
    area.onMouseMoved(b, VSTGUI::kRButton);
    EXPECT_FLOAT_EQ(x2, 0.2f);
    EXPECT_FLOAT_EQ(y2, 0.2f);  // cut to limitY2
    EXPECT_EQ(listener.values.size(), 2u);
}

}  // namespace
