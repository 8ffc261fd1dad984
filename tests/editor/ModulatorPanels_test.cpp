// The effect page's LFO and envelope-follower panels: re-numbering on binding, the base knobs'
// modulated ranges, curve choices with and without an undo record (an undone one on the input
// the LFO takes), knob turns reaching the
// plug-in, a modulation switch undone on the sound and on the page's text, and a pressed switch
// drawn as it plays; the curve chooser opened around its button.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "EffectPageFixture.h"
#include "OTLib/gui/OTKnob.h"
#include "editor/BehaviorCurve.h"
#include "editor/CurveSelector.h"
#include "editor/EditView.h"
#include "editor/K2ModulatableKnob.h"
#include "editor/LfoView.h"
#include "editor/ModulatorView.h"
#include "engine/KnobEngine.h"
#include "engine/OTCommandBase.h"
#include "vstgui/CDrawLog.h"

namespace {

class ModulatorPanelsTest : public EffectPageFixture {
protected:
    void SetUp() override
    {
        EffectPageFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(page->getLfoView(0), nullptr);
        ASSERT_NE(page->getLfoView(1), nullptr);
        ASSERT_NE(page->getModulatorView(), nullptr);
    }
    ModulatorPanel* panel(int which) const
    {
        return which < 2 ? static_cast<ModulatorPanel*>(page->getLfoView(which)) : page->getModulatorView();
    }
    void report(ModulatorPanel* p, long tag, float value)
    {
        OTControl* c = p->getControlByTag(tag);
        ASSERT_NE(c, nullptr) << tag;
        c->setValue(value);
        p->valueChanged(c);
    }
};

TEST_F(ModulatorPanelsTest, ChildrenSitWithTheirNeedlesAndMouseAreasWhereThePanelsPutThem)
{
    openWithEditButton(0);
    // The first column of each panel, relative to the panel: the rectangle, the needle square
    // of the base knob and the mouse area; the other two columns follow 65 pixels apart.
    struct Child {
        const char* what;
        long tag[3];  // LFO 1, LFO 2, follower (slot 0)
        CRect rect[3];
        CRect needle[3];  // base knobs only
        CRect mouse[3];
    };
    const CRect none;
    const Child children[] = {
        {"base knob", {23, 29, 26},
         {CRect(3, 11, 58, 66), CRect(3, 11, 58, 66), CRect(0, 11, 55, 66)},
         {CRect(17, 26, 44, 53), CRect(17, 26, 44, 53), CRect(14, 26, 41, 53)},
         {CRect(3, 11, 58, 66), CRect(3, 11, 58, 66), CRect(0, 11, 55, 66)}},
        {"knob amount", {32, 38, 35},
         {CRect(3, 73, 58, 128), CRect(3, 73, 58, 128), CRect(0, 73, 55, 128)},
         {none, none, none},
         {CRect(8, 81, 53, 120), CRect(8, 81, 53, 120), CRect(5, 81, 50, 120)}},
        {"curve picture", {10003, 10003, 9},
         {CRect(17, 87, 44, 114), CRect(17, 87, 44, 114), CRect(14, 87, 41, 114)},
         {none, none, none},
         {CRect(17, 87, 44, 114), CRect(17, 87, 44, 114), CRect(14, 87, 41, 114)}},
        {"curve button", {13656, 13656, 6},
         {CRect(21, 120, 40, 139), CRect(21, 120, 40, 139), CRect(19, 120, 38, 139)},
         {none, none, none},
         {CRect(18, 117, 43, 142), CRect(18, 117, 43, 142), CRect(16, 117, 41, 142)}},
    };
    for (int w = 0; w < 3; ++w) {
        ModulatorPanel* p = panel(w);
        const CRect& box = p->getViewSize();
        auto moved = [&](CRect r, int column) {
            r.offset(box.left + 65 * column, box.top);
            return r;
        };
        std::size_t seen = 1;  // the curve chooser, checked below
        for (const Child& c : children)
            for (int column = 0; column < 3; ++column) {
                OTControl* child = p->getControlByTag(c.tag[w] + column);
                ASSERT_NE(child, nullptr) << c.what << " " << w << " " << column;
                ++seen;
                EXPECT_EQ(child->getViewSize(), moved(c.rect[w], column)) << c.what << " " << w << " " << column;
                EXPECT_EQ(child->getMouseableArea(), moved(c.mouse[w], column)) << c.what << " " << w << " " << column;
                if (auto* knob = dynamic_cast<K2ModulatableKnob*>(child)) {
                    EXPECT_EQ(knob->getNeedleRect(), moved(c.needle[w], column)) << w << " " << column;
                }
            }
        OTControl* chooser = p->getControlByTag(w < 2 ? LfoView::kCurveChooser : ModulatorView::kCurveChooser);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->getViewSize(), moved(CRect(0, 0, 179, 151), 0));
        EXPECT_EQ(p->getEntries().size(), seen) << w;
    }
    // In the window: the first LFO's rate knob draws its needle here.
    auto* rate = dynamic_cast<K2ModulatableKnob*>(panel(0)->getControlByTag(23));
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->getNeedleRect(), CRect(61, 376, 88, 403));

    // The effect page's own knob amounts (slot 0, in the window) take the panels' mouse area:
    // 5 pixels inside the knob on the left and right, 8 at top and bottom.
    const struct {
        long tag;
        CRect rect;
        CRect mouse;
    } pageAmounts[] = {
        {18, CRect(37, 137, 92, 192), CRect(42, 145, 87, 184)},
        {19, CRect(167, 137, 222, 192), CRect(172, 145, 217, 184)},
        {20, CRect(297, 137, 352, 192), CRect(302, 145, 347, 184)},
        {21, CRect(427, 137, 482, 192), CRect(432, 145, 477, 184)},
        {22, CRect(627, 137, 682, 192), CRect(632, 145, 677, 184)},
    };
    for (const auto& a : pageAmounts) {
        OTControl* child = page->getControlByTag(a.tag);
        ASSERT_NE(dynamic_cast<OTKnob*>(child), nullptr) << a.tag;
        EXPECT_EQ(child->getViewSize(), a.rect) << a.tag;
        EXPECT_EQ(child->getMouseableArea(), a.mouse) << a.tag;
    }
}

