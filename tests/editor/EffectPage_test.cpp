// The effect page on a real plug-in and window: binding to each slot (tags, visibility by the
// effect's parameter count, category images, attribute menus, value sources), the knobs'
// modulation ranges, the commands with their undo records, page undo through the editor and
// the change of effect through the selector, and the centre marks, LFO time modes, curve pictures,
// gain handle, mix-mode LEDs and modulation switches where the opened page draws them.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <functional>
#include <iterator>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "EffectPageFixture.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTBackgroundImage.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/OTKnob.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "editor/CurveSelector.h"
#include "editor/EditView.h"
#include "editor/FXSelect.h"
#include "editor/GainFader.h"
#include "editor/IntegerKnob.h"
#include "editor/K2ModulatableKnob.h"
#include "editor/K2ValueDisplay.h"
#include "editor/ModAmountSwitch.h"
#include "engine/KnobEngine.h"
#include "engine/OTCommandBase.h"
#include "engine/OTLfo.h"
#include "vstgui/CDrawLog.h"

namespace {

class EffectPageTest : public EffectPageFixture {
protected:
    int typeOf(int slot) const
    {
        const OTEffect* e = plugin->getSlot(slot).getEffect();
        return e ? e->type : -1;
    }
    OTControl* at(long tag) const { return page->getControlByTag(tag); }
    template <typename T>
    T* as(long tag) const
    {
        return dynamic_cast<T*>(at(tag));
    }
    // A control reports its value to the page, as a click or drag would.
    void report(long tag, float value)
    {
        OTControl* c = at(tag);
        ASSERT_NE(c, nullptr) << tag;
        c->setValue(value);
        page->valueChanged(c);
    }
    const char* lastRecord() const
    {
        const UndoManager& u = plugin->getUndoManager();
        return u.getCount() ? u.getCommand(u.getCount() - 1)->getName() : "";
    }
    static std::string imageName(const VSTGUI::CBitmap* b)
    {
        for (int i = 0; i < OTBitmapFactory::kNumEntries; ++i)
            if (OTBitmapFactory::getBitmap(OTBitmapFactory::kFirstId + i) == b && b)
                return OTBitmapFactory::fileName(i);
        return "";
    }
};

TEST_F(EffectPageTest, BuiltHiddenWithTheWindowAndBoundToNothingYet)
{
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(page->getTag(), 397);
    EXPECT_EQ(editor->getEffectPage(), page);
    EXPECT_FALSE(page->getEffectSelector()->isVisible());
    for (int k = 0; k < EditView::kColumns; ++k)
        EXPECT_EQ(page->getColumnKnob(k)->getTag(), 12 + k);
}

TEST_F(EffectPageTest, BindingRenumbersEveryParameterControlAndRebindingChangesNothing)
{
    for (int s : {2, 7, 0})
        plugin->getSlot(s).allocNewFX(GUILIST[6]);  // Reverb: four parameters
    for (unsigned int s : {2u, 5u, 5u, 7u, 0u}) {
        page->initEngine(s);
        EXPECT_EQ(page->getSlot(), s);
        for (int k = 0; k < EditView::kColumns; ++k) {
            EXPECT_EQ(page->getColumnKnob(k)->getTag(), EditView::baseTag(s, k));
            ASSERT_NE(as<OTKnob>(EditView::amountTag(s, k)), nullptr) << s << " " << k;
            for (int m = 0; m < 3; ++m)
                ASSERT_NE(as<ModAmountSwitch>(EditView::switchTag(s, m, k)), nullptr) << s << " " << m << " " << k;
        }
        EXPECT_NE(as<OTKnob>(static_cast<long>(s)), nullptr);
        EXPECT_NE(as<GainFader>(EditView::gainTag(s)), nullptr);
    }
    page->initEngine(5);
    EXPECT_EQ(page->getColumnKnob(0)->getTag(), 157);
    EXPECT_EQ(page->getColumnKnob(4)->getTag(), 161);
    EXPECT_NE(as<ModAmountSwitch>(336), nullptr);
    EXPECT_NE(as<ModAmountSwitch>(350), nullptr);
    page->initEngine(9);  // outside the slots: ignored
    EXPECT_EQ(page->getSlot(), 5u);
}

TEST_F(EffectPageTest, TheOpenedPageDrawsTheCentreMarksAndLfoTimeModesItsSlotHolds)
{
    // Each column's centre mark, 3 by 5 pixels above its big knob.
    const CRect marks[4] = {CRect(63, 56, 66, 61), CRect(193, 56, 196, 61), CRect(323, 56, 326, 61),
                            CRect(453, 56, 456, 61)};
    const struct {
        const char* name;
        int type;
        int attribute;  // the effect's attribute set first, -1 for none
        int value;
        std::vector<int> marked;  // the columns with a mark
    } effects[] = {
        {"Reactor, attribute 0 at 0", FX_REACTOR, 0, 0, {}},
        {"Reactor, attribute 0 at 1", FX_REACTOR, 0, 1, {0}},
        {"Looper", FX_LOOPER, -1, 0, {2}},
        {"Pitch Looper", FX_PITCH_LOOPER, -1, 0, {2}},
        {"Tonalizer", FX_TONALIZER, -1, 0, {3}},
        {"FreezeVerb", FX_FREEZEVERB, -1, 0, {3}},
        {"Vocodizer, attribute 3 at 5", FX_VOCODIZER, 3, 5, {}},
        {"Vocodizer, attribute 3 at 6", FX_VOCODIZER, 3, 6, {3}},
        {"Vocodizer, attribute 3 at 7", FX_VOCODIZER, 3, 7, {3}},
        {"Reverb", FX_REVERB, -1, 0, {}},
    };
    // An LFO's time mode (its attribute 0) and the frame its switch shows, 23 pixels each from
    // the top: the lever up for synced, down for triplets, in the middle for free.
    const struct {
        int mode;
        long frameTop;
    } times[] = {{0, 46}, {1, 0}, {2, 23}};
    const CRect switches[2] = {CRect(241, 263, 254, 286), CRect(485, 263, 498, 286)};
    const int slot = 5;
    KnobEngine& engine = plugin->getSlot(slot);
    for (std::size_t i = 0; i < std::size(effects); ++i) {
        const auto& e = effects[i];
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(engine.allocNewFX(static_cast<unsigned int>(e.type)));
        if (e.attribute >= 0) {
            engine.getEffect()->setAttribute(e.attribute, e.value);
            ASSERT_EQ(engine.getEffect()->getAttribute(e.attribute), e.value);
        }
        OTLfo* lfos[2] = {engine.getLfo1(), engine.getLfo2()};
        for (int l = 0; l < 2; ++l)
            lfos[l]->setAttribute(0, times[(i + l) % 3].mode);
        openWithEditButton(slot);
        drawLog().clear();
        window.repaintAll();
        std::vector<CRect> drawn;
        for (const VSTGUI::CDrawLogEntry& d : drawLog().bitmapDraws("Edit KNB Big SCL Middle.png"))
            drawn.push_back(d.rect);
        std::vector<CRect> expected;
        for (int k : e.marked)
            expected.push_back(marks[k]);
        EXPECT_EQ(drawn, expected);
        for (int l = 0; l < 2; ++l) {
            std::vector<long> frames;
            for (const VSTGUI::CDrawLogEntry& d : drawLog().bitmapDraws("Edit BTN Switch V3.png"))
                if (d.rect == switches[l])
                    frames.push_back(d.offset.y);
            EXPECT_EQ(frames, std::vector<long>{times[(i + l) % 3].frameTop}) << "LFO " << l + 1;
        }
        click(centre(at(EditView::kClose)->getMouseableArea()));
        ASSERT_FALSE(page->isVisible());
    }
}

TEST_F(EffectPageTest, EachMixModeLedIsLitWhereItIsDrawnAndPressed)
{
    // The LEDs of mix modes 0 to 4, 21 pixels square in one column at x 562.
    const long tops[5] = {85, 73, 109, 97, 121};
    const int slot = 2;
    openWithEditButton(slot);
    for (int m : {3, 0, 4, 1, 2}) {
        SCOPED_TRACE(m);
        click(CPoint(562 + 10, tops[m] + 10));
        EXPECT_EQ(plugin->getSlot(slot).mixMode.get(), m);
        drawLog().clear();
        window.repaintAll();
        // Off LEDs show the strip's first frame, the lit one its second.
        std::vector<std::pair<CRect, long>> drawn;
        for (const VSTGUI::CDrawLogEntry& d : drawLog().bitmapDraws("Edit BTN Led Red 7.png"))
            drawn.emplace_back(d.rect, d.offset.y);
        std::vector<std::pair<CRect, long>> expected;
        for (int n = 0; n < 5; ++n)
            expected.emplace_back(CRect(562, tops[n], 583, tops[n] + 21), n == m ? 21 : 0);
        EXPECT_EQ(drawn, expected);
    }
}

TEST_F(EffectPageTest, EachColumnsCurvePictureShowsItsCurvesFrame)
{
    const int slot = 4;
    KnobEngine& engine = plugin->getSlot(slot);
    ASSERT_TRUE(engine.allocNewFX(FX_REVERB));  // four parameters: every column shows
    // Each column's curve and where its picture stands, 27 pixels square; the strip holds one
    // frame of 27 rows per curve.
    const struct {
        int curve;
        long left;
    } columns[EditView::kColumns] = {{0, 51}, {7, 181}, {19, 311}, {3, 441}, {12, 641}};
    for (int k = 0; k < EditView::kColumns; ++k)
        engine.destinationBehavior[k] = columns[k].curve;
    openWithEditButton(slot);
    drawLog().clear();
    window.repaintAll();
    for (int k = 0; k < EditView::kColumns; ++k) {
        std::vector<CPoint> offsets;
        for (const VSTGUI::CDrawLogEntry& d : drawLog().bitmapDraws("Edit KNB DSP Curve.png"))
            if (d.rect == CRect(columns[k].left, 151, columns[k].left + 27, 178))
                offsets.push_back(d.offset);
        EXPECT_EQ(offsets, std::vector<CPoint>{CPoint(0, 27 * columns[k].curve)}) << "column " << k;
    }
}

TEST_F(EffectPageTest, EachLfoSwitchPressedSetsTheModeOfItsLever)
{
    const int slot = 6;
    KnobEngine& engine = plugin->getSlot(slot);
    openWithEditButton(slot);
    OTLfo* lfos[2] = {engine.getLfo1(), engine.getLfo2()};
    // Rows of a switch's mouse area (its 23 rows from its top and 5 more above and below): the
    // time mode's top third puts the lever up, synced (mode 0); the middle, free (2); the bottom
    // third, triplets (1). The LFO mode switch above it: up 1, middle 0, down 2.
    const struct {
        long top;
        bool timeMode;
        int up, middle, down;
    } switches[] = {{263, true, 0, 2, 1}, {226, false, 1, 0, 2}};
    for (const auto& w : switches) {
        const struct {
            long dy;
            int mode;
        } presses[] = {{-3, w.up}, {12, w.middle}, {25, w.down}, {-5, w.up}, {27, w.down}, {12, w.middle}};
        for (int l = 0; l < 2; ++l)
            for (const auto& p : presses) {
                SCOPED_TRACE(testing::Message() << "LFO " << l + 1 << " at " << w.top + p.dy);
                click(CPoint((l ? 485 : 241) + 6, w.top + p.dy));
                EXPECT_EQ(w.timeMode ? lfos[l]->getAttribute(0) : lfos[l]->syncMode.get(), p.mode);
            }
    }
}

TEST_F(EffectPageTest, TheColumnKnobsStandLeftOfTheirColumnsAndTheDryWetKnobRightOfIt)
{
    openWithEditButton(0);
    // 71-pixel knobs at y 62: the four parameter columns (x 70, 200, 330, 460) 41 pixels left of
    // the column, the dry/wet column (x 590) 29 pixels right of it; each needle a 37-pixel
    // square 17 pixels in from the knob's left and 15 down from its top.
    const long lefts[] = {29, 159, 289, 419, 619};
    std::vector<CRect> knobs, needles;
    for (long left : lefts) {
        knobs.emplace_back(left, 62, left + 71, 133);
        needles.emplace_back(left + 17, 77, left + 54, 114);
    }
    auto sorted = [](std::vector<CRect> v) {
        std::sort(v.begin(), v.end(), [](const CRect& a, const CRect& b) { return a.left < b.left; });
        return v;
    };
    EXPECT_EQ(sorted(rectsDrawnFrom("Edit KNB Big.png")), knobs);
    EXPECT_EQ(sorted(rectsDrawnFrom("Edit KNB Big Needle.png")), needles);
}

TEST_F(EffectPageTest, AModulationSwitchShowsItsNewPositionAtTheNextIdleAfterAPressOrATurn)
{
    const int slot = 0;
    openWithEditButton(slot);
    // LFO 2's switch of the second column: 13 by 23 at (271, 154), its mouse area 3 pixels wider
    // all round; the top third is +1, the middle 0, the bottom third -1.
    const long tag = EditView::switchTag(slot, 2, 1);
    const CRect view(271, 154, 284, 177);
    ASSERT_TRUE(at(tag)->isVisible());
    ASSERT_EQ(at(tag)->getViewSize(), view);
    const float* source = plugin->parameterSource(tag);
    ASSERT_NE(source, nullptr);
    // The switch as a full redraw shows each position.
    std::vector<VSTGUI::CColor> shown[3];
    for (int v = -1; v <= 1; ++v) {
        plugin->setParameter(tag, static_cast<float>(v));
        window.tick();
        window.repaintAll();
        shown[v + 1] = pixelsOf(view);
    }
    ASSERT_NE(shown[0], shown[1]);
    ASSERT_NE(shown[1], shown[2]);
    ASSERT_NE(shown[0], shown[2]);
    plugin->setParameter(tag, 0.0f);
    window.tick();
    window.repaintAll();
    // Turned down the wheel steps -1 and cycles from -1 to +1, turned up +1 and cycles from +1 to
    // -1; a press takes the third under the pointer. Each shows at the next idle.
    const CPoint middle(277, 165);
    const struct {
        const char* what;
        float distance;  // 0: a press at y
        long y;
        int to;
    } steps[] = {{"down", -1.0f, 0, -1}, {"down", -1.0f, 0, 1}, {"down", -1.0f, 0, 0}, {"up", 1.0f, 0, 1},
                 {"up", 1.0f, 0, -1}, {"press top", 0.0f, 152, 1}, {"press middle", 0.0f, 165, 0},
                 {"press bottom", 0.0f, 179, -1}, {"press top", 0.0f, 158, 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.distance != 0.0f)
            window.wheel(middle, s.distance, 0, VSTGUI::kMouseWheelAxisY);
        else
            click(CPoint(middle.x, s.y));
        EXPECT_EQ(*source, static_cast<float>(s.to));
        window.tick();
        EXPECT_TRUE(pixelsOf(view) == shown[s.to + 1]) << "still showing another position";
    }
}

TEST_F(EffectPageTest, TheGainHandleStandsWhereItsValuePutsItAndTheWheelMovesIt)
{
    const int slot = 3;
    cairo_surface_t* picture = cairo_image_surface_create_from_png((artworkFolder() + "/Edit FDR Gain.png").c_str());
    const long handle = cairo_image_surface_get_height(picture);
    cairo_surface_destroy(picture);
    ASSERT_GT(handle, 0);
    ASSERT_LT(handle, 90);
    openWithEditButton(slot);
    // The fader is 23 by 90 at (691, 88); the handle spans its width and travels its height less
    // its own, from the bottom at 0 to the top at 1, drawn from the picture's corner.
    for (const float v : {0.0f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(v);
        plugin->setParameter(244 + slot, v);
        drawLog().clear();
        window.repaintAll();
        const long bottom = 88 + 90 - static_cast<long>(static_cast<double>(90 - handle) * v);
        std::vector<std::pair<CRect, CPoint>> drawn;
        for (const VSTGUI::CDrawLogEntry& d : drawLog().bitmapDraws("Edit FDR Gain.png"))
            drawn.emplace_back(d.rect, d.offset);
        EXPECT_EQ(drawn, (std::vector<std::pair<CRect, CPoint>>{{CRect(691, bottom - handle, 714, bottom), CPoint(0, 0)}}));
    }
    // The wheel moves it 0.05 a notch, within 0 to 1.
    const struct {
        float from;
        float distance;
        float to;
    } turns[] = {{0.5f, 1.0f, 0.55f}, {0.5f, -2.0f, 0.4f}, {0.98f, 1.0f, 1.0f}, {0.02f, -1.0f, 0.0f}};
    for (const auto& t : turns) {
        SCOPED_TRACE(testing::Message() << t.from << " turned " << t.distance);
        plugin->setParameter(244 + slot, t.from);
        window.wheel(CPoint(702, 130), t.distance, 0, VSTGUI::kMouseWheelAxisY);
        EXPECT_NEAR(plugin->getParameter(244 + slot), t.to, 1e-6f);
    }
}

TEST_F(EffectPageTest, ColumnsFollowTheEffectsParameterCount)
{
    // Type 0 has three parameters and no engine of the factory: a stand-in engine takes its place.
    plugin->getSlot(3).setEffectFactory(&RecordingFactory::make);
    ASSERT_TRUE(plugin->getSlot(3).allocNewFX(0));
    page->initEngine(3);
    for (int k = 0; k < EditView::kColumns; ++k) {
        const bool shown = k != 3;
        EXPECT_EQ(page->getColumnKnob(k)->isVisible(), shown) << k;
        EXPECT_EQ(at(EditView::amountTag(3, k))->isVisible(), shown) << k;
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(at(EditView::switchTag(3, m, k))->isVisible(), shown) << k;
        if (k < 4) {
            EXPECT_EQ(at(EditView::kParamName + k)->isVisible(), shown) << k;
            EXPECT_EQ(at(EditView::kValueDisplay + k)->isVisible(), shown) << k;
        }
    }
    plugin->getSlot(3).allocNewFX(GUILIST[6]);
    page->initEngine(3);
    EXPECT_TRUE(page->getColumnKnob(3)->isVisible());
    auto* name = as<OTDisplay>(EditView::kParamName + 0);
    EXPECT_EQ(name->getLabel(), plugin->getSlot(3).getEffect()->paramnames[0]);
}

// An attribute menu that renames a parameter of the effect renames its column on the page at
// once; the Reactor's menus also rename its fourth column.
TEST_F(EffectPageTest, AnAttributeThatRenamesAParameterRenamesItsColumn)
{
    const struct {
        int type;
        int attribute;
        int option;
        const char* names[4];  // expected column names afterwards; null: not looked at
    } rows[] = {
        {FX_GRANULIZER, 0, 0, {"Amount", nullptr, nullptr, nullptr}},
        {FX_GRANULIZER, 0, 1, {"Position", nullptr, nullptr, nullptr}},
        {FX_REACTOR, 0, 1, {"Active", nullptr, nullptr, nullptr}},
        {FX_REACTOR, 2, 1, {nullptr, nullptr, "Mix", "Intensity"}},
        {FX_VOCODIZER, 3, 6, {nullptr, nullptr, nullptr, "Active"}},
        {FX_TONALIZER, 3, 2, {nullptr, nullptr, nullptr, "Rootnote"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << ", attribute " << row.attribute);
        ASSERT_TRUE(plugin->getSlot(5).allocNewFX(row.type));
        page->initEngine(5);
        report(EditView::kAttributeMenu + row.attribute, static_cast<float>(row.option));
        for (int k = 0; k < 4; ++k) {
            if (row.names[k]) {
                EXPECT_EQ(as<OTDisplay>(EditView::kParamName + k)->getLabel(), std::string(row.names[k])) << k;
            }
        }
    }
}

TEST_F(EffectPageTest, CategoryImagesFollowTheEffectAndTypesWithoutOneKeepThePrevious)
{
    plugin->getSlot(1).allocNewFX(FX_REVERB);
    page->initEngine(1);
    EXPECT_EQ(imageName(at(EditView::kBorderLeft)->getBackground()), "Edit BG Box Reverb Left.bmp");
    EXPECT_EQ(imageName(at(EditView::kBorderBottom)->getBackground()), "Edit BG Box Reverb Bottom.bmp");
    EXPECT_EQ(imageName(as<OTDisplay>(EditView::kRing)->filmstrip), "Main KNB Master IND Reverb.png");
    plugin->getSlot(2).allocNewFX(FX_GUITAR_AMP);
    page->initEngine(2);
    EXPECT_EQ(imageName(at(EditView::kBorderTop)->getBackground()), "Edit BG Box Amp Top.bmp");
    plugin->getSlot(4).setEffectFactory(&RecordingFactory::make);
    ASSERT_TRUE(plugin->getSlot(4).allocNewFX(6));  // no category
    page->initEngine(4);
    EXPECT_EQ(imageName(at(EditView::kBorderRight)->getBackground()), "Edit BG Box Amp Right.bmp");
    EXPECT_EQ(imageName(as<OTDisplay>(EditView::kRing)->filmstrip), "Main KNB Master IND Amp.png");
}

TEST_F(EffectPageTest, AttributeMenusHoldTheEffectsOptionsAfresh)
{
    for (int p = 0; p < static_cast<int>(kNumMenuEffects); ++p) {
        ASSERT_TRUE(plugin->getSlot(6).allocNewFX(GUILIST[p]));
        page->initEngine(6);
        OTEffect* effect = plugin->getSlot(6).getEffect();
        for (int k = 0; k < 4; ++k) {
            std::vector<std::string> options;
            effect->getAttributeOptions(k, options);
            auto* menu = as<OTOptionMenu>(EditView::kAttributeMenu + k);
            EXPECT_EQ(menu->isVisible(), !options.empty()) << p << " " << k;
            EXPECT_EQ(at(EditView::kMenuFrame + k)->isVisible(), !options.empty()) << p << " " << k;
            if (!options.empty()) {
                EXPECT_EQ(menu->getNbEntries(), static_cast<int>(options.size())) << p << " " << k;
                EXPECT_EQ(static_cast<int>(menu->getValue()), effect->getAttribute(k)) << p << " " << k;
            }
        }
    }
}

TEST_F(EffectPageTest, ValueDisplaysShowBaseOrModulatedValuesByTheOption)
{
    KnobEngine& engine = plugin->getSlot(1);
    plugin->setParameter(EditView::baseTag(1, 0), 0.25f);
    engine.finalValue[0] = 0.75f;
    engine.runLevel = 1.0f;  // running: the page leaves the recomputation to the audio thread
    for (bool dynamic : {false, true}) {
        editor->setDynamicDisplay(dynamic);
        showFor(1);
        window.repaintAll();
        EXPECT_FLOAT_EQ(as<K2ValueDisplay>(EditView::kValueDisplay)->getLastDrawnValue(), dynamic ? 0.75f : 0.25f)
            << dynamic;
    }
}

TEST_F(EffectPageTest, ModulationRangesFollowBaseAmountAndSwitchesAndMarkOnlyOnChange)
{
    KnobEngine& engine = plugin->getSlot(2);
    showFor(2);
    plugin->setParameter(EditView::baseTag(2, 1), 0.6f);
    plugin->setParameter(EditView::amountTag(2, 1), 0.5f);
    engine.runLevel = 1.0f;
    engine.lfo1Amount = 0.3f;
    engine.envAmount = 0.2f;
    engine.lfo2Amount = 0.1f;
    K2ModulatableKnob* knob = page->getColumnKnob(1);
    page->update(nullptr);
    EXPECT_FLOAT_EQ(knob->rangeLower, 0.6f);
    EXPECT_FLOAT_EQ(knob->rangeUpper, 0.6f);

    plugin->setParameter(EditView::switchTag(2, 0, 1), -1.0f);
    plugin->setParameter(EditView::switchTag(2, 1, 1), 1.0f);
    knob->setDirty(false);
    page->update(nullptr);
    EXPECT_NEAR(knob->rangeLower, 0.3f, 1e-6);
    EXPECT_NEAR(knob->rangeUpper, 0.8f, 1e-6);
    EXPECT_TRUE(knob->isDirty());
    window.repaintAll();
    knob->setDirty(false);
    page->update(nullptr);
    EXPECT_FALSE(knob->isDirty());

    // Knob amount 1: the master knob sweeps up to the top; the LFO 1 dip is clamped at 0.
    plugin->setParameter(EditView::amountTag(2, 1), 1.0f);
    plugin->setParameter(EditView::baseTag(2, 1), 0.2f);
    page->update(nullptr);
    EXPECT_FLOAT_EQ(knob->rangeLower, 0.0f);
    EXPECT_FLOAT_EQ(knob->rangeUpper, 1.0f);
}

// One row of the command table: what a report does to the records and to the slot.
struct CommandRow {
    const char* what;
    long tag;       // slot 2's numbers
    float value;
    const char* record;  // null: none
    std::function<int(OTUniClient*)> state;
    int after = kAnyOther;  // the state the report leaves
    static constexpr int kAnyOther = 1000;  // any but the one before
};

TEST_F(EffectPageTest, CommandsPushTheirRecordsAndUndoRedoRestoreTheSlot)
{
    plugin->getSlot(2).allocNewFX(FX_STUTTER);
    page->initEngine(2);
    auto lfo1 = [](OTUniClient* p) { return p->getSlot(2).getLfo1(); };
    auto lfo2 = [](OTUniClient* p) { return p->getSlot(2).getLfo2(); };
    // The slot runs, so that what a change does to its sound shows after the next block.
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    float* buffers[2] = {left.data(), right.data()};
    plugin->setParameter(2, 0.8f);
    for (int block = 0; block < 40; ++block)
        plugin->processReplacing(buffers, buffers, 64);
    ASSERT_NE(plugin->getSlot(2).runLevel.get(), 0.0f);
    // An LFO's phase step per control tick after the next block, in units of 1e-9.
    auto speedAfterABlock = [&buffers](OTUniClient* p, OTLfo* lfo) {
        p->processReplacing(buffers, buffers, 64);
        return static_cast<int>(std::lround(lfo->increment.get() * 1e9));
    };
    const std::vector<CommandRow> rows = {
        {"switch to -1", EditView::switchTag(2, 0, 1), -1.0f, "Parameter Change",
         [](OTUniClient* p) { return static_cast<int>(*p->parameterSource(EditView::switchTag(2, 0, 1))); }},
        {"switch unchanged", EditView::switchTag(2, 0, 1), -1.0f, nullptr,
         [](OTUniClient* p) { return static_cast<int>(*p->parameterSource(EditView::switchTag(2, 0, 1))); }},
        {"first switch of the slot", EditView::switchTag(2, 0, 0), 1.0f, "Parameter Change",
         [](OTUniClient* p) { return static_cast<int>(*p->parameterSource(EditView::switchTag(2, 0, 0))); }},
        {"mix mode 3", EditView::kMixLed + 3, 1.0f, "Attribute Change",
         [](OTUniClient* p) { return p->getSlot(2).mixMode.get(); }},
        {"mix mode already 3", EditView::kMixLed + 3, 1.0f, nullptr,
         [](OTUniClient* p) { return p->getSlot(2).mixMode.get(); }},
        {"start quantise 1/4", EditView::kStartQuantise, 3.0f, "Attribute Change",
         [](OTUniClient* p) { return p->getSlot(2).startQuantisation.get(); }, 3},
        {"start quantise, the last entry", EditView::kStartQuantise, 5.0f, "Attribute Change",
         [](OTUniClient* p) { return p->getSlot(2).startQuantisation.get(); }, 5},
        {"LFO 1 mode +1", EditView::kLfo1Mode, 1.0f, "Attribute Change",
         [lfo1](OTUniClient* p) { return lfo1(p)->syncMode.get(); }, 1},
        {"LFO 2 mode -1", EditView::kLfo2Mode, -1.0f, "Attribute Change",
         [lfo2](OTUniClient* p) { return lfo2(p)->syncMode.get(); }, 2},
        {"LFO 1 time mode 0 (free)", EditView::kLfo1TimeMode, 0.0f, "Attribute Change",
         [lfo1](OTUniClient* p) { return lfo1(p)->getAttribute(0); }, 2},
        {"LFO 2 time mode -1 (triplets)", EditView::kLfo2TimeMode, -1.0f, "Attribute Change",
         [lfo2](OTUniClient* p) { return lfo2(p)->getAttribute(0); }, 1},
        {"LFO 1 time mode +1 (synced): the speed", EditView::kLfo1TimeMode, 1.0f, "Attribute Change",
         [lfo1, speedAfterABlock](OTUniClient* p) { return speedAfterABlock(p, lfo1(p)); }},
        {"LFO 2 time mode 0 (free): the speed", EditView::kLfo2TimeMode, 0.0f, "Attribute Change",
         [lfo2, speedAfterABlock](OTUniClient* p) { return speedAfterABlock(p, lfo2(p)); }},
        {"attribute 0", EditView::kAttributeMenu, 1.0f, "Attribute Change",
         [](OTUniClient* p) { return p->getSlot(2).getEffect()->getAttribute(0); }},
    };
    for (const CommandRow& row : rows) {
        const std::size_t before = records();
        const int stateBefore = row.state(plugin);
        report(row.tag, row.value);
        const int stateAfter = row.state(plugin);
        if (!row.record) {
            EXPECT_EQ(records(), before) << row.what;
            EXPECT_EQ(stateAfter, stateBefore) << row.what;
            continue;
        }
        ASSERT_EQ(records(), before + 1) << row.what;
        EXPECT_STREQ(lastRecord(), row.record) << row.what;
        EXPECT_NE(stateAfter, stateBefore) << row.what;
        if (row.after != CommandRow::kAnyOther) {
            EXPECT_EQ(stateAfter, row.after) << row.what;
        }
        report(EditView::kUndo, 0.0f);
        EXPECT_EQ(row.state(plugin), stateBefore) << row.what;
        report(EditView::kRedo, 0.0f);
        EXPECT_EQ(row.state(plugin), stateAfter) << row.what;
    }
}

// One click on the next-preset arrow steps one file on: a snapshot before the step and one for
// the file the menu then reports.
TEST_F(EffectPageTest, TheNextPresetArrowStepsOneFileAndASavedPresetIsListedAtOnce)
{
    const int s = 3;
    ASSERT_TRUE(plugin->getSlot(s).allocNewFX(FX_REVERB));
    const std::string folder = std::string(std::getenv("HOME")) + "/Documents/Orvik Tone/Plexima/Effect Presets/" +
                               fxinfo[FX_REVERB].name;
    std::filesystem::create_directories(folder);
    for (const char* file : {"Alpha", "Beta", "Gamma"})
        plugin->save((folder + "/" + file + ".otp").c_str(), s, "otp", nullptr, nullptr);
    ASSERT_TRUE(plugin->load((folder + "/Alpha.otp").c_str(), s, nullptr, nullptr));
    openWithEditButton(s);
    ASSERT_EQ(plugin->getSlotPresetNameText(s), "Alpha");
    const std::size_t before = records();
    click(centre(at(EditView::kNextPreset)->getMouseableArea()));
    EXPECT_EQ(plugin->getSlotPresetNameText(s), "Beta");
    EXPECT_EQ(records(), before + 2);

    // The menu's save entry writes where the user chose, and the menu lists the new file at once.
    OTFileChooser::setPanel([&](const OTFilePanelRequest&, std::string& chosen) {
        chosen = folder + "/Delta.otp";
        return true;
    });
    report(EditView::kPresetMenu, 0.0f);
    OTFileChooser::setPanel(nullptr);
    const std::vector<std::string> texts = menuTexts(as<OTOptionMenu>(EditView::kPresetMenu));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.find("Delta") != std::string::npos; }))
        << testing::PrintToString(texts);
}

