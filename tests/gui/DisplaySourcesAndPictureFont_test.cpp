// Displays as their owners feed them and the window paints them: the label and the value taken
// from another string, a switch, a raw frame number or a provider at the next idle; the value
// text from another control's info, from the owner's formatters, cut to the buffer's length; a
// picture font's texts placed by alignment, chosen from the coloured texts and set on lines; the
// mouse-enabled flag and the right-click menu.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTCondition.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTViewContainer.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawLog.h"

using gui_test::Canvas;
using gui_test::RecordingListener;
using VSTGUI::CDrawLog;
using VSTGUI::kLButton;

namespace {

class DisplaySources : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
        frame->setDrawLog(&log);
    }
    void TearDown() override
    {
        frame->setDrawLog(nullptr);
        delete frame;
    }
    // The window drawn whole, then an idle that finds nothing changed.
    void drawWhole(Canvas& canvas)
    {
        frame->draw(canvas.context);
        frame->idle();
        frame->invalidateDirtyViews();
        frame->takeDamage();
    }
    // The parts the next idle sends to be painted, painted; answers them.
    std::vector<CRect> paintNextIdle(Canvas& canvas)
    {
        frame->idle();
        frame->invalidateDirtyViews();
        const std::vector<CRect> damage = frame->takeDamage();
        for (const CRect& r : damage)
            gui_test::paintPart(frame, canvas, r);
        return damage;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const VSTGUI::CDrawLogEntry& e : log.getEntries())
            if (e.kind != VSTGUI::CDrawLogEntry::kBitmap)
                out.push_back(e.text);
        return out;
    }

    gui_test::Pictures pictures;
    gui_test::ManualClock clock;
    OTFrame* frame = nullptr;
    CDrawLog log;
};

class Answer : public OTCondition {
public:
    explicit Answer(bool* yes) : yes(yes) {}
    bool isTrue() override { return *yes; }
    bool* yes;
};

class Writer : public OTDisplayTextProvider {
public:
    void getString(std::string& text) override { text = "Given"; }
};

// A strip of four 10 x 10 frames, frame k with red 60 k + 10.
uint32_t fourFrames(int, int y) { return static_cast<uint32_t>(60 * (y / 10) + 10) << 24 | 0xFFu; }