// A press on the effect page turns a knob amount only inside its mouse area: the edges of the
// knob's square, where its round image leaves the page showing, take no press.
TEST_F(ModulatorPanelsTest, TheEffectPagesKnobAmountsTakePressesOnlyInsideTheirMouseArea)
{
    openWithEditButton(0);
    // Points relative to the knob's rectangle (55 x 55), on each side just outside and just
    // inside the area; the top and bottom ones stand left of the curve button below.
    const struct {
        int x, y;
        bool turns;
    } points[] = {
        {4, 27, false}, {5, 27, true}, {51, 27, false}, {50, 27, true},
        {8, 7, false},  {8, 8, true},  {8, 48, false},  {8, 47, true},
    };
    for (int k = 0; k < EditView::kColumns; ++k) {
        const long tag = EditView::amountTag(0, k);
        OTControl* amount = page->getControlByTag(tag);
        ASSERT_NE(amount, nullptr) << k;
        const CRect& box = amount->getViewSize();
        for (const auto& p : points) {
            plugin->setParameter(tag, 0.5f);
            window.tick();
            const CPoint from(box.left + p.x, box.top + p.y);
            drag(from, CPoint(from.x, from.y - 30));
            const float turned = plugin->getParameter(tag);
            EXPECT_EQ(turned != 0.5f, p.turns) << "column " << k << " at " << p.x << ", " << p.y << ": " << turned;
            ASSERT_TRUE(page->isVisible());
        }
    }
}