TEST_F(EffectPageTest, CurveChoiceAndQuantiseGestureRecordAttributeChanges)
{
    page->initEngine(4);
    KnobEngine& engine = plugin->getSlot(4);
    const int curveBefore = engine.destinationBehavior[2].get();
    // The slot runs with the knob turned up and its knob amount on the third value at three
    // quarters, so that the curve moves the value the effect is given at the next block.
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    float* buffers[2] = {left.data(), right.data()};
    const int slotParams = OTUniClient::kSlotParamBase + 4 * KnobEngine::kNumSlotParams;
    plugin->setParameter(slotParams + KnobEngine::kParam1 + 2, 0.2f);
    plugin->setParameter(slotParams + KnobEngine::kParam1KnobAmt + 2, 0.75f);
    plugin->setParameter(4, 0.8f);
    auto valueAfterABlock = [&] {
        plugin->processReplacing(buffers, buffers, 64);
        return engine.finalValue[2].get();
    };
    for (int block = 0; block < 40; ++block)
        valueAfterABlock();
    ASSERT_NE(engine.runLevel.get(), 0.0f);
    const float valueBefore = valueAfterABlock();
    report(EditView::kCurveMenu + 2, 0.0f);
    auto* chooser = as<CurveSelector>(EditView::kCurveChooser);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->editedInput, 2);
    const std::size_t before = records();
    const int chosen = curveBefore == 7 ? 8 : 7;
    report(EditView::kCurveChooser, static_cast<float>(chosen));
    ASSERT_EQ(records(), before + 1);
    EXPECT_EQ(engine.destinationBehavior[2].get(), chosen);
    EXPECT_FALSE(chooser->isVisible());
    const float valueChosen = valueAfterABlock();
    EXPECT_GT(std::fabs(valueChosen - valueBefore), 0.01f) << "the curve moves the value";
    report(EditView::kUndo, 0.0f);
    EXPECT_EQ(engine.destinationBehavior[2].get(), curveBefore);
    EXPECT_FLOAT_EQ(valueAfterABlock(), valueBefore);
    report(EditView::kRedo, 0.0f);
    EXPECT_EQ(engine.destinationBehavior[2].get(), chosen);
    EXPECT_FLOAT_EQ(valueAfterABlock(), valueChosen);
    // The main window's undo and redo step the history without the page.
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_FLOAT_EQ(valueAfterABlock(), valueBefore);
    ASSERT_TRUE(plugin->getUndoManager().redo(plugin));
    EXPECT_FLOAT_EQ(valueAfterABlock(), valueChosen);

    // The quantise knob changes the LFO at once and records at the end of the gesture, even
    // without a change.
    auto* q = as<IntegerKnob>(EditView::kLfo2Quantise);
    const std::size_t gesture = records();
    page->controlBeginEdit(q);
    q->step = 5;
    page->valueChanged(q);
    EXPECT_EQ(engine.getLfo2()->quantise.get(), 5);
    EXPECT_EQ(records(), gesture);
    page->controlEndEdit(q);
    ASSERT_EQ(records(), gesture + 1);
    page->controlBeginEdit(q);
    page->controlEndEdit(q);
    EXPECT_EQ(records(), gesture + 2);
    report(EditView::kUndo, 0.0f);
    report(EditView::kUndo, 0.0f);
    EXPECT_EQ(engine.getLfo2()->quantise.get(), 0);
}

