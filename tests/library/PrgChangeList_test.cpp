// The program-change list of the preset browser, driven through the frame: 128 numbered rows,
// wheel scrolling, clicks, drags between slots, the auto-scroll while something is dragged over
// it, and presets dropped from the result list (a foreign file leaves the slot as it was).

#include <string>
#include <utility>
#include <vector>

#include "BrowserTestSupport.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetResultList.h"
#include "OTLib/views/OTPrgChangeList.h"
#include "vstgui/CDrawLog.h"

namespace {

using namespace browsertest;

class PrgChangeListTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        library(standardPresets());
        makeFrame(740, 540);
    }

    // The full browser with the program list shown in place of the description screen.
    void makeBrowser()
    {
        browser = new OTPresetBrowserView(CRect(0, 0, 740, 540), nullptr, 0, frame, &storage, true);
        frame->addView(browser);
        list = browser->prgChangeList;
        browser->getControlByTag(OTPresetBrowserView::kDescription)->setVisible(false);
    }

    // A list of its own below a browser without children, which gives the row height.
    OTPrgChangeList* standalone(const CRect& r)
    {
        browser = new OTPresetBrowserView(CRect(0, 0, 740, 540), nullptr, 0, frame, &storage, false);
        frame->addView(browser);
        list = new OTPrgChangeList(r, &listener, 6, frame, &storage, browser);
        browser->addControl(list, static_cast<int>(r.left), static_cast<int>(r.top));
        return list;
    }

    CPoint rowPoint(int k) const
    {
        const CRect& r = list->getViewSize();
        return CPoint(r.left + 40, r.top + k * 14 + 7);
    }

    // Presses result row r and drags its preset over to (and optionally releases at) p.
    void dragFromResult(int r, CPoint p, bool drop)
    {
        const CRect& rl = browser->resultList->getViewSize();
        const CPoint start(rl.left + 20, rl.top + r * 14 + 7);
        press(start);
        move(CPoint(start.x + 10, start.y));
        move(p);
        if (drop)
            release(p);
    }

    OTPresetBrowserView* browser = nullptr;
    OTPrgChangeList* list = nullptr;
    gui_test::RecordingListener listener;
};

TEST_F(PrgChangeListTest, RowsWheelAndTheLastScrollPosition)
{
    standalone(CRect(10, 30, 210, 230));  // 200 high: 14 rows
    EXPECT_EQ(list->visibleRows(), 14);
    EXPECT_EQ(list->getVirtualHeight(), 128 * 14);
    CPoint p = rowPoint(2);
    EXPECT_TRUE(frame->onWheel(p, -1.0f, 0));
    EXPECT_EQ(list->firstVisible(), 1);
    frame->onWheel(p, -3.0f, 0);
    EXPECT_EQ(list->firstVisible(), 4);
    frame->onWheel(p, 1.0f, 0);  // a positive step goes toward slot 0
    EXPECT_EQ(list->firstVisible(), 3);
    frame->onWheel(p, -1.0f, VSTGUI::kShift);  // twenty rows
    EXPECT_EQ(list->firstVisible(), 23);
    frame->onWheel(p, -500.0f, 0);
    EXPECT_EQ(list->scrollPos, 1.0f);
    EXPECT_EQ(list->firstVisible(), 114);
    frame->onWheel(p, 500.0f, 0);
    EXPECT_EQ(list->scrollPos, 0.0f);
}

TEST_F(PrgChangeListTest, AListTallerThanAllRowsStaysAtRowZero)
{
    standalone(CRect(0, 0, 200, 14 * 130));
    EXPECT_EQ(list->firstVisible(), 0);
    EXPECT_EQ(list->absToRel(5), 0.0f);
    frame->onWheel(CPoint(20, 20), -2.0f, 0);
    EXPECT_EQ(list->scrollPos, 0.0f);
    list->scrollPos = 1.0f;
    EXPECT_EQ(list->firstVisible(), 0);
    // Dragging over it never scrolls into a division by zero either.
    list->dragSource = 3;
    frame->setCurrentMouseState(true, CPoint(20, 14 * 128 + 5), VSTGUI::kLButton);
    list->update(nullptr);
    EXPECT_EQ(list->scrollPos, 0.0f);
}