// A turn of a panel's knob reaches the slot engine's modulator input at once while the slot is
// idle; while it runs, the audio thread takes it over at its next control tick.
TEST_F(ModulatorPanelsTest, AKnobTurnActsAtOnceOnAnIdleSlotAndAtTheNextTickOnARunningOne)
{
    KnobEngine& engine = plugin->getSlot(0);
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    float* buffers[2] = {left.data(), right.data()};
    for (bool running : {false, true}) {
        plugin->setParameter(0, running ? 0.8f : 0.0f);  // the slot knob
        for (int block = 0; block < 40; ++block)
            plugin->processReplacing(buffers, buffers, 64);
        ASSERT_EQ(engine.runLevel.get() != 0.0f, running);
        openWithEditButton(0);
        plugin->setParameter(panel(0)->amountTag(0, 0), 0.5f);  // the master knob leaves the rate alone
        plugin->setParameter(panel(0)->baseTag(0, 0), 0.2f);
        plugin->processReplacing(buffers, buffers, 64);
        ASSERT_FLOAT_EQ(engine.lfo1Rate.get(), 0.2f) << running;

        OTControl* rate = panel(0)->getControlByTag(panel(0)->baseTag(0, 0));
        ASSERT_NE(rate, nullptr);
        const CPoint from = centre(rate->getViewSize());
        drag(from, CPoint(from.x, from.y - 30));  // 30 pixels up: +0.3
        EXPECT_NEAR(plugin->getParameter(panel(0)->baseTag(0, 0)), 0.5f, 1e-5f) << running;
        EXPECT_NEAR(engine.lfo1Rate.get(), running ? 0.2f : 0.5f, 1e-5f) << running;
        plugin->processReplacing(buffers, buffers, 64);
        EXPECT_NEAR(engine.lfo1Rate.get(), 0.5f, 1e-5f) << running;
        editor->restoreEffectPage(false, 0);
    }
}

// LFO 1 or the follower switched on under the Levelizer's volume with the page's switch and, a
// second later, the page's undo: the volume and the level of a sine through the slot are back
// where they were before the switch, without the page being opened again.
TEST_F(ModulatorPanelsTest, AnUndoneModulationSwitchGivesTheVolumeAndTheLevelBack)
{
    for (int modulator : {0, 1}) {  // LFO 1, the envelope follower
        SCOPED_TRACE(modulator);
        makePlugin(false);
        ASSERT_TRUE(openWindow());
        page = editor->getEditView();
        KnobEngine& slot = plugin->getSlot(0);
        SineThrough sine(plugin);
        const double level = sine.startLevelizer(0);
        ASSERT_GT(level, 0.0);
        const float volume = slot.finalValue[0].get();

        openWithEditButton(0);
        const int tag = EditView::switchTag(0, modulator, 0);
        const CRect area = page->getControlByTag(tag)->getMouseableArea();
        click(CPoint((area.left + area.right) / 2, area.top + 1));  // the top third: +1
        ASSERT_EQ(*plugin->parameterSource(tag), 1.0f);
        sine.play(0.7);
        ASSERT_GT(std::fabs(slot.finalValue[0].get() - volume), 0.05f) << "the modulator moves the volume";

        click(centre(page->getControlByTag(EditView::kUndo)->getMouseableArea()));
        ASSERT_EQ(*plugin->parameterSource(tag), 0.0f);
        EXPECT_NEAR(sine.play(0.3), level, 0.01 * level);  // 0.1 dB
        EXPECT_FLOAT_EQ(slot.finalValue[0].get(), volume);
    }
}

