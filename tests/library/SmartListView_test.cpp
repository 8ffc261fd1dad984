// The smart list of the preset browser, driven through the frame and the browser's view
// buttons: tags combine as a filter with their counts, authors and folders are a single choice,
// count-0 tags refuse selection, and the columns follow the number of entries.

#include <algorithm>
#include <set>

#include "BrowserTestSupport.h"
#include "OTLib/gui/OTButton.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetResultList.h"
#include "OTLib/views/OTPresetTagCloud.h"
#include "OTLib/views/OTPrgChangeList.h"
#include "OTLib/views/OTSmartListView.h"

namespace {

using namespace browsertest;

// Puts a smart list and its five buttons into a preset browser over the standard presets. The
// tests click through the frame, then compare the list's entries with the result indices that the
// filter leaves in storage.
class SmartListTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        library(standardPresets());
        makeFrame(740, 540);
        browser = new OTPresetBrowserView(CRect(0, 0, 740, 540), nullptr, 0, frame, &storage, true);
        // The browser is passed twice, as the control's listener and as the browser the list works
        // for, so it has to exist first.
        smart = new OTSmartListView(CRect(0, 0, 365, 250), browser, OTPresetBrowserView::kSmartList, frame, &storage,
                                    browser);
        smart->setTextColor(VSTGUI::kWhiteCColor);
        browser->smartList = smart;
        browser->addControl(smart, 370, 280);
        smart->setVisible(false);
        // Subtracting 16 turns a view tag into an index into buttons, and the same number spaces
        // the buttons 45 pixels apart from x 370.
        for (int t = OTPresetBrowserView::kShowCloud; t <= OTPresetBrowserView::kShowFolders; ++t) {
            auto* b = new OTButton(CRect(0, 0, 40, 15), browser, t, frame, nullptr, false, OTButton::kPlain);
            browser->addControl(b, 370 + (t - 16) * 45, 262);
            buttons[t - 16] = b;
        }
        // Reset is a push button and sits in the last slot, after the four view buttons. Its index
        // is used directly, because view() handles just the view tags.
        auto* reset = new OTButton(CRect(0, 0, 40, 15), browser, OTPresetBrowserView::kResetFilter, frame, "reset",
                                   false, OTButton::kPush);
        browser->addControl(reset, 560, 262);
        buttons[4] = reset;
        frame->addView(browser);
    }

    // Goes through a real click at the button's centre, so the browser's own reaction to the
    // button is part of what is tested.
    void view(int tag) { click(centre(buttons[tag - 16])); }
    CPoint centre(OTControl* c) const
    {
        const CRect& r = c->getViewSize();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // An unknown name is recorded as a failure but doesn't stop the test; returning 0 lets the
    // caller carry on with the first entry.
    std::size_t entry(const std::string& name) const
    {
        for (std::size_t i = 0; i < smart->entries.size(); ++i)
            if (smart->entries[i].name == name)
                return i;
        ADD_FAILURE() << name;
        return 0;
    }
    void clickEntry(const std::string& name)
    {
        // The rectangle is looked up at the moment of the click, since an entry's place depends on
        // the current list. The point 10 right and 5 down lies inside a row of 14 pixels.
        const CRect r = smart->entryRect(entry(name));
        click(CPoint(r.left + 10, r.top + 5));
    }
    std::uint64_t count(const std::string& name) const { return smart->entries[entry(name)].count; }
    std::set<std::string> result() const
    {
        // Each result index points into descriptions. Collecting the names in a set makes the
        // comparison independent of the result's order.
        std::set<std::string> names;
        for (std::uint32_t p : storage.resultIndices)
            names.insert(storage.descriptions[p].fileName);
        return names;
    }

    OTPresetBrowserView* browser = nullptr;
    OTSmartListView* smart = nullptr;
    OTButton* buttons[5] = {};
};

