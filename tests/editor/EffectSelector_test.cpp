// The effect selector where the effect page puts it: its children, the narrowed click areas
// (the later button wins where two overlap), the reported menu position, the highlight of the
// button under the pointer and its reset by init; and the unused curve chooser's click catchers.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "EditorFixture.h"
#include "OTLib/gui/OTBackgroundImage.h"
#include "editor/FXSelect.h"
#include "editor/OnMouseOverButton.h"
#include "gui/GuiTestSupport.h"
#include "support/AllocationGuard.h"
#include "vstgui/CBitmap.h"
#include "vstgui/VSTGUIDefs.h"

namespace {

using VSTGUI::kLButton;

// Checks the effect selector inside an open editor window and, in the last test, the curve chooser
// on a bare frame. The fixture puts a selector with tag 10081 on the editor's frame and gives it a
// recording listener. Tests send pointer events through the window, then read the listener, the
// buttons' hover flags or the draw log. Drawing is read after a tick or a full repaint, so the log
// is cleared just before the one under test.
class EffectSelectorTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(openWindow());
        selector = new FXSelect(CRect(90, 50, 329, 465), &listener, 10081, frame());
        frame()->addView(selector);
        selector->updateMouseRange();
        window.tick();
    }
    // A point given relative to the selector's top-left.
    static CPoint rel(int x, int y) { return CPoint(90 + x, 50 + y); }

    gui_test::RecordingListener listener;
    FXSelect* selector = nullptr;
};

TEST_F(EffectSelectorTest, ChildrenAreTheNamePictureAndTwentyFourHoverOnlyBands)
{
    const auto& entries = selector->getEntries();
    ASSERT_EQ(entries.size(), 25u);
    auto* names = dynamic_cast<OTBackgroundImage*>(entries[0].control);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->getTag(), FXSelect::kBackgroundTag);
    EXPECT_EQ(names->getBackground()->getName(), "Edit MNU FX.png");
    EXPECT_EQ(names->getViewSize(), CRect(90, 50, 90 + names->getBackground()->getWidth(),
                                          50 + names->getBackground()->getHeight()));
    // Twelve buttons make a column, 32 pixels apart, and the second column stands 103 to the
    // right: position 11 starts at 52 + 32 * 11 = 404, position 12 is back at 52 with x = 193. The
    // click area is the drawn rect cut by 15 at the left, top and bottom and by 5 at the right.
    const struct {
        int position;
        CRect drawn;
        CRect clickable;
    } buttons[] = {
        {0, CRect(90, 52, 227, 115), CRect(105, 67, 222, 100)},
        {11, CRect(90, 404, 227, 467), CRect(105, 419, 222, 452)},
        {12, CRect(193, 52, 330, 115), CRect(208, 67, 325, 100)},
        {23, CRect(193, 404, 330, 467), CRect(208, 419, 325, 452)},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.position);
        OnMouseOverButton* button = selector->getButton(b.position);
        // Entry 0 is the name picture, so the button of position n is entry n + 1.
        ASSERT_EQ(button, entries[static_cast<size_t>(b.position) + 1].control);
        EXPECT_EQ(button->getTag(), b.position);
        EXPECT_EQ(button->getViewSize(), b.drawn);
        EXPECT_EQ(button->getMouseableArea(), b.clickable);
        EXPECT_TRUE(button->hoverOnly);
        EXPECT_EQ(button->row, 63 * b.position);
        EXPECT_EQ(button->getBackground()->getName(), "Main FX Drag.png");
    }
}

TEST_F(EffectSelectorTest, ClickAreasReportTheirPositionAndTheLaterButtonWinsOverlaps)
{
    // Click areas are 33 high at a pitch of 32, so neighbours overlap: relative y 48 is 98, in
    // button 0 only, while 49 is 99, where button 1 begins, and 1 wins. Across the columns, x 117
    // is 207, one short of button 12, and 131 is 221, inside both 0 and 12. Relative y 402 is 452,
    // the bottom edge, which still counts.
    const struct {
        CPoint where;
        int position;  // -1: no report
    } clicks[] = {
        {rel(20, 17), 0},    {rel(20, 48), 0},   {rel(20, 49), 1},   {rel(20, 50), 1},
        {rel(20, 402), 11},  {rel(132, 30), 12}, {rel(131, 30), 12}, {rel(117, 30), 0},
        {rel(145, 402), 23}, {rel(10, 30), -1},  {rel(236, 30), -1}, {rel(20, 410), -1},
        {rel(15, 30), 0},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.where.x << "," << c.where.y);
        listener.values.clear();
        listener.tags.clear();
        window.mouseDown(c.where, kLButton);
        window.mouseUp(c.where, kLButton);
        if (c.position < 0) {
            EXPECT_TRUE(listener.values.empty());
            continue;
        }
        ASSERT_EQ(listener.values.size(), 1u);
        EXPECT_EQ(listener.tags[0], 10081);
        EXPECT_FLOAT_EQ(listener.values[0], static_cast<float>(c.position));
        EXPECT_FLOAT_EQ(selector->getValue(), static_cast<float>(c.position));
    }
}

