// The preset tag cloud, driven through the frame with the fake run-loop clock: word texts, size
// classes over a spread of counts, selected words first between brackets, the glide from the
// previous places over the idle ticks, the hover pulse and its alpha, the lines' width rule and
// offsets, and the ring layout's classes and columns.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetResultList.h"
#include "OTLib/views/OTPresetTagCloud.h"
#include "vstgui/CDrawLog.h"

namespace {

using namespace browsertest;

// Twelve presets whose tags are carried 12, 8, 5, 4, 4, 3, 2 and once.
std::vector<PresetSpec> spreadPresets()
{
    std::vector<PresetSpec> p;
    const char* fourth[12] = {"GLASSY", "GLASSY", "HARD", "ATMOSPHERICPADS", "X", "", "", "", "", "", "", ""};
    for (int i = 0; i < 12; ++i) {
        char path[32];
        std::snprintf(path, sizeof(path), "Bank/P%02d.otpg", i);
        p.push_back({path, "Ann",
                     {"AMBIENT", i < 8 ? "BRIGHT" : "CLEAN", i < 5 ? "DARK" : (i < 9 ? "EPIC" : "FAT"), fourth[i]},
                     0});
    }
    return p;
}

class TagCloudTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        makeFrame(740, 540);
    }

    // A cloud in a browser of its own (the browser gives the result list).
    void makeCloud(const CRect& r)
    {
        browser = new OTPresetBrowserView(CRect(0, 0, 740, 540), nullptr, 0, frame, &storage, true);
        browser->getControlByTag(OTPresetBrowserView::kTagCloud)->setVisible(false);
        cloud = new OTPresetTagCloud(r, browser, 40, frame, &storage, browser);
        browser->addControl(cloud, static_cast<int>(r.left), static_cast<int>(r.top));
        // Only the cloud shows; the hidden result list still takes the filter's result.
        for (const auto& e : browser->getEntries())
            if (e.control != cloud)
                e.control->setVisible(false);
        browser->setBackColor(VSTGUI::MakeCColor(20, 20, 28, 255));
        frame->addView(browser);
        cloud->initalSetup();
        cloud->applyFilter();
        cloud->setFont_Col_Sizes(VSTGUI::kSystemFont, VSTGUI::kWhiteCColor, 9, 11, 13, 16, 20);
    }

    // The tags of the storage set by hand: name and preset count.
    void tags(const std::vector<std::pair<std::string, int>>& list)
    {
        storage.tagList.clear();
        for (const auto& [name, n] : list) {
            OTTagListEntry e;
            e.name = name;
            for (int k = 0; k < n; ++k)
                e.presets.push_back(static_cast<std::uint32_t>(k));
            storage.tagList.push_back(e);
        }
        storage.tagCount = static_cast<std::uint32_t>(list.size());
    }

    // n tags TAGNAME00, TAGNAME01, ... carried 50, 49, ... times.
    static std::string numbered(int k)
    {
        char name[24];
        std::snprintf(name, sizeof(name), "TAGNAME%02d", k);
        return name;
    }
    void numberedTags(int n)
    {
        std::vector<std::pair<std::string, int>> list;
        for (int k = 0; k < n; ++k)
            list.emplace_back(numbered(k), 50 - k);
        tags(list);
    }

    // Draws the frame, recording what was drawn where.
    void drawLogged(VSTGUI::CDrawLog& log)
    {
        log.clear();
        canvas->context->setDrawLog(&log);
        frame->draw(canvas->context);
        canvas->context->setDrawLog(nullptr);
    }

    const OTTagInfo& word(const std::string& name) const
    {
        for (const OTTagInfo& w : cloud->words)
            if (w.name == name)
                return w;
        ADD_FAILURE() << name;
        return cloud->words.front();
    }
    int sizeClass(const std::string& name) const
    {
        for (const auto& r : cloud->drawList)
            if (cloud->words[static_cast<std::size_t>(r.index)].name == name)
                return r.sizeClass;
        return -1;
    }
    CPoint centre(const CRect& r) const { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    OTPresetBrowserView* browser = nullptr;
    OTPresetTagCloud* cloud = nullptr;
};

