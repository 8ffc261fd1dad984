/*
 * Drives a frame through a headless window host and checks which views, listener and editor hear
 * about mouse, wheel, key and idle events, and in what order. The fixture opens a recording
 * editor, which creates the frame; tests then add probe views and feed events in through the host.
 * Probes and the editor write into one shared journal, so calls on different objects can be
 * compared as a single sequence. Tests clear the journal after preparatory steps, because a
 * leftover entry would fail the exact comparison that follows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appkit/HeadlessWindowHost.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CControl.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/CTextEdit.h"

using namespace VSTGUI;

namespace {

// Global because views and editor both append to it; SetUp empties it so that no entries carry
// over from an earlier test.
std::vector<std::string> journal;

// A view that answers mouse-downs as told and writes every call into the journal.
class Probe : public CControl {
public:
  Probe(const char* name, const CRect& r, CMouseEventResult answer = kMouseEventHandled)
      : CControl(r), name(name), answer(answer) {}
  // The comma operator logs first and then yields the answer, so a refused press still leaves its
  // entry.
  CMouseEventResult onMouseDown(CPoint&, const long&) override { return log("down"), answer; }
  CMouseEventResult onMouseUp(CPoint&, const long&) override { return log("up"), kMouseEventHandled; }
  CMouseEventResult onMouseMoved(CPoint&, const long&) override { return log("moved"), kMouseEventHandled; }
  CMouseEventResult onMouseEntered(CPoint&, const long&) override { return log("entered"), kMouseEventHandled; }
  CMouseEventResult onMouseExited(CPoint&, const long&) override { return log("exited"), kMouseEventHandled; }
  bool onWheel(const CPoint&, const CMouseWheelAxis&, const float&, const long&) override {
    log("wheel");
    return wheelTaken;
  }
  void looseFocus() override { log("looseFocus"); }
  // Clearing the flag stands in for drawing. Without it the probe would stay dirty after a paint,
  // and the isDirty checks after a tick would fail.
  void draw(CDrawContext*) override { setDirty(false); }
  void log(const char* what) { journal.push_back(name + "." + what); }

  std::string name;
  CMouseEventResult answer;
  bool wheelTaken = false;
};

// A view standing for a container: it holds a child the frame does not know.
class Holder : public Probe {
public:
  Holder(const CRect& r, Probe* child) : Probe("holder", r), child(child) {}
  // The frame never learns of the child, so the holder has to drop the reference itself.
  ~Holder() override { child->forget(); }
  Probe* child;
};

// Plays both the control's listener and the frame's editor. The prefixes "listener." and "editor."
// keep the two routes apart in the journal.
class Recorder : public CControlListener, public AEffGUIEditor {
public:
  void valueChanged(CControl* c) override { journal.push_back("listener.valueChanged " + std::to_string(c->getTag())); }
  void controlBeginEdit(CControl*) override { journal.push_back("listener.begin"); }
  void controlEndEdit(CControl*) override { journal.push_back("listener.end"); }
  void beginEdit(long index) override { journal.push_back("editor.begin " + std::to_string(index)); }
  void endEdit(long index) override { journal.push_back("editor.end " + std::to_string(index)); }
  bool open(void* parent, void* second) override {
    AEffGUIEditor::open(parent, second);
    // Passing this as the editor is what makes the frame report edits and keys back to this
    // object.
    frame = new CFrame(CRect(0, 0, 739, 511), parent, this);
    return true;
  }
  void close() override {
    // The frame goes before the base class closes, and the pointer is cleared so that nothing can
    // reach the deleted frame through it.
    delete frame;
    frame = nullptr;
    AEffGUIEditor::close();
  }
  bool onKeyUp(VstKeyCode& key) override {
    journal.push_back("editor.keyUp " + std::to_string(key.virt));
    // Claims just the arrow key range, so a test can see both a taken and a refused key.
    return key.virt >= VKEY_LEFT && key.virt <= VKEY_DOWN;
  }
  void idle() override {
    ++idles;
    AEffGUIEditor::idle();
  }
  int idles = 0;
};

class EventTest : public ::testing::Test {
protected:
  void SetUp() override {
    journal.clear();
    // Opening the editor creates the frame, so getFrame() is valid only after this call.
    ASSERT_TRUE(host.openEditor(&editor));
    frame = host.getFrame();
    ASSERT_NE(frame, nullptr);
  }
  void TearDown() override { host.closeEditor(); }
  Probe* add(Probe* p) {
    frame->addView(p);
    return p;
  }

  HeadlessWindowHost host;
  Recorder editor;
  CFrame* frame = nullptr;
};

TEST_F(EventTest, TopmostViewThatHitsTakesThePressAndRefusalsFallThrough) {
  add(new Probe("low", CRect(0, 0, 100, 100)));
  Probe* high = add(new Probe("high", CRect(50, 50, 150, 150), kMouseEventNotHandled));
  // Both rectangles contain (60, 60). The view added last is asked first; it refuses, and the
  // press falls through to the lower one.
  EXPECT_EQ(host.mouseDown(CPoint(60, 60), kLButton), kMouseEventHandled);
  EXPECT_EQ(journal, (std::vector<std::string>{"high.down", "low.down"}));
  journal.clear();
  high->answer = kMouseEventHandled;
  // The release goes to "low", which took the press, although "high" lies on top and would now
  // accept.
  host.mouseUp(CPoint(60, 60), kLButton);
  host.mouseDown(CPoint(60, 60), kLButton);
  EXPECT_EQ(journal, (std::vector<std::string>{"low.up", "high.down"}));
  EXPECT_EQ(frame->getMouseDownView(), high);
}

TEST_F(EventTest, MouseDownViewGetsMovesAndReleaseEvenOutsideItself) {
  add(new Probe("a", CRect(0, 0, 10, 10)));
  add(new Probe("b", CRect(100, 100, 110, 110)));
  host.mouseDown(CPoint(5, 5), kLButton);
  host.mouseMoved(CPoint(105, 105), kLButton);
  host.mouseUp(CPoint(105, 105), kLButton);
  // The move and the release at (105, 105) lie over "b", yet they stay with "a" until the release
  // ends the capture.
  EXPECT_EQ(journal, (std::vector<std::string>{"a.down", "a.moved", "a.up"}));
  EXPECT_EQ(frame->getMouseDownView(), nullptr);
}

TEST_F(EventTest, HandledWithoutMovesSuppressesMovesAndRelease) {
  add(new Probe("once", CRect(0, 0, 10, 10), kMouseDownEventHandledButDontNeedMovedOrUpEvents));
  EXPECT_EQ(host.mouseDown(CPoint(5, 5), kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  journal.clear();
  host.mouseMoved(CPoint(50, 50), kLButton);
  EXPECT_EQ(host.mouseUp(CPoint(50, 50), kLButton), kMouseEventNotHandled);
  // Other entries, such as hover ones, are allowed here; just the move and the release are ruled
  // out.
  for (const std::string& e : journal) EXPECT_TRUE(e != "once.up" && e != "once.moved") << e;
}

TEST_F(EventTest, HoverReachesDirectViewsOnly) {
  Probe* child = new Probe("child", CRect(20, 20, 30, 30));
  add(new Holder(CRect(0, 0, 100, 100), child));
  add(new Probe("other", CRect(200, 0, 300, 100)));
  host.mouseMoved(CPoint(25, 25), 0);
  host.mouseMoved(CPoint(250, 25), 0);
  host.mouseMoved(CPoint(500, 500), 0);
  // The point (25, 25) is also inside the child, which stays silent because the frame knows just
  // the holder. Crossing over sends the exit before the next enter, and (500, 500) hits no view,
  // so that move yields an exit alone.
  EXPECT_EQ(journal, (std::vector<std::string>{"holder.entered", "holder.moved", "holder.exited", "other.entered",
                                               "other.moved", "other.exited"}));
  CPoint where;
  EXPECT_TRUE(frame->getCurrentMouseLocation(where));
  EXPECT_EQ(where, CPoint(500, 500));
  host.mouseLeft();
  EXPECT_FALSE(frame->getCurrentMouseLocation(where));

  // Leaving the window over a view ends its hover; coming back enters it again.
  host.mouseMoved(CPoint(250, 25), 0);
  journal.clear();
  host.mouseLeft();
  host.mouseMoved(CPoint(250, 25), 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"other.exited", "other.entered", "other.moved"}));
}

TEST_F(EventTest, FocusViewIsOnlyStoredAndRedrawnNeverToldToLooseFocus) {
  Probe* a = add(new Probe("a", CRect(0, 0, 10, 10)));
  Probe* b = add(new Probe("b", CRect(20, 0, 30, 10)));
  // Paints first, so that the damage taken below comes from the focus changes and not from adding
  // the views.
  host.paint();
  frame->setFocusView(a);
  frame->setFocusView(b);
  frame->setFocusView(nullptr);
  EXPECT_TRUE(journal.empty());
  const std::vector<CRect> damage = frame->takeDamage();
  CRect all;
  for (const CRect& r : damage) all.unite(r);
  // The union of both probes, x from 0 to 10 and from 20 to 30, shows that each view that held the
  // focus was marked for redrawing.
  EXPECT_EQ(all, CRect(0, 0, 30, 10));
}

TEST_F(EventTest, EditGestureOrderAndDirtyRules) {
  Probe* p = add(new Probe("p", CRect(0, 0, 10, 10)));
  p->setListener(&editor);
  p->setTag(17);
  EXPECT_EQ(p->getValue(), 0.0f);
  EXPECT_EQ(p->getDefaultValue(), 0.5f);
  EXPECT_EQ(p->getWheelInc(), 0.1f);
  host.tick();  // the first idle draws the new control and cleans it
  EXPECT_FALSE(p->isDirty());
  p->setValue(0.3f);
  EXPECT_TRUE(p->isDirty());
  p->setDirty(false);
  // setDirty(false) stores the current value as the old one, here 0.3.
  EXPECT_EQ(p->getOldValue(), 0.3f);
  p->setValue(-1.0f);
  p->setDirty(true);
  // With -1 set and the control marked dirty again, the old value reads 0 and no longer 0.3.
  EXPECT_EQ(p->getOldValue(), 0.0f);
  journal.clear();
  p->beginEdit();
  EXPECT_EQ(frame->getFocusView(), p);
  p->endEdit();
  // The calls nest: the listener is told first at the start and last at the end, with the editor's
  // pair inside. The editor gets the control's tag, 17, as its index.
  EXPECT_EQ(journal, (std::vector<std::string>{"listener.begin", "editor.begin 17", "editor.end 17", "listener.end"}));
}

TEST_F(EventTest, WheelFallsThroughStackedViewsAndArrowKeysReachTheEditor) {
  Probe* low = add(new Probe("low", CRect(0, 0, 100, 100)));
  add(new Probe("high", CRect(0, 0, 100, 100)));
  low->wheelTaken = true;
  // "high" keeps wheelTaken at false, so the wheel goes on to "low", whose true becomes the host's
  // result.
  EXPECT_TRUE(host.wheel(CPoint(5, 5), 1.0f, 0));
  EXPECT_EQ(journal, (std::vector<std::string>{"high.wheel", "low.wheel"}));
  journal.clear();
  EXPECT_TRUE(host.keyUp(VstKeyCode{0, VKEY_RIGHT, 0}));
  EXPECT_FALSE(host.keyUp(VstKeyCode{'a', 0, 0}));
  EXPECT_EQ(journal, (std::vector<std::string>{"editor.keyUp 13", "editor.keyUp 0"}));
}

TEST_F(EventTest, TicksRunTimersAndIdleAndRedrawDirtyViews) {
  Probe* p = add(new Probe("p", CRect(0, 0, 10, 10)));
  host.tick(4);
  EXPECT_EQ(editor.idles, 4);
  // The clock starts at 1000 seconds and moves 25 ms per tick, so four ticks give 1000.1.
  EXPECT_NEAR(host.getClock().now(), 1000.0 + 4 * 0.025, 1e-9);
  p->setValue(0.7f);
  // Calling idle() directly leaves the damage in the frame, where the next line can read it.
  editor.idle();
  EXPECT_EQ(frame->takeDamage(), (std::vector<CRect>{CRect(0, 0, 10, 10)}));
}

TEST_F(EventTest, TextEntryOpensOnClickTakesKeysAndReportsOnCommit) {
  CTextEdit* field = new CTextEdit(CRect(10, 10, 110, 30), &editor, 5, "old");
  frame->addView(field);
  host.mouseDown(CPoint(20, 20), kLButton);
  EXPECT_TRUE(field->isEditing());
  EXPECT_EQ(frame->getFocusView(), field);
  // The backspace turns "old" into "ol", then the three letters are appended, which gives "olnew".
  for (char c : std::string("\bnew"))
    host.keyDown(c == '\b' ? VstKeyCode{0, VKEY_BACK, 0} : VstKeyCode{c, 0, 0});
  EXPECT_EQ(field->getEditText(), "olnew");
  journal.clear();
  host.keyDown(VstKeyCode{0, VKEY_RETURN, 0});
  EXPECT_FALSE(field->isEditing());
  EXPECT_STREQ(field->getText(), "olnew");
  // The value is reported before the edit ends, so a listener sees the new text while the gesture
  // is still open.
  EXPECT_EQ(journal, (std::vector<std::string>{"listener.valueChanged 5", "editor.end 5", "listener.end"}));
  // Escape leaves the text as it was and reports nothing.
  host.mouseDown(CPoint(20, 20), kLButton);
  host.keyDown(VstKeyCode{'x', 0, 0});
  journal.clear();
  host.keyDown(VstKeyCode{0, VKEY_ESCAPE, 0});
  EXPECT_STREQ(field->getText(), "olnew");
  // The gesture opened by the click is still closed on Escape; just valueChanged is absent, and
  // the typed 'x' is dropped.
  EXPECT_EQ(journal, (std::vector<std::string>{"editor.end 5", "listener.end"}));
}

}  // namespace

TEST_F(EventTest, ControlDeletedOutsideTheFrameListLeavesNoFocusBehind) {
  // Controls inside a container are not in the frame's own list, so removeView never sees them.
  Probe* p = new Probe("p", CRect(0, 0, 10, 10));
  p->setParentFrame(frame);
  p->beginEdit();
  ASSERT_EQ(frame->getFocusView(), p);
  p->endEdit();
  // The test holds the sole reference, so this deletes the probe. The frame must forget it as
  // focus view at that moment, or it would keep a dangling pointer.
  p->forget();
  EXPECT_EQ(frame->getFocusView(), nullptr);
}
