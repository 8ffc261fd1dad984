// The settings page's picture, boxes and threshold menu against the plug-in's options and the
// preferences store, and the about page's manual button (also for a folder named with a leading
// '-' or a line break) and close-on-picture behaviour.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "EditorFixture.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "corefoundation/CFNotice.h"
#include "editor/AboutView.h"
#include "editor/OnMouseOverButton.h"
#include "editor/OnMouseOverButtonWithState.h"
#include "editor/SettingsView.h"
#include "vstgui/CDrawLog.h"
#include "vstgui/URLOpener.h"
#include "vstgui/VSTGUIDefs.h"

using VSTGUI::kLButton;

namespace {

class SettingsAndAboutTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(openWindow());
        settingsPage = static_cast<SettingsView*>(editor->getSettingsPage());
        aboutPage = static_cast<AboutView*>(editor->getAboutPage());
    }
    void TearDown() override
    {
        OTUniClientEditor::setOpener(nullptr);
        EditorFixture::TearDown();
    }
    static CPoint centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    void click(const CPoint& where)
    {
        window.mouseDown(where, kLButton);
        window.mouseUp(where, kLButton);
    }
    void openSettings() { click(CPoint(488, 28)); }
    // An install folder holding the manual; what the editor opens lands in `opened`.
    std::string installManual()
    {
        OTUniClientEditor::setOpener([this](const std::string& path) { opened.push_back(path); });
        const std::string install = std::string(getenv("PLEXIMA_INSTALL_PATH"));
        std::filesystem::create_directories(install + "Manual");
        OTRegistry("Plexima", nullptr).setkeyvalue("installpath", install.c_str());
        return install;
    }
    int stored(const char* key)
    {
        int v = -1;
        OTRegistry("Plexima", nullptr).getkeyvalue(key, &v);
        return v;
    }
    SettingsView* settingsPage = nullptr;
    AboutView* aboutPage = nullptr;
    std::vector<std::string> opened;
};

TEST_F(SettingsAndAboutTest, BoxesShowTheOptionsAndAClickSetsAndStoresThem)
{
    plugin->options.offontop.store(true);
    openSettings();
    ASSERT_TRUE(settingsPage->isVisible());
    struct Case {
        long tag;
        const char* key;
        std::atomic<bool>* option;
    };
    const Case cases[] = {
        {10002, "CCRecallLock", &plugin->options.CCRecallLock},
        {10006, "offontop", &plugin->options.offontop},
        {10013, "resetafterloadPP", &plugin->options.resetafterloadPP},
        {10018, "MIDI out", &plugin->options.midiOut},
        {10020, "globalwetmode", &plugin->options.globalwetmode},
        {10003, "dynamicsigflow", &plugin->options.dynamicsigflow},
    };
    for (const Case& c : cases) {
        OnMouseOverButtonWithState* box = settingsPage->getBox(c.tag);
        ASSERT_NE(box, nullptr) << c.key;
        const bool before = c.option->load();
        EXPECT_FLOAT_EQ(box->getValue(), before ? 1.0f : 0.0f) << c.key;
        click(centre(box->getViewSize()));
        EXPECT_EQ(c.option->load(), !before) << c.key;
        EXPECT_EQ(stored(c.key), before ? 0 : 1) << c.key;
        click(centre(box->getViewSize()));
        EXPECT_EQ(c.option->load(), before) << c.key;
        EXPECT_EQ(stored(c.key), before ? 1 : 0) << c.key;
    }
    // The editor's own option.
    OnMouseOverButtonWithState* display = settingsPage->getBox(10001);
    EXPECT_FLOAT_EQ(display->getValue(), 1.0f);
    click(centre(display->getViewSize()));
    EXPECT_FALSE(editor->getDynamicDisplay());
    EXPECT_EQ(stored("DynamicDisplay"), 0);
}

TEST_F(SettingsAndAboutTest, EachBoxStandsAtItsPlaceOnThePageAndAClickThereStoresItsKey)
{
    openSettings();
    ASSERT_TRUE(settingsPage->isVisible());
    // The page is 321 by 339 at (228, 60); each box is 19 by 15 at its place on the page, its
    // mouse area 5 pixels larger all round.
    ASSERT_EQ(settingsPage->getViewSize(), CRect(228, 60, 549, 399));
    const struct {
        long tag;
        long x, y;
        const char* key;
    } boxes[] = {
        {10001, 29, 43, "DynamicDisplay"},    {10002, 29, 67, "CCRecallLock"},  {10009, 29, 91, "ignorePrgChange"},
        {10003, 29, 115, "dynamicsigflow"},   {10012, 276, 115, "dynamicsigflowPP"},
        {10004, 29, 139, "resetafterload"},   {10013, 276, 139, "resetafterloadPP"},
        {10006, 29, 163, "offontop"},         {10015, 276, 163, "offontopPP"},
        {10014, 276, 187, "ThreshholdPP"},    {10018, 29, 211, "MIDI out"},     {10019, 276, 211, "MIDI outPP"},
        {10016, 29, 235, "syncedhoststop"},   {10017, 276, 235, "syncedhoststopPP"},
        {10010, 29, 259, "bypasslock"},       {10020, 29, 283, "globalwetmode"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.key);
        OnMouseOverButtonWithState* box = settingsPage->getBox(b.tag);
        ASSERT_NE(box, nullptr);
        const CRect place(228 + b.x, 60 + b.y, 228 + b.x + 19, 60 + b.y + 15);
        EXPECT_EQ(box->getViewSize(), place);
        EXPECT_EQ(box->getMouseableArea(), CRect(place.left - 5, place.top - 5, place.right + 5, place.bottom + 5));
        const float before = box->getValue();
        click(centre(place));
        EXPECT_EQ(box->getValue(), 1.0f - before);
        EXPECT_EQ(stored(b.key), before == 0.0f ? 1 : 0);
    }
}