// The page's text of the volume after the undone switch is the value that plays. The window is
// driven as the editor's host drives it: an idle sends what changed to be painted (here the undo
// button the pointer came onto), the click on it comes before that paint, and the audio thread's
// next block, which takes the undo over, may run before it too.
TEST_F(ModulatorPanelsTest, TheVolumesTextAfterAnUndoneSwitchIsTheValueThatPlays)
{
    makePlugin(false);
    ASSERT_TRUE(openWindow());
    page = editor->getEditView();
    KnobEngine& slot = plugin->getSlot(0);
    SineThrough sine(plugin);
    ASSERT_GT(sine.startLevelizer(0), 0.0);
    const float volume = slot.finalValue[0].get();
    openWithEditButton(0);
    const CRect lfo1 = page->getControlByTag(EditView::switchTag(0, 0, 0))->getMouseableArea();
    click(CPoint((lfo1.left + lfo1.right) / 2, lfo1.top + 1));
    sine.play(0.7);
    window.tick(2);

    const CRect text = page->getControlByTag(EditView::kValueDisplay)->getViewSize();
    auto textPixels = [&] { return pixelsOf(text); };
    auto render = [&](const char* name) {
        const std::string png = ::testing::TempDir() + name;
        ASSERT_TRUE(window.writePNG(png));
        std::cout << "rendered " << png << std::endl;
    };
    const std::vector<VSTGUI::CColor> modulated = textPixels();
    ASSERT_NE(slot.finalValue[0].get(), volume) << "the LFO moves the volume";
    render("undone_switch_modulated.png");

    const CPoint undo = centre(page->getControlByTag(EditView::kUndo)->getMouseableArea());
    window.mouseMoved(undo, 0);
    editor->idle();
    click(undo);
    ASSERT_EQ(*plugin->parameterSource(EditView::switchTag(0, 0, 0)), 0.0f);
    sine.play(0.01);
    ASSERT_EQ(slot.finalValue[0].get(), volume);
    window.paint();
    window.tick(2);
    const std::vector<VSTGUI::CColor> shown = textPixels();
    render("undone_switch_shown.png");

    // The whole window painted anew shows what the text must be.
    window.repaintAll();
    const std::vector<VSTGUI::CColor> playing = textPixels();
    ASSERT_FALSE(playing == modulated);
    EXPECT_TRUE(shown == playing) << "the page still shows a modulated volume";
}