TEST_F(PrgChangeListTest, AClickReportsTheSlotAndADragMovesItsPreset)
{
    standalone(CRect(10, 30, 210, 230));
    storage.programList.addChunk((root + "Pads/Warm.otpg").c_str(), 2);
    ASSERT_TRUE(storage.programList.isUsed(2));
    click(rowPoint(3));
    EXPECT_EQ(listener.values, (std::vector<float>{3.0f}));
    EXPECT_FALSE(storage.programList.isUsed(3));

    const unsigned int* words = storage.programList.slots[2].chunk.getBuffer();
    const std::vector<unsigned int> held(words, words + storage.programList.slots[2].chunk.getBufferWords());
    press(rowPoint(2));
    move(rowPoint(4));
    EXPECT_EQ(list->dragSource, 2);
    move(rowPoint(5));
    release(rowPoint(5));
    EXPECT_EQ(listener.values.size(), 1u);
    EXPECT_EQ(storage.programList.slots[2].name, "empty");
    EXPECT_FALSE(storage.programList.isUsed(2));
    ASSERT_TRUE(storage.programList.isUsed(5));
    EXPECT_EQ(storage.programList.slots[5].name, "Warm");
    const OTChunk& moved = storage.programList.slots[5].chunk;
    EXPECT_EQ(std::vector<unsigned int>(moved.getBuffer(), moved.getBuffer() + moved.getBufferWords()), held);
    EXPECT_EQ(list->dragSource, -1);
}

TEST_F(PrgChangeListTest, TheFirstSlotTakesClicksAndDrags)
{
    standalone(CRect(10, 30, 210, 230));
    click(rowPoint(0));
    EXPECT_EQ(listener.values, (std::vector<float>{0.0f}));

    storage.programList.addChunk((root + "Pads/Warm.otpg").c_str(), 2);
    press(rowPoint(2));
    move(rowPoint(1));
    move(rowPoint(0));
    release(rowPoint(0));
    EXPECT_FALSE(storage.programList.isUsed(2));
    ASSERT_TRUE(storage.programList.isUsed(0));
    EXPECT_EQ(storage.programList.slots[0].name, "Warm");
}

TEST_F(PrgChangeListTest, DraggingOverTheLastRowScrollsOneRowPerIdleTurn)
{
    makeBrowser();
    const int rows = list->visibleRows();
    dragFromResult(0, rowPoint(rows - 1), false);
    ASSERT_GE(browser->resultList->draggedPreset, 0);
    std::vector<int> firsts;
    for (int i = 0; i < 200 && list->firstVisible() + rows < 128; ++i) {
        frame->idle();
        firsts.push_back(list->firstVisible());
    }
    ASSERT_GE(firsts.size(), 2u);
    for (std::size_t i = 0; i < firsts.size(); ++i)
        EXPECT_EQ(firsts[i], static_cast<int>(i) + 1);
    EXPECT_EQ(list->firstVisible() + rows, 128);
    // The first row scrolls back up.
    move(rowPoint(0));
    frame->idle();
    EXPECT_EQ(list->firstVisible(), 128 - rows - 1);
    release(rowPoint(0));
}

TEST_F(PrgChangeListTest, ADroppedPresetLoadsIntoTheSlotUnderThePointer)
{
    makeBrowser();
    browser->showDragLabel = true;
    list->scrollPos = list->absToRel(10);
    ASSERT_EQ(list->firstVisible(), 10);
    const std::uint32_t preset = storage.resultIndices[1];
    dragFromResult(1, rowPoint(3), false);
    frame->idle();
    EXPECT_TRUE(browser->dragLabel->isVisible());
    EXPECT_EQ(browser->dragLabel->getLabel(), storage.descriptions[preset].name);
    EXPECT_EQ(list->dropTargetRow, 13);
    // Rows are 14 pixels from the list's top; a point on the line between two belongs to the upper.
    // Both side edges are the list's; a point beside it leaves the target as it was.
    const CRect& r = list->getViewSize();
    const struct
    {
        VSTGUI::CCoord x;
        int y;
        int slot;
    } points[] = {
        {r.left + 40, 28, 11}, {r.left + 40, 29, 12}, {r.left + 40, 42, 12}, {r.left + 40, 43, 13},
        {r.left, 29, 12},      {r.right, 43, 13},     {r.right + 1, 29, 13},
    };
    for (const auto& p : points) {
        move(CPoint(p.x, r.top + p.y));
        frame->idle();
        EXPECT_EQ(list->dropTargetRow, p.slot) << p.x << ", " << p.y;
    }
    move(rowPoint(3));
    frame->idle();
    release(rowPoint(3));
    ASSERT_TRUE(storage.programList.isUsed(13));
    EXPECT_EQ(storage.programList.slots[13].name, storage.descriptions[preset].name);
    EXPECT_EQ(list->dropTargetRow, -1);
    EXPECT_FALSE(browser->dragLabel->isVisible());
    EXPECT_EQ(browser->resultList->draggedPreset, -1);
}