TEST_F(SettingsAndAboutTest, EachPageShowsItsWholePictureFromThePagesCorner)
{
    // Opened from the settings button and the about area, closed by the close button and a
    // click on the picture; the page's place in the window.
    const struct {
        CPoint opener;
        CPoint closer;
        const char* picture;
        CRect page;
    } pages[] = {
        {CPoint(488, 28), CPoint(228 + 160, 60 + 297), "Settings BG.png", CRect(228, 60, 549, 399)},
        {CPoint(60, 40), CPoint(175 + 50, 80 + 50), "About BG.png", CRect(175, 80, 624, 409)},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.picture);
        click(p.opener);
        drawLog().clear();
        window.repaintAll();
        std::vector<std::pair<CRect, CPoint>> drawn;
        for (const VSTGUI::CDrawLogEntry& d : drawLog().bitmapDraws(p.picture))
            drawn.emplace_back(d.rect, d.offset);
        EXPECT_EQ(drawn, (std::vector<std::pair<CRect, CPoint>>{{p.page, CPoint(0, 0)}}));
        click(p.closer);
    }
}

TEST_F(SettingsAndAboutTest, ThresholdRowsAndTheRowShownAreTheTruncatedProducts)
{
    OTOptionMenu* menu = settingsPage->getThresholdMenu();
    settingsPage->syncGui();
    EXPECT_FLOAT_EQ(menu->getValue(), 1.0f);  // 0.01 shows "2%"
    struct Case {
        int row;
        float threshold;
    };
    // The row's value strip stands 53 by 13 at (29, 189) on the page at (228, 60).
    openSettings();
    drawLog().clear();
    window.repaintAll();
    const auto strips = drawLog().bitmapDraws("Settings VAL Threshold.png");
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].rect, CRect(257, 249, 310, 262));
    // Each row chosen is shown again on the same row.
    for (Case c : {Case{0, 0.0f}, Case{1, 0.01f}, Case{4, 0.04f}}) {
        menu->setValue(static_cast<float>(c.row));
        settingsPage->valueChanged(menu);
        EXPECT_FLOAT_EQ(plugin->getKnobThreshold(), c.threshold) << c.row;
        menu->setValue(0.0f);
        settingsPage->syncGui();
        EXPECT_FLOAT_EQ(menu->getValue(), static_cast<float>(c.row)) << c.row;
    }
}

TEST_F(SettingsAndAboutTest, TheMenuAndTheCloseButtonAnswerOutToTheirMouseAreasEdgesOnly)
{
    // On the page at (228, 60): the threshold menu 53 x 13 at (29, 189), its mouse area 2 wider
    // each side and 5 taller: window 255..312 by 244..267; the close button 59 x 15 at
    // (131, 290), its area 7 larger all round: window 352..425 by 343..372 (edges count).
    OTOptionMenu* menu = settingsPage->getThresholdMenu();
    const struct {
        CPoint where;
        bool opensMenu, closesPage;
    } presses[] = {
        {CPoint(255, 244), true, false}, {CPoint(312, 267), true, false},  {CPoint(254, 255), false, false},
        {CPoint(313, 255), false, false}, {CPoint(283, 243), false, false}, {CPoint(283, 268), false, false},
        {CPoint(352, 343), false, true},  {CPoint(425, 372), false, true},  {CPoint(351, 357), false, false},
        {CPoint(426, 357), false, false}, {CPoint(388, 342), false, false}, {CPoint(388, 373), false, false},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(testing::Message() << p.where.x << "," << p.where.y);
        if (!settingsPage->isVisible())
            openSettings();
        ASSERT_TRUE(settingsPage->isVisible());
        click(p.where);
        EXPECT_EQ(menu->isOpen, p.opensMenu);
        EXPECT_EQ(settingsPage->isVisible(), !p.closesPage);
        if (menu->isOpen)
            menu->looseFocus();
    }
}