TEST_F(EffectSelectorTest, ThePointerLightsItsBandAndInitClearsIt)
{
    // This is y = 240: button 5 takes 227 to 260 and button 6 begins at 259.
    window.mouseMoved(rel(20, 30 + 32 * 5), 0);  // over button 5 only
    drawLog().clear();
    window.tick();
    ASSERT_TRUE(selector->getButton(5)->hovered);
    const auto bands = drawLog().bitmapDraws("Main FX Drag.png");
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].rect, selector->getButton(5)->getViewSize());
    EXPECT_EQ(bands[0].offset, CPoint(0, 63 * 5));

    selector->init();
    for (int i = 0; i < FXSelect::kNumButtons; ++i)
        EXPECT_FALSE(selector->getButton(i)->hovered) << i;
    drawLog().clear();
    // A full repaint would show a band that was still lit; the name picture drawn once proves that
    // the repaint ran.
    window.repaintAll();
    EXPECT_TRUE(drawLog().bitmapDraws("Main FX Drag.png").empty());
    EXPECT_EQ(drawLog().bitmapDraws("Edit MNU FX.png").size(), 1u);
}

TEST_F(EffectSelectorTest, UpdatePollsWithoutAllocating)
{
    alloc_guard::reset();
    {
        alloc_guard::Scope guard;
        selector->update(nullptr);
    }
    EXPECT_EQ(alloc_guard::count(), 0u);
}

TEST_F(EffectSelectorTest, RenderedSelectorWithTheHoveredEffect)
{
    // The point is (240, 336); button 20 takes x 208 to 325 and y 323 to 356.
    window.mouseMoved(rel(150, 30 + 32 * 8), 0);  // right column, position 20
    window.tick();
    ASSERT_TRUE(selector->getButton(20)->hovered);
    window.repaintAll();
    const std::string png = ::testing::TempDir() + "effect_selector_hovered.png";
    ASSERT_TRUE(window.writePNG(png));
    std::cout << "rendered " << png << std::endl;
    // The hovered band changes the picture inside its button, the others leave it alone.
    const CRect lit = selector->getButton(20)->getViewSize();
    const CRect unlit = selector->getButton(3)->getViewSize();
    int changed = 0;
    // Fourteen rows, 5 to 57, are compared 70 pixels in from each button's left edge; one
    // difference is enough.
    for (int y = 5; y < 58; y += 4)
        changed += window.pixel(static_cast<int>(lit.left + 70), static_cast<int>(lit.top + y)) !=
                   window.pixel(static_cast<int>(unlit.left + 70), static_cast<int>(unlit.top + y));
    EXPECT_GT(changed, 0);
}

TEST(CurveSelectTest, CatchersReportTheirCurveAndLetThePressThrough)
{
    OTFrame frame(CRect(0, 0, 739, 511), nullptr, nullptr);
    gui_test::RecordingListener listener;
    auto* page = new CurveSelect(CRect(0, 0, 739, 511), &listener, 77, &frame);
    frame.addView(page);
    const auto& entries = page->getEntries();
    ASSERT_EQ(entries.size(), 21u);
    EXPECT_EQ(entries[0].control->getTag(), 1000);
    // The entry with tag 1000 comes first, so catcher n is entry n + 1.
    auto* catcher = static_cast<InvisibleClickControl*>(entries[15].control);
    EXPECT_EQ(catcher->getTag(), 14);
    EXPECT_EQ(catcher->getViewSize(), CRect(352, 35, 379, 62));

    CPoint inside(360, 40);
    // The catcher reports the curve yet returns not handled, so the return value alone does not
    // tell a hit from a miss.
    EXPECT_EQ(catcher->onMouseDown(inside, kLButton), VSTGUI::kMouseEventNotHandled);
    EXPECT_EQ(page->getChosenCurve(), 14);
    ASSERT_EQ(listener.tags.size(), 1u);
    EXPECT_EQ(listener.tags[0], 77);
    CPoint outside(300, 40);
    EXPECT_EQ(catcher->onMouseDown(outside, kLButton), VSTGUI::kMouseEventNotHandled);
    // A hidden catcher ignores even a point inside its rect, so the count below stays at the one
    // earlier report.
    catcher->setVisible(false);
    EXPECT_EQ(catcher->onMouseDown(inside, kLButton), VSTGUI::kMouseEventNotHandled);
    EXPECT_EQ(listener.tags.size(), 1u);
}

}  // namespace
