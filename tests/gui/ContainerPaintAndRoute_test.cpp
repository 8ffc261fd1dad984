// Pages as the window paints them and as they pass events on: the background of each style,
// whole and through a part (a picture from the matching place), a child reaching out to the left
// of its page, a page that draws through its offscreen copied to the window for a part too; keys
// in the children's order, a drop to the child under the drag, the owner's show and idle
// callbacks, and a release pop-up whose pressed child went away.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTImage.h"
#include "OTLib/gui/OTKnob.h"
#include "OTLib/gui/OTViewContainer.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/VstKeyCode.h"

using gui_test::Canvas;
using gui_test::Probe;

namespace {

class ContainerPaint : public ::testing::Test {
protected:
    void SetUp() override { frame = new OTFrame(CRect(0, 0, 100, 100), nullptr, nullptr); }
    void TearDown() override { delete frame; }
    void paintPart(Canvas& canvas, const CRect& part) { gui_test::paintPart(frame, canvas, part); }

    gui_test::Pictures pictures;
    OTFrame* frame = nullptr;
};

// A 60 x 40 picture whose pixel (x, y) has red 3 x + 5 and green 5 y + 5.
uint32_t placeColour(int x, int y)
{
    return static_cast<uint32_t>(3 * x + 5) << 24 | static_cast<uint32_t>(5 * y + 5) << 16 | 100u << 8 | 0xFFu;
}

TEST_F(ContainerPaint, APageDrawsItsBackgroundByStyleWholeAndThroughAPart)
{
    CBitmap* back = pictures.make("back.png", 60, 40, placeColour);
    const CColor fill = VSTGUI::MakeCColor(10, 20, 30, 255);
    const CColor slice = VSTGUI::MakeCColor(200, 150, 50, 255);
    // The page lies at (20, 20)-(80, 60); window pixel (x, y) of its picture is picture pixel
    // (x - 20, y - 20). A part is painted on a canvas of its own after the page was drawn whole.
    struct Case {
        const char* what;
        int style;
        bool withPicture;
        bool part;
        CPoint at;
        CColor colour;
    };
    const Case cases[] = {
        {"picture, whole", OTViewContainer::kStyleBitmap, true, false, CPoint(50, 30),
         VSTGUI::MakeCColor(95, 55, 100, 255)},
        {"picture, part", OTViewContainer::kStyleBitmap, true, true, CPoint(40, 25), VSTGUI::MakeCColor(65, 30, 100, 255)},
        {"picture, part, farther in", OTViewContainer::kStyleBitmap, true, true, CPoint(79, 49),
         VSTGUI::MakeCColor(182, 150, 100, 255)},
        {"fill, part", OTViewContainer::kStyleFill, false, true, CPoint(40, 25), fill},
        // Without its picture the picture style falls back to the fill.
        {"picture missing, part", OTViewContainer::kStyleBitmap | OTViewContainer::kStyleFill, false, true,
         CPoint(40, 25), fill},
        {"nine-slice, whole", OTViewContainer::kStyleNineSlice, false, false, CPoint(50, 30), slice},
        {"nine-slice, part", OTViewContainer::kStyleNineSlice, false, true, CPoint(40, 25), slice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* page = new OTViewContainer(CRect(20, 20, 80, 60), nullptr, 0, frame);
        page->setStyle(c.style);
        page->setBackColor(fill);
        if (c.withPicture)
            page->setBackground(back);
        page->getNineSlice().enabled = true;
        page->getNineSlice().fillColor = slice;
        frame->addView(page);
        Canvas whole(frame, 100, 100);
        frame->draw(whole.context);
        Canvas part(frame, 100, 100);
        if (c.part)
            paintPart(part, CRect(40, 25, 90, 50));
        EXPECT_EQ((c.part ? part : whole).pixel(c.at.x, c.at.y), c.colour);
        frame->removeView(page);
    }
}

TEST_F(ContainerPaint, AChildReachingOutLeftOfItsPageIsPaintedWithThePage)
{
    // The window paints just the page's rectangle; the child placed 10 left of the page's edge
    // is painted whole with it, a child to the right of the page only where the part lies.
    auto* page = new OTViewContainer(CRect(20, 20, 80, 60), nullptr, 0, frame);
    page->addControl(new Probe(CRect(0, 0, 20, 10), frame, VSTGUI::kRedCColor), -10, 5);
    page->addControl(new Probe(CRect(0, 0, 20, 10), frame, VSTGUI::kGreenCColor), 50, 20);
    frame->addView(page);
    Canvas canvas(frame, 100, 100);
    paintPart(canvas, CRect(20, 20, 80, 60));
    EXPECT_EQ(canvas.pixel(10, 25), VSTGUI::kRedCColor);
    EXPECT_EQ(canvas.pixel(29, 34), VSTGUI::kRedCColor);
    EXPECT_EQ(canvas.pixel(79, 45), VSTGUI::kGreenCColor);
    EXPECT_NE(canvas.pixel(80, 45), VSTGUI::kGreenCColor);
}

TEST_F(ContainerPaint, APageWithAnOffscreenShowsAChangedChildThroughAPart)
{
    auto* page = new OTViewContainer(CRect(20, 20, 80, 60), nullptr, 0, frame);
    page->setStyle(OTViewContainer::kStyleFill);
    page->setBackColor(VSTGUI::MakeCColor(10, 20, 30, 255));
    auto* child = new Probe(CRect(0, 0, 20, 10), frame, VSTGUI::kRedCColor);
    page->addControl(child, 10, 10);
    page->enableOffscreen();
    frame->addView(page);
    Canvas canvas(frame, 100, 100);
    frame->draw(canvas.context);
    frame->invalidateDirtyViews();
    frame->takeDamage();
    ASSERT_EQ(canvas.pixel(35, 35), VSTGUI::kRedCColor);
    child->fill = VSTGUI::kBlueCColor;
    child->setDirty(true);
    frame->invalidateDirtyViews();
    const std::vector<CRect> damage = frame->takeDamage();
    ASSERT_EQ(damage, std::vector<CRect>{CRect(30, 30, 50, 40)}) << "the child's part only";
    paintPart(canvas, damage[0]);
    EXPECT_EQ(canvas.pixel(35, 35), VSTGUI::kBlueCColor);
    EXPECT_EQ(canvas.pixel(49, 39), VSTGUI::kBlueCColor);
}

// ---------------------------------------------------------------- routing

class ContainerRoute : public ContainerPaint {
};

// Answers a key with its own number (-1: lets it by) and counts the keys it saw.
class KeyChild : public OTControl {
public:
    KeyChild(OTFrame* f, long answer) : OTControl(CRect(0, 0, 10, 10), nullptr, 0, f), answer(answer) {}
    long onKeyDown(VstKeyCode&) override
    {
        ++downs;
        return answer;
    }
    long onKeyUp(VstKeyCode&) override
    {
        ++ups;
        return answer;
    }
    long answer;
    int downs = 0;
    int ups = 0;
};

TEST_F(ContainerRoute, KeysGoToThePagesChildrenInTheirOrderUntilOneAnswers)
{
    struct Case {
        std::vector<long> answers;
        long result;
        std::vector<int> asked;
    };
    const Case cases[] = {
        {{-1, 7, 9}, 7, {1, 1, 0}},
        {{4, -1, 9}, 4, {1, 0, 0}},
        {{-1, -1, -1}, -1, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        auto* page = new OTViewContainer(CRect(0, 0, 100, 100), nullptr, 0, frame);
        std::vector<KeyChild*> children;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            children.push_back(new KeyChild(frame, c.answers[i]));
            page->addControl(children.back(), static_cast<int>(10 * i), 0);
        }
        frame->addView(page);
        VstKeyCode key{};
        key.character = 'a';
        EXPECT_EQ(frame->onKeyDown(key), c.result);
        EXPECT_EQ(frame->onKeyUp(key), c.result);
        for (size_t i = 0; i < children.size(); ++i) {
            EXPECT_EQ(children[i]->downs, c.asked[i]) << "child " << i;
            EXPECT_EQ(children[i]->ups, c.asked[i]) << "child " << i;
        }
        frame->removeView(page);
    }
}

// Logs what a drag does to it and takes every drop.
class DropChild : public OTControl {
public:
    DropChild(OTFrame* f, std::string* log, const char* name)
        : OTControl(CRect(0, 0, 40, 40), nullptr, 0, f), log(log), name(name)
    {
    }
    void onDragEnter(VSTGUI::CDragContainer*, const CPoint&) override { *log += name + " enter; "; }
    void onDragMove(VSTGUI::CDragContainer*, const CPoint&) override { *log += name + " move; "; }
    void onDragLeave(VSTGUI::CDragContainer*, const CPoint&) override { *log += name + " leave; "; }
    bool onDrop(VSTGUI::CDragContainer*, const CPoint&) override
    {
        *log += name + " drop; ";
        return true;
    }
    std::string* log;
    std::string name;
};

TEST_F(ContainerRoute, APanelHandsADropToTheChildUnderTheDragAndOnlyThen)
{
    // The window looks one page deep; the panel inside the page routes the drag itself.
    struct Step {
        char kind;  // 'e' enter, 'm' move, 'l' leave, 'd' drop
        long x;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* log;
        bool taken;  // the last drop's answer
    };
    const Case cases[] = {
        {"dropped where it entered", {{'e', 30}, {'d', 30}}, "left enter; left drop; ", true},
        {"dropped after a move across", {{'e', 30}, {'m', 70}, {'d', 70}}, "left enter; left leave; right enter; right drop; ",
         true},
        {"left the window first", {{'e', 30}, {'l', 30}, {'d', 30}}, "left enter; left leave; ", false},
        {"dropped twice", {{'e', 30}, {'d', 30}, {'d', 30}}, "left enter; left drop; ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        auto* page = new OTViewContainer(CRect(0, 0, 100, 100), nullptr, 0, frame);
        auto* panel = new OTViewContainer(CRect(0, 0, 100, 50), nullptr, 0, frame);
        panel->addControl(new DropChild(frame, &log, "left"), 10, 10);
        panel->addControl(new DropChild(frame, &log, "right"), 50, 10);
        page->addControl(panel, 0, 20);
        frame->addView(page);
        VSTGUI::CDragContainer drag;
        drag.addItem("/tmp/a.wav");
        bool taken = false;
        for (const Step& s : c.steps) {
            const CPoint p(s.x, 40);
            if (s.kind == 'e')
                frame->dragEnter(&drag, p);
            else if (s.kind == 'm')
                frame->dragMove(&drag, p);
            else if (s.kind == 'l')
                frame->dragLeave(&drag, p);
            else
                taken = frame->drop(&drag, p);
        }
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(panel->getDragTarget(), nullptr);
        frame->removeView(page);
    }
}

TEST_F(ContainerRoute, TheShowAndIdleCallbacksRunWhenTheOwnerIsToBeTold)
{
    struct Seen {
        int shows = 0;
        long id = 0;
        bool inWindow = false;
        int updates = 0;
        OTFrame* frame = nullptr;
    };
    Seen seen;
    seen.frame = frame;
    auto* page = new OTViewContainer(CRect(20, 20, 60, 60), nullptr, 0, frame);
    page->setShowCallback(
        [](OTViewContainer* c, void* data) {
            auto* s = static_cast<Seen*>(data);
            ++s->shows;
            s->id = c->getAdditionalID();
            s->inWindow = s->frame->isChild(c);
        },
        &seen);
    page->setUpdateCallback([](OTViewContainer*, void* data) { ++static_cast<Seen*>(data)->updates; }, &seen);
    page->showModal(kOTModalCloseOutside, nullptr, 42);
    EXPECT_EQ(seen.shows, 1);
    EXPECT_EQ(seen.id, 42);
    EXPECT_TRUE(seen.inWindow);

    // Every idle tells the owner, except while a button is down or the page is hidden.
    struct Idle {
        long buttons;
        bool visible;
        int updates;
    };
    const Idle idles[] = {{0, true, 1}, {VSTGUI::kLButton, true, 1}, {0, true, 2}, {0, false, 2}};
    for (const Idle& i : idles) {
        frame->setCurrentMouseState(true, CPoint(90, 90), i.buttons);
        page->setVisible(i.visible);
        frame->idle();
        EXPECT_EQ(seen.updates, i.updates) << i.buttons << " " << i.visible;
    }
    page->setVisible(true);
    page->looseFocus();
    delete page;
}

// Takes a press, and on the release takes itself off its page when asked to.
class LeavingChild : public Probe {
public:
    LeavingChild(OTFrame* f, OTViewContainer* page, bool leaves) : Probe(CRect(0, 0, 20, 20), f), page(page), leaves(leaves) {}
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override
    {
        if (leaves)
            page->removeControl(this);
        return VSTGUI::kMouseEventHandled;
    }
    OTViewContainer* page;
    bool leaves;
};

TEST_F(ContainerRoute, AReleasePopUpClosesWhenTheChildThatTookThePressIsGone)
{
    struct Case {
        bool childLeaves;
        bool open;
    };
    const Case cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        auto* popUp = new OTViewContainer(CRect(20, 20, 60, 60), nullptr, 0, frame);
        auto* child = new LeavingChild(frame, popUp, c.childLeaves);
        popUp->addControl(child, 5, 5);
        popUp->showModal(kOTModalPassOutsideRelease);
        CPoint p(30, 30);
        frame->onMouseDown(p, VSTGUI::kLButton);
        frame->onMouseUp(p, 0);
        EXPECT_EQ(popUp->isVisible(), c.open) << c.childLeaves;
        EXPECT_EQ(frame->isChild(popUp), c.open) << c.childLeaves;
        if (popUp->isVisible())
            popUp->looseFocus();
        if (c.childLeaves)
            delete child;
        delete popUp;
    }
}

// ---------------------------------------------------------------- children

TEST_F(ContainerRoute, ThePlacementHelpersPutAChildWhereTheOwnerAsks)
{
    // A page 100 wide at (50, 40); the child is 21 x 10 with its mouse area 2 in from its left
    // and top edges and 5 x 5.
    struct Case {
        const char* what;
        std::function<void(OTViewContainer*, OTControl*)> place;
        CRect view, mouse;
        int x, y;  // the stored position
    };
    const Case cases[] = {
        // 100 / 2 - 21 / 2 = 50 - 10, each half truncated.
        {"centred across", [](OTViewContainer* p, OTControl* c) { p->addControlCenterX(c, 7); },
         CRect(90, 47, 111, 57), CRect(92, 49, 97, 54), 40, 7},
        {"placed again", [](OTViewContainer* p, OTControl* c) {
             p->addControl(c, 0, 0);
             p->readjustControl(c, 5, 6);
         },
         CRect(55, 46, 76, 56), CRect(57, 48, 62, 53), 5, 6},
        {"placed again, kept", [](OTViewContainer* p, OTControl* c) {
             p->addControl(c, 30, 30);
             p->readjustControl(c, OTViewContainer::kKeepPosition, 6);
         },
         CRect(80, 70, 101, 80), CRect(82, 72, 87, 77), 0, 0},
        // The mouse area becomes the new rectangle.
        {"moved with its mouse area", [](OTViewContainer* p, OTControl* c) {
             p->addControl(c, 0, 0);
             p->setNewRelativePosition(CPoint(60, 70), 3);
         },
         CRect(60, 70, 81, 80), CRect(60, 70, 81, 80), 10, 30},
        {"resized", [](OTViewContainer* p, OTControl* c) {
             p->addControl(c, 0, 0);
             p->setNewWidthHeight(3, 30, 15);
         },
         CRect(50, 40, 80, 55), CRect(50, 40, 80, 55), 0, 0},
        {"resized, height kept", [](OTViewContainer* p, OTControl* c) {
             p->addControl(c, 0, 0);
             p->setNewWidthHeight(3, 30, -1);
         },
         CRect(50, 40, 80, 50), CRect(50, 40, 80, 50), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OTViewContainer page(CRect(50, 40, 150, 140), nullptr, 0, frame);
        auto* child = new Probe(CRect(0, 0, 21, 10), frame, VSTGUI::kRedCColor, 3);
        child->setMouseableArea(CRect(2, 2, 7, 7));
        c.place(&page, child);
        EXPECT_EQ(child->getViewSize(), c.view);
        EXPECT_EQ(child->getMouseableArea(), c.mouse);
        int x = -1, y = -1;
        page.getRelativeCtrlPos(child, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }

    // A picture on a page follows its owner's offset from where the page put it: (60, 60) + 5.
    CBitmap* dot = pictures.make("dot.png", 4, 4, [](int, int) { return 0xFF0000FFu; });
    auto* page = new OTViewContainer(CRect(50, 40, 150, 140), nullptr, 0, frame);
    auto* image = new OTImage(CRect(0, 0, 4, 4), nullptr, 0, frame, dot);
    float offsetX = 5.0f;
    float offsetY = 0.0f;
    image->setPosition(&offsetX, &offsetY);
    page->addControl(image, 10, 20);
    frame->addView(page);
    frame->idle();
    Canvas canvas(frame, 100, 100);
    frame->draw(canvas.context);
    EXPECT_NE(canvas.pixel(64, 60), VSTGUI::kRedCColor);
    EXPECT_EQ(canvas.pixel(65, 60), VSTGUI::kRedCColor);
    EXPECT_EQ(canvas.pixel(68, 63), VSTGUI::kRedCColor);
    EXPECT_NE(canvas.pixel(69, 60), VSTGUI::kRedCColor);
    frame->removeView(page);
}

TEST_F(ContainerRoute, LookupsAnswerTheFirstMatchAndRemovalTakesOneEntry)
{
    gui_test::RecordingListener listener;
    auto* page = new OTViewContainer(CRect(0, 0, 100, 100), &listener, 9, frame);
    auto* first = new Probe(CRect(0, 0, 20, 20), frame, VSTGUI::kRedCColor, 1);
    auto* knob = new OTKnob(CRect(0, 0, 20, 20), nullptr, 2, frame, nullptr, 20, 1, 0.5f);
    auto* otherKnob = new OTKnob(CRect(0, 0, 20, 20), nullptr, 3, frame, nullptr, 20, 1, 0.5f);
    page->addControl(first, 0, 0);
    page->addControl(knob, 10, 10);  // overlaps the first child: the later one is on top
    page->addControl(otherKnob, 50, 50);
    frame->addView(page);
    EXPECT_EQ(page->getFirstControl(), first);
    EXPECT_EQ(page->getControlByType(kOTKnob), knob);

    // The child under the pointer, the topmost first; none where the window cannot tell.
    frame->setCurrentMouseState(true, CPoint(15, 15), 0);
    EXPECT_EQ(page->getCurrentView(), knob);
    frame->setCurrentMouseState(true, CPoint(5, 5), 0);
    EXPECT_EQ(page->getCurrentView(), first);
    frame->setCurrentMouseState(false, CPoint(5, 5), 0);
    EXPECT_EQ(page->getCurrentView(), nullptr);

    page->setAllVisible(false);
    EXPECT_FALSE(first->isVisible() || knob->isVisible() || otherKnob->isVisible());
    page->setAllVisible(true);
    EXPECT_TRUE(first->isVisible() && knob->isVisible() && otherKnob->isVisible());

    page->setValueAndSend(0.25f, 0.75f);
    EXPECT_EQ(listener.values, std::vector<float>{0.25f});
    EXPECT_EQ(listener.tags, std::vector<long>{9});
    EXPECT_EQ(page->getSecondValue(), 0.75f);

    // Held twice, a child removed once loses its first entry only (the other knob comes first
    // now); removed again it is gone, not deleted.
    page->addControl(knob, OTViewContainer::kKeepPosition, 0);
    page->removeControl(knob);
    EXPECT_EQ(page->getControlByType(kOTKnob), otherKnob);
    EXPECT_EQ(page->getControlByTag(2), knob);
    page->removeControl(knob);
    EXPECT_EQ(page->getControlByTag(2), nullptr);
    EXPECT_EQ(knob->getTag(), 2);
    frame->removeView(page);
    delete knob;
}

}  // namespace