TEST_F(DisplaySources, WhatTheOwnerChangesIsShownAtTheNextIdle)
{
    std::string source = "Old";
    float switchValue = 0.0f;
    float index = 1.0f;
    bool asked = false;
    CBitmap* strip = pictures.make("frames.png", 10, 40, fourFrames);
    struct Case {
        const char* what;
        std::function<void(OTDisplay*)> set;
        std::function<void()> change;
        bool repainted;
        std::vector<std::string> textsAfter;
        int stripRed;  // the red of the display's pixel after the idle; -1 where no strip
    };
    const Case cases[] = {
        {"a text source",
         [&](OTDisplay* d) { d->textSource = &source; },
         [&] { source = "New"; },
         true,
         {"New"},
         -1},
        {"a text source unchanged", [&](OTDisplay* d) { d->textSource = &source; }, [] {}, false, {}, -1},
        // The switch turns from the label to the value text.
        {"a switch",
         [&](OTDisplay* d) {
             d->valueDisplay = true;
             d->setValue(0.5f);
             d->switchValue = &switchValue;
         },
         [&] { switchValue = 1.0f; },
         true,
         {"0.500"},
         -1},
        // A raw index is a frame number: frame 3 is drawn.
        {"a raw frame number",
         [&](OTDisplay* d) {
             d->filmstrip = strip;
             d->frameHeight = 10;
             d->frameCount = 4;
             d->rawIndex = true;
             d->externalValue = &index;
         },
         [&] { index = 3.0f; },
         true,
         {"Old"},
         190},
        {"a provider asked", [&](OTDisplay* d) { d->setTextCondition(new Answer(&asked), new Writer); },
         [&] { asked = true; }, true, {"Given"}, -1},
        {"a provider not asked", [&](OTDisplay* d) { d->setTextCondition(new Answer(&asked), new Writer); }, [] {},
         false, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source = "Old";
        switchValue = 0.0f;
        index = 1.0f;
        asked = false;
        auto* d = new OTDisplay(CRect(10, 10, 20, 20), nullptr, 1, frame, "Old", false);
        d->noBackground = true;
        c.set(d);
        frame->addView(d);
        Canvas canvas(frame, 200, 100);
        drawWhole(canvas);
        log.clear();
        c.change();
        const std::vector<CRect> painted = paintNextIdle(canvas);
        EXPECT_EQ(!painted.empty(), c.repainted);
        EXPECT_EQ(texts(), c.textsAfter);
        if (c.stripRed >= 0) {
            EXPECT_NEAR(canvas.pixel(15, 15).red, c.stripRed, 1);
            EXPECT_EQ(d->getValue(), index) << "a raw number is taken as it is";
        }
        frame->removeView(d);
    }
}

TEST_F(DisplaySources, AFilmstripWithoutAnOuterValueShowsTheFrameOfItsOwnValue)
{
    CBitmap* strip = pictures.make("frames.png", 10, 40, fourFrames);
    // Frame (int)(3 x v) of the four, red 60 k + 10.
    const struct {
        float value;
        int red;
    } cases[] = {{0.0f, 10}, {0.33f, 10}, {0.34f, 70}, {0.5f, 70}, {0.99f, 130}, {1.0f, 190}};
    for (const auto& c : cases) {
        auto* d = new OTDisplay(CRect(10, 10, 20, 20), nullptr, 1, frame, nullptr, false);
        d->filmstrip = strip;
        d->frameHeight = 10;
        d->frameCount = 4;
        d->setValue(c.value);
        frame->addView(d);
        Canvas canvas(frame, 200, 100);
        frame->draw(canvas.context);
        EXPECT_NEAR(canvas.pixel(15, 15).red, c.red, 1) << c.value;
        frame->removeView(d);
    }
}

void describe(float value, char* text) { std::snprintf(text, 64, "%s", value >= 0.5f ? "high" : "low"); }
void withUnit(float value, char* text, void* user)
{
    std::snprintf(text, 64, "%.1f %s", static_cast<double>(value), static_cast<const char*>(user));
}

class Informer : public OTControl {
public:
    explicit Informer(OTFrame* f) : OTControl(CRect(0, 0, 1, 1), nullptr, 0, f) {}
    const char* getInfoText() override { return "-12 dB"; }
};

TEST_F(DisplaySources, TheValueTextComesFromTheFirstSourceThereIs)
{
    Informer informer(frame);
    static char hertz[] = "Hz";
    const std::string longSuffix(300, 'x');
    struct Case {
        const char* what;
        bool info, plain, withUser;
        const char* prefix;
        const char* suffix;
        float value;
        std::string text;
    };
    const Case cases[] = {
        // Another control's info wins over every formatter, and takes no suffix.
        {"info", true, true, true, "P:", " dB", 0.5f, "-12 dB"},
        {"info below the threshold", true, false, false, "", "", -70.0f, "-inf"},
        // The plain formatter, with the prefix right in front of its text.
        {"formatter", false, true, true, "", " dB", 0.5f, "high"},
        {"formatter with a prefix", false, true, false, "P:", "", 0.25f, "P:low"},
        // The formatter with the owner's data takes neither prefix nor suffix.
        {"formatter with user data", false, false, true, "P:", " dB", 0.25f, "0.2 Hz"},
        // The built text never grows past the buffer: 255 characters.
        {"a suffix too long", false, false, false, "", longSuffix.c_str(), 0.5f,
         ("0.500" + longSuffix).substr(0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* d = new OTDisplay(CRect(10, 10, 190, 30), nullptr, 1, frame);
        d->noBackground = true;
        d->setMin(-100.0f);
        d->setValue(c.value);
        d->threshold = -60.0f;
        d->belowText = "-inf";
        d->prefix = c.prefix;
        d->suffix = c.suffix;
        if (c.info)
            d->infoSource = &informer;
        if (c.plain)
            d->setstrconvert(describe);
        if (c.withUser)
            d->setstrconvertwithuser(withUnit, hertz);
        frame->addView(d);
        Canvas canvas(frame, 200, 100);
        log.clear();
        frame->draw(canvas.context);
        EXPECT_EQ(texts(), std::vector<std::string>{c.text});
        frame->removeView(d);
    }
}

// Glyph i of the picture font is a 10 x 10 square of red 2 i: 'A' 66, 'B' 68, 'E' 74, 'f' 140,
// 'r' 164, '0' 32, '.' 28. Every glyph advances 10.
uint32_t glyphRows(int, int y) { return (static_cast<uint32_t>(y / 10) * 2u) << 24 | 0xFFu; }

TEST_F(DisplaySources, APictureFontPlacesTheChosenTextByAlignment)
{
    CBitmap* glyphs = pictures.make("glyphs.png", 10, 950, glyphRows);
    OTPictureFont font;
    font.setStrip(glyphs);
    struct Pixel {
        int x, y, red;
    };
    struct Case {
        const char* what;
        const char* label;
        VSTGUI::CHoriTxtAlign align;
        std::vector<const char*> coloured;
        float external;  // -1: none
        bool value;
        int lineSpacing;
        std::vector<Pixel> pixels;  // inside the 100 x 20 display at (0, 0)
    };
    const Case cases[] = {
        {"left", "AB", VSTGUI::kLeftText, {}, -1, false, 0, {{1, 5, 66}, {11, 5, 68}, {21, 5, 0}}},
        {"centred", "AB", VSTGUI::kCenterText, {}, -1, false, 0, {{39, 5, 0}, {41, 5, 66}, {51, 5, 68}, {61, 5, 0}}},
        {"right", "AB", VSTGUI::kRightText, {}, -1, false, 0, {{79, 5, 0}, {81, 5, 66}, {91, 5, 68}}},
        // The coloured texts' own alignment places the entry the external value names.
        {"entry 1 on the right", "", VSTGUI::kLeftText, {"Cd", "Ef"}, 1, false, 0,
         {{1, 5, 0}, {81, 5, 74}, {91, 5, 140}}},
        {"an entry outside the list", "", VSTGUI::kLeftText, {"Cd", "Ef"}, 2, false, 0,
         {{61, 5, 0}, {71, 5, 74}, {81, 5, 164}, {91, 5, 164}}},
        {"the value", "", VSTGUI::kLeftText, {}, -1, true, 0, {{1, 5, 32}, {11, 5, 28}, {21, 5, 0 + 2 * ('5' - 32)}}},
        // Lines 10 apart: the second under the first.
        {"two lines", "A\\nB", VSTGUI::kLeftText, {}, -1, false, 10, {{1, 5, 66}, {1, 15, 68}, {11, 5, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float external = c.external;
        auto* d = new OTDisplay(CRect(0, 0, 100, 10 * (c.lineSpacing ? 2 : 1)), nullptr, 1, frame, c.label, c.value);
        d->noBackground = true;
        d->setPictureFont(&font);
        d->textAlignment = c.align;
        d->lineSpacing = c.lineSpacing;
        d->setValue(0.5f);
        for (const char* t : c.coloured)
            d->colouredTexts.add(t, VSTGUI::kWhiteCColor);
        d->colouredTexts.alignment = VSTGUI::kRightText;
        if (c.external >= 0)
            d->externalValue = &external;
        frame->addView(d);
        Canvas canvas(frame, 200, 100);
        frame->draw(canvas.context);
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(canvas.pixel(p.x, p.y).red, p.red) << p.x << "," << p.y;
        frame->removeView(d);
    }
}

TEST_F(DisplaySources, AMouseDisabledDisplayIgnoresPressAndWheelAndARightClickOpensItsMenu)
{
    RecordingListener listener;
    auto* menu = new OTOptionMenu(CRect(0, 0, 40, 20), nullptr, 9, frame, nullptr, 0x200001);
    menu->addEntry("Learn");
    struct Case {
        const char* what;
        bool enabled;
        bool withMenu;
        long buttons;
        bool menuOpen;
        float value;  // after a press, an upward drag of 10 and a wheel notch
    };
    const Case cases[] = {
        {"enabled", true, false, kLButton, false, 0.5f + 0.1f + 0.0175f},
        {"disabled", false, false, kLButton, false, 0.5f},
        // The menu opens, no drag follows; the wheel still moves the value.
        {"right click", true, true, VSTGUI::kRButton, true, 0.5f + 0.0175f},
        {"right click without a menu", true, false, VSTGUI::kRButton, false, 0.5f + 0.1f + 0.0175f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // On a panel of a page, as the editor places them: the window finds the panel, which
        // offers each press and wheel step to its children.
        auto* page = new OTViewContainer(CRect(0, 0, 200, 100), nullptr, 0, frame);
        auto* panel = new OTViewContainer(CRect(0, 0, 200, 100), nullptr, 0, frame);
        page->setHitChildren(false);
        panel->setHitChildren(false);
        page->addControl(panel, 0, 0);
        auto* d = new OTDisplay(CRect(0, 0, 100, 20), &listener, 4, frame);
        panel->addControl(d, 10, 10);
        d->setValue(0.5f);
        d->setMouseEnabled(c.enabled);
        if (c.withMenu)
            d->addMenu(menu);
        frame->addView(page);
        CPoint at(50, 20);
        frame->onMouseDown(at, c.buttons);
        EXPECT_EQ(menu->isOpen, c.menuOpen);
        if (menu->isOpen) {
            EXPECT_EQ(menu->getAdditionalID(), 4);
            menu->looseFocus();
        }
        CPoint up(50, 10);
        frame->onMouseMoved(up, c.buttons);
        frame->onMouseUp(up, 0);
        frame->onWheel(at, 1.0f, 0);
        EXPECT_NEAR(d->getValue(), c.value, 1e-5);
        frame->removeView(page);
    }
    menu->forget();
}

}  // namespace
