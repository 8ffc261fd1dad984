// The piano keyboards: keys under points across white and black keys and octave offsets,
// velocities from the press height, the note queues for clicks, slides and right-button latches,
// the key picker, the octave commands, the audio side taking every queued note once while the
// view appends from another thread, and a rendered keyboard with its lit keys.

#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "gui/GuiTestSupport.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/views/OTKeyboardView.h"
#include "vstgui/CBitmap.h"

using gui_test::Canvas;
using gui_test::RecordingListener;

namespace {

constexpr int kWhite = 20;
constexpr int kHeight = 80;

// A frame strip of the bitmap: frame f filled with colours[f], with a dark one-pixel outline.
void paintStrip(CBitmap* bitmap, const std::vector<CColor>& colours, int frameHeight)
{
    cairo_t* cr = cairo_create(bitmap->getSurface());
    for (size_t f = 0; f < colours.size(); ++f) {
        const CColor& c = colours[f];
        cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0);
        cairo_rectangle(cr, 0, f * frameHeight, bitmap->getWidth(), frameHeight);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        cairo_rectangle(cr, 0.5, f * frameHeight + 0.5, bitmap->getWidth() - 1, frameHeight - 1);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_mark_dirty(bitmap->getSurface());
}

const CColor kIdleWhite = VSTGUI::MakeCColor(250, 250, 250, 255);
const CColor kLitWhite = VSTGUI::MakeCColor(120, 180, 250, 255);
const CColor kAltWhite = VSTGUI::MakeCColor(40, 90, 220, 255);
const CColor kIdleBlack = VSTGUI::MakeCColor(20, 20, 20, 255);
const CColor kLitBlack = VSTGUI::MakeCColor(220, 40, 40, 255);

struct Receiver : OTKeyReceiver {
    void keyPressed(int key, int velocity, bool right) override { calls.push_back({key, velocity, right ? 1 : 0}); }
    std::vector<std::vector<int>> calls;
};

class KeyboardViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 620, 120), nullptr, nullptr);
        white = new CBitmap(*frame, kWhite, kHeight * 3);
        paintStrip(white, {kIdleWhite, kLitWhite, kAltWhite}, kHeight);
        black = new CBitmap(*frame, 12, 50 * 2);
        paintStrip(black, {kIdleBlack, kLitBlack}, 50);
        view = new OTKeyboardView(CRect(10, 10, 10 + 29 * kWhite, 10 + kHeight), &listener, 3, frame, true);
        setUpKeys(view);
        view->keyState = &state;
        view->keyReceiver = &receiver;
        view->keyOffset = &offset;
        frame->addView(view);
    }
    template <typename V>
    void setUpKeys(V* v)
    {
        v->keyBitmapC = v->keyBitmapD = v->keyBitmapE = white;
        v->blackKeyBitmap = black;
        const double lefts[5] = {14, 34, 74, 94, 114};
        for (int j = 0; j < 5; ++j)
            v->blackKeyRects[j] = CRect(lefts[j], 0, lefts[j] + 12, 50);
    }
    void TearDown() override
    {
        delete frame;
        white->forget();
        black->forget();
    }
    void click(CPoint p, long buttons = VSTGUI::kLButton)
    {
        frame->onMouseDown(p, buttons);
        frame->onMouseUp(p, 0);
    }
    std::vector<int> ons() const
    {
        std::vector<int> keys;
        for (const intshort& n : state.noteOns)
            keys.push_back(n.key);
        return keys;
    }

    OTFrame* frame = nullptr;
    CBitmap* white = nullptr;
    CBitmap* black = nullptr;
    OTKeyboardView* view = nullptr;
    OTKeyboardState state;
    RecordingListener listener;
    Receiver receiver;
    float offset = 36.0f;
};