TEST_F(SmartListTest, TagsCombineAsAFilterWithTheirCounts)
{
    view(OTPresetBrowserView::kShowTags);
    EXPECT_TRUE(smart->isVisible());
    EXPECT_FALSE(browser->tagCloud->isVisible());
    EXPECT_EQ(buttons[1]->getValue(), 1.0f);
    EXPECT_EQ(buttons[0]->getValue(), 0.0f);
    // A value of -1 stands for no chosen row.
    EXPECT_EQ(smart->getValue(), -1.0f);
    EXPECT_TRUE(std::is_sorted(smart->entries.begin(), smart->entries.end(),
                               [](const OTTagInfo& a, const OTTagInfo& b) { return a.name < b.name; }));
    EXPECT_EQ(count("PAD"), 3u);
    EXPECT_EQ(count("DARK"), 3u);
    EXPECT_EQ(result().size(), 6u);

    // A chosen tag narrows the result to the presets carrying it, and the other counts are then
    // taken over that result. PAD leaves three presets, of which one is BRIGHT and none is LEAD.
    clickEntry("PAD");
    EXPECT_EQ(result(), (std::set<std::string>{"Warm", "Glass", "Deep"}));
    EXPECT_EQ(count("PAD"), 3u);
    EXPECT_EQ(count("DARK"), 2u);  // Deep carries DARK twice and counts once
    EXPECT_EQ(count("LEAD"), 0u);
    EXPECT_EQ(count("BRIGHT"), 1u);

    // The second tag is combined with the first by intersection: Glass has PAD but not DARK, so it
    // drops out and takes the one BRIGHT count with it.
    clickEntry("DARK");
    EXPECT_EQ(result(), (std::set<std::string>{"Warm", "Deep"}));
    EXPECT_EQ(count("BRIGHT"), 0u);
    EXPECT_EQ(count("SOFT"), 2u);

    // A tag no remaining preset carries cannot be chosen.
    clickEntry("LEAD");
    EXPECT_EQ(result(), (std::set<std::string>{"Warm", "Deep"}));
    // Clicking a chosen tag again releases it. DARK alone remains, and the three presets found
    // match its count of 3 at the start.
    clickEntry("PAD");
    EXPECT_EQ(result(), (std::set<std::string>{"Warm", "Deep", "Sub"}));

    // Reset clears every selection and lists all presets with full counts.
    click(centre(buttons[4]));
    EXPECT_EQ(result().size(), 6u);
    EXPECT_EQ(count("LEAD"), 2u);
    // The selection is kept in the storage's tag list as well, so the flags there have to be
    // cleared along with the visible result.
    for (std::uint32_t k = 0; k < storage.tagCount; ++k)
        EXPECT_FALSE(storage.tagList[k].selected);
}

TEST_F(SmartListTest, ASelectedTagThatLostItsPresetsIsDroppedByTheNextFilter)
{
    view(OTPresetBrowserView::kShowTags);
    clickEntry("BASS");
    EXPECT_EQ(result(), (std::set<std::string>{"Sub"}));
    // Empties the tag's preset list behind the view's back while the tag is still selected.
    // Intersecting with it would give an empty result.
    for (std::uint32_t k = 0; k < storage.tagCount; ++k)
        if (storage.tagList[k].name == "BASS")
            storage.tagList[k].presets.clear();
    // Called directly, because another click would change the selection itself.
    smart->applyFilter();
    EXPECT_EQ(result().size(), 6u);
    for (std::uint32_t k = 0; k < storage.tagCount; ++k)
        EXPECT_FALSE(storage.tagList[k].selected);
}