TEST_F(EffectPageTest, TheCurveChooserOpensLeftOfAndBelowItsButtonWhereItsCellsAreClicked)
{
    const unsigned int slot = 4;
    openWithEditButton(slot);
    KnobEngine& engine = plugin->getSlot(slot);
    // The curve buttons (19 by 19 at y 185): the chooser, 179 by 151, opens with its corner 80
    // left of the button and 7 below its top, pushed back inside the 739-pixel page at both ends.
    const struct {
        int column;
        long button;
        long left;
    } cases[] = {{0, 55, 0}, {1, 185, 105}, {2, 315, 235}, {3, 445, 365}, {4, 645, 560}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        click(CPoint(c.button + 9, 194));
        window.tick();
        EXPECT_EQ(rectsDrawnFrom("MNU Curve.png"), std::vector<CRect>{CRect(c.left, 192, c.left + 179, 343)});
        // The grid's cells are 28 pixels from (20, 17) of the chooser, four to a column: the
        // pointer on the last cell of the grid's column c picks curve 4c + 3.
        const int wanted = 4 * c.column + 3;
        ASSERT_NE(engine.destinationBehavior[c.column].get(), wanted);
        click(CPoint(c.left + 20 + 28 * c.column + 14, 192 + 17 + 28 * 3 + 14));
        EXPECT_EQ(engine.destinationBehavior[c.column].get(), wanted);
        EXPECT_FALSE(as<CurveSelector>(EditView::kCurveChooser)->isVisible());
    }
}

