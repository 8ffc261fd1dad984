// Knobs as the window paints and the pointer drives them: a part painted from the matching place
// of the filmstrip and by the draw kind, the modulation overlay over the knob and its repaint at
// the next idle, the touch flag and the edit brackets around a gesture, the mouse margin inside
// a page, the slider's pointer following and the clamps of a narrowed range.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTKnob.h"
#include "OTLib/gui/OTViewContainer.h"
#include "vstgui/CBitmap.h"

using gui_test::Canvas;
using gui_test::ManualClock;
using VSTGUI::kLButton;

namespace {

constexpr uint32_t kOpaqueRed = 0xFF0000FFu;
constexpr uint32_t kOpaqueMagenta = 0xFF00FFFFu;
constexpr uint32_t kClear = 0u;

bool near(const CColor& c, int r, int g, int b)
{
    return std::abs(c.red - r) <= 1 && std::abs(c.green - g) <= 1 && std::abs(c.blue - b) <= 1 && c.alpha == 255;
}

std::string text(const CColor& c)
{
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
           std::to_string(c.alpha);
}

class KnobPaintAndGesture : public ::testing::Test {
protected:
    void SetUp() override { frame = new OTFrame(CRect(0, 0, 100, 100), nullptr, nullptr); }
    void TearDown() override { delete frame; }
    void paintPart(Canvas& canvas, const CRect& part) { gui_test::paintPart(frame, canvas, part); }

