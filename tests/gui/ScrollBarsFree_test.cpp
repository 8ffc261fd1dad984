// Scroll bars without an attached control: a drag moves position and zoom by 0.005 a pixel, and
// the horizontal bar's thumb lies where its length and position put it.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "OTLib/gui/OTScrollbarY.h"
#include "platform/GuiKitTestSupport.h"
#include "vstgui/CBitmap.h"

using gui_test::Canvas;
using VSTGUI::CBitmap;
using VSTGUI::CColor;
using VSTGUI::MakeCColor;

namespace {

// A frame and a canvas painted all over in a marker colour, for a bar to be drawn on.
struct MarkedCanvas {
    MarkedCanvas(int w, int h, const CColor& marker) : frame(CRect(0, 0, w, h), nullptr, nullptr), canvas(&frame, w, h)
    {
        canvas.context->setFillColor(marker);
        canvas.context->fillRect(CRect(0, 0, w, h));
    }
    OTFrame frame;
    Canvas canvas;
};

TEST(ScrollBarsFree, AVerticalBarsDragMovesByAFiveThousandthAPixel)
{
    OTFrame frame(CRect(0, 0, 200, 200), nullptr, nullptr);
    gui_test::RecordingListener listener;
    float zoom = 0.2f, position = 0.3f;
    OTScrollbarY bar(CRect(0, 0, 20, 109), &listener, 0, &frame, zoom, position);
    CPoint start(10, 10);
    bar.onMouseDown(start, VSTGUI::kLButton);
    CPoint down(10, 30);
    bar.onMouseMoved(down, VSTGUI::kLButton);
    EXPECT_FLOAT_EQ(position, 0.4f);  // 20 pixels
    EXPECT_FLOAT_EQ(zoom, 0.2f);
    CPoint aside(16, 24);
    bar.onMouseMoved(aside, VSTGUI::kLButton);
    EXPECT_FLOAT_EQ(zoom, 0.23f);  // 6 pixels right
    EXPECT_FLOAT_EQ(position, 0.37f);  // 6 pixels up
}

// The horizontal bar's free drag, through the frame: across moves the position, down the zoom
// unless zoomDrag is cleared, each by 0.005 a pixel; every move is reported.
TEST(ScrollBarsFree, AHorizontalBarsDragMovesTheZoomOnlyWithZoomDrag)
{
    const struct {
        bool zoomDrag;
        float zoomAfter;
    } cases[] = {{true, 0.2f}, {false, 0.1f}};
    for (const auto& c : cases) {
        OTFrame frame(CRect(0, 0, 200, 200), nullptr, nullptr);
        gui_test::RecordingListener listener;
        float zoom = 0.1f, position = 0.5f;
        auto* bar = new OTScrollbarX(CRect(0, 150, 100, 160), &listener, 0, &frame, zoom, position);
        bar->maxZoom = 0.95f;
        bar->zoomDrag = c.zoomDrag;
        frame.addView(bar);
        CPoint start(10, 155);
        frame.onMouseDown(start, VSTGUI::kLButton);
        CPoint moved(30, 175);  // 20 pixels right and 20 down
        frame.onMouseMoved(moved, VSTGUI::kLButton);
        EXPECT_FLOAT_EQ(position, 0.6f) << c.zoomDrag;
        EXPECT_FLOAT_EQ(zoom, c.zoomAfter) << c.zoomDrag;
        EXPECT_EQ(listener.values.size(), 1u) << c.zoomDrag;
        frame.onMouseMoved(moved, VSTGUI::kLButton);  // no change, still reported
        EXPECT_EQ(listener.values.size(), 2u) << c.zoomDrag;
        frame.onMouseUp(moved, 0);
    }
}

TEST(ScrollBarsFree, AHorizontalBarsThumbLiesWhereItsLengthAndPositionPutIt)
{
    const CColor marker = MakeCColor(10, 200, 30, 255), thumb = MakeCColor(200, 20, 120, 255);
    // Bar (20, 50, 121, 60): w 101, W 100; zoom 0.5: length (int)(94 x 0.5 + 5) = 52.
    struct Case {
        float position;
        long left;  // of the thumb, from the bar's left edge: (int)((100 - 1 - 52) x position + 1)
    };
    const Case cases[] = {{0.0f, 1}, {0.5f, 24}, {1.0f, 48}};
    for (const Case& c : cases) {
        MarkedCanvas marked(200, 100, marker);
        Canvas& canvas = marked.canvas;
        float zoom = 0.5f, position = c.position;
        OTScrollbarX bar(CRect(20, 50, 121, 60), nullptr, 0, &marked.frame, zoom, position);
        bar.setBackColor(thumb);
        bar.draw(canvas.context);
        const int first = static_cast<int>(20 + c.left), last = first + 52 - 1;
        EXPECT_EQ(canvas.pixel(first, 55), thumb) << c.position;
        EXPECT_EQ(canvas.pixel(last, 55), thumb) << c.position;
        EXPECT_FALSE(canvas.pixel(first - 1, 55) == thumb) << c.position;
        EXPECT_FALSE(canvas.pixel(last + 1, 55) == thumb) << c.position;
    }
}

TEST(ScrollBarsFree, AVerticalBarsThumbLiesWhereItsLengthAndPositionPutIt)
{
    // Bar (20, 10, 30, 110), H 100, zoom 0.5. Plain: inside the 2-pixel inset (22, 12, 28, 108),
    // h 96, length (int)(91 x 0.5 + 5) = 50, top 12 + (96 - 50) x position. With pieces: the
    // whole bar, length (int)(95 x 0.5 + 5) = 52, top 10 + (100 - 52) x position.
    guikit_test::TempResources res;
    res.writePng("piece.png", 10, 4, [](int, int) { return 0xFF0000FFu; });
    CBitmap* piece = new CBitmap(VSTGUI::CResourceDescription("piece.png"));
    const CColor marker = MakeCColor(10, 200, 30, 255), back = MakeCColor(0, 0, 90, 255);
    const CColor white = MakeCColor(255, 255, 255, 255), red = MakeCColor(255, 0, 0, 255);
    struct Case {
        bool pieces;
        float position;
        int top, length;
    };
    const Case cases[] = {{false, 0.0f, 12, 50}, {false, 1.0f, 58, 50}, {true, 0.0f, 10, 52}, {true, 1.0f, 58, 52}};
    for (const Case& c : cases) {
        MarkedCanvas marked(200, 130, marker);
        Canvas& canvas = marked.canvas;
        float zoom = 0.5f, position = c.position;
        OTScrollbarY bar(CRect(20, 10, 30, 110), nullptr, 0, &marked.frame, zoom, position);
        bar.setBackColor(back);
        if (c.pieces) {
            bar.topPiece = piece;
            bar.bottomPiece = piece;
        }
        bar.draw(canvas.context);
        const CColor ink = c.pieces ? red : white;
        const int x = c.pieces ? 24 : 22, last = c.top + c.length - 1;
        EXPECT_EQ(canvas.pixel(x, c.top), ink) << c.pieces << " " << c.position;
        EXPECT_EQ(canvas.pixel(x, last), ink) << c.pieces << " " << c.position;
        EXPECT_FALSE(canvas.pixel(x, c.top - 1) == ink) << c.pieces << " " << c.position;
        if (last + 1 < 108) {
            EXPECT_FALSE(canvas.pixel(x, last + 1) == ink) << c.pieces << " " << c.position;
        }
        if (!c.pieces) {
            EXPECT_EQ(canvas.pixel(21, c.top + 5), back) << "the thumb keeps 2 pixels from the frame";
        }
    }
    piece->forget();
}

}  // namespace
