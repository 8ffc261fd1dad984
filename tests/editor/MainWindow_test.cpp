// The main window on a real plug-in: where open places the slot strips, the global controls and
// the library; the pages it restores; and what the controls do when a person uses them (page
// switches with their undo, the Vedorave toggle, history ends, preset stepping, each slot's
// preset menu, bypass records, effects dragged from the library and slots dragged onto one
// another); and a slot's dim overlay, active indicator, ring and bypass button painted as the
// slot changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "OTLib/base/OTDynamicWriteChunk.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTDragImage.h"
#include "OTLib/gui/OTKnob.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTViewContainer.h"
#include "editor/CasetteBackground.h"
#include "editor/EditView.h"
#include "editor/ImageGreyOut.h"
#include "engine/KnobEngine.h"
#include "engine/OTCommandBase.h"
#include "engine/UndoManager.h"
#include "vstgui/CDrawLog.h"
#include "vstgui/VSTGUIDefs.h"

namespace fs = std::filesystem;
using VSTGUI::kLButton;

namespace {

class MainWindowTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(openWindow());
    }
    // The nth main-page control with a tag (creation order).
    OTControl* control(long tag, int nth = 0)
    {
        for (OTControl* c : editor->getMainControls())
            if (c->getTag() == tag && nth-- == 0)
                return c;
        return nullptr;
    }
    CRect rectOf(long tag, int nth = 0)
    {
        OTControl* c = control(tag, nth);
        return c ? c->getViewSize() : CRect();
    }
    int slotType(int s) { return plugin->getSlot(s).getEffect()->type; }
    UndoManager& history() { return plugin->getUndoManager(); }
    std::string lastCommand()
    {
        const std::size_t n = history().getCount();
        return n ? history().getCommand(n - 1)->getName() : "";
    }
    void click(const CPoint& where)
    {
        window.mouseDown(where, kLButton);
        window.mouseUp(where, kLButton);
    }
    // Presses at from, moves in steps to to and releases there.
    void drag(CPoint from, CPoint to)
    {
        window.mouseDown(from, kLButton);
        for (int k = 1; k <= 4; ++k)
            window.mouseMoved(CPoint(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4), kLButton);
        window.mouseUp(to, kLButton);
    }
    static CPoint centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // The pixels of an area as the window shows them after the pointer went to `where` and an
    // idle (the one that lights a library entry has it painted).
    std::vector<VSTGUI::CColor> pixelsAfterMove(const CPoint& where, const CRect& area)
    {
        window.mouseMoved(where, 0);
        window.tick();
        return pixelsOf(area);
    }
    // A point of a slot's cassette that no control over it covers (its preset row lies below).
    CPoint grip(int slot)
    {
        const CRect& r = editor->getCassetteRect(slot);
        return CPoint((r.left + r.right) / 2, r.top + 12);
    }
    bool allMainVisible()
    {
        for (OTControl* c : editor->getMainControls())
            if (!c->isVisible())
                return false;
        return true;
    }
    bool noMainVisible()
    {
        for (OTControl* c : editor->getMainControls())
            if (c->isVisible())
                return false;
        return true;
    }
    std::string contentFolder() { return std::string(getenv("HOME")) + "/Documents/Orvik Tone/Plexima/"; }
};

TEST_F(MainWindowTest, MainControlsAreKeptInCreationOrder)
{
    const auto& controls = editor->getMainControls();
    ASSERT_EQ(controls.size(), 123u);
    std::vector<long> expected{10};
    for (int s = 0; s < 8; ++s) {
        const long bypass = 12 + 29 * s + 5;
        for (long t : {10064L + s, 10034L + s, long(s), long(s), long(s), bypass, 10073L + s, 381L + s, 389L + s,
                       10043L + s, 10052L + s})
            expected.push_back(t);
    }
    for (long t : {401L, 400L, 403L, 403L, 404L, 9L, 10061L, 10062L})
        expected.push_back(t);
    for (long i = 0; i < 24; ++i)
        expected.push_back(10000 + i);
    expected.push_back(2000009);
    expected.push_back(2000010);
    std::vector<long> tags;
    for (OTControl* c : controls)
        tags.push_back(c->getTag());
    EXPECT_EQ(tags, expected);
    // The pages, panel, ghost, highlight and learn menu switch on their own.
    for (OTControl* c : controls)
        EXPECT_TRUE(c != editor->getLearnMenu() && c != editor->getDragGhost() && c != editor->getDropHighlight());
}

