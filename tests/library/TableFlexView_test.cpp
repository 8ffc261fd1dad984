// The read-only flex view: resampling its source per column, the fading frame, the offscreen
// copy and presses passing through to the controls behind.

#include <cairo.h>

#include <cmath>
#include <vector>

#include "ModelTestSupport.h"
#include "OTLib/models/OTTable.h"
#include "OTLib/views/OTFlexSource.h"
#include "OTLib/views/OTTableFlexView.h"
#include "gui/GuiTestSupport.h"

namespace {

// Counts values and records every position read.
class RecordingSource : public OTFlexSource {
public:
    // A count of 0 makes the source empty; any other count sets how far apart the view's reads
    // fall.
    explicit RecordingSource(std::uint32_t n) : count(n) {}
    std::uint32_t getCount() override { return count; }
    float getValueAt(float position) override
    {
        // Reads are stored in call order, so with one read per column positions[j] belongs to
        // column j. The constant 0.5 plays no part in the position checks.
        positions.push_back(position);
        return 0.5f;
    }
    std::uint32_t count;
    std::vector<float> positions;
};

const CColor kLine = VSTGUI::MakeCColor(255, 255, 255, 255);
const CColor kFlexBack = VSTGUI::MakeCColor(20, 20, 50, 255);
const CColor kFill = VSTGUI::MakeCColor(60, 200, 120, 255);

// SetUp stacks the flex view exactly over a probe control. Pixel checks need show() first, since
// they read what the canvas holds. The frame owns both views; the fixture holds the frame and the
// canvas.
class OTTableFlexViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 140, 80), nullptr, nullptr);
        canvas = new gui_test::Canvas(frame, 140, 80);
        behind = new gui_test::Probe(CRect(10, 10, 110, 70), frame);
        frame->addView(behind);
        view = new OTTableFlexView(CRect(10, 10, 110, 70), nullptr, 3, frame);
        view->bufferDraw.setColors(kLine, kFlexBack, kFill);
        // Added after the probe with the same rectangle, so it lies on top and is offered presses
        // first.
        frame->addView(view);
    }
    void TearDown() override
    {
        // The canvas was built on the frame, so it goes first. removeAll(true) releases both
        // views, which is why neither is deleted here.
        delete canvas;
        frame->removeAll(true);
        frame->forget();
    }
    // Draw (creating the offscreen), idle (rendering into it), draw again.
    void show(const char* name = nullptr)
    {
        frame->draw(canvas->context);
        frame->idle();
        // Wiping to black removes the first draw, so later pixel checks see only what the second
        // draw put there.
        cairo_set_source_rgb(canvas->cr, 0, 0, 0);
        cairo_paint(canvas->cr);
        frame->draw(canvas->context);
        if (name)
            cairo_surface_write_to_png(canvas->surface,
                                       (::testing::TempDir() + "OTTableFlexView_" + name + ".png").c_str());
    }
    bool is(int x, int y, const CColor& c) const
    {
        const CColor p = canvas->pixel(x, y);
        return p.red == c.red && p.green == c.green && p.blue == c.blue;
    }

    ModelContext context;
    gui_test::ManualClock clock;
    OTFrame* frame = nullptr;
    gui_test::Canvas* canvas = nullptr;
    gui_test::Probe* behind = nullptr;
    OTTableFlexView* view = nullptr;
};

TEST_F(OTTableFlexViewTest, ColumnsSpreadTheSourceValuesAcrossTheWidth)
{
    struct Case {
        std::uint32_t count;
        // The source distance between neighbouring columns, (count - 1) / 100 for the 100-pixel
        // view: 101 values give 1, 2 give 0.01, and a single value gives 0, so the reads stay at
        // position 0.
        float step;
    };
    for (const Case c : {Case{101, 1.0f}, Case{2, 0.01f}, Case{1, 0.0f}}) {
        RecordingSource source(c.count);
        view->source = &source;
        view->updateGraphBuffer();
        ASSERT_EQ(source.positions.size(), 100u) << c.count;
        // Steps of 11 reach both column 0 and column 99. With 101 values the last column reads
        // position 99, not 100.
        for (int j = 0; j < 100; j += 11)
            EXPECT_NEAR(source.positions[j], j * c.step, 1e-4) << c.count << " column " << j;
    }
    // The view points at a source on the stack, so the pointer is cleared before the frame is torn
    // down.
    view->source = nullptr;
}

TEST_F(OTTableFlexViewTest, NoSourceOrAnEmptySourceRendersAFlatGraph)
{
    // A stale value is planted so that the zeros checked below prove the render overwrote the
    // buffer.
    view->bufferDraw.getValues()[5] = 0.7f;
    show();
    for (std::size_t j = 0; j < view->bufferDraw.getValueCount(); ++j)
        ASSERT_EQ(view->bufferDraw.getValues()[j], 0.0f) << j;
    RecordingSource empty(0);
    view->source = &empty;
    show();
    EXPECT_TRUE(empty.positions.empty());
    // The source would have answered 0.5, so a 0 here also shows that an empty source is not read.
    EXPECT_EQ(view->bufferDraw.getValues()[50], 0.0f);
    view->source = nullptr;
}