TEST_F(EffectPageTest, PageUndoReturnsToTheFirstAndTheLastSlot)
{
    for (const unsigned int from : {0u, 7u}) {
        SCOPED_TRACE(from);
        showFor(from);
        report(EditView::kSlotSelector + 3, 0.0f);
        ASSERT_EQ(page->getSlot(), 3u);
        report(EditView::kUndo, 0.0f);
        EXPECT_EQ(page->getSlot(), from);
        EXPECT_TRUE(page->isVisible());
        report(EditView::kRedo, 0.0f);
        EXPECT_EQ(page->getSlot(), 3u);
    }
}

TEST_F(EffectPageTest, PageUndoFollowsTheSlotSelectorAndTheCloseButton)
{
    showFor(1);
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(frame()->getModalControl(), page);
    report(EditView::kSlotSelector + 6, 0.0f);
    EXPECT_EQ(page->getSlot(), 6u);
    EXPECT_STREQ(lastRecord(), "OTCommandGUI");
    report(EditView::kUndo, 0.0f);
    EXPECT_EQ(page->getSlot(), 1u);
    EXPECT_EQ(page->getColumnKnob(0)->getTag(), EditView::baseTag(1, 0));
    report(EditView::kRedo, 0.0f);
    EXPECT_EQ(page->getSlot(), 6u);

    // The selector of the bound slot works as its knob: no page record.
    const std::size_t before = records();
    report(EditView::kSlotSelector + 6, 0.4f);
    EXPECT_EQ(records(), before);
    EXPECT_FLOAT_EQ(plugin->getParameter(6), 0.4f);

    report(EditView::kClose, 0.0f);
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(frame()->getModalControl(), nullptr);
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->getSlot(), 6u);
    EXPECT_EQ(frame()->getModalControl(), page);
    for (OTControl* c : editor->getMainControls())
        EXPECT_FALSE(c->isVisible());
    ASSERT_TRUE(plugin->getUndoManager().redo(plugin));
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(frame()->getModalControl(), nullptr);
}