// A modulation switch pressed on the page is drawn as it plays, though the window's next paint
// covers only what the last idle sent to be painted, elsewhere on the page. The window is driven
// as the editor's host drives it: LFO 1 moves the volume, an idle sends its needle to be painted,
// and the press comes before that paint.
TEST_F(ModulatorPanelsTest, APressedSwitchIsDrawnAsItPlaysThoughThePaintAfterThePressCoversOtherControls)
{
    makePlugin(false);
    ASSERT_TRUE(openWindow());
    page = editor->getEditView();
    SineThrough sine(plugin);
    ASSERT_GT(sine.startLevelizer(0), 0.0);
    openWithEditButton(0);
    const CRect volumeSwitch = page->getControlByTag(EditView::switchTag(0, 0, 0))->getViewSize();
    click(CPoint(107, 157));  // LFO 1 under the volume, in the top third of its switch: +1
    ASSERT_EQ(*plugin->parameterSource(EditView::switchTag(0, 0, 0)), 1.0f);
    sine.play(0.7);
    window.tick(2);
    const std::vector<VSTGUI::CColor> up = pixelsOf(volumeSwitch);

    const struct {
        const char* what;
        int tag;
        CPoint at;
        float value;
    } cases[] = {
        {"Pan's LFO 1 switch, pressed in its top third", EditView::switchTag(0, 0, 1), CPoint(237, 157), 1.0f},
        {"Crush's envelope switch, pressed in its bottom third", EditView::switchTag(0, 1, 2), CPoint(387, 178), -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CRect area = page->getControlByTag(c.tag)->getViewSize();
        const std::vector<VSTGUI::CColor> before = pixelsOf(area);

        sine.play(0.1);
        editor->idle();
        const std::vector<CRect> damage = frame()->takeDamage();
        ASSERT_FALSE(damage.empty()) << "the LFO moves the volume's needle";
        for (const CRect& d : damage) {
            ASSERT_FALSE(d.left <= area.left && d.top <= area.top && d.right >= area.right && d.bottom >= area.bottom)
                << "the paint after the press holds the switch whole";
            frame()->invalidRect(d);
        }
        click(c.at);
        ASSERT_EQ(*plugin->parameterSource(c.tag), c.value);
        window.paint();
        window.tick(2);
        const std::vector<VSTGUI::CColor> shown = pixelsOf(area);

        // The whole window painted anew shows what the switch must show.
        window.repaintAll();
        const std::vector<VSTGUI::CColor> whole = pixelsOf(area);
        ASSERT_FALSE(whole == before);
        EXPECT_TRUE(shown == whole) << "the switch is still drawn as it was before the press";
        if (c.value == 1.0f) {
            EXPECT_TRUE(shown == up) << "the switch is not drawn as the volume's at +1";
        }
    }
}

TEST_F(ModulatorPanelsTest, BindingRenumbersTheKnobsAndBindingBackRestoresThem)
{
    // Panel 0 LFO 1, 1 LFO 2, 2 envelope follower: first base and knob-amount slot parameters.
    const int base[3] = {11, 17, 14};
    const int amount[3] = {20, 26, 23};
    for (unsigned int s : {0u, 3u, 7u, 0u}) {
        page->initEngine(s);
        for (int w = 0; w < 3; ++w) {
            ModulatorPanel* p = panel(w);
            EXPECT_EQ(p->getSlot(), s);
            for (int i = 0; i < 3; ++i) {
                const int b = 12 + 29 * static_cast<int>(s) + base[w] + i;
                const int a = 12 + 29 * static_cast<int>(s) + amount[w] + i;
                auto* knob = dynamic_cast<K2ModulatableKnob*>(p->getControlByTag(b));
                auto* ka = dynamic_cast<OTKnob*>(p->getControlByTag(a));
                ASSERT_NE(knob, nullptr) << w << " " << s << " " << i;
                ASSERT_NE(ka, nullptr) << w << " " << s << " " << i;
                EXPECT_EQ(knob->valueSource, plugin->parameterSource(b));
                EXPECT_EQ(ka->externalValue, plugin->parameterSource(a));
                EXPECT_TRUE(knob->isVisible());
            }
        }
    }
    // The worked examples: LFO 1 rate of slot 3, the follower's attack of slot 7.
    page->initEngine(3);
    EXPECT_NE(page->getLfoView(0)->getControlByTag(110), nullptr);
    EXPECT_NE(page->getLfoView(0)->getControlByTag(119), nullptr);
    page->initEngine(7);
    EXPECT_NE(page->getModulatorView()->getControlByTag(229), nullptr);
    EXPECT_NE(page->getModulatorView()->getControlByTag(238), nullptr);
    // The curve pictures follow the bound slot's behaviour indices.
    KnobEngine& engine = plugin->getSlot(7);
    auto* phaseCurve = dynamic_cast<BehaviorCurve*>(page->getLfoView(1)->getControlByTag(LfoView::kCurvePicture + 1));
    ASSERT_NE(phaseCurve, nullptr);
    EXPECT_EQ(static_cast<const void*>(phaseCurve->curveSource), static_cast<const void*>(&engine.modulatorBehavior[7]));
    auto* attackCurve = dynamic_cast<BehaviorCurve*>(page->getModulatorView()->getControlByTag(ModulatorView::kCurvePicture));
    ASSERT_NE(attackCurve, nullptr);
    EXPECT_EQ(static_cast<const void*>(attackCurve->curveSource), static_cast<const void*>(&engine.modulatorBehavior[3]));
}

TEST_F(ModulatorPanelsTest, BaseKnobRangeSpansWhereTheSlotKnobCanMoveTheInput)
{
    const struct {
        float base, amount, lower, upper;
    } cases[] = {{0.4f, 0.5f, 0.4f, 0.4f}, {0.9f, 1.0f, 0.9f, 1.0f}, {0.2f, 0.0f, 0.0f, 0.2f}, {0.3f, 0.9f, 0.3f, 1.0f}};
    showFor(2);
    for (int w = 0; w < 3; ++w) {
        ModulatorPanel* p = panel(w);
        for (const auto& c : cases) {
            plugin->setParameter(p->baseTag(2, 1), c.base);
            plugin->setParameter(p->amountTag(2, 1), c.amount);
            p->update(nullptr);
            auto* knob = dynamic_cast<K2ModulatableKnob*>(p->getControlByTag(p->baseTag(2, 1)));
            ASSERT_NE(knob, nullptr);
            EXPECT_NEAR(knob->rangeLower, c.lower, 1e-6f) << w << " " << c.base << " " << c.amount;
            EXPECT_NEAR(knob->rangeUpper, c.upper, 1e-6f) << w << " " << c.base << " " << c.amount;
        }
    }
}

TEST_F(ModulatorPanelsTest, ACurveButtonOpensTheChooserAroundItAndInsideTheWindow)
{
    openWithEditButton(3);
    // The LFO panels' corners in the window, and their rate, phase and amount curve buttons'
    // corners in a panel (19 by 19 each).
    const CPoint panels[2] = {CPoint(44, 350), CPoint(504, 350)};
    const CPoint buttons[3] = {CPoint(21, 120), CPoint(86, 120), CPoint(151, 120)};
    for (int l = 0; l < 2; ++l)
        for (int b = 0; b < 3; ++b) {
            SCOPED_TRACE("LFO " + std::to_string(l + 1) + " button " + std::to_string(b));
            const CPoint corner(panels[l].x + buttons[b].x, panels[l].y + buttons[b].y);
            // From 80 left of the button and 130 above it to 99 right of it and 21 below, moved
            // back inside the 739 by 511 window where it would leave it.
            CRect expected(corner.x - 80, corner.y - 130, corner.x + 99, corner.y + 21);
            if (expected.left < 0)
                expected.offset(-expected.left, 0);
            if (expected.right > 739)
                expected.offset(739 - expected.right, 0);
            click(CPoint(corner.x + 9, corner.y + 9));
            OTControl* chooser = panel(l)->getControlByTag(LfoView::kCurveChooser);
            ASSERT_NE(chooser, nullptr);
            EXPECT_TRUE(chooser->isVisible());
            EXPECT_EQ(frame()->getModalControl(), chooser);
            EXPECT_EQ(chooser->getViewSize(), expected);
            // Put away as a choice puts it away, so that it covers no other button.
            chooser->setVisible(false);
            chooser->looseFocus();
        }
}

TEST_F(ModulatorPanelsTest, TheFollowersChooserOpensAroundItsButtonWhereverThatLeads)
{
    // A follower panel in the window's top-left corner: its first curve button sits at
    // (19, 120), so the chooser reaches 61 left of the window and 10 above it and stays there.
    auto* follower = new ModulatorView(CRect(0, 0, 186, 140), nullptr, 10078, frame());
    frame()->addView(follower);
    follower->setEffect(plugin);
    follower->initEngine(0);
    click(CPoint(19 + 9, 120 + 9));
    OTControl* chooser = follower->getControlByTag(ModulatorView::kCurveChooser);
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(frame()->getModalControl(), chooser);
    EXPECT_EQ(chooser->getViewSize(), CRect(19 - 80, 120 - 130, 19 + 99, 120 + 21));
    chooser->setVisible(false);
    chooser->looseFocus();
}

TEST_F(ModulatorPanelsTest, TheChooserMarksTheCellOfTheCurrentCurve)
{
    openWithEditButton(2);
    KnobEngine& engine = plugin->getSlot(2);
    // LFO 1's rate curve button, whose chooser opens at the window's left edge.
    const CPoint button(44 + 21 + 9, 350 + 120 + 9);
    for (const int curve : {0, 7, 19, 4}) {
        SCOPED_TRACE(curve);
        engine.modulatorBehavior[0] = curve;
        click(button);
        OTControl* chooser = panel(0)->getControlByTag(LfoView::kCurveChooser);
        ASSERT_TRUE(chooser->isVisible());
        const CRect at = chooser->getViewSize();
        drawLog().clear();
        window.repaintAll();
        // Cells of 28 pixels counted down each column first, the first one 20 right of and 17
        // below the chooser's corner; the mark shows its own cell of a whole-grid image.
        const CPoint cell((curve / 4) * 28 + 20, (curve % 4) * 28 + 17);
        std::vector<std::pair<CRect, CPoint>> marked;
        for (const VSTGUI::CDrawLogEntry& d : drawLog().bitmapDraws("MNU Curve Selected.png"))
            marked.emplace_back(d.rect, d.offset);
        const CRect expected(at.left + cell.x, at.top + cell.y, at.left + cell.x + 28, at.top + cell.y + 28);
        EXPECT_EQ(marked, (std::vector<std::pair<CRect, CPoint>>{{expected, cell}}));
        chooser->setVisible(false);
        chooser->looseFocus();
    }
}

TEST_F(ModulatorPanelsTest, LfoCurveChoiceIsRecordedAndUndoneFollowerCurveIsNot)
{
    showFor(1);
    KnobEngine& engine = plugin->getSlot(1);
    LfoView* lfo2 = page->getLfoView(1);
    engine.modulatorBehavior[7] = 2;
    // The slot runs with its knob amount on LFO 2's phase at three quarters, so that the curve
    // moves the phase the LFO takes at the next block.
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    float* buffers[2] = {left.data(), right.data()};
    plugin->setParameter(lfo2->baseTag(1, 1), 0.2f);
    plugin->setParameter(lfo2->amountTag(1, 1), 0.75f);
    plugin->setParameter(1, 0.8f);
    auto phaseAfterABlock = [&] {
        plugin->processReplacing(buffers, buffers, 64);
        return engine.lfo2Phase.get();
    };
    for (int block = 0; block < 40; ++block)
        phaseAfterABlock();
    ASSERT_NE(engine.runLevel.get(), 0.0f);
    const float phaseBefore = phaseAfterABlock();
    report(lfo2, LfoView::kCurveButton + 1, 1.0f);
    auto* chooser = dynamic_cast<CurveSelector*>(lfo2->getControlByTag(LfoView::kCurveChooser));
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->currentCurve, 2);
    EXPECT_EQ(chooser->editedInput, 1);
    const std::size_t before = records();
    report(lfo2, LfoView::kCurveChooser, 7.0f);
    EXPECT_EQ(engine.modulatorBehavior[7].get(), 7);
    EXPECT_FALSE(chooser->isVisible());
    ASSERT_EQ(records(), before + 1);
    EXPECT_STREQ(plugin->getUndoManager().getCommand(before)->getName(), "Attribute Change");
    const float phaseChosen = phaseAfterABlock();
    ASSERT_GT(std::fabs(phaseChosen - phaseBefore), 0.01f) << "the curve moves the phase";
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(engine.modulatorBehavior[7].get(), 2);
    EXPECT_FLOAT_EQ(phaseAfterABlock(), phaseBefore);
    ASSERT_TRUE(plugin->getUndoManager().redo(plugin));
    EXPECT_EQ(engine.modulatorBehavior[7].get(), 7);
    EXPECT_FLOAT_EQ(phaseAfterABlock(), phaseChosen);

    ModulatorView* follower = page->getModulatorView();
    engine.modulatorBehavior[4] = 5;
    report(follower, ModulatorView::kCurveButton + 1, 1.0f);
    const std::size_t count = records();
    report(follower, ModulatorView::kCurveChooser, 11.0f);
    EXPECT_EQ(engine.modulatorBehavior[4].get(), 11);
    EXPECT_EQ(records(), count);
}