TEST_F(TagCloudTest, WordTextsAndSizeClassesFollowTheCounts)
{
    library(spreadPresets());
    makeCloud(CRect(20, 20, 620, 320));
    EXPECT_EQ(word("ATMOSPHERIC.").count, 1u);  // 15 characters: 11 and a point
    EXPECT_EQ(word("1").count, 1u);  // the one-letter tag X shows its count
    cloud->setupListView();
    // The most used tag is the class-4 word in the middle.
    const OTTagInfo& ambient = word("AMBIENT");
    EXPECT_EQ(sizeClass("AMBIENT"), 4);
    EXPECT_EQ(ambient.rect, CRect(20 + 300 - 52, 20 + 150 - 16, 20 + 300 - 52 + 105, 20 + 150 - 16 + 20));
    // Classes never grow along the drawing order and the counts order it.
    for (std::size_t k = 1; k < cloud->drawList.size(); ++k) {
        EXPECT_LE(cloud->drawList[k].sizeClass, cloud->drawList[k - 1].sizeClass);
        EXPECT_LE(cloud->drawList[k].count, cloud->drawList[k - 1].count);
    }
    EXPECT_EQ(sizeClass("BRIGHT"), 3);
    EXPECT_EQ(sizeClass("DARK"), 3);
    EXPECT_LE(sizeClass("HARD"), sizeClass("BRIGHT"));
    // Lines are centred: BRIGHT starts the first class-3 line 56 above the middle.
    EXPECT_EQ(word("BRIGHT").rect.top, 20 + 150 - 56);
    EXPECT_EQ(word("BRIGHT").rect.height(), 16);

    // Expansion spreads the words outward and keeps them inside left and right.
    CRect before = word("BRIGHT").rect;
    cloud->tryToExpand();
    EXPECT_LE(word("BRIGHT").rect.top, before.top);
    for (const auto& r : cloud->drawList) {
        const OTTagInfo& w = cloud->words[static_cast<std::size_t>(r.index)];
        EXPECT_GT(w.rect.left, 20);
        EXPECT_LT(w.rect.right, 620);
    }
}

TEST_F(TagCloudTest, LongNamesAreCutAndOneLetterNamesShowTheirCount)
{
    tags({{"TWELVELETTER", 4}, {"THIRTEENCHARS", 3}, {"AB", 2}, {"Q", 5}});
    makeCloud(CRect(20, 20, 620, 320));
    std::vector<std::string> texts;
    for (const OTTagInfo& w : cloud->words)
        texts.push_back(w.name);
    EXPECT_EQ(texts, (std::vector<std::string>{"TWELVELETTER", "THIRTEENCHA.", "AB", "5"}));
}

// A word spanning the view but for a gap g on its left is moved left one step per band
// boundary it lies beyond: g <= 5 stays; g <= 20 steps 1 over g bands; above, the step doubles
// and the count halves until the count before halving is at most 41.
TEST_F(TagCloudTest, ExpansionStepsFollowTheGapToTheEdge)
{
    tags({{"WIDE", 3}});
    makeCloud(CRect(20, 20, 320, 320));  // centre 170, 150 from each edge
    const struct
    {
        int gap;
        int left;
    } cases[] = {
        {4, 24}, {5, 25},  // too close to move
        {6, 21},           // step 1, bands of 25: boundaries 145 .. 45, five moves
        {20, 21},          // step 1, bands of 7: stops one pixel inside the edge
        {41, 21},          // step 2, 20 bands of 7
        {100, 40},         // step 8, 12 bands of 12: ten boundaries lie right of the word
    };
    for (const auto& c : cases) {
        cloud->words[0].visible = true;
        cloud->words[0].rect = CRect(20 + c.gap, 22, 318, 318);  // 2 from the other edges: they stay
        cloud->tryToExpand();
        EXPECT_EQ(cloud->words[0].rect, CRect(c.left, 22, c.left + 298 - c.gap, 318)) << c.gap;
    }
}

TEST_F(TagCloudTest, SystemFontsResetTheFontStyleAndLeaveTheControlStyle)
{
    library(spreadPresets());
    makeCloud(CRect(20, 20, 620, 320));
    cloud->setStyle(1 | 8);  // a control with a drop shadow
    cloud->fontStyle = VSTGUI::kBoldFace | VSTGUI::kItalicFace;
    cloud->setFont_Col_Sizes(VSTGUI::kSystemFont, VSTGUI::kWhiteCColor, 9, 11, 13, 16, 20);
    EXPECT_EQ(cloud->getStyle(), 9);
    EXPECT_EQ(cloud->fontStyle, 0);
    EXPECT_FALSE(cloud->usePictureFonts);
}