TEST_F(KeyboardViewTest, KeysUnderPointsAcrossWhiteAndBlackKeysAndOffsets)
{
    struct Case {
        double dx, dy;
        float offset;
        int key;
        bool black;
    };
    const Case cases[] = {
        {150, 70, 36, 48, false},  // white key 7: C of octave 1
        {15, 10, 36, 37, true},    // C#
        {5, 70, 36, 36, false},    // first C
        {25, 70, 36, 38, false},   // D below the C# (under the black keys' bottom)
        {55, 10, 36, 40, false},   // E has no black key to its right
        {40, 10, 36, 39, true},    // D#
        {65, 70, 36, 41, false},   // F
        {80, 10, 36, 42, true},    // F#
        {85, 70, 36, 43, false},   // G
        {100, 10, 36, 44, true},   // G#
        {105, 70, 36, 45, false},  // A
        {120, 10, 36, 46, true},   // A#
        {139, 10, 36, 47, false},  // B
        {140 + 75, 10, 36, 54, true},  // F# of octave 1
        {28 * 20 + 5, 70, 36, 84, false},  // the extra C
        {5, 70, 0, 0, false},
        {150, 70, 120, -1, false},  // beyond 127: not a key
    };
    for (const Case& c : cases) {
        offset = c.offset;
        bool blackHit = !c.black;
        CPoint p(view->getViewSize().left + c.dx, view->getViewSize().top + c.dy);
        EXPECT_EQ(view->mouseToKey(p, &blackHit), c.key) << c.dx << "," << c.dy;
        if (c.key >= 0) {
            EXPECT_EQ(blackHit, c.black) << c.dx << "," << c.dy;
        }
    }
    CPoint below(15, view->getViewSize().bottom + 1);
    EXPECT_EQ(view->mouseToKey(below, nullptr), -1);
}

TEST_F(KeyboardViewTest, VelocityFollowsPressHeightAndClampsAtEdges)
{
    const CRect r = view->getViewSize();
    EXPECT_EQ(view->velocityAt(CPoint(r.left + 5, r.top), false), 27);
    EXPECT_EQ(view->velocityAt(CPoint(r.left + 5, r.bottom), false), 127);
    EXPECT_EQ(view->velocityAt(CPoint(r.left + 5, r.top + 40), false), 77);
    click(CPoint(r.left + 5, r.bottom));
    ASSERT_EQ(state.noteOns.size(), 1u);
    EXPECT_EQ(state.noteOns[0].velocity, 127);
    click(CPoint(r.left + 25, r.top));  // D
    ASSERT_EQ(state.noteOns.size(), 2u);
    EXPECT_EQ(state.noteOns[1].velocity, 27);
}

TEST_F(KeyboardViewTest, ClickSlideAndRightButtonLatchFillTheQueues)
{
    offset = 48;
    const CRect r = view->getViewSize();
    // Key 60 is the C of octave 1; slide to D (62).
    CPoint c(r.left + 145, r.top + 70), d(r.left + 165, r.top + 70);
    frame->onMouseDown(c, VSTGUI::kLButton);
    frame->onMouseMoved(d, VSTGUI::kLButton);
    frame->onMouseUp(d, 0);
    EXPECT_EQ(ons(), (std::vector<int>{60, 62}));
    EXPECT_EQ(state.noteOns[1].velocity, 100);
    EXPECT_EQ(state.noteOffs, (std::vector<int>{60, 62}));
    EXPECT_EQ(receiver.calls.size(), 1u);

    // A click on a sounding key queues no second note-on but its release still stops it.
    state.noteOns.clear();
    state.noteOffs.clear();
    state.setSounding(60, true);
    click(c);
    EXPECT_TRUE(state.noteOns.empty());
    EXPECT_EQ(state.noteOffs, (std::vector<int>{60}));

    // Right button: a silent key latches on (no note-off on release); on a sounding key the
    // release turns it off.
    state.noteOffs.clear();
    click(d, VSTGUI::kRButton);
    EXPECT_EQ(ons(), (std::vector<int>{62}));
    EXPECT_TRUE(state.noteOffs.empty());
    // The queue is free again at once: the engine takes the latched note.
    std::vector<int> taken;
    EXPECT_TRUE(state.take([](int) {}, [&](int k, int) { taken.push_back(k); }));
    EXPECT_EQ(taken, (std::vector<int>{62}));
    click(c, VSTGUI::kRButton);
    EXPECT_EQ(state.noteOffs, (std::vector<int>{60}));
    ASSERT_EQ(receiver.calls.size(), 4u);
    EXPECT_EQ(receiver.calls[2][2], 1);

    // Ignored right button: nothing reaches the queues.
    view->ignoreRightButton = true;
    CPoint e(r.left + 185, r.top + 70);
    EXPECT_EQ(view->onMouseDown(e, VSTGUI::kRButton), VSTGUI::kMouseEventNotHandled);
}