TEST_F(PrgChangeListTest, AForeignOrMissingFileLeavesTheSlotAsItWas)
{
    makeBrowser();
    storage.programList.addChunk((root + "Leads/Saw.otpg").c_str(), 0);
    const std::vector<unsigned int> held(storage.programList.slots[0].chunk.getBuffer(),
                                         storage.programList.slots[0].chunk.getBuffer() +
                                             storage.programList.slots[0].chunk.getBufferWords());
    // The first listed preset's file now holds words of another kind.
    const std::uint32_t preset = storage.resultIndices[0];
    char path[OTPresetDescription::kPathCapacity] = {0};
    ASSERT_TRUE(storage.descriptions[preset].getFinalPath(path, "otpg"));
    presetdbtest::writeWords(path, {6, 16, 0, 0, 12345, 7});
    dragFromResult(0, rowPoint(0), true);
    EXPECT_EQ(storage.programList.slots[0].name, "Saw");
    EXPECT_EQ(std::vector<unsigned int>(storage.programList.slots[0].chunk.getBuffer(),
                                        storage.programList.slots[0].chunk.getBuffer() +
                                            storage.programList.slots[0].chunk.getBufferWords()),
              held);
    EXPECT_EQ(notices.requests.size(), 1u);
    std::filesystem::remove(path);
    dragFromResult(0, rowPoint(0), true);
    EXPECT_EQ(storage.programList.slots[0].name, "Saw");
}

class PrgChangeListRender : public PrgChangeListTest {};

TEST_F(PrgChangeListRender, NumberedRowsStripesSelectionAndDropTarget)
{
    standalone(CRect(20, 20, 260, 220));
    list->stripeBitmap = solid("stripe.png", 16, 14, 0x303848FFu);
    list->selectionBitmapLeft = solid("selL.png", 4, 14, 0x2060C0FFu);
    list->selectionBitmapMiddle = solid("selM.png", 8, 14, 0x3070D0FFu);
    list->selectionBitmapRight = solid("selR.png", 4, 14, 0x2060C0FFu);
    storage.programList.addChunk((root + "Pads/Warm.otpg").c_str(), 1);
    storage.programList.addChunk((root + "Leads/Saw.otpg").c_str(), 4);
    list->highlightRow = 4;
    list->dropTargetRow = 6;
    render("OTPrgChangeList");
    // Rows start one pixel below the top, 14 apart; stripes on even slots from left + 3.
    const CColor stripe = canvas->pixel(240, 21 + 2 * 14 + 7);
    EXPECT_EQ(stripe.red, 0x30);
    EXPECT_EQ(canvas->pixel(240, 21 + 14 + 7).red, 0);
    EXPECT_EQ(canvas->pixel(22, 21 + 7).red, 0);      // left of the stripe
    EXPECT_EQ(canvas->pixel(23, 21 + 0).blue, 0x48);  // first stripe pixel
    // The selection pieces over slot 4.
    EXPECT_EQ(canvas->pixel(21, 21 + 4 * 14 + 7).blue, 0xC0);
    EXPECT_EQ(canvas->pixel(150, 21 + 4 * 14 + 12).blue, 0xD0);
    // The red frame of slot 6, shifted two left and one up.
    EXPECT_EQ(canvas->pixel(18, 21 + 6 * 14 + 5).red, 255);
    // No row below the view.
    for (int x = 20; x < 260; ++x)
        EXPECT_EQ(canvas->pixel(x, 221).red, 0);
}

TEST_F(PrgChangeListRender, EachRowIsNumberedWithItsSlotPlusOne)
{
    standalone(CRect(20, 20, 260, 220));  // fourteen rows of 14 pixels
    VSTGUI::CDrawLog log;
    frame->setDrawLog(&log);
    // The wheel's distance and the first slot it leaves at the top.
    const struct {
        float wheel;
        int first;
    } cases[] = {{0.0f, 0}, {-5.0f, 5}, {-500.0f, 114}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        frame->onWheel(rowPoint(1), c.wheel, 0);
        ASSERT_EQ(list->firstVisible(), c.first);
        log.clear();
        gui_test::Canvas drawn(frame, 300, 260);
        frame->draw(drawn.context);
        // Numbers stand 4 pixels in from the left, 2 below each row's top (the first row one
        // pixel below the list's).
        std::vector<std::pair<long, std::string>> numbers;
        for (const VSTGUI::CDrawLogEntry& e : log.getEntries())
            if (e.kind == VSTGUI::CDrawLogEntry::kText && e.rect.left == 24)
                numbers.emplace_back(e.rect.top, e.text);
        std::vector<std::pair<long, std::string>> expected;
        for (int k = 0; k < 14; ++k)
            expected.emplace_back(21 + 14 * k + 2, std::to_string(c.first + k + 1));
        EXPECT_EQ(numbers, expected);
    }
    frame->setDrawLog(nullptr);
}

}  // namespace