TEST_F(TagCloudTest, AClickSelectsAWordFirstAndHidesTagsTheResultLacks)
{
    library(spreadPresets());
    makeCloud(CRect(20, 20, 620, 320));
    cloud->updateCloud();
    click(centre(word("BRIGHT").rect));
    EXPECT_EQ(cloud->selectedTagCount, 1);
    EXPECT_EQ(cloud->flashCounter, 19);
    EXPECT_EQ(storage.resultIndices.size(), 8u);
    EXPECT_EQ(cloud->words[static_cast<std::size_t>(cloud->drawList.front().index)].name, "BRIGHT");
    EXPECT_EQ(sizeClass("BRIGHT"), 4);
    EXPECT_FALSE(word("CLEAN").visible);
    EXPECT_FALSE(word("FAT").visible);
    EXPECT_TRUE(word("DARK").visible);
    for (const auto& r : cloud->drawList) {
        if (cloud->words[static_cast<std::size_t>(r.index)].name == "EPIC") {
            EXPECT_EQ(r.count, 3u);  // presets 5 to 7 of the eight
        }
    }
    // Deselecting the last tag restores every count and lists all presets.
    for (int i = 0; i < 19; ++i)
        frame->idle();
    click(centre(word("BRIGHT").rect));
    EXPECT_EQ(cloud->selectedTagCount, 0);
    EXPECT_EQ(storage.resultIndices.size(), 12u);
    EXPECT_TRUE(word("CLEAN").visible);
    // A click on no word is not taken.
    CPoint corner(22, 22);
    EXPECT_EQ(cloud->onMouseDown(corner, VSTGUI::kLButton), VSTGUI::kMouseEventNotHandled);
    // A double click toggles the mode.
    cloud->onMouseDown(corner, VSTGUI::kLButton | VSTGUI::kDoubleClick);
    EXPECT_EQ(cloud->cloudMode, 1);
}

TEST_F(TagCloudTest, WordsGlideFromTheirPreviousPlacesOverTheIdleTicks)
{
    library(spreadPresets());
    makeCloud(CRect(20, 20, 620, 320));
    cloud->updateCloud();
    const CRect old = word("BRIGHT").rect;
    click(centre(old));
    const CRect now = word("BRIGHT").rect;
    const CRect previous = word("BRIGHT").previousRect;
    EXPECT_EQ(previous.left, old.left);
    EXPECT_EQ(previous.top, old.top);
    ASSERT_FALSE(old.rectOverlap(now));
    VSTGUI::CDrawLog log;
    canvas->context->setDrawLog(&log);
    // Where BRIGHT is drawn on each of the next idle ticks.
    std::vector<CRect> drawn;
    for (int i = 0; i < 21; ++i) {
        log.clear();
        frame->draw(canvas->context);
        const auto texts = log.textDraws("BRIGHT");
        ASSERT_EQ(texts.size(), 1u);
        drawn.push_back(texts[0].rect);
        frame->idle();
    }
    canvas->context->setDrawLog(nullptr);
    EXPECT_EQ(drawn.front(), previous);  // t = 1: the old place
    EXPECT_EQ(drawn[19], now);          // the glide is over after 19 ticks
    EXPECT_EQ(drawn[20], now);
    // In between the word travels toward its new place without turning back.
    for (std::size_t i = 1; i < 19; ++i) {
        EXPECT_GE(std::abs(drawn[i - 1].left - now.left), std::abs(drawn[i].left - now.left));
        EXPECT_GE(std::abs(drawn[i - 1].top - now.top), std::abs(drawn[i].top - now.top));
    }
    EXPECT_NE(drawn[9], previous);
    EXPECT_NE(drawn[9], now);
    // Tick i shows the word (19 - i) / 19 cubed of the way back: t = ((19 - i) x 0.05263158)^3.
    for (int i = 1; i < 19; ++i) {
        const double t = std::pow((19 - i) * 0.05263158, 3.0);
        EXPECT_NEAR(drawn[i].left, now.left + std::trunc((previous.left - now.left) * t), 1.0) << i;
        EXPECT_NEAR(drawn[i].top, now.top + std::trunc((previous.top - now.top) * t), 1.0) << i;
    }
}