TEST_F(SmartListTest, AuthorsAndFoldersAreASingleChoice)
{
    view(OTPresetBrowserView::kShowAuthors);
    EXPECT_EQ(smart->listMode, 1u);
    EXPECT_EQ(count("ANN"), 3u);
    clickEntry("BOB");
    EXPECT_EQ(result(), (std::set<std::string>{"Glass", "Square"}));
    EXPECT_EQ(smart->selectedName, "BOB");
    // A second click on the chosen author withdraws the choice, which brings back all six presets
    // and a value of -1.
    clickEntry("BOB");
    EXPECT_EQ(smart->getValue(), -1.0f);
    // This name and the one expected after an out-of-range value differ in their capitals, so the
    // comparison must keep the exact spelling.
    EXPECT_EQ(smart->selectedName, "NoThInG");
    EXPECT_EQ(result().size(), 6u);

    view(OTPresetBrowserView::kShowFolders);
    ASSERT_EQ(smart->entries.size(), 3u);
    EXPECT_EQ(smart->entries[0].name, "Bass");
    EXPECT_EQ(smart->entries[1].name, "Leads");
    EXPECT_EQ(smart->entries[2].name, "Pads");
    EXPECT_EQ(count("Pads"), 3u);
    clickEntry("Leads");
    EXPECT_EQ(result(), (std::set<std::string>{"Saw", "Square"}));
    // Three folders give rows 0 to 2. A click cannot produce row 7, so the value is set by hand
    // and setResult is called to act on it.
    smart->setValue(7.0f);  // outside the rows
    smart->setResult(nullptr);
    EXPECT_EQ(smart->selectedName, "nOtHing");
    EXPECT_EQ(result().size(), 6u);

    // Back to the cloud.
    view(OTPresetBrowserView::kShowCloud);
    EXPECT_FALSE(smart->isVisible());
    EXPECT_TRUE(browser->tagCloud->isVisible());
}

TEST_F(SmartListTest, AChosenAuthorOrFolderRedrawsTheResultList)
{
    const struct {
        int list;
        const char* entry;
    } choices[] = {{OTPresetBrowserView::kShowAuthors, "BOB"}, {OTPresetBrowserView::kShowFolders, "Leads"}};
    for (const auto& c : choices) {
        view(c.list);
        // Drawing clears the dirty state, and the assertion confirms it. A dirty result list
        // afterwards can then be put down to the click alone.
        frame->draw(canvas->context);
        ASSERT_FALSE(browser->resultList->isDirty()) << c.entry;
        clickEntry(c.entry);
        EXPECT_TRUE(browser->resultList->isDirty()) << c.entry;
    }
}

TEST_F(SmartListTest, ColumnsFollowTheEntriesAndALowViewKeepsOneRow)
{
    smart->setViewSize(CRect(370, 280, 670, 420));  // 10 rows of 14
    // Thirty entries fill three columns of 10 exactly, each 300 / 3 = 100 wide. One more opens a
    // fourth column and narrows them to 75, so entry 30 starts at 370 + 3 x 75 = 595 in the top
    // row.
    smart->entries.assign(30, OTTagInfo{});
    EXPECT_EQ(smart->rowsPerColumn(), 10);
    EXPECT_EQ(smart->columns(), 3);
    EXPECT_EQ(smart->columnWidth(), 100);
    smart->entries.resize(31);
    EXPECT_EQ(smart->columns(), 4);
    EXPECT_EQ(smart->entryRect(30), CRect(595, 280, 670, 294));
    // An empty list still reports one column, and a press on it is left unhandled because there is
    // no entry to choose.
    smart->entries.clear();
    EXPECT_EQ(smart->columns(), 1);
    smart->setVisible(true);
    CPoint p(400, 290);
    EXPECT_EQ(smart->onMouseDown(p, VSTGUI::kLButton), VSTGUI::kMouseEventNotHandled);

    // A height of 10 holds no full row of 14, so the row count is raised to 1 and the three
    // folders lie side by side. An entry keeps its full height of 14 and reaches past the view's
    // bottom at 290.
    smart->setViewSize(CRect(370, 280, 670, 290));  // lower than one row
    smart->listMode = 2;
    smart->setupTagMap();
    EXPECT_EQ(smart->rowsPerColumn(), 1);
    EXPECT_EQ(smart->columns(), 3);
    EXPECT_EQ(smart->entryRect(2), CRect(570, 280, 670, 294));
}

class SmartListRender : public SmartListTest {};