TEST_F(EffectPageTest, TheSelectorChangesTheEffectWithOneSnapshotAndRebinds)
{
    showFor(3);
    report(EditView::kEffectName, 0.0f);
    EXPECT_TRUE(page->getEffectSelector()->isVisible());
    for (int p : {11, 11, 0}) {
        const std::size_t before = records();
        report(EditView::kEffectSelector, static_cast<float>(p));
        EXPECT_EQ(typeOf(3), static_cast<int>(GUILIST[p]));
        EXPECT_STREQ(plugin->getSlotPresetName(3), fxinfo[GUILIST[p]].name);
        EXPECT_EQ(records(), before + 1);
        EXPECT_FALSE(page->getEffectSelector()->isVisible());
        EXPECT_EQ(page->getSlot(), 3u);
    }
    // The window may close with the selector open over the page: both go with it, once.
    report(EditView::kEffectName, 0.0f);
    EXPECT_EQ(frame()->getModalControl(), page->getEffectSelector());
}

TEST_F(EffectPageTest, RendersOneEngineOfEachCategory)
{
    const struct {
        int type;
        const char* word;
    } kinds[] = {{FX_LOOPER, "Looper"}, {FX_STUTTER, "Dj"},     {FX_VOWEL_FILTER, "Filter"},   {FX_PHASER, "Mod"},
                 {FX_VOCODIZER, "Synth"}, {FX_PITCH_DELAY, "Delay"}, {FX_REVERB, "Reverb"}, {FX_LEVELIZER, "Amp"}};
    int slot = 0;
    for (const auto& k : kinds) {
        ASSERT_TRUE(plugin->getSlot(slot).allocNewFX(static_cast<unsigned int>(k.type)));
        plugin->setParameter(EditView::amountTag(static_cast<unsigned int>(slot), 0), 0.8f);
        plugin->setParameter(EditView::switchTag(static_cast<unsigned int>(slot), 0, 1), 1.0f);
        showFor(static_cast<unsigned int>(slot));
        window.tick();
        drawLog().clear();
        window.repaintAll();
        const std::string border = std::string("Edit BG Box ") + k.word + " Left.bmp";
        EXPECT_EQ(drawLog().bitmapDraws(border).size(), 1u) << k.word;
        EXPECT_EQ(drawLog().bitmapDraws("Edit KNB Big.png").size(), 5u) << k.word;
        const std::string png = ::testing::TempDir() + "effect_page_" + k.word + ".png";
        ASSERT_TRUE(window.writePNG(png));
        std::cout << "rendered " << png << std::endl;
        ++slot;
    }
}