    gui_test::Pictures pictures;
    ManualClock clock;
    OTFrame* frame = nullptr;
};

// A strip of two 20 x 20 frames whose every pixel tells where in the strip it lies: red grows
// with x, green with the row inside the frame, blue is 0 in frame 0 and 255 in frame 1.
uint32_t placeColour(int x, int y)
{
    const uint32_t r = static_cast<uint32_t>(10 * x + 5);
    const uint32_t g = static_cast<uint32_t>(10 * (y % 20) + 5);
    const uint32_t b = y < 20 ? 0u : 255u;
    return (r << 24) | (g << 16) | (b << 8) | 0xFFu;
}

TEST_F(KnobPaintAndGesture, APartPaintedTakesTheMatchingPlaceOfTheFrameAndDrawsByTheDrawKind)
{
    CBitmap* strip = pictures.make("strip.png", 20, 40, placeColour);
    // The knob lies at (30, 30)-(50, 50) at its top value: frame 1. Window pixel (x, y) inside it
    // shows strip pixel (x - 30, 20 + y - 30): red 10 (x - 30) + 5, green 10 (y - 30) + 5, blue
    // 255. The window's background is black, so an alpha of 51 leaves a fifth of each.
    struct Case {
        const char* what;
        bool wholeWindow;
        int drawKind;
        CRect part;
        CPoint at;
        int r, g, b;
    };
    const Case cases[] = {
        {"part at the knob's top-left", false, OTKnob::kPlainDraw, CRect(30, 30, 40, 40), CPoint(30, 30), 5, 5, 255},
        {"part inside", false, OTKnob::kPlainDraw, CRect(40, 35, 70, 45), CPoint(40, 35), 105, 55, 255},
        {"part inside, farther in", false, OTKnob::kPlainDraw, CRect(40, 35, 70, 45), CPoint(45, 44), 155, 145, 255},
        {"part reaching in from above", false, OTKnob::kPlainDraw, CRect(0, 0, 45, 42), CPoint(44, 41), 145, 115,
         255},
        {"part, alpha-blended", false, OTKnob::kAlphaDraw, CRect(40, 35, 70, 45), CPoint(40, 35), 21, 11, 51},
        // Drawn whole with its page, the strip is drawn by the transparency flag, not the draw kind.
        {"whole page, alpha kind", true, OTKnob::kAlphaDraw, CRect(0, 0, 100, 100), CPoint(40, 35), 105, 55, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* page = new OTViewContainer(CRect(0, 0, 100, 100), nullptr, 0, frame);
        auto* knob = new OTKnob(CRect(0, 0, 20, 20), nullptr, 1, frame, strip, 20, 2, 0.5f);
        page->addControl(knob, 30, 30);
        knob->setValue(1.0f);
        knob->drawKind = c.drawKind;
        knob->alpha = 51;
        frame->addView(page);
        // The new page is painted whole first; a part comes after, on a canvas of its own.
        Canvas whole(frame, 100, 100);
        frame->draw(whole.context);
        Canvas part(frame, 100, 100);
        if (!c.wholeWindow)
            paintPart(part, c.part);
        const CColor got = (c.wholeWindow ? whole : part).pixel(c.at.x, c.at.y);
        EXPECT_TRUE(near(got, c.r, c.g, c.b)) << text(got);
        frame->removeView(page);
    }
}

// Kind 3 overlays take a frame of their own strip: frame 0 a magenta corner, frame 1 a red one.
uint32_t overlayFrames(int x, int y)
{
    if (x >= 10 || y % 40 >= 10)
        return kClear;
    return y < 40 ? kOpaqueMagenta : kOpaqueRed;
}

TEST_F(KnobPaintAndGesture, TheOverlayShowsTheModulatedPlaceAndMovesAtTheNextIdle)
{
    // A 40 x 40 knob at (20, 20): its strip is blue on the left half and clear on the right, so
    // the green underlay shows on the right; the knob's value is 0.25.
    CBitmap* strip = pictures.make("knob.png", 40, 80, [](int x, int) { return x < 20 ? 0x0000FFFFu : kClear; });
    CBitmap* under = pictures.make("under.png", 40, 40, [](int, int) { return 0x00FF00FFu; });
    CBitmap* square = pictures.make("dot.png", 10, 10, [](int, int) { return kOpaqueRed; });
    CBitmap* frames = pictures.make("frames.png", 40, 80, overlayFrames);
    struct Case {
        const char* what;
        int movement;
        float overlayValue;
        CRect red;  // where the red square lies; empty for none
        bool magentaCorner;
    };
    const Case cases[] = {
        // Top 20 + (int)(0.5 x (40 - 10)) = 35; left 20 + 15 = 35.
        {"downwards", OTKnob::kVertical, 0.5f, CRect(20, 35, 30, 45), false},
        {"to the right", OTKnob::kHorizontal, 0.5f, CRect(35, 20, 45, 30), false},
        {"down to the bottom", OTKnob::kVertical, 1.0f, CRect(20, 50, 30, 60), false},
        // Frame (int)(o x (2 - 1)): 1 at the top, 0 below it.
        {"strip frame 1", OTKnob::kFrames, 1.0f, CRect(20, 20, 30, 30), false},
        {"strip frame 0", OTKnob::kFrames, 0.9f, CRect(), true},
        {"negative: none", OTKnob::kVertical, -0.5f, CRect(), false},
        {"at the value: none", OTKnob::kVertical, 0.25f, CRect(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* knob = new OTKnob(CRect(20, 20, 60, 60), nullptr, 1, frame, strip, 40, 2, 0.5f);
        knob->setValue(0.25f);
        float modulated = c.overlayValue;
        knob->underlay = under;
        knob->overlay = c.movement == OTKnob::kFrames ? frames : square;
        knob->overlayValue = &modulated;
        knob->movementKind = c.movement;
        frame->addView(knob);
        Canvas canvas(frame, 100, 100);
        frame->draw(canvas.context);
        EXPECT_EQ(canvas.pixel(55, 55), VSTGUI::kGreenCColor) << "the underlay";
        for (int y = 20; y < 60; ++y)
            for (int x = 20; x < 60; ++x) {
                const bool red = canvas.pixel(x, y) == VSTGUI::kRedCColor;
                ASSERT_EQ(red, c.red.pointInside(CPoint(x, y))) << x << "," << y;
            }
        EXPECT_EQ(canvas.pixel(25, 25) == VSTGUI::MakeCColor(255, 0, 255, 255), c.magentaCorner);
        frame->removeView(knob);
    }

    // The modulation moves: the next idle has the knob painted anew, the square at its new place.
    auto* knob = new OTKnob(CRect(20, 20, 60, 60), nullptr, 1, frame, strip, 40, 2, 0.5f);
    knob->setValue(0.25f);
    float modulated = 0.5f;
    knob->overlay = square;
    knob->overlayValue = &modulated;
    knob->movementKind = OTKnob::kVertical;
    frame->addView(knob);
    Canvas canvas(frame, 100, 100);
    frame->draw(canvas.context);
    frame->idle();
    frame->invalidateDirtyViews();
    frame->takeDamage();
    ASSERT_EQ(canvas.pixel(25, 36), VSTGUI::kRedCColor);
    modulated = 0.8f;  // top 20 + (int)(0.8 x 30) = 44
    frame->idle();
    frame->invalidateDirtyViews();
    for (const CRect& r : frame->takeDamage())
        paintPart(canvas, r);
    EXPECT_NE(canvas.pixel(25, 36), VSTGUI::kRedCColor);
    EXPECT_EQ(canvas.pixel(25, 44), VSTGUI::kRedCColor);
    EXPECT_NE(canvas.pixel(25, 43), VSTGUI::kRedCColor);
    frame->removeView(knob);
}

TEST_F(KnobPaintAndGesture, AHandleSliderDrawsItsHandleAtTheValuesPlaceUnlessHidden)
{
    CBitmap* handle = pictures.make("handle.png", 6, 6, [](int, int) { return kOpaqueRed; });
    // Down a 10 x 50 slider at (20, 10) the handle's top is 10 + (int)((1 - v) x (50 - 6)); across
    // a 50 x 10 slider at (10, 70) its left is 10 + (int)(v x (50 - 6)).
    struct Case {
        const char* what;
        int movement;
        CRect slider;
        float value;
        bool hidden;
        bool part;  // painted through a part after the page was drawn whole
        CRect red;
    };
    const Case cases[] = {
        {"down, 0.5", OTKnob::kVertical, CRect(20, 10, 30, 60), 0.5f, false, false, CRect(20, 32, 26, 38)},
        {"down, 0.75", OTKnob::kVertical, CRect(20, 10, 30, 60), 0.75f, false, false, CRect(20, 21, 26, 27)},
        {"across, 0.25", OTKnob::kHorizontal, CRect(10, 70, 60, 80), 0.25f, false, false, CRect(21, 70, 27, 76)},
        {"across, 1", OTKnob::kHorizontal, CRect(10, 70, 60, 80), 1.0f, false, false, CRect(54, 70, 60, 76)},
        {"across, 0.25, part", OTKnob::kHorizontal, CRect(10, 70, 60, 80), 0.25f, false, true, CRect(21, 70, 27, 76)},
        {"hidden", OTKnob::kHorizontal, CRect(10, 70, 60, 80), 0.25f, true, false, CRect()},
        {"hidden, part", OTKnob::kHorizontal, CRect(10, 70, 60, 80), 0.25f, true, true, CRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* page = new OTViewContainer(CRect(0, 0, 100, 100), nullptr, 0, frame);
        auto* slider = new OTKnob(CRect(0, 0, c.slider.width(), c.slider.height()), nullptr, 1, frame, handle, 6, 1, 0.5f);
        page->addControl(slider, static_cast<int>(c.slider.left), static_cast<int>(c.slider.top));
        slider->behaviour = OTKnob::kHandleSlider;
        slider->movementKind = c.movement;
        slider->hidden = c.hidden;
        slider->setValue(c.value);
        frame->addView(page);
        Canvas whole(frame, 100, 100);
        frame->draw(whole.context);
        Canvas part(frame, 100, 100);
        if (c.part)
            paintPart(part, CRect(0, 0, 100, 100 - 1));
        const Canvas& shown = c.part ? part : whole;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(shown.pixel(x, y) == VSTGUI::kRedCColor, c.red.pointInside(CPoint(x, y))) << x << "," << y;
        frame->removeView(page);
    }
}

TEST_F(KnobPaintAndGesture, AKnobShownOnHoverHasItsOwnCompanionsPaintedWithIt)
{
    // Resting on the button shows the knob; the part sent to be painted with it reaches over the
    // knob's own companion as well.
    auto* button = new gui_test::Probe(CRect(10, 10, 30, 30), frame);
    auto* knob = new OTKnob(CRect(40, 10, 60, 30), nullptr, 1, frame, nullptr, 20, 1, 0.5f);
    auto* label = new gui_test::Probe(CRect(70, 70, 90, 90), frame);
    frame->addView(button);
    frame->addView(knob);
    frame->addView(label);
    button->setMouseOverControl(knob);
    knob->setMouseOverControl(label);
    frame->idle();
    frame->invalidateDirtyViews();
    frame->takeDamage();
    CPoint over(20, 20);
    frame->setCurrentMouseState(true, over, 0);
    frame->onMouseMoved(over, 0);
    clock.advanceMs(25);
    frame->idle();
    ASSERT_TRUE(knob->isVisible());
    EXPECT_FALSE(label->isVisible());
    frame->invalidateDirtyViews();
    bool reached = false;
    for (const CRect& r : frame->takeDamage())
        reached = reached || (r.pointInside(CPoint(40, 10)) && r.pointInside(CPoint(89, 89)));
    EXPECT_TRUE(reached);
}

// Records reports with the touch flag as it stood at each one, and the edit brackets.
class GestureLog : public CControlListener {
public:
    void valueChanged(CControl* control) override
    {
        char entry[48];
        std::snprintf(entry, sizeof(entry), "report %.4f touch %g; ", static_cast<double>(control->getValue()),
                      static_cast<double>(touch));
        log += entry;
    }
    void controlBeginEdit(CControl*) override { log += "begin; "; }
    void controlEndEdit(CControl*) override { log += "end; "; }
    float touch = 0.0f;
    std::string log;
};

TEST_F(KnobPaintAndGesture, AGestureRaisesTheTouchFlagInsideItsEditBrackets)
{
    struct Step {
        char kind;  // 'd' press, 'm' move, 'u' release, 'w' wheel notch
        long dy;
        long buttons;
    };
    struct Case {
        const char* what;
        bool spring;
        std::vector<Step> steps;
        const char* log;
        float touchAfter;
    };
    const Case cases[] = {
        {"drag up 10",
         false,
         {{'d', 0, kLButton}, {'m', -10, kLButton}, {'u', 0, 0}},
         "report 0.5000 touch 1; begin; report 0.5500 touch 1; report 0.5500 touch 0; end; ",
         0.0f},
        // The reset reports between touch 1 and touch 0, inside its brackets.
        {"reset to the default",
         false,
         {{'d', 0, VSTGUI::kControl | kLButton}},
         "begin; report 0.2000 touch 1; end; ",
         0.0f},
        {"wheel notch", false, {{'w', 0, 0}}, "begin; report 0.5175 touch 0; end; ", 0.0f},
        // A springing knob reports its centre on release and leaves the flag to its owner.
        {"spring drag",
         true,
         {{'d', 0, kLButton}, {'m', -10, kLButton}, {'u', 0, 0}},
         "report 0.5000 touch 1; begin; report 0.5500 touch 1; report 0.5000 touch 1; end; ",
         1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GestureLog listener;
        auto* knob = new OTKnob(CRect(20, 20, 60, 60), &listener, 1, frame, nullptr, 40, 1, 0.5f);
        knob->setBeginEndEdit(true);
        knob->setDefaultValue(0.2f);
        knob->setValue(0.5f);
        knob->touchFlag = &listener.touch;
        knob->springToCentre = c.spring;
        frame->addView(knob);
        CPoint at(40, 40);
        for (const Step& s : c.steps) {
            CPoint p(at.x, at.y + s.dy);
            if (s.kind == 'd')
                frame->onMouseDown(p, s.buttons);
            else if (s.kind == 'm')
                frame->onMouseMoved(p, s.buttons);
            else if (s.kind == 'u')
                frame->onMouseUp(p, s.buttons);
            else
                frame->onWheel(p, 1.0f, s.buttons);
        }
        EXPECT_EQ(listener.log, c.log);
        EXPECT_EQ(listener.touch, c.touchAfter);
        frame->removeView(knob);
    }
}

TEST_F(KnobPaintAndGesture, TheMouseMarginDecidesWhichPressesAKnobOnAPageTakes)
{
    // A knob at (20, 20)-(60, 60) of a page; after the margin is set the owner sizes it again.
    struct Case {
        int margin;
        CPoint at;
        bool taken;
    };
    const Case cases[] = {
        {-5, CPoint(24, 40), false}, {-5, CPoint(25, 40), true},  {-5, CPoint(55, 55), true},
        {-5, CPoint(56, 40), false}, {-5, CPoint(40, 56), false}, {4, CPoint(16, 40), true},
        {4, CPoint(15, 40), false},  {4, CPoint(40, 64), true},   {4, CPoint(40, 65), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.margin) + " at " + std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        gui_test::RecordingListener listener;
        auto* page = new OTViewContainer(CRect(0, 0, 100, 100), nullptr, 0, frame);
        page->setHitChildren(false);
        auto* knob = new OTKnob(CRect(0, 0, 40, 40), &listener, 1, frame, nullptr, 40, 1, 0.5f);
        knob->setBeginEndEdit(false);
        knob->behaviour = OTKnob::kSlider;
        page->addControl(knob, 20, 20);
        knob->mouseMargin = c.margin;
        CRect r(20, 20, 60, 60);
        knob->setViewSize(r);
        frame->addView(page);
        CPoint p(c.at);
        frame->onMouseDown(p, kLButton);
        frame->onMouseUp(p, 0);
        EXPECT_EQ(!listener.values.empty(), c.taken);
        frame->removeView(page);
    }
}

TEST_F(KnobPaintAndGesture, ASliderFollowsThePointerWithinANarrowedRange)
{
    // A vertical slider from y 20 to 60 whose range the owner narrowed to 0.2 .. 0.7: the pointer
    // at y gives 1 - (y - 20) / 40, then the maximum, then the minimum bound it. A knob's drag and
    // the wheel meet the same bounds.
    struct Case {
        const char* what;
        int behaviour;
        long pressY, moveY;
        int wheel;
        float value;
    };
    const Case cases[] = {
        {"slider to 30", OTKnob::kSlider, 40, 30, 0, 0.7f},     // 0.75, bounded
        {"slider to 34", OTKnob::kSlider, 40, 34, 0, 0.65f},    // 1 - 14 / 40
        {"slider to 50", OTKnob::kSlider, 40, 50, 0, 0.25f},    // 1 - 30 / 40
        {"slider to 54", OTKnob::kSlider, 40, 54, 0, 0.2f},     // 0.15, bounded
        {"slider below", OTKnob::kSlider, 40, 90, 0, 0.2f},     // 0 below the rectangle
        {"knob down 80", OTKnob::kKnob, 40, 120, 0, 0.2f},      // 0.5 - 0.4, bounded
        {"knob down 40", OTKnob::kKnob, 40, 80, 0, 0.3f},       // 0.5 - 40 x 0.5 x 0.01
        {"wheel 12 down", OTKnob::kKnob, 0, 0, -12, 0.29f},     // 0.5 - 12 x 0.0175
        {"wheel 20 down", OTKnob::kKnob, 0, 0, -20, 0.2f},      // 0.15, bounded
        {"wheel 20 up", OTKnob::kKnob, 0, 0, 20, 0.7f},         // 0.85, bounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui_test::RecordingListener listener;
        auto* knob = new OTKnob(CRect(20, 20, 60, 60), &listener, 1, frame, nullptr, 40, 1, 0.5f);
        knob->setBeginEndEdit(false);
        knob->behaviour = c.behaviour;
        knob->setMin(0.2f);
        knob->setMax(0.7f);
        knob->setValue(0.5f);
        frame->addView(knob);
        if (c.wheel != 0) {
            frame->onWheel(CPoint(40, 40), static_cast<float>(c.wheel), 0);
        } else {
            CPoint press(40, c.pressY);
            frame->onMouseDown(press, kLButton);
            CPoint move(40, c.moveY);
            frame->onMouseMoved(move, kLButton);
            frame->onMouseUp(move, 0);
        }
        EXPECT_NEAR(knob->getValue(), c.value, 1e-5);
        ASSERT_FALSE(listener.values.empty());
        EXPECT_NEAR(listener.values.back(), c.value, 1e-5);
        frame->removeView(knob);
    }
}

}  // namespace