TEST_F(TagCloudTest, TheWordUnderTheMousePulsesWithTheFrameClock)
{
    library(spreadPresets());
    makeCloud(CRect(20, 20, 620, 320));
    cloud->updateCloud();
    const OTTagInfo& dark = word("DARK");
    frame->setCurrentMouseState(true, centre(dark.rect), 0);
    std::set<int> phases;
    for (int i = 0; i < 10; ++i) {
        clock.advanceMs(13);
        frame->idle();
        EXPECT_EQ(cloud->hoveredTag, static_cast<int>(dark.index));
        EXPECT_EQ(cloud->pulsePhase, static_cast<int>(frame->getClock() % 100) / 10);
        phases.insert(cloud->pulsePhase);
    }
    EXPECT_GE(phases.size(), 5u);
    frame->setCurrentMouseState(true, CPoint(25, 25), 0);
    frame->idle();
    EXPECT_EQ(cloud->hoveredTag, -1);
}

// The word under the mouse is drawn with alpha 255 - 10 x the pulse phase, the tenths of the
// frame clock's current 100 ms; every other word stays opaque.
TEST_F(TagCloudTest, TheHoveredWordIsDrawnFainterByTenPerPulsePhase)
{
    library(spreadPresets());
    makeCloud(CRect(20, 20, 620, 320));
    cloud->updateCloud();
    frame->setCurrentMouseState(true, centre(word("DARK").rect), 0);
    VSTGUI::CDrawLog log;
    std::set<int> alphas;
    for (int i = 0; i < 10; ++i) {
        clock.advanceMs(13);
        frame->idle();
        const int phase = static_cast<int>(frame->getClock() % 100) / 10;
        drawLogged(log);
        const auto dark = log.textDraws("DARK");
        ASSERT_EQ(dark.size(), 1u);
        EXPECT_EQ(dark[0].alpha, 255 - 10 * phase) << "clock " << frame->getClock();
        alphas.insert(dark[0].alpha);
        const auto bright = log.textDraws("BRIGHT");
        ASSERT_EQ(bright.size(), 1u);
        EXPECT_EQ(bright[0].alpha, 255);
    }
    EXPECT_GE(alphas.size(), 5u);
}

// The eight smallest lines, one word of 135 each in a view 300 tall: each starts at its own
// offset from the middle, 13 (the class-2 height) tall, centred across.
TEST_F(TagCloudTest, TheSmallestLinesSitAtTheirOwnOffsetsFromTheMiddle)
{
    numberedTags(20);
    makeCloud(CRect(20, 20, 320, 320));
    cloud->setupListView();
    VSTGUI::CDrawLog log;
    drawLogged(log);
    // The middle word, two class-3 lines, two flanks, two class-2 and two class-1 lines come first.
    const int offsets[8] = {-28, 16, -102, 90, -114, 102, -126, 114};
    for (int line = 0; line < 8; ++line) {
        const std::string name = numbered(9 + line);
        EXPECT_EQ(sizeClass(name), 0) << name;
        const auto drawn = log.textDraws(name);
        ASSERT_EQ(drawn.size(), 1u) << name;
        EXPECT_EQ(drawn[0].rect, CRect(20 + 82, 20 + 150 + offsets[line], 20 + 82 + 135, 20 + 150 + offsets[line] + 13))
            << name;
    }
}

TEST_F(TagCloudTest, MoreThanEightSmallLinesCollapseIntoTheMiddle)
{
    numberedTags(40);
    makeCloud(CRect(20, 20, 320, 320));  // 300 wide: one word of 135 per line
    cloud->setupListView();
    int collapsed = 0;
    for (const auto& r : cloud->drawList) {
        const OTTagInfo& w = cloud->words[static_cast<std::size_t>(r.index)];
        if (w.rect.isEmpty()) {
            ++collapsed;
            EXPECT_EQ(w.rect, CRect(170, 170, 170, 170));
        }
    }
    EXPECT_EQ(collapsed, 40 - 17);
    // The collapsed words are neither drawn nor taken by a click on the middle.
    const std::vector<OTTagInfo> before = cloud->words;
    CPoint middle(170, 170);
    cloud->onMouseDown(middle, VSTGUI::kLButton);
    for (std::uint32_t k = 0; k < storage.tagCount; ++k) {
        if (before[k].rect.isEmpty()) {
            EXPECT_FALSE(storage.tagList[k].selected);
        }
    }
}