TEST_F(KeyboardViewTest, ALetGoKeyIsRedrawn)
{
    offset = 48;
    const CRect r = view->getViewSize();
    CPoint c(r.left + 145, r.top + 70);
    gui_test::Canvas canvas(frame, 620, 120);
    frame->onMouseDown(c, VSTGUI::kLButton);
    view->draw(canvas.context);  // the pressed key shown lit
    ASSERT_FALSE(view->isDirty());
    frame->onMouseUp(c, 0);
    EXPECT_EQ(state.noteOffs, (std::vector<int>{60}));
    EXPECT_TRUE(view->isDirty());
}

TEST_F(KeyboardViewTest, KeyPickerReportsThePickedKeyAndReleases)
{
    view->valueMode = true;
    view->keyState = nullptr;
    offset = 24;
    const CRect r = view->getViewSize();
    CPoint p(r.left + 15, r.top + 10), q(r.left + 25, r.top + 70);
    frame->onMouseDown(p, VSTGUI::kLButton);
    frame->onMouseMoved(q, VSTGUI::kLButton);
    frame->onMouseUp(q, 0);
    EXPECT_EQ(listener.values, (std::vector<float>{25, 26, -1}));
}

TEST_F(KeyboardViewTest, OctaveCommandsKeepTheOffsetInRange)
{
    OTControl up(CRect(0, 0, 1, 1), nullptr, kOTKeyboardOctaveUp, frame);
    OTControl down(CRect(0, 0, 1, 1), nullptr, kOTKeyboardOctaveDown, frame);
    up.setValue(1);
    down.setValue(1);
    offset = 12;
    view->valueChanged(&down);
    EXPECT_EQ(offset, 12);  // 12 - 12 is not above 0
    offset = 68;
    view->valueChanged(&up);
    EXPECT_EQ(offset, 68);  // 68 + 12 + 48 reaches 128
    offset = 67;
    view->valueChanged(&up);
    EXPECT_EQ(offset, 79);
    down.setValue(0);
    view->valueChanged(&down);
    EXPECT_EQ(offset, 79);
    EXPECT_TRUE(view->isTypeOf("OTKV"));
    EXPECT_FALSE(view->isTypeOf("OTKV2"));
}

TEST_F(KeyboardViewTest, KeysBeyond127AreNeitherHitNorQueued)
{
    offset = 100;  // the top octaves reach past 127
    const CRect r = view->getViewSize();
    CPoint high(r.left + 28 * 20 + 5, r.top + 70);  // would be 148
    EXPECT_EQ(view->onMouseDown(high, VSTGUI::kLButton), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    state.queueNoteOn(130, 90);
    state.queueNoteOff(-3);
    EXPECT_TRUE(state.noteOns.empty());
    EXPECT_TRUE(state.noteOffs.empty());
}

TEST_F(KeyboardViewTest, SubFromRightRemovesTopKeys)
{
    const int expected[12][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2},
                                 {3, 3}, {4, 3}, {5, 3}, {5, 4}, {6, 4}, {6, 5}};
    for (unsigned n = 0; n < 12; ++n) {
        view->setSubFromRight(n);
        EXPECT_EQ(view->whitesRemoved, expected[n][0]);
        EXPECT_EQ(view->blacksRemoved, expected[n][1]);
    }
    view->setSubFromRight(12);
    EXPECT_EQ(view->whitesRemoved, 0);
}