// A double click on a base knob of the opened page puts its input back to the middle.
TEST_F(ModulatorPanelsTest, ADoubleClickPutsABaseKnobBackToTheMiddle)
{
    openWithEditButton(5);
    for (int w = 0; w < 3; ++w) {
        ModulatorPanel* p = panel(w);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "panel " << w << ", input " << i);
            const long tag = p->baseTag(5, i);
            plugin->setParameter(static_cast<VstInt32>(tag), 0.9f);
            window.tick();
            const CPoint at = centre(p->getControlByTag(tag)->getMouseableArea());
            window.mouseDown(at, VSTGUI::kLButton | VSTGUI::kDoubleClick);
            window.mouseUp(at, VSTGUI::kLButton);
            EXPECT_FLOAT_EQ(plugin->getParameter(static_cast<VstInt32>(tag)), 0.5f);
        }
    }
}

TEST_F(ModulatorPanelsTest, TurningAKnobSetsTheBoundSlotsParameter)
{
    showFor(5);
    for (int w = 0; w < 3; ++w) {
        ModulatorPanel* p = panel(w);
        for (int i = 0; i < 3; ++i) {
            const float v = 0.1f + 0.1f * static_cast<float>(3 * w + i);
            report(p, p->baseTag(5, i), v);
            EXPECT_FLOAT_EQ(plugin->getParameter(p->baseTag(5, i)), v);
            report(p, p->amountTag(5, i), 1.0f - v);
            EXPECT_FLOAT_EQ(plugin->getParameter(p->amountTag(5, i)), 1.0f - v);
        }
    }
}

}  // namespace