TEST_F(TagCloudTest, AWordAsWideAsTheRestOfTheLineDoesNotJoinIt)
{
    // 280 wide: class-3 lines hold 150 pixels, ten characters of 15.
    tags({{"CENTRE", 9}, {"TENLETTERS", 8}, {"NINELETTE", 7}});
    makeCloud(CRect(20, 20, 300, 320));
    cloud->setupListView();
    EXPECT_EQ(sizeClass("TENLETTERS"), 2);  // left flank: no class-3 line took it
    EXPECT_EQ(word("TENLETTERS").rect.right, word("CENTRE").rect.left);
    EXPECT_EQ(word("TENLETTERS").rect.top, 20 + 150 - 10);  // the flanks sit 10 above the middle
    tags({{"CENTRE", 9}, {"NINELETTE", 8}});
    cloud->initalSetup();
    cloud->applyFilter();
    cloud->setupListView();
    EXPECT_EQ(sizeClass("NINELETTE"), 3);
}

TEST_F(TagCloudTest, TheRingLayoutStepsThroughTheClassesByFifths)
{
    std::vector<std::pair<std::string, int>> ten;
    for (int k = 0; k < 10; ++k)
        ten.emplace_back("RING" + std::to_string(k), 20 - k);
    tags(ten);
    makeCloud(CRect(20, 20, 620, 320));
    for (OTTagInfo& w : cloud->words)
        w.rect = CRect(1, 2, 3, 4);
    cloud->setupTextSpiral();
    std::vector<int> classes;
    for (const auto& r : cloud->drawList) {
        classes.push_back(r.sizeClass);
        const OTTagInfo& w = cloud->words[static_cast<std::size_t>(r.index)];
        EXPECT_FALSE(w.rect.isEmpty()) << w.name;
        EXPECT_EQ(w.previousRect, CRect(1, 2, 3, 4));
    }
    EXPECT_EQ(classes, (std::vector<int>{4, 4, 4, 3, 3, 2, 2, 1, 1, 0}));
    // The middle word is centred on the view.
    const OTTagInfo& middle = word("RING0");
    EXPECT_NEAR((middle.rect.left + middle.rect.right) / 2.0, 320.0, 1.0);
    EXPECT_EQ(middle.rect.top, 20 + 150 - 10);
}

TEST_F(TagCloudTest, TheRingLayoutKeepsOneClassForFewOrManyWords)
{
    tags({{"ONE", 4}, {"TWO", 3}, {"THREE", 2}, {"FOUR", 1}});
    makeCloud(CRect(20, 20, 620, 320));
    cloud->setupTextSpiral();
    for (const auto& r : cloud->drawList)
        EXPECT_EQ(r.sizeClass, 4);
    std::vector<std::pair<std::string, int>> many;
    for (int k = 0; k < 51; ++k)
        many.emplace_back("W" + std::to_string(k), 60 - k);
    tags(many);
    cloud->initalSetup();
    cloud->applyFilter();
    cloud->setupTextSpiral();
    for (const auto& r : cloud->drawList)
        EXPECT_EQ(r.sizeClass, 4);
}