TEST_F(MainWindowTest, SlotStripsLibraryAndGlobalControlsSitWhereTheLayoutPutsThem)
{
    struct Case {
        const char* what;
        long tag;
        int nth;
        CRect rect;
    };
    const Case cases[] = {
        // slot 0, top row: knob above the cassette
        {"slot 0 cassette", 10064, 0, CRect(259, 206, 357, 285)},
        {"slot 0 large knob", 0, 0, CRect(259, 94, 358, 193)},
        {"slot 0 inner knob", 0, 1, CRect(268, 103, 349, 184)},
        {"slot 0 dim", 0, 2, CRect(277, 110, 340, 173)},
        {"slot 0 bypass", 17, 0, CRect(353, 174, 372, 193)},
        {"slot 0 edit", 381, 0, CRect(291, 268, 326, 290)},
        {"slot 0 preset menu", 389, 0, CRect(270, 237, 350, 256)},
        // slot 6, bottom row, column 2: knob below the cassette
        {"slot 6 large knob", 6, 0, CRect(499, 398, 598, 497)},
        {"slot 6 cassette", 10070, 0, CRect(499, 306, 597, 385)},
        {"slot 6 bypass", 191, 0, CRect(593, 398, 612, 417)},
        {"slot 6 active", 10079, 0, CRect(535, 434, 562, 461)},
        {"slot 6 previous preset", 10049, 0, CRect(495, 337, 512, 354)},
        {"slot 6 next preset", 10058, 0, CRect(585, 337, 602, 354)},
        {"slot 6 handle", 10040, 0, CRect(499, 306, 597, 385)},
        // the library and the global section
        {"entry 0", 10000, 0, CRect(8, 93, 145, 156)},
        {"entry 12", 10012, 0, CRect(112, 93, 249, 156)},
        {"entry 13", 10013, 0, CRect(112, 125, 249, 188)},
        {"entry 23", 10023, 0, CRect(112, 445, 249, 508)},
        {"randomize", 10, 0, CRect(187, 11, 222, 46)},
        {"Vedorave", 401, 0, CRect(477, 43, 500, 66)},
        {"settings", 400, 0, CRect(477, 17, 500, 40)},
        {"about area", 403, 0, CRect(0, 0, 160, 80)},
        {"logo", 403, 1, CRect(569, 22, 704, 61)},
        {"global presets", 404, 0, CRect(287, 21, 453, 41)},
        {"dry/wet", 9, 0, CRect(296, 48, 445, 61)},
        {"previous global", 10061, 0, CRect(272, 22, 289, 39)},
        {"next global", 10062, 0, CRect(453, 22, 470, 39)},
        {"undo", 2000009, 0, CRect(172, 53, 204, 72)},
        {"redo", 2000010, 0, CRect(205, 53, 237, 72)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rectOf(c.tag, c.nth), c.rect) << c.what;

    // Library entry 13 stands for the effect at menu position 13, its 63-pixel frame.
    EXPECT_EQ(editor->getLibraryEntry(13)->getMouseableArea(), CRect(127, 135, 249, 178));
    EXPECT_EQ(editor->getVedoravePanel()->getViewSize(), CRect(14, 93, 243, 500));
    EXPECT_EQ(editor->getSettingsPage()->getViewSize(), CRect(228, 60, 549, 399));
    EXPECT_EQ(editor->getAboutPage()->getViewSize(), CRect(175, 80, 624, 409));
    EXPECT_FALSE(editor->getDropHighlight()->isVisible());
    EXPECT_FALSE(editor->getVedoravePanel()->isVisible());
    EXPECT_FALSE(editor->getEffectPage()->isVisible());
    EXPECT_TRUE(allMainVisible());
    EXPECT_NE(frame()->getBackground(), nullptr);
    // Each slot's cassette drives its inner knob.
    EXPECT_EQ(static_cast<OTControl*>(editor->getCassette(6)->indicator), control(6, 1));
}

TEST_F(MainWindowTest, DimOverlayFollowsTheSlotsBypass)
{
    ImageGreyOut* dim = editor->getDimOverlay(3);
    const int bypass = 12 + 29 * 3 + 5;
    window.tick();
    EXPECT_FLOAT_EQ(dim->getLastSeen(), plugin->getParameter(bypass));
    plugin->setParameter(bypass, 1.0f);
    window.tick();
    EXPECT_FLOAT_EQ(dim->getLastSeen(), 1.0f);
    EXPECT_FALSE(dim->getMouseEnabled());
    // Clicks pass through it to the knob below.
    EXPECT_EQ(frame()->getViewAt(centre(dim->getViewSize())), static_cast<CView*>(control(3, 1)));
}

TEST_F(MainWindowTest, TheDimOverlayIsDrawnForABypassAboveOneHalfOnly)
{
    const int slot = 3;
    const int bypass = 12 + 29 * slot + 5;
    // The bypass as the host may set it, and whether the slot's knob is dimmed then.
    const struct {
        float value;
        bool dimmed;
    } cases[] = {{1.0f, true}, {0.5f, false}, {0.51f, true}, {0.0f, false}, {0.49f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        plugin->setParameter(bypass, c.value);
        window.tick();
        EXPECT_EQ(rectsDrawnFrom("Main KNB Dimm.png"),
                  c.dimmed ? std::vector<CRect>{CRect(637, 110, 700, 173)} : std::vector<CRect>{});
    }
}

TEST_F(MainWindowTest, ABypassButtonShowsItsStateAndHoverInBothLayersOfItsPicture)
{
    // The first slot's bypass button, 19 by 19 with three frames of 19 rows; it is drawn twice,
    // first as frame 2 when on, else 1 when hovered, else 0; then as frame 1 when on, else 2
    // when hovered, else 0. On counts from one half.
    const int bypass = 12 + 5;
    const CRect button(353, 174, 372, 193);
    ASSERT_EQ(rectOf(bypass), button);
    const CPoint away(5, 500);
    const struct {
        float value;
        bool hovered;
        std::vector<long> rows;
    } cases[] = {{0.0f, false, {0, 0}},    {0.0f, true, {19, 38}}, {1.0f, false, {38, 19}},
                 {1.0f, true, {38, 19}},   {0.5f, false, {38, 19}}, {0.49f, true, {19, 38}},
                 {0.49f, false, {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.hovered ? " hovered" : ""));
        plugin->setParameter(bypass, c.value);
        window.mouseMoved(c.hovered ? centre(button) : away, 0);
        window.tick();
        drawLog().clear();
        window.repaintAll();
        std::vector<long> rows;
        for (const VSTGUI::CDrawLogEntry& d : drawLog().bitmapDraws("Main BTN Bypass.png"))
            if (d.rect == button)
                rows.push_back(d.offset.y);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(MainWindowTest, ABypassButtonTakesAClickUpToThreePixelsOutsideItsPicture)
{
    // Slot 0's button at 353, 174, 372, 193 and slot 6's at 593, 398, 612, 417: a click on the
    // outermost pixels three around the picture switches the slot's bypass, one further does not
    // (the large knob's own area lies left of both buttons, so that side is not tried).
    const struct {
        int slot;
        CPoint at;
        bool switches;
    } clicks[] = {
        {0, CPoint(350, 171), true},  {0, CPoint(375, 196), true},  {0, CPoint(376, 183), false},
        {0, CPoint(362, 197), false}, {0, CPoint(362, 170), false}, {6, CPoint(590, 395), true},
        {6, CPoint(615, 420), true},  {6, CPoint(616, 405), false}, {6, CPoint(600, 421), false},
        {6, CPoint(600, 394), false},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " at " << c.at.x << "," << c.at.y);
        const int bypass = 12 + 29 * c.slot + 5;
        const float before = plugin->getParameter(bypass);
        click(c.at);
        window.tick();
        EXPECT_FLOAT_EQ(plugin->getParameter(bypass), c.switches ? 1.0f - before : before);
    }
}

TEST_F(MainWindowTest, TheGlobalPresetListOpensEighteenPixelsLeftOfItsMenu)
{
    // The menu at 287, 21, 453, 41 over a folder of global presets: its list is drawn from 18
    // pixels left of the menu, 22 below its top.
    const std::string folder = contentFolder() + "Global Presets/";
    fs::create_directories(folder);
    for (const char* name : {"Opening", "Break Down", "Deep Space"})
        std::ofstream(folder + name + ".otpg") << "x";
    OTOptionMenu* menu = editor->getGlobalPresetMenu();
    menu->ScanFolder(folder.c_str(), "otpg", 0, true);
    ASSERT_EQ(menu->getViewSize(), CRect(287, 21, 453, 41));
    const CPoint corner = openedListCorner(menu, CRect(0, 42, 739, 511));
    EXPECT_EQ(corner.x, 287 - 18);
    EXPECT_EQ(corner.y, 21 + 22);
}

TEST_F(MainWindowTest, TheActiveIndicatorFollowsTheSlotStartingAndStopping)
{
    const int slot = 5;
    KnobEngine& engine = plugin->getSlot(slot);
    // The indicator in the middle of the slot's knob, second row.
    const CRect indicator(295 + 120 * (slot % 4), 434, 322 + 120 * (slot % 4), 461);
    engine.runLevel = 0.0f;
    window.tick();
    window.repaintAll();
    const std::vector<VSTGUI::CColor> stopped = pixelsOf(indicator);
    // The running state as the audio thread sets it: nothing else changes, and the idle that
    // sees it has the indicator painted.
    for (const float level : {1.0f, 0.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(level);
        engine.runLevel = level;
        window.tick();
        const std::vector<VSTGUI::CColor> shown = pixelsOf(indicator);
        EXPECT_EQ(shown == stopped, level == 0.0f);
        window.repaintAll();
        EXPECT_TRUE(pixelsOf(indicator) == shown) << "drawn otherwise than an expose draws it";
    }
}

TEST_F(MainWindowTest, ASlotsRingTakesItsNewEffectsCategoryAtTheNextIdle)
{
    const int slot = 1;
    // The ring knob inside the slot's large knob, top row, second column.
    const CRect ring(388, 103, 469, 184);
    // Turned up, so that the ring shows a lit arc.
    plugin->setParameter(slot, 0.8f);
    ASSERT_TRUE(plugin->getSlot(slot).allocNewFX(FX_REVERB));
    window.tick();
    window.repaintAll();
    const std::vector<VSTGUI::CColor> reverb = pixelsOf(ring);
    // Effects changed from outside the window (a preset or program change): the next idle
    // paints the ring of the new effect's category.
    for (const unsigned int type : {FX_FLANGER, FX_PITCH_DELAY, FX_REVERB}) {
        SCOPED_TRACE(fxinfo[type].name);
        ASSERT_TRUE(plugin->getSlot(slot).allocNewFX(type));
        window.tick();
        const std::vector<VSTGUI::CColor> shown = pixelsOf(ring);
        EXPECT_EQ(shown == reverb, type == FX_REVERB);
        window.repaintAll();
        EXPECT_TRUE(pixelsOf(ring) == shown) << "drawn otherwise than an expose draws it";
    }
}

TEST_F(MainWindowTest, OpeningTwiceBuildsOnceAndReopeningRestoresTheOpenPage)
{
    const std::size_t views = frame()->getNbViews();
    EXPECT_TRUE(editor->open(nullptr, nullptr));
    EXPECT_EQ(frame()->getNbViews(), views);
    EXPECT_EQ(editor->getMainControls().size(), 123u);

    click(centre(rectOf(401)));  // Vedorave panel on
    window.closeEditor();
    ASSERT_TRUE(openWindow());
    EXPECT_TRUE(editor->getVedoravePanel()->isVisible());
    EXPECT_TRUE(plugin->isVedoravePanelShown());
    EXPECT_TRUE(allMainVisible());

    click(centre(rectOf(383)));  // effect page of slot 2
    window.closeEditor();
    ASSERT_TRUE(openWindow());
    EXPECT_TRUE(editor->getEffectPage()->isVisible());
    EXPECT_EQ(editor->getEffectPage()->getAdditionalID(), 2);
    EXPECT_TRUE(noMainVisible());
    EXPECT_FALSE(editor->getVedoravePanel()->isVisible());

    // Back on the main page, a reopening shows it again.
    plugin->getUndoManager().undo(plugin);
    window.closeEditor();
    ASSERT_TRUE(openWindow());
    EXPECT_FALSE(editor->getEffectPage()->isVisible());
    EXPECT_TRUE(allMainVisible());
}

TEST_F(MainWindowTest, EditButtonRecordsThePageAndUndoRedoSwitchBack)
{
    const std::size_t before = history().getCount();
    click(centre(rectOf(383)));
    EXPECT_EQ(history().getCount(), before + 1);
    EXPECT_EQ(lastCommand(), "OTCommandGUI");
    EXPECT_TRUE(noMainVisible());
    EXPECT_TRUE(editor->getEffectPage()->isVisible());
    EXPECT_EQ(editor->getEffectPage()->getAdditionalID(), 2);
    EXPECT_EQ(frame()->getModalControl(), static_cast<OTControl*>(editor->getEffectPage()));

    // The main page's undo button is hidden now; the history is driven as the page's own
    // buttons drive it.
    history().undo(plugin);
    EXPECT_TRUE(allMainVisible());
    EXPECT_FALSE(editor->getEffectPage()->isVisible());
    EXPECT_EQ(frame()->getModalControl(), nullptr);
    click(centre(rectOf(2000010)));  // redo from the main page
    EXPECT_TRUE(editor->getEffectPage()->isVisible());
    EXPECT_TRUE(noMainVisible());
}

TEST_F(MainWindowTest, UndoAndRedoButtonsStopAtTheEndsOfTheHistory)
{
    const CPoint undo = centre(rectOf(2000009));
    const CPoint redo = centre(rectOf(2000010));
    EXPECT_EQ(history().getCount(), 0u);
    click(undo);
    click(redo);
    EXPECT_EQ(history().getPosition(), 0u);

    const float before = plugin->getParameter(46);
    click(centre(rectOf(46)));  // bypass of slot 1
    const float after = plugin->getParameter(46);
    EXPECT_NE(before, after);
    click(redo);  // at the end: nothing
    EXPECT_FLOAT_EQ(plugin->getParameter(46), after);
    click(undo);
    EXPECT_FLOAT_EQ(plugin->getParameter(46), before);
    click(undo);  // at the start: nothing
    EXPECT_EQ(history().getPosition(), 0u);
    click(redo);
    EXPECT_FLOAT_EQ(plugin->getParameter(46), after);
}

// A knob dragged with the pointer and then the page's undo button: the parameter is back on the
// value it had before the press, redo gives the drag's last value, and a press without a move
// leaves no record. On a slot knob of the main page and on a parameter knob of an effect page.
TEST_F(MainWindowTest, UndoAfterAKnobDragGoesBackToTheValueBeforeThePress)
{
    struct Case {
        const char* what;
        bool effectPage;
        int parameter;
        float before;
    };
    const Case cases[] = {{"slot 4's knob", false, 3, 0.0f},
                          {"the reverb's first parameter", true, OTUniClient::kSlotParamBase, 0.53f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPoint knob, undo, redo;
        if (c.effectPage) {
            plugin->getSlot(0).allocNewFX(FX_REVERB, false);
            click(centre(control(OTUniClientEditor::kTagEditFirst)->getMouseableArea()));
            EditView* page = editor->getEditView();
            ASSERT_TRUE(page->isVisible());
            knob = centre(page->getControlByTag(c.parameter)->getMouseableArea());
            undo = centre(page->getControlByTag(EditView::kUndo)->getMouseableArea());
            redo = centre(page->getControlByTag(EditView::kRedo)->getMouseableArea());
        } else {
            knob = centre(rectOf(c.parameter));
            undo = centre(rectOf(OTUniClientEditor::kTagUndo));
            redo = centre(rectOf(OTUniClientEditor::kTagUndo + 1));
        }
        plugin->setParameter(c.parameter, c.before);
        const std::size_t count = history().getCount();
        click(knob);
        EXPECT_EQ(history().getCount(), count) << "a press without a move";
        drag(knob, CPoint(knob.x, knob.y - 40));
        const float after = plugin->getParameter(c.parameter);
        ASSERT_GT(after, c.before + 0.1f);
        ASSERT_EQ(history().getCount(), count + 1);
        click(undo);
        EXPECT_EQ(plugin->getParameter(c.parameter), c.before);
        click(redo);
        EXPECT_EQ(plugin->getParameter(c.parameter), after);
    }
}

// A turn of the wheel on the dry/wet fader is a gesture of its own, as a drag is: one undo step
// back to the value before it, and redo gives the turned value.
TEST_F(MainWindowTest, UndoAfterAWheelTurnOnTheDryWetFaderGoesBackToTheValueBeforeIt)
{
    plugin->setParameter(OTUniClientEditor::kTagDryWet, 0.5f);
    window.tick();
    const std::size_t count = history().getCount();
    window.wheel(centre(rectOf(OTUniClientEditor::kTagDryWet)), 1.0f, 0);
    const float after = plugin->getParameter(OTUniClientEditor::kTagDryWet);
    ASSERT_GT(after, 0.5f);
    ASSERT_EQ(history().getCount(), count + 1);
    click(centre(rectOf(OTUniClientEditor::kTagUndo)));
    EXPECT_EQ(plugin->getParameter(OTUniClientEditor::kTagDryWet), 0.5f);
    click(centre(rectOf(OTUniClientEditor::kTagUndo + 1)));
    EXPECT_EQ(plugin->getParameter(OTUniClientEditor::kTagDryWet), after);
}

TEST_F(MainWindowTest, BypassRecordsItsValueBeforeTheChangeAndOtherTagsReachTheParameters)
{
    click(centre(rectOf(46)));
    ASSERT_EQ(history().getCount(), 1u);
    EXPECT_EQ(lastCommand(), std::string(history().getCommand(0)->getName()));
    EXPECT_FLOAT_EQ(plugin->getParameter(46), 1.0f);
    history().undo(plugin);
    EXPECT_FLOAT_EQ(plugin->getParameter(46), 0.0f);

    // Tag 45 is a slot setting, not a bypass: the dispatcher leaves it alone.
    OTControl* knob = control(1);
    const float p45 = plugin->getParameter(45);
    knob->setTag(45);
    knob->setValue(0.9f);
    editor->valueChanged(knob);
    EXPECT_FLOAT_EQ(plugin->getParameter(45), p45);
    knob->setTag(1);

    // Knobs, the dry/wet fader and randomize are automated straight through.
    struct Case {
        long tag;
        float value;
    };
    for (Case c : {Case{1, 0.25f}, Case{9, 0.4f}, Case{10, 0.0f}}) {
        OTControl* source = control(c.tag);
        host.calls.clear();
        source->setValue(c.value);
        editor->valueChanged(source);
        EXPECT_FLOAT_EQ(plugin->getParameter(static_cast<VstInt32>(c.tag)), c.value) << c.tag;
        EXPECT_FALSE(host.callsWith(audioMasterAutomate).empty()) << c.tag;
    }
    EXPECT_EQ(history().getCount(), 1u);
}

TEST_F(MainWindowTest, VedoraveButtonTogglesThePanelAndThePluginsFlag)
{
    const CPoint button = centre(rectOf(401));
    click(button);
    EXPECT_TRUE(editor->getVedoravePanel()->isVisible());
    EXPECT_TRUE(plugin->isVedoravePanelShown());
    click(button);
    EXPECT_FALSE(editor->getVedoravePanel()->isVisible());
    EXPECT_FALSE(plugin->isVedoravePanelShown());
}

TEST_F(MainWindowTest, SettingsAndAboutShowTheirPagesModally)
{
    click(centre(rectOf(400)));
    EXPECT_TRUE(editor->getSettingsPage()->isVisible());
    EXPECT_EQ(frame()->getModalControl(), static_cast<OTControl*>(editor->getSettingsPage()));
    frame()->setModalControl(nullptr);
    editor->getSettingsPage()->setVisible(false);
    click(CPoint(620, 40));  // the logo
    EXPECT_TRUE(editor->getAboutPage()->isVisible());
    EXPECT_EQ(frame()->getModalControl(), static_cast<OTControl*>(editor->getAboutPage()));
}

TEST_F(MainWindowTest, EffectPresetStepsThroughTheFolderAndAnEmptyFolderLoadsNothing)
{
    const int slot = 2;
    const char* name = fxinfo[slotType(slot)].name;
    const std::string folder = contentFolder() + "Effect Presets/" + name + "/";
    fs::create_directories(folder);
    click(centre(rectOf(10052 + slot)));  // empty folder
    EXPECT_STREQ(plugin->getSlotPresetName(slot), "Default");

    plugin->getSlot(slot).getSlotParameters()[0] = 0.2f;
    plugin->save((folder + "A.otp").c_str(), slot, "otp", nullptr, nullptr);
    plugin->getSlot(slot).getSlotParameters()[0] = 0.7f;
    plugin->save((folder + "B.otp").c_str(), slot, "otp", nullptr, nullptr);
    ASSERT_TRUE(fs::exists(folder + "B.otp"));
    plugin->setSlotPresetName(slot, "A");
    const std::size_t before = history().getCount();
    click(centre(rectOf(10052 + slot)));
    EXPECT_STREQ(plugin->getSlotPresetName(slot), "B");
    EXPECT_FLOAT_EQ(plugin->getSlot(slot).getSlotParameters()[0], 0.7f);
    click(centre(rectOf(10043 + slot)));
    EXPECT_STREQ(plugin->getSlotPresetName(slot), "A");
    EXPECT_FLOAT_EQ(plugin->getSlot(slot).getSlotParameters()[0], 0.2f);
    EXPECT_EQ(history().getCount(), before + 2);
    history().undo(plugin);
    EXPECT_FLOAT_EQ(plugin->getSlot(slot).getSlotParameters()[0], 0.7f);
}

TEST_F(MainWindowTest, EverySlotsPresetMenuOpensOnThePresetsOfItsOwnEffect)
{
    // Each slot its own effect, and in that effect's folder one preset named after the slot.
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        const unsigned int type = GUILIST[s + 2];
        ASSERT_TRUE(plugin->getSlot(s).allocNewFX(type));
        const std::string folder = contentFolder() + "Effect Presets/" + fxinfo[type].name + "/";
        fs::create_directories(folder);
        std::ofstream(folder + "slot " + std::to_string(s + 1) + ".otp") << "x";
    }
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        SCOPED_TRACE(s);
        OTOptionMenu* menu = editor->getSlotPresetMenu(s);
        ASSERT_NE(menu, nullptr);
        click(centre(menu->getViewSize()));
        EXPECT_TRUE(menu->isOpen);
        EXPECT_EQ(menuTexts(menu), std::vector<std::string>{"slot " + std::to_string(s + 1)});
        menu->looseFocus();
    }
}

TEST_F(MainWindowTest, LibraryEntryDroppedOnASlotGivesItThatEffectWithOneUndoStep)
{
    const int wanted = static_cast<int>(GUILIST[5]);
    const int before7 = slotType(7);
    ASSERT_NE(before7, wanted);
    std::vector<int> others;
    for (int s = 0; s < 7; ++s)
        others.push_back(slotType(s));

    // Over a slot the highlight shows; outside it goes again and nothing changes.
    const CPoint entry = centre(editor->getLibraryEntry(5)->getMouseableArea());
    window.mouseDown(entry, kLButton);
    window.mouseMoved(CPoint(400, 250), kLButton);
    EXPECT_TRUE(editor->getDropHighlight()->isVisible());
    EXPECT_EQ(editor->getDropHighlight()->getViewSize(), CRect(359, 209, 496, 282));
    window.mouseMoved(CPoint(250, 20), kLButton);
    EXPECT_FALSE(editor->getDropHighlight()->isVisible());
    window.mouseUp(CPoint(250, 20), kLButton);
    EXPECT_EQ(history().getCount(), 0u);
    EXPECT_EQ(slotType(7), before7);

    drag(entry, centre(editor->getKnobRect(7)));
    EXPECT_EQ(slotType(7), wanted);
    EXPECT_STREQ(plugin->getSlotPresetName(7), fxinfo[wanted].name);
    EXPECT_FALSE(editor->getDropHighlight()->isVisible());
    ASSERT_EQ(history().getCount(), 1u);
    for (int s = 0; s < 7; ++s)
        EXPECT_EQ(slotType(s), others[s]) << s;
    history().undo(plugin);
    EXPECT_EQ(slotType(7), before7);
}

TEST_F(MainWindowTest, SlotDraggedOntoAnotherSwapsEverythingAndOneUndoRestoresBoth)
{
    ASSERT_TRUE(editor->dropEffect(6, static_cast<int>(GUILIST[3])));
    plugin->getSlot(1).getSlotParameters()[0] = 0.125f;
    plugin->getSlot(6).getSlotParameters()[0] = 0.875f;
    plugin->getKeyFrames(1).recordKey(4, 0.3f);
    const int type1 = slotType(1);
    const int type6 = slotType(6);
    ASSERT_NE(type1, type6);
    const std::size_t before = history().getCount();

    // Releasing over the same slot changes nothing.
    drag(grip(1), CPoint(grip(1).x + 5, grip(1).y + 8));
    EXPECT_EQ(history().getCount(), before);
    EXPECT_FALSE(editor->getDragGhost()->isVisible());

    window.mouseDown(grip(1), kLButton);
    EXPECT_TRUE(editor->getDragGhost()->isVisible());
    EXPECT_EQ(editor->getSwapSource(), 1);
    window.mouseMoved(grip(6), kLButton);
    EXPECT_TRUE(editor->getDropHighlight()->isVisible());
    window.mouseUp(grip(6), kLButton);
    EXPECT_FALSE(editor->getDragGhost()->isVisible());
    EXPECT_EQ(editor->getSwapSource(), -1);

    EXPECT_EQ(slotType(1), type6);
    EXPECT_EQ(slotType(6), type1);
    EXPECT_FLOAT_EQ(plugin->getSlot(1).getSlotParameters()[0], 0.875f);
    EXPECT_FLOAT_EQ(plugin->getSlot(6).getSlotParameters()[0], 0.125f);
    EXPECT_TRUE(plugin->getKeyFrames(6).hasKeys());
    EXPECT_FALSE(plugin->getKeyFrames(1).hasKeys());
    EXPECT_EQ(history().getCount(), before + 1);

    history().undo(plugin);
    EXPECT_EQ(slotType(1), type1);
    EXPECT_EQ(slotType(6), type6);
    EXPECT_FLOAT_EQ(plugin->getSlot(1).getSlotParameters()[0], 0.125f);
}

TEST_F(MainWindowTest, DraggedSlotGhostFollowsThePointerAndIsDrawnUntilRelease)
{
    window.tick();
    window.repaintAll();
    // The summed colour difference of the window against a picture taken before, over an area.
    std::vector<VSTGUI::CColor> before;
    for (int y = 0; y < window.getHeight(); ++y)
        for (int x = 0; x < window.getWidth(); ++x)
            before.push_back(window.pixel(x, y));
    auto changed = [&](const CRect& r) {
        long sum = 0;
        for (long y = r.top; y < r.bottom; ++y)
            for (long x = r.left; x < r.right; ++x) {
                const VSTGUI::CColor now = window.pixel(static_cast<int>(x), static_cast<int>(y));
                const VSTGUI::CColor& was = before[static_cast<std::size_t>(y * window.getWidth() + x)];
                sum += std::abs(now.red - was.red) + std::abs(now.green - was.green) + std::abs(now.blue - was.blue);
            }
        return sum / ((r.right - r.left) * (r.bottom - r.top));
    };
    OTDragImage* ghost = editor->getDragGhost();
    const CPoint from = grip(1);
    const CRect& cassette = editor->getCassetteRect(1);
    window.mouseDown(from, kLButton);
    EXPECT_EQ(ghost->getViewSize(), CRect(cassette.left, cassette.top, cassette.left + 137, cassette.top + 110));
    // Over the header, over the lower row and between the rows: the ghost keeps the grab.
    CRect last;
    for (const CPoint to : {CPoint(640, 30), CPoint(520, 420), CPoint(400, 298)}) {
        window.mouseMoved(to, kLButton);
        last = CRect(cassette.left + to.x - from.x, cassette.top + to.y - from.y, cassette.left + to.x - from.x + 137,
                     cassette.top + to.y - from.y + 110);
        EXPECT_EQ(ghost->getViewSize(), last) << to.x << "," << to.y;
        window.paint();
        // Its title and face are drawn over what lay there.
        EXPECT_GT(changed(CRect(last.left + 10, last.top + 10, last.right - 20, last.top + 90)), 20)
            << to.x << "," << to.y;
    }
    if (::testing::Test::HasFailure())
        window.writePNG(::testing::TempDir() + "slot_drag_ghost.png");
    window.mouseUp(CPoint(400, 298), kLButton);
    EXPECT_FALSE(ghost->isVisible());
    EXPECT_FALSE(ghost->isDragging());
    window.paint();
    EXPECT_EQ(changed(last), 0);
}

TEST_F(MainWindowTest, DraggedSlotGhostShowsTheFrameOfTheSlotsEffect)
{
    // The ghost's strip holds one 110-pixel frame per effect, in the library's order.
    OTDragImage* ghost = editor->getDragGhost();
    for (unsigned int i = 0; i < kNumMenuEffects; ++i) {
        SCOPED_TRACE(fxinfo[GUILIST[i]].name);
        plugin->getSlot(1).allocNewFX(GUILIST[i], false);
        window.mouseDown(grip(1), kLButton);
        drawLog().clear();
        window.repaintAll();
        std::vector<long> offsets;
        for (const VSTGUI::CDrawLogEntry& e : drawLog().bitmapDraws("Main FX Drag 03a.png"))
            if (e.rect == ghost->getViewSize())
                offsets.push_back(static_cast<long>(e.offset.y));
        EXPECT_EQ(offsets, std::vector<long>{110L * static_cast<long>(i)});
        window.mouseUp(grip(1), kLButton);
    }
}

// A slot record read into slot 1 while Randomize fades it out, by each road that reads one:
// the randomize still comes within a second of audio with the editor's idle every 25 ms, and
// after it the knob at 0 still stops the slot within a second.
TEST_F(MainWindowTest, ARecordReadIntoASlotRandomizeFadesOutLeavesNoRandomizePending)
{
    const std::string preset = settings.path() + "/slot one.otp";
    std::vector<char> state;
    struct Road {
        const char* name;
        std::function<void()> prepare;  // while slot 1 runs, before Randomize
        std::function<void()> read;     // at once after Randomize
    };
    const Road roads[] = {
        {"effect preset load", [&] { plugin->save(preset.c_str(), 0, "otp", nullptr, nullptr); },
         [&] { EXPECT_TRUE(plugin->load(preset.c_str(), 0, "otp", nullptr)); }},
        {"state load",
         [&] {
             void* data = nullptr;
             const VstInt32 size = plugin->getChunk(&data);
             ASSERT_GT(size, 0);
             state.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
         },
         [&] { EXPECT_EQ(plugin->setChunk(state.data(), static_cast<VstInt32>(state.size())), 1); }},
        {"undo of an effect change", [&] { ASSERT_TRUE(editor->dropEffect(0, static_cast<int>(GUILIST[3]))); },
         [&] { click(centre(rectOf(2000009))); }},
        {"slot swap", [] {}, [&] { drag(grip(0), grip(1)); }},
    };
    // 25 ms of audio, then the window's tick: the editor's idle as the host gives it.
    const auto playUntil = [&](const std::function<bool()>& done) {
        std::vector<float> left(1103, 0.0f), right(1103, 0.0f);
        float* io[2] = {left.data(), right.data()};
        for (int tick = 0; tick < 40; ++tick) {
            plugin->processReplacing(io, io, static_cast<VstInt32>(left.size()));
            window.tick();
            if (done())
                return true;
        }
        return false;
    };
    const auto running = [&] { return plugin->getSlot(0).runLevel.get() != 0.0f; };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        makePlugin(false);
        ASSERT_TRUE(openWindow());
        plugin->setParameter(0, 0.6f);
        ASSERT_TRUE(playUntil(running));
        road.prepare();
        click(centre(rectOf(OTUniClient::kRandomize)));
        ASSERT_TRUE(plugin->isRandomizePending());
        road.read();

        EXPECT_TRUE(playUntil([&] { return !plugin->isRandomizePending(); })) << "the randomize never came";
        EXPECT_TRUE(playUntil(running)) << "the knob is up, yet the slot did not start again";
        plugin->setParameter(0, 0.0f);
        EXPECT_TRUE(playUntil([&] { return !running(); })) << "the knob is at 0, yet the slot runs";
    }
}

TEST_F(MainWindowTest, SwapWithADamagedHeaderReadsNeitherSlot)
{
    const int type0 = slotType(0);
    const int type4 = slotType(4);
    OTDynamicWriteChunk good;
    good.measureOnly = false;
    good.position = OTChunk::kHeaderWords;
    plugin->getSlot(4).write(good);
    good.writeHeader(OTUniClientEditor::kSwapChunkType);
    OTDynamicWriteChunk damaged;
    damaged.measureOnly = false;
    damaged.position = OTChunk::kHeaderWords;
    plugin->getSlot(0).write(damaged);
    damaged.writeHeader(12345);
    EXPECT_FALSE(editor->exchangeSlotRecords(damaged, good, 0, 4));
    EXPECT_EQ(slotType(0), type0);
    EXPECT_EQ(slotType(4), type4);
}

// Randomize names each slot's preset after what the slot holds: "Default" when the new effect's
// preset folder has nothing to load (a slot's earlier name does not stay), the loaded preset's
// name when it has one; on the main page's preset fields and on the effect page.
TEST_F(MainWindowTest, RandomizeNamesEachSlotsPresetAfterWhatItHolds)
{
    auto shown = [&](int s) {
        auto* field = dynamic_cast<OTOptionMenu*>(control(OTUniClientEditor::kTagPresetMenuFirst + s));
        return field && field->displayText ? *field->displayText : std::string("(none)");
    };
    auto randomize = [&] {
        plugin->setParameter(OTUniClient::kRandomize, 0.0f);
        plugin->setParameter(OTUniClient::kRandomize, 1.0f);
        window.tick(4);
        ASSERT_FALSE(editor->getRandomizePending());
    };
    auto pageShows = [&](int s) {
        click(centre(control(OTUniClientEditor::kTagEditFirst + s)->getMouseableArea()));
        EditView* page = editor->getEditView();
        const std::string text = page->isVisible() ? *page->getPresetMenu()->displayText : "(no page)";
        click(centre(page->getControlByTag(EditView::kClose)->getMouseableArea()));
        return text;
    };
    for (int s = 0; s < 8; ++s)
        plugin->setSlotPresetName(s, "Slicearranger");
    randomize();
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(shown(s), "Default") << "slot " << s + 1 << " holding " << fxinfo[slotType(s)].name;
    EXPECT_EQ(pageShows(2), "Default");

    // One preset for every effect of the menu, written from slot 0.
    for (unsigned int type : GUILIST) {
        const std::string folder = contentFolder() + "Effect Presets/" + fxinfo[type].name + "/";
        fs::create_directories(folder);
        plugin->getSlot(0).allocNewFX(type, false);
        plugin->save((folder + "Saved " + fxinfo[type].name + ".otp").c_str(), 0, "otp", nullptr, nullptr);
    }
    randomize();
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(shown(s), std::string("Saved ") + fxinfo[slotType(s)].name) << "slot " << s + 1;
    EXPECT_EQ(pageShows(2), std::string("Saved ") + fxinfo[slotType(2)].name);
}

TEST_F(MainWindowTest, HoverHighlightFollowsThePointerOverSlots)
{
    const int entry = static_cast<int>(ENGINELIST[slotType(5)]);
    const CRect lit = editor->getLibraryEntry(entry)->getViewSize();
    auto entryPixels = [&](const CPoint& where) { return pixelsAfterMove(where, lit); };
    const CPoint gap(5, 300);
    window.repaintAll();
    const std::vector<VSTGUI::CColor> dark = entryPixels(gap);
    const std::vector<VSTGUI::CColor> overSlot = entryPixels(centre(editor->getCassetteRect(5)));
    EXPECT_EQ(editor->getHighlightedEntry(), entry);
    EXPECT_EQ(entryPixels(gap), dark);
    EXPECT_EQ(editor->getHighlightedEntry(), -1);
    // Lit from the slot, the entry looks as it does under the pointer itself.
    const std::vector<VSTGUI::CColor> overEntry = entryPixels(centre(lit));
    std::size_t changed = 0;
    for (std::size_t i = 0; i < dark.size(); ++i)
        changed += !(overEntry[i] == dark[i]);
    EXPECT_GT(changed, dark.size() / 4);
    EXPECT_TRUE(overSlot == overEntry);
}

// From a slot straight onto its own library entry: the entry under the pointer stays lit, also
// after a small move on it, and goes dark only when the pointer leaves it.
TEST_F(MainWindowTest, TheEntryUnderThePointerStaysLitWhenThePointerComesFromItsSlot)
{
    ASSERT_TRUE(plugin->getSlot(3).allocNewFX(FX_REVERB, false));
    const int entry = static_cast<int>(ENGINELIST[FX_REVERB]);
    OTDragImage* reverb = editor->getLibraryEntry(entry);
    const CRect lit = reverb->getViewSize();
    auto entryPixels = [&](const CPoint& where) { return pixelsAfterMove(where, lit); };
    const CPoint gap(5, 300);
    const CPoint onEntry = centre(lit);
    window.repaintAll();
    const std::vector<VSTGUI::CColor> dark = entryPixels(gap);
    const std::vector<VSTGUI::CColor> fromSlot = entryPixels(centre(editor->getKnobRect(3)));
    ASSERT_EQ(editor->getHighlightedEntry(), entry);
    ASSERT_FALSE(fromSlot == dark);

    struct Step {
        const char* what;
        CPoint where;
        bool shownLit;
    };
    const Step steps[] = {
        {"onto the entry", onEntry, true},
        {"a small move on it", CPoint(onEntry.x + 2, onEntry.y + 1), true},
        {"off into a gap", gap, false},
        {"back onto the entry", onEntry, true},
        {"onto the slot's knob", centre(editor->getKnobRect(3)), true},
        {"onto the entry again", onEntry, true},
    };
    for (const Step& step : steps) {
        const std::vector<VSTGUI::CColor> shown = entryPixels(step.where);
        EXPECT_TRUE(shown == (step.shownLit ? fromSlot : dark)) << step.what;
        EXPECT_EQ(reverb->isHovered(), step.shownLit) << step.what;
        if (&step == &steps[0] || &step == &steps[2]) {
            const std::string png = ::testing::TempDir() + (step.shownLit ? "entry_under_pointer.png" : "entry_left.png");
            ASSERT_TRUE(window.writePNG(png));
            std::cout << "rendered " << png << std::endl;
        }
    }
}

}  // namespace

namespace {

TEST_F(MainWindowTest, RenderedMainPageWithABypassedSlotAndTheDropHighlight)
{
    plugin->setParameter(12 + 29 * 2 + 5, 1.0f);
    window.mouseDown(centre(editor->getLibraryEntry(0)->getMouseableArea()), kLButton);
    window.mouseMoved(grip(5), kLButton);
    window.tick();
    window.repaintAll();
    const std::string png = ::testing::TempDir() + "main_page.png";
    ASSERT_TRUE(window.writePNG(png));
    std::cout << "rendered " << png << std::endl;
    // The window's picture lies under the views: the title's ink where no control covers it.
    const VSTGUI::CColor title = window.pixel(20, 30);
    EXPECT_GT(title.red + title.green + title.blue, 3 * 200);
    // The background is painted and the dimmed knob differs from a lit one at the same spot.
    const CPoint dimmed = centre(editor->getDimOverlay(2)->getViewSize());
    const CPoint lit = centre(editor->getDimOverlay(3)->getViewSize());
    const VSTGUI::CColor a = window.pixel(dimmed.x - 20, dimmed.y);
    const VSTGUI::CColor b = window.pixel(lit.x - 20, lit.y);
    EXPECT_FALSE(a.red == b.red && a.green == b.green && a.blue == b.blue);
    window.mouseUp(CPoint(5, 300), kLButton);
}

}  // namespace

namespace {

TEST_F(MainWindowTest, RightClickOpensTheLearnMenuAtThePointerAndItsRowsAct)
{
    struct Case {
        const char* what;
        CPoint where;
        long parameter;
        bool atPointer;  // the knob places the menu by its own rule
    };
    const Case cases[] = {
        {"bypass of slot 1", centre(rectOf(46)), 46, true},
        {"large knob of slot 5", CPoint(319 + 120, 420), 5, false},
        {"dry/wet fader", CPoint(370, 54), 9, true},
    };
    OTOptionMenu* menu = editor->getLearnMenu();
    for (const Case& c : cases) {
        window.mouseDown(c.where, VSTGUI::kRButton);
        window.mouseUp(c.where, VSTGUI::kRButton);
        EXPECT_TRUE(menu->isVisible()) << c.what;
        EXPECT_EQ(menu->getAdditionalID(), c.parameter) << c.what;
        if (c.atPointer) {
            EXPECT_EQ(menu->getViewSize().left, c.where.x) << c.what;
        }
        menu->setValue(static_cast<float>(OTUniClientEditor::kLearnRow));
        editor->valueChanged(menu);
        EXPECT_EQ(plugin->getLearnTarget(), c.parameter) << c.what;
        menu->looseFocus();
        frame()->setModalControl(nullptr);
    }
    // "Clear" removes a controller bound to the parameter.
    plugin->setLearnTarget(5);
    sendMidi(0xB0, 21, 64);
    ASSERT_FALSE(plugin->getControllerLearnList(21).size() == 0);
    menu->setAdditionalID(5);
    menu->setValue(static_cast<float>(OTUniClientEditor::kClearRow));
    editor->valueChanged(menu);
    EXPECT_EQ(plugin->getControllerLearnList(21).size(), 0);
}

}  // namespace