TEST_F(SettingsAndAboutTest, CloseButtonHidesThePageAndReopeningShowsOptionsAsTheyAreThen)
{
    openSettings();
    click(CPoint(228 + 160, 60 + 297));
    EXPECT_FALSE(settingsPage->isVisible());
    EXPECT_EQ(frame()->getModalControl(), nullptr);
    plugin->options.bypasslock.store(true);
    openSettings();
    EXPECT_TRUE(settingsPage->isVisible());
    EXPECT_FLOAT_EQ(settingsPage->getBox(10010)->getValue(), 1.0f);
    window.tick();
    window.repaintAll();
    const std::string png = ::testing::TempDir() + "settings_page.png";
    ASSERT_TRUE(window.writePNG(png));
    std::cout << "rendered " << png << std::endl;
    // Closing the window with the page out of the window's views loses nothing (sanitizer tree).
    click(CPoint(228 + 160, 60 + 297));
    window.closeEditor();
}

TEST_F(SettingsAndAboutTest, AboutClosesOnItsPictureNotOnTheManualButton)
{
    const std::string install = installManual();

    click(CPoint(60, 40));  // the about area
    ASSERT_TRUE(aboutPage->isVisible());
    EXPECT_EQ(aboutPage->getVersionDisplay()->getLabel(), "1.7.0");
    click(centre(aboutPage->getManualButton()->getViewSize()));
    EXPECT_TRUE(aboutPage->isVisible());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], install + "Manual/");
    click(CPoint(175 + 50, 80 + 50));
    EXPECT_FALSE(aboutPage->isVisible());
}

TEST_F(SettingsAndAboutTest, TheManualOpensFromTheButtonsOwnCornersAndNotAPixelOutside)
{
    const std::string install = installManual();

    // The page at (175, 80), the button 74 x 153 at (369, 163) on it: window 544..618 by 243..396,
    // the far edges taken as the kit's presses take them.
    const std::pair<CPoint, bool> presses[] = {
        {CPoint(544, 243), true},  {CPoint(618, 396), true},  {CPoint(544, 396), true},
        {CPoint(543, 300), false}, {CPoint(619, 300), false}, {CPoint(580, 242), false},
        {CPoint(580, 397), false},
    };
    for (const auto& [where, opens] : presses) {
        opened.clear();
        if (!aboutPage->isVisible())
            click(CPoint(60, 40));  // the about area
        ASSERT_TRUE(aboutPage->isVisible());
        click(where);
        EXPECT_EQ(opened.size(), opens ? 1u : 0u) << where.x << "," << where.y;
        EXPECT_EQ(aboutPage->isVisible(), opens) << where.x << "," << where.y;
    }
}

TEST_F(SettingsAndAboutTest, AMissingManualFolderIsToldOnceWithItsPath)
{
    std::vector<std::string> notices;
    OTUniClientEditor::setOpener([&](const std::string& path) { opened.push_back(path); });
    // A fresh install folder: the manual was never put there.
    const std::string install = std::string(getenv("PLEXIMA_INSTALL_PATH"));
    OTRegistry("Plexima", nullptr).setkeyvalue("installpath", install.c_str());
    CFNotice::setSink([&](const CFNoticeRequest& request) {
        notices.push_back(request.text);
        return CFNoticeAnswer::OK;
    });
    click(CPoint(60, 40));  // the about area
    const bool shown = aboutPage->isVisible();
    if (shown) {
        click(centre(aboutPage->getManualButton()->getViewSize()));
        click(centre(aboutPage->getManualButton()->getViewSize()));
    }
    CFNotice::setSink(nullptr);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("\"" + install + "Manual/\""), std::string::npos) << notices[0];
}

TEST_F(SettingsAndAboutTest, AManualFolderNamedWithALeadingDashOrALineBreakStillOpens)
{
    // What the desktop's opener is started with, past the opener's own checks.
    std::vector<std::string> started;
    URLOpener::setLauncher([&](const std::string& target) {
        started.push_back(target);
        return true;
    });
    const std::string base = std::string(getenv("PLEXIMA_INSTALL_PATH")) + "odd/";
    std::filesystem::create_directories(base);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(base);
    struct Case {
        std::string installPath;  // as the settings hold it
        std::string opened;       // what the opener gets
    };
    const Case cases[] = {
        // A relative install folder whose name the opener would take for an option.
        {"-p/", base + "-p/Manual/"},
        // A line break, which the opener takes only as a URI's escape.
        {base + "line\nbreak/", "file://" + base + "line%0Abreak/Manual/"},
    };
    click(CPoint(60, 40));  // the about area
    const bool shown = aboutPage->isVisible();
    for (const Case& c : cases) {
        if (!shown)
            break;
        std::filesystem::create_directories(c.installPath + "Manual");
        OTRegistry("Plexima", nullptr).setkeyvalue("installpath", c.installPath.c_str());
        started.clear();
        click(centre(aboutPage->getManualButton()->getViewSize()));
        EXPECT_EQ(started, std::vector<std::string>{c.opened}) << c.installPath;
    }
    std::filesystem::current_path(before);
    URLOpener::setLauncher(nullptr);
    ASSERT_TRUE(shown);
}

}  // namespace