// The ring's right column: every word starts 8 pixels right of the ring and steps down by its
// height and 15; the words after a ring's first right-column word are one pixel narrower than
// measured (the kit's width at the word's size, plus 5).
TEST_F(TagCloudTest, TheRingsRightColumnKeepsOneLeftEdge)
{
    std::vector<std::pair<std::string, int>> many;
    std::set<std::string> names;
    for (int k = 0; k < 60; ++k) {  // more than 50 words: every word in class 4
        many.emplace_back("R" + std::to_string(k), 100 - k);
        names.insert(many.back().first);
    }
    tags(many);
    makeCloud(CRect(20, 20, 720, 520));
    cloud->setupTextSpiral();
    VSTGUI::CDrawLog log;
    drawLogged(log);
    // A word is measured at the size it is drawn with: 20, one less on each later ring.
    auto measured = [this](const VSTGUI::CDrawLogEntry& e) {
        canvas->context->setFont(VSTGUI::kSystemFont, e.rect.height(), 0);
        return canvas->context->getStringWidthUTF8(e.text.c_str()) + 5;
    };
    std::vector<VSTGUI::CDrawLogEntry> drawn;
    for (const auto& e : log.getEntries())
        if (e.kind == VSTGUI::CDrawLogEntry::kText && names.count(e.text))
            drawn.push_back(e);
    ASSERT_FALSE(drawn.empty());
    ASSERT_EQ(drawn.front().text, "R0");
    // The first ring's right column starts at the middle word's right + 8, its first word as
    // wide as measured.
    const CRect middle = drawn.front().rect;
    const auto first = std::find_if(drawn.begin(), drawn.end(), [&](const VSTGUI::CDrawLogEntry& e) {
        return e.rect.left > middle.right && e.rect.top < middle.bottom && e.rect.bottom > middle.top;
    });
    ASSERT_NE(first, drawn.end());
    EXPECT_EQ(first->rect.left, middle.right + 8);
    EXPECT_EQ(first->rect.width(), measured(*first));
    // Each word drawn right below the one before it (a step down by its height and 15) keeps
    // that word's left edge and is drawn one pixel narrower than measured.
    int steps = 0;
    for (std::size_t k = 1; k < drawn.size(); ++k) {
        const CRect& a = drawn[k - 1].rect;
        const CRect& b = drawn[k].rect;
        if (b.top != a.top + b.height() + 15 || std::abs(b.left - a.left) > 1)
            continue;
        ++steps;
        EXPECT_EQ(b.left, a.left) << drawn[k].text;
        EXPECT_EQ(b.width(), measured(drawn[k]) - 1) << drawn[k].text;
    }
    EXPECT_GE(steps, 3);
}

TEST_F(TagCloudTest, ARingWordBeyondTheWidthMovesTheRingLeft)
{
    tags({{"ABCD", 3}, {"VERYLONGWORDHERE", 2}});
    makeCloud(CRect(20, 20, 120, 220));  // 100 wide
    cloud->setupTextSpiral();
    const CRect& middle = word("ABCD").rect;
    const CRect& wide = word("VERYLONGWOR.").rect;
    EXPECT_EQ(wide.left, middle.left - 16);
    EXPECT_GT(wide.right, 120);
    EXPECT_EQ(wide.bottom, middle.top - 18);
}

class TagCloudRender : public TagCloudTest {};

TEST_F(TagCloudRender, RingLayout)
{
    library(spreadPresets());
    makeCloud(CRect(20, 20, 620, 320));
    cloud->setupTextSpiral();
    render("OTPresetTagCloudRing");
    // Every word lies inside the view.
    for (const auto& r : cloud->drawList) {
        const CRect& w = cloud->words[static_cast<std::size_t>(r.index)].rect;
        EXPECT_GE(w.left, 20);
        EXPECT_LE(w.right, 620);
    }
}

TEST_F(TagCloudRender, SelectedWordBetweenBrackets)
{
    library(spreadPresets());
    makeCloud(CRect(20, 20, 620, 320));
    cloud->bracketLeftLarge = solid("bl.png", 6, 20, 0xF0C000FFu);
    cloud->bracketRightLarge = solid("br.png", 6, 20, 0x00C0F0FFu);
    cloud->bracketLeft = solid("sl.png", 4, 16, 0xF0C000FFu);
    cloud->bracketRight = solid("sr.png", 4, 16, 0x00C0F0FFu);
    cloud->updateCloud();
    click(centre(word("BRIGHT").rect));
    click(centre(word("DARK").rect));
    for (int i = 0; i < 19; ++i)
        frame->idle();
    render("OTPresetTagCloud");
    // The class-4 selected word: large brackets on both sides, at its top.
    const CRect big = word(cloud->words[static_cast<std::size_t>(cloud->drawList[0].index)].name).rect;
    EXPECT_EQ(canvas->pixel(static_cast<int>(big.left) - 3, static_cast<int>(big.top) + 10).red, 0xF0);
    EXPECT_EQ(canvas->pixel(static_cast<int>(big.right) + 3, static_cast<int>(big.top) + 10).blue, 0xF0);
    // The second selected word (class 3): small brackets one pixel lower.
    const CRect small = word(cloud->words[static_cast<std::size_t>(cloud->drawList[1].index)].name).rect;
    EXPECT_EQ(canvas->pixel(static_cast<int>(small.left) - 2, static_cast<int>(small.top) + 1).red, 0xF0);
    EXPECT_NE(canvas->pixel(static_cast<int>(small.left) - 2, static_cast<int>(small.top)).red, 0xF0);
}

}  // namespace