TEST_F(SmartListRender, StripesSeparatorsAndSelection)
{
    browser->setBackColor(VSTGUI::MakeCColor(20, 20, 28, 255));
    browser->prgChangeList->setVisible(false);
    smart->stripeBitmap = solid("stripe.png", 16, 14, 0x303848FFu);
    smart->columnSeparatorBitmap = solid("sep.png", 2, 10, 0x909090FFu);
    smart->selectionBitmapLeft = solid("selL.png", 4, 14, 0x2060C0FFu);
    smart->selectionBitmapMiddle = solid("selM.png", 8, 14, 0x3070D0FFu);
    smart->selectionBitmapRight = solid("selR.png", 4, 14, 0x2060C0FFu);
    smart->setViewSize(CRect(370, 280, 730, 350));  // 5 rows: 7 tags in 2 columns of 180
    view(OTPresetBrowserView::kShowTags);
    clickEntry("DARK");
    render("OTSmartListView");
    ASSERT_EQ(smart->columns(), 2);
    // Stripes on rows 0, 2, 4 from left + 1; the separator at left + 180 - 4.
    EXPECT_EQ(canvas->pixel(372, 280 + 5).red, 0x30);
    // Row 1 has no stripe, so the red 20 of the browser's back colour shows through.
    EXPECT_EQ(canvas->pixel(372, 280 + 14 + 5).red, 20);
    EXPECT_EQ(canvas->pixel(370 + 180 - 4, 280 + 14 + 5).red, 0x90);
    EXPECT_NE(canvas->pixel(370 + 180 - 4, 350 - 1).red, 0x90);  // ends 2 pixels above the bottom
    // DARK is the third tag: its row carries the selection pieces.
    const CRect dark = smart->entryRect(entry("DARK"));
    // The left piece starts one pixel inside the entry, which is why the column at its very left
    // must not show the piece's blue. The sample 100 pixels in falls on the middle piece.
    EXPECT_EQ(canvas->pixel(static_cast<int>(dark.left) + 1, static_cast<int>(dark.top) + 1).blue, 0xC0);
    EXPECT_NE(canvas->pixel(static_cast<int>(dark.left), static_cast<int>(dark.top) + 1).blue, 0xC0);
    EXPECT_EQ(canvas->pixel(static_cast<int>(dark.left) + 100, static_cast<int>(dark.top) + 12).blue, 0xD0);
}

TEST_F(SmartListRender, TagsThatCountNoPresetAreDrawnAtAlpha125)
{
    browser->setBackColor(VSTGUI::MakeCColor(20, 20, 28, 255));
    browser->prgChangeList->setVisible(false);
    OTPictureFont font;  // every glyph a solid white 10 x 10 block
    // The strip stacks one block of 10 rows for each glyph, so any character draws as solid white
    // and its brightness depends on the alpha alone.
    font.setStrip(solid("glyphs.png", 10, 10 * OTPictureFont::kGlyphCount, 0xFFFFFFFFu));
    smart->setPictureFont(&font);
    smart->setViewSize(CRect(370, 280, 730, 350));
    view(OTPresetBrowserView::kShowTags);
    clickEntry("DARK");
    render("OTSmartListViewPictureFont");
    // Over the back colour's red 20, alpha 125 of 255 gives 20 + 235 x 125 / 255 = 135.2.
    bool faint = false, full = false;
    for (std::size_t i = 0; i < smart->entries.size(); ++i) {
        const CRect r = smart->entryRect(i);
        // Takes the brightest pixel of the text area, so gaps between glyphs and the space around
        // them don't matter. An entry that counts presets must reach full white.
        int brightest = 0;
        for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y)
            for (int x = static_cast<int>(r.left) + 4; x < static_cast<int>(r.left) + 40; ++x)
                brightest = std::max(brightest, static_cast<int>(canvas->pixel(x, y).red));
        if (smart->entries[i].count == 0) {
            faint = true;
            EXPECT_NEAR(brightest, 135, 2) << smart->entries[i].name;
        } else {
            full = true;
            EXPECT_EQ(brightest, 255) << smart->entries[i].name;
        }
    }
    // Without an entry of both kinds the loop could pass while checking only one of its branches.
    EXPECT_TRUE(faint && full);
    // The font is local to the test and the view lives until TearDown, so the view must let go of
    // it first.
    smart->setPictureFont(nullptr);
}

}  // namespace