// A host state loaded while the page is open rebinds the page to the slot's new effect at the
// next idle: the page never shows (or sends to) an effect the slot no longer holds.
TEST_F(EffectPageTest, AHostStateLoadedWhileThePageIsOpenRebindsItAtTheNextIdle)
{
    ASSERT_TRUE(plugin->getSlot(3).allocNewFX(FX_REVERB));
    void* data = nullptr;
    const VstInt32 bytes = plugin->getChunk(&data);
    ASSERT_GT(bytes, 0);
    std::vector<char> saved(static_cast<const char*>(data), static_cast<const char*>(data) + bytes);
    ASSERT_TRUE(plugin->getSlot(3).allocNewFX(FX_GUITAR_AMP));
    showFor(3);
    window.tick(2);
    ASSERT_EQ(imageName(at(EditView::kBorderTop)->getBackground()), "Edit BG Box Amp Top.bmp");

    const std::string ampName = as<OTDisplay>(EditView::kParamName + 0)->getLabel();
    ASSERT_EQ(plugin->setChunk(saved.data(), bytes), 1);
    ASSERT_EQ(typeOf(3), FX_REVERB);
    const std::string reverbName = plugin->getSlot(3).getEffect()->paramnames[0];
    ASSERT_NE(reverbName, ampName);
    // The next idle binds the open page before the window draws it again.
    editor->idle();
    ASSERT_EQ(as<OTDisplay>(EditView::kParamName + 0)->getLabel(), reverbName);
    ASSERT_EQ(imageName(at(EditView::kBorderLeft)->getBackground()), "Edit BG Box Reverb Left.bmp");
    window.tick(2);
    EXPECT_EQ(page->getSlot(), 3u);
    EXPECT_TRUE(page->isVisible());
}

}  // namespace