TEST_F(OTTableFlexViewTest, ATableCurveWithAndWithoutTheFadingFrame)
{
    OTTable table(context.sys, 9);
    // The values stay between about 0.1 and 0.9. At x 12 the view reads position 2 * 8 / 100 =
    // 0.16, a value near 0.5, so the curve runs near the middle and rows 65 and 12 are well clear
    // of it.
    for (unsigned long i = 0; i < 9; ++i)
        table.setValueRelative(i, 0.5f + 0.4f * std::sin(static_cast<float>(i) * 0.8f));
    OTTableFlexSource source(&table);
    view->source = &source;
    show("curve");
    // Left half of the view: the curve's fill below, background above; the border untouched.
    EXPECT_TRUE(is(12, 65, kFill));
    EXPECT_TRUE(is(12, 12, kFlexBack));
    EXPECT_TRUE(is(60, 10, kFlexBack));

    view->fadeColor = VSTGUI::MakeCColor(255, 0, 0, 255);
    view->fadeWidth = 4;
    show("fading_frame");
    EXPECT_GT(canvas->pixel(60, 10).red, 150);  // the outer ring is mostly the fade colour
    // The fade must weaken from ring to ring towards the inside.
    EXPECT_GT(canvas->pixel(60, 11).red, canvas->pixel(60, 12).red);
    EXPECT_TRUE(is(60, 20, kFlexBack));  // inside the frame stays
    view->source = nullptr;
}

TEST_F(OTTableFlexViewTest, TheFadingFrameFadesTheRightEdgeAsTheLeft)
{
    // The renderer's rows are wider than the view; the frame belongs to the visible edge.
    view->fadeColor = VSTGUI::MakeCColor(255, 0, 0, 255);
    view->fadeWidth = 4;
    show("fading_frame_edges");
    for (int k = 0; k < 4; ++k) {
        // Ring k is compared at its upper and lower corners and halfway down its side. The view
        // ends before x 110, so column 109 - k mirrors column 10 + k.
        for (int y : {10 + k, 30, 69 - k}) {
            const CColor left = canvas->pixel(10 + k, y);
            const CColor right = canvas->pixel(109 - k, y);
            EXPECT_EQ(right.red, left.red) << "ring " << k << " row " << y;
            EXPECT_EQ(right.green, left.green) << "ring " << k << " row " << y;
            EXPECT_EQ(right.blue, left.blue) << "ring " << k << " row " << y;
        }
    }
    EXPECT_GT(canvas->pixel(109, 30).red, 150);
    // Four rings cover columns 10 to 13 and 106 to 109, so 14 and 105 are the first columns inside
    // the frame.
    EXPECT_TRUE(is(14, 30, kFlexBack));
    EXPECT_TRUE(is(105, 30, kFlexBack));

    view->fadeWidth = 1;  // a one-pixel frame is still drawn
    show("fading_frame_one");
    EXPECT_GT(canvas->pixel(60, 10).red, 100);
    EXPECT_GT(canvas->pixel(10, 30).red, 100);
    EXPECT_TRUE(is(60, 11, kFlexBack));
    EXPECT_TRUE(is(11, 30, kFlexBack));
}

TEST_F(OTTableFlexViewTest, PressesPassToTheControlsBehind)
{
    RecordingSource source(4);
    view->source = &source;
    CPoint p(50, 40);
    EXPECT_EQ(view->onMouseDown(p, VSTGUI::kLButton), VSTGUI::kMouseEventNotHandled);
    EXPECT_EQ(view->onMouseMoved(p, VSTGUI::kLButton), VSTGUI::kMouseEventNotHandled);
    EXPECT_EQ(view->onMouseUp(p, 0), VSTGUI::kMouseEventNotHandled);
    frame->setCurrentMouseState(true, p, VSTGUI::kLButton);
    // The same press now goes through the frame: the flex view declines it and the probe below
    // receives it.
    frame->onMouseDown(p, VSTGUI::kLButton);
    EXPECT_EQ(behind->presses, 1);
    view->source = nullptr;
}

TEST_F(OTTableFlexViewTest, ResizingResizesTheRenderer)
{
    view->setViewSize(CRect(10, 10, 60, 40));
    EXPECT_EQ(view->bufferDraw.getSize(), CRect(10, 10, 60, 40));
    // The buffer holds one value more than the width: 50 pixels give 51.
    EXPECT_EQ(view->bufferDraw.getValueCount(), 51u);
    EXPECT_TRUE(view->isDirty());
}

}  // namespace
