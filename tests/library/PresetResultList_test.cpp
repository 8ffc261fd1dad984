// The preset result list, driven through the frame and the browser's sort buttons: sorting by
// each column both ways keeps the selected preset selected and in view, the wheel and the
// scroll bar scroll, a click picks and reports through the browser, and drags start only past
// four pixels.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "OTLib/gui/OTButton.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetResultList.h"
#include "OTLib/views/OTPresetTagCloud.h"

namespace {

using namespace browsertest;

// n presets named N00.., authors cycling through five, ratings through 0 to 4.
std::vector<PresetSpec> numberedPresets(int n)
{
    const char* authors[5] = {"Eve", "Ann", "Dan", "Bob", "Cyd"};
    std::vector<PresetSpec> p;
    for (int i = 0; i < n; ++i) {
        char path[32];
        std::snprintf(path, sizeof(path), "Bank/N%02d.otpg", i);
        p.push_back({path, authors[(i * 3) % 5], {"ALL", "", "", ""}, static_cast<unsigned>((i * 7) % 5)});
    }
    return p;
}

class ResultListTest : public BrowserFixture {
protected:
    void build(int presets, int sortMode = OTButton::kActOnRelease)
    {
        library(numberedPresets(presets));
        makeFrame(740, 540);
        addBrowser(sortMode);
    }
    // A browser with sort buttons of the given mode on the frame.
    void addBrowser(int sortMode, int height = 540)
    {
        browser = new OTPresetBrowserView(CRect(0, 0, 740, height), &picks, 77, frame, &storage, true);
        for (int t = OTPresetBrowserView::kSortName; t <= OTPresetBrowserView::kSortRating; ++t) {
            // The browser lights the chosen sort button.
            sortButtons[t - 3] = new OTButton(CRect(0, 0, 40, 15), browser, t, frame, nullptr, false, sortMode);
            browser->addControl(sortButtons[t - 3], (t - 3) * 45, 0);
        }
        frame->addView(browser);
        list = browser->resultList;
    }

    CPoint row(int k) const { return CPoint(list->getViewSize().left + 30, list->getViewSize().top + k * 14 + 7); }
    std::string nameAt(int position) const
    {
        return storage.descriptions[storage.resultIndices[static_cast<std::size_t>(position)]].fileName;
    }
    std::string selected() const { return nameAt(storage.selectedResult); }
    void sortButton(int tag)
    {
        const CRect& r = sortButtons[tag - 3]->getViewSize();
        click(CPoint(r.left + 5, r.top + 5));
    }