TEST_F(KeyboardViewTest, SecondKeyboardPicksByWidthAndLatchesOnlyWhenAsked)
{
    auto* v2 = new OTKeyboardView2(CRect(0, 0, 28 * kWhite, kHeight), &listener, 4, frame);
    setUpKeys(v2);
    v2->keyState = &state;
    float off = 48;
    v2->keyOffset = &off;
    frame->addView(v2);
    CPoint p(145, 70);
    EXPECT_EQ(v2->mouseToKey(p), 60);
    // The press height picks the velocity over the whole view: 27 at the top, 127 at the bottom.
    EXPECT_EQ(v2->velocityAt(CPoint(145, 0)), 27);
    EXPECT_EQ(v2->velocityAt(CPoint(145, kHeight / 2)), 77);
    v2->onMouseDown(p, VSTGUI::kRButton);
    v2->onMouseUp(p, 0);
    EXPECT_EQ(ons(), (std::vector<int>{60}));
    EXPECT_EQ(state.noteOffs, (std::vector<int>{60}));  // no latch: released
    state.noteOns.clear();
    state.noteOffs.clear();
    v2->rightLatch = true;
    v2->onMouseDown(p, VSTGUI::kRButton);
    v2->onMouseUp(p, 0);
    EXPECT_EQ(ons(), (std::vector<int>{60}));
    EXPECT_TRUE(state.noteOffs.empty());
    frame->removeView(v2);
}

TEST(KeyboardStateThreads, AudioSideTakesEveryQueuedNoteOnce)
{
    OTKeyboardState state;
    std::atomic<bool> done{false};
    std::vector<int> offs, ons;
    std::thread audio([&] {
        while (true) {
            const bool finished = done.load();
            state.take([&](int k) { offs.push_back(k); }, [&](int k, int) { ons.push_back(k); });
            if (finished)
                break;
        }
    });
    for (int round = 0; round < 20; ++round)
        for (int k = 0; k < 128; ++k) {
            state.queueNoteOn(k, 64);
            state.queueNoteOff(k);
        }
    done = true;
    audio.join();
    state.take([&](int k) { offs.push_back(k); }, [&](int k, int) { ons.push_back(k); });
    EXPECT_EQ(offs.size(), 20u * 128u);
    std::vector<int> count(128, 0);
    for (int k : offs)
        ++count[k];
    for (int k = 0; k < 128; ++k)
        EXPECT_EQ(count[k], 20) << k;
    // A note-on is dropped only while the same key waits in the queue.
    EXPECT_GE(ons.size(), 128u);
    EXPECT_LE(ons.size(), 20u * 128u);
}

// Rendered for review under renders/.
class KeyboardViewRender : public KeyboardViewTest {};

TEST_F(KeyboardViewRender, SoundingKeysAndAlternateFrames)
{
    offset = 36;
    view->alternateFrames = true;
    for (int k : {36, 38, 40, 49, 61})
        state.setSounding(k, true);
    Canvas canvas(frame, 620, 120);
    canvas.context->setFillColor(VSTGUI::MakeCColor(60, 60, 70, 255));
    canvas.context->fillRect(CRect(0, 0, 620, 120));
    view->draw(canvas.context);
    std::filesystem::create_directories("renders");
    ASSERT_EQ(cairo_surface_write_to_png(canvas.surface, "renders/OTKeyboardView.png"), CAIRO_STATUS_SUCCESS);

    const CRect r = view->getViewSize();
    auto at = [&](double dx, double dy) { return canvas.pixel(static_cast<int>(r.left + dx), static_cast<int>(r.top + dy)); };
    EXPECT_EQ(at(5, 70), kLitWhite);          // C 36 sounding
    EXPECT_EQ(at(25, 70), kAltWhite);         // D 38 right after a sounding white key
    EXPECT_EQ(at(65, 70), kIdleWhite);        // F 41
    EXPECT_EQ(at(20, 20), kIdleBlack);        // C# 37
    EXPECT_EQ(at(140 + 20, 20), kLitBlack);   // C# 49
    EXPECT_EQ(at(28 * 20 + 10, 70), kIdleWhite);  // the extra C
    EXPECT_EQ(at(29 * 20 + 5, 70), VSTGUI::MakeCColor(60, 60, 70, 255));  // right of the keyboard
    EXPECT_EQ(view->drawnKeys[1], state.pressedKeys[1]);
}