    OTPresetBrowserView* browser = nullptr;
    OTPresetResultList* list = nullptr;
    OTButton* sortButtons[3] = {};
    gui_test::RecordingListener picks;
};

TEST_F(ResultListTest, SortingByEachColumnKeepsTheSelectedPresetSelectedAndInView)
{
    build(60);
    ASSERT_EQ(storage.resultIndices.size(), 60u);
    EXPECT_EQ(nameAt(0), "N00");
    list->scrollPos = list->absToRel(20);
    click(row(5));  // N25
    ASSERT_EQ(selected(), "N25");
    const int rows = static_cast<int>(list->getViewSize().height()) / 14;
    auto inView = [&] {
        const int at = list->getSelectedPresetPosition();
        return at >= 0 && at < rows;
    };
    auto ordered = [&](auto less) {
        for (std::size_t k = 1; k < storage.resultIndices.size(); ++k)
            if (less(storage.descriptions[storage.resultIndices[k]], storage.descriptions[storage.resultIndices[k - 1]]))
                return false;
        return true;
    };
    auto byName = [](const OTPresetDescription& a, const OTPresetDescription& b) { return a.name < b.name; };
    auto byNameDown = [](const OTPresetDescription& a, const OTPresetDescription& b) { return a.name > b.name; };
    auto byRating = [](const OTPresetDescription& a, const OTPresetDescription& b) { return a.rating < b.rating; };
    auto byRatingDown = [](const OTPresetDescription& a, const OTPresetDescription& b) { return a.rating > b.rating; };

    sortButton(OTPresetBrowserView::kSortName);  // the active column again: descending
    EXPECT_FALSE(list->ascending);
    EXPECT_TRUE(ordered(byNameDown));
    EXPECT_EQ(selected(), "N25");
    EXPECT_TRUE(inView());
    EXPECT_EQ(list->getSelectedPresetPosition(), 20);  // the 21st row

    sortButton(OTPresetBrowserView::kSortRating);  // another column keeps the direction
    EXPECT_EQ(browser->sortColumn, 2);
    EXPECT_FALSE(list->ascending);
    EXPECT_TRUE(ordered(byRatingDown));
    EXPECT_EQ(selected(), "N25");
    EXPECT_TRUE(inView());
    EXPECT_EQ(sortButtons[2]->getValue(), 1.0f);
    EXPECT_EQ(sortButtons[0]->getValue(), 0.0f);
    sortButton(OTPresetBrowserView::kSortRating);
    EXPECT_TRUE(ordered(byRating));
    EXPECT_TRUE(inView());

    sortButton(OTPresetBrowserView::kSortAuthor);
    sortButton(OTPresetBrowserView::kSortAuthor);
    for (std::size_t k = 1; k < storage.resultIndices.size(); ++k)
        EXPECT_GE(storage.descriptions[storage.resultIndices[k - 1]].author,
                  storage.descriptions[storage.resultIndices[k]].author);
    EXPECT_EQ(selected(), "N25");
    EXPECT_TRUE(inView());

    // The program-list button sorts by name like button 3.
    browser->valueChanged(browser->getControlByTag(OTPresetBrowserView::kPrgListButton));
    EXPECT_EQ(browser->sortColumn, 0);
    EXPECT_TRUE(list->ascending ? ordered(byName) : ordered(byNameDown));
    EXPECT_EQ(selected(), "N25");
}

TEST_F(ResultListTest, OneClickSortsOnceWhateverTheSortButtonsMode)
{
    // A push or hold button reports its press and its release; the others report a click once.
    library(numberedPresets(12));
    makeFrame(740, 540);
    for (int mode : {OTButton::kPush, OTButton::kHold, OTButton::kActOnRelease, OTButton::kSet}) {
        SCOPED_TRACE(mode);
        addBrowser(mode);
        auto names = [&] {
            std::vector<std::string> out;
            for (std::size_t k = 0; k < storage.resultIndices.size(); ++k)
                out.push_back(nameAt(static_cast<int>(k)));
            return out;
        };
        ASSERT_EQ(browser->sortColumn, 0);
        ASSERT_TRUE(list->ascending);

        sortButton(OTPresetBrowserView::kSortName);  // the active column: one flip, descending
        EXPECT_FALSE(list->ascending);
        const std::vector<std::string> down = names();
        EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
        EXPECT_EQ(sortButtons[0]->getValue(), 1.0f);

        sortButton(OTPresetBrowserView::kSortRating);  // another column: no flip
        EXPECT_EQ(browser->sortColumn, 2);
        EXPECT_FALSE(list->ascending);
        for (std::size_t k = 1; k < storage.resultIndices.size(); ++k)
            EXPECT_GE(storage.descriptions[storage.resultIndices[k - 1]].rating,
                      storage.descriptions[storage.resultIndices[k]].rating);
        EXPECT_EQ(sortButtons[2]->getValue(), 1.0f);
        EXPECT_EQ(sortButtons[0]->getValue(), 0.0f);

        sortButton(OTPresetBrowserView::kSortRating);
        EXPECT_TRUE(list->ascending);
        for (std::size_t k = 1; k < storage.resultIndices.size(); ++k)
            EXPECT_LE(storage.descriptions[storage.resultIndices[k - 1]].rating,
                      storage.descriptions[storage.resultIndices[k]].rating);

        frame->removeView(browser, true);
        browser = nullptr;
    }
}

TEST_F(ResultListTest, AClickPicksThroughTheBrowserAndSplitPressesOnlySelect)
{
    build(20);  // all rows fit: no scrolling
    EXPECT_FALSE(frame->onWheel(row(1), -1.0f, 0));
    EXPECT_EQ(list->scrollPos, 0.0f);
    EXPECT_EQ(list->absToRel(3), 0.0f);
    EXPECT_EQ(list->getSelectedPresetPosition(), OTPresetResultList::kNoSelection);
    click(row(3));
    EXPECT_EQ(picks.values.size(), 1u);
    EXPECT_EQ(browser->lastEvent, 2);
    EXPECT_EQ(storage.descriptions[static_cast<std::size_t>(browser->pickedPreset)].fileName, "N03");
    EXPECT_EQ(list->getSelectedPresetPosition(), 3);
    // Press on one preset, release on another (within four pixels: no drag) selects it quietly.
    press(row(4));
    move(CPoint(row(4).x + 3, row(4).y + 3));
    EXPECT_EQ(list->dragState, 0);
    release(CPoint(row(4).x + 3, row(4).y + 8));
    EXPECT_EQ(selected(), "N05");
    EXPECT_EQ(picks.values.size(), 1u);
    // A drag released inside the list drops nothing and picks nothing.
    press(row(6));
    move(CPoint(row(6).x, row(6).y + 30));
    EXPECT_EQ(list->dragState, 2);
    EXPECT_GE(list->draggedPreset, 0);
    release(CPoint(row(6).x, row(6).y + 30));
    EXPECT_EQ(list->draggedPreset, -1);
    EXPECT_EQ(picks.values.size(), 1u);
    // Rows below the last entry pick nothing.
    click(row(25));
    EXPECT_EQ(picks.values.size(), 1u);
}

// A drag starts once the mouse is 4 pixels from the press in x or y: its release inside the list
// then picks nothing; closer, press and release on one preset pick it.
TEST_F(ResultListTest, ADragStartsFourPixelsFromThePress)
{
    build(20);
    click(row(2));
    ASSERT_EQ(selected(), "N02");
    struct Move {
        int dx, dy;
        bool picks;
    };
    const Move moves[] = {{3, 0, true}, {0, 3, true}, {-3, -3, true}, {4, 0, false},
                          {0, 4, false}, {-4, 0, false}, {0, -4, false}, {3, 4, false}};
    for (const Move& m : moves) {
        const std::size_t before = picks.values.size();
        const std::string was = selected();
        const CPoint at(row(6).x + m.dx, row(6).y + m.dy);  // still on N06's row
        press(row(6));
        move(at);
        release(at);
        EXPECT_EQ(picks.values.size(), before + (m.picks ? 1 : 0)) << m.dx << "," << m.dy;
        EXPECT_EQ(selected(), m.picks ? "N06" : was) << m.dx << "," << m.dy;
        click(row(2));
    }
}

// A release on the boundary between two rows selects the upper one; the top edge the first.
TEST_F(ResultListTest, AReleaseOnARowBoundarySelectsTheUpperRow)
{
    build(20);
    struct Case {
        long dy;  // from the list's top; rows 14 pixels tall
        const char* picked;
    };
    const Case cases[] = {{0, "N00"}, {14, "N00"}, {15, "N01"}, {28, "N01"}, {29, "N02"}};
    for (const Case& c : cases) {
        click(CPoint(list->getViewSize().left + 30, list->getViewSize().top + c.dy));
        EXPECT_EQ(selected(), c.picked) << c.dy;
    }
}

TEST_F(ResultListTest, ADoubleClickPicksAndClosesOnlyInListStyleOne)
{
    build(10);
    press(row(2), VSTGUI::kLButton | VSTGUI::kDoubleClick);
    release(row(2));
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(picks.values.size(), 1u);  // the release of the second click picks
    browser->listStyle = 1;
    press(row(4), VSTGUI::kLButton | VSTGUI::kDoubleClick);
    EXPECT_FALSE(browser->isVisible());
    EXPECT_EQ(picks.values.size(), 2u);
    EXPECT_EQ(selected(), "N04");
}

TEST_F(ResultListTest, WheelAndScrollBarScrollTheRows)
{
    build(60);
    const int rows = static_cast<int>(list->getViewSize().height()) / 14;
    const int span = 60 - rows;
    frame->onWheel(row(1), -2.0f, 0);
    EXPECT_EQ(list->firstVisible(), 2);
    frame->onWheel(row(1), -1.0f, VSTGUI::kShift);
    EXPECT_EQ(list->firstVisible(), std::min(22, span));
    frame->onWheel(row(1), -100.0f, 0);
    EXPECT_EQ(list->scrollPos, 1.0f);
    EXPECT_EQ(list->firstVisible(), span);
    frame->onWheel(row(1), 100.0f, 0);
    EXPECT_EQ(list->scrollPos, 0.0f);
    // The bar's thumb follows the position; a page click below it scrolls down.
    OTControl* bar = browser->getControlByTag(OTPresetBrowserView::kResultScroll);
    const CRect& b = bar->getViewSize();
    click(CPoint(b.left + 10, b.bottom - 5));
    EXPECT_GT(list->scrollPos, 0.0f);
    EXPECT_GT(list->firstVisible(), 0);
    // A new result starts at the top again.
    list->setResult(nullptr);
    EXPECT_EQ(list->scrollPos, 0.0f);
}

class ResultListRender : public ResultListTest {};

TEST_F(ResultListRender, ColumnsStripesSelectionAndRatings)
{
    build(40);
    list->stripeBitmap = solid("stripe.png", 16, 14, 0x303848FFu);
    list->selectionBitmapLeft = solid("selL.png", 4, 14, 0x2060C0FFu);
    list->selectionBitmapMiddle = solid("selM.png", 8, 14, 0x3070D0FFu);
    list->selectionBitmapRight = solid("selR.png", 4, 14, 0x2060C0FFu);
    list->ratingBitmap = ratingStrip(14);
    browser->setBackColor(VSTGUI::MakeCColor(20, 20, 28, 255));
    click(row(2));
    render("OTPresetResultList");
    const CRect& v = list->getViewSize();
    const int left = static_cast<int>(v.left), top = static_cast<int>(v.top);
    // Stripes on even rows from left + 2, one row of 14 apart.
    EXPECT_EQ(canvas->pixel(left + 300, top + 5).red, 0x30);
    EXPECT_EQ(canvas->pixel(left + 300, top + 14 + 5).red, 20);
    EXPECT_EQ(canvas->pixel(left + 300, top + 4 * 14 + 5).red, 0x30);
    EXPECT_EQ(canvas->pixel(left + 1, top + 5).red, 20);
    // Selection pieces over row 2.
    EXPECT_EQ(canvas->pixel(left + 1, top + 2 * 14 + 1).blue, 0xC0);
    EXPECT_EQ(canvas->pixel(left + 300, top + 2 * 14 + 12).blue, 0xD0);
    // N01 has rating 2: two squares in the rating column from left + 198, none after.
    EXPECT_EQ(canvas->pixel(left + 198 + 5, top + 14 + 1 + 7).red, 0xFF);
    EXPECT_EQ(canvas->pixel(left + 198 + 17, top + 14 + 1 + 7).red, 0xFF);
    EXPECT_NE(canvas->pixel(left + 198 + 29, top + 14 + 1 + 7).red, 0xFF);
    // Names never run into the author column: nothing white between 120 and 124.
    for (int y = top; y < top + 14 * 10; ++y)
        for (int x = left + 121; x < left + 124; ++x)
            EXPECT_LT(canvas->pixel(x, y).green, 200) << x << "," << y;
}

// A list of thirty rows: sorting a result of 36 entries or more scrolls the selected preset to the
// 21st row; a result of 35 keeps its place.
TEST_F(ResultListRender, SortingScrollsTheSelectionToThe21stRowFrom36Entries)
{
    library(numberedPresets(36));
    makeFrame(740, 20 + 30 * 14);
    addBrowser(OTButton::kActOnRelease, 20 + 30 * 14);
    list->selectionBitmapLeft = solid("selL.png", 4, 14, 0x2060C0FFu);
    list->selectionBitmapMiddle = solid("selM.png", 8, 14, 0x3070D0FFu);
    list->selectionBitmapRight = solid("selR.png", 4, 14, 0x2060C0FFu);
    browser->setBackColor(VSTGUI::MakeCColor(20, 20, 28, 255));
    ASSERT_EQ(list->getViewSize().height(), 30 * 14);
    std::vector<std::uint32_t> first35;
    for (std::uint32_t k = 0; k < 35; ++k)
        first35.push_back(k);
    struct Case {
        int entries;
        int row;  // where the selection is drawn after the sort
    };
    for (const Case& c : {Case{36, 20}, Case{35, 23}}) {
        list->setResult(c.entries == 36 ? nullptr : &first35);
        click(row(11));
        sortButton(OTPresetBrowserView::kSortName);  // the selection moves to position entries - 12
        render("OTPresetResultList_sorted" + std::to_string(c.entries));
        const CRect& v = list->getViewSize();
        for (int r = 0; r < 30; ++r)
            EXPECT_EQ(canvas->pixel(static_cast<int>(v.left) + 300, static_cast<int>(v.top) + r * 14 + 7).blue,
                      r == c.row ? 0xD0 : 28)
                << c.entries << " entries, row " << r;
    }
}

TEST_F(ResultListRender, ARowEndingExactlyAtTheListsBottomIsDrawn)
{
    // A browser 20 + 10 rows of 14 tall: the list holds exactly ten rows.
    library(numberedPresets(40));
    makeFrame(740, 20 + 10 * 14);
    browser = new OTPresetBrowserView(CRect(0, 0, 740, 20 + 10 * 14), &picks, 77, frame, &storage, true);
    frame->addView(browser);
    list = browser->resultList;
    list->ratingBitmap = ratingStrip(14);
    render("OTPresetResultList_fullRows");
    const CRect& v = list->getViewSize();
    ASSERT_EQ(v.height(), 10 * 14);
    const int left = static_cast<int>(v.left), top = static_cast<int>(v.top);
    // N09 in the last row has rating 3: its third square is drawn; nothing of N10 below.
    EXPECT_EQ(canvas->pixel(left + 198 + 29, top + 9 * 14 + 1 + 7).red, 0xFF);
    EXPECT_EQ(canvas->pixel(left + 198 + 5, top + 8 * 14 + 1 + 7).red, 0xFF);  // N08, rating 1
}

}  // namespace