TEST_F(KeyboardViewRender, TheFirstKeyOfEitherKeyboardHasItsOwnPicture)
{
    const CColor green = VSTGUI::MakeCColor(30, 200, 60, 255);
    CBitmap* first = new CBitmap(*frame, kWhite, kHeight * 3);
    paintStrip(first, {green, green, green}, kHeight);
    auto* v2 = new OTKeyboardView2(CRect(0, 0, 28 * kWhite, kHeight), &listener, 4, frame);
    setUpKeys(v2);
    v2->keyState = &state;
    v2->keyOffset = &offset;
    frame->addView(v2);
    view->firstKeyBitmap = first;
    v2->firstKeyBitmap = first;
    for (OTControl* keyboard : {static_cast<OTControl*>(view), static_cast<OTControl*>(v2)}) {
        Canvas canvas(frame, 620, 120);
        keyboard->draw(canvas.context);
        const CRect& r = keyboard->getViewSize();
        EXPECT_EQ(canvas.pixel(static_cast<int>(r.left) + 5, static_cast<int>(r.top) + 70), green);
        EXPECT_EQ(canvas.pixel(static_cast<int>(r.left) + 25, static_cast<int>(r.top) + 70), kIdleWhite);
    }
    view->firstKeyBitmap = nullptr;
    v2->firstKeyBitmap = nullptr;
    first->forget();
}

// The second keyboard lights the one key its owner names, and its idle tick redraws at once
// only when that key changed: a new offset alone waits for the next draw.
TEST_F(KeyboardViewRender, TheSecondKeyboardLightsTheSelectedKeyAndRedrawsWhenItChanges)
{
    auto* v2 = new OTKeyboardView2(CRect(0, 0, 28 * kWhite, kHeight), &listener, 4, frame);
    setUpKeys(v2);
    v2->keyState = &state;
    v2->keyOffset = &offset;
    frame->addView(v2);
    Canvas canvas(frame, 620, 120);
    auto at = [&](int x, int y) { return canvas.pixel(x, y); };

    // Without a source no key is lit.
    v2->draw(canvas.context);
    EXPECT_EQ(at(310, 70), kIdleWhite);
    EXPECT_EQ(at(300, 20), kIdleBlack);

    float selected = 62;  // the D of the third octave from 36: white key 15
    v2->selectedKey = &selected;
    v2->update(canvas.context);
    EXPECT_FALSE(v2->isDirty());
    EXPECT_EQ(at(310, 70), kLitWhite);
    EXPECT_EQ(at(290, 70), kIdleWhite);  // C 60
    EXPECT_EQ(at(330, 70), kIdleWhite);  // E 64
    EXPECT_EQ(at(320, 20), kIdleBlack);  // D# 63

    state.keyFrames[64] = 1;  // a key's own frames add to the highlight
    selected = 61;            // C#: the black key over 280 + 14 .. 280 + 26
    v2->update(canvas.context);
    EXPECT_EQ(at(300, 20), kLitBlack);
    EXPECT_EQ(at(310, 70), kIdleWhite);
    EXPECT_EQ(at(330, 70), kLitWhite);
    state.keyFrames[64] = 0;

    v2->update(canvas.context);  // nothing changed: nothing drawn
    EXPECT_FALSE(v2->isDirty());

    offset = 48;  // the offset alone only marks the view
    v2->update(canvas.context);
    EXPECT_TRUE(v2->isDirty());
    EXPECT_EQ(at(300, 20), kLitBlack);
    v2->update(canvas.context);  // now dirty: drawn with C# 61 one octave further left
    EXPECT_FALSE(v2->isDirty());
    EXPECT_EQ(at(160, 20), kLitBlack);
    EXPECT_EQ(at(300, 20), kIdleBlack);

    selected = 50;
    v2->update(nullptr);  // without a context the change waits for the next draw
    EXPECT_TRUE(v2->isDirty());
    EXPECT_EQ(at(160, 20), kLitBlack);

    v2->setDirty(false);
    v2->hidden = true;
    selected = 52;
    v2->update(canvas.context);
    v2->update(nullptr);  // a hidden keyboard is not even marked
    EXPECT_FALSE(v2->isDirty());
    EXPECT_EQ(at(160, 20), kLitBlack);
    frame->removeView(v2);
}

}  // namespace
