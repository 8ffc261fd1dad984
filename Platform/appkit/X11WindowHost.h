#pragma once
// A window host for people: an X11 window (top level, or the child of a given parent window)
// painted from the host's image. Buttons 1/2/3 are left/middle/right, Shift/Ctrl/Alt/Super the
// shift/command/option/control bits (Super with the left button arrives as the right button),
// two presses within 400 ms and 4 pixels a double click, buttons 4/5 (6/7) the wheel, expose
// events damage the frame. Files dragged in from other programs (XDND, a list of file URIs)
// reach the frame's drag entry points as file items. The owner pumps it from the UI thread, which
// also runs the thread's run-loop timers; while a dialog of the window is open (a file chooser, a
// question) it is pumped with its input held: presses, moves, keys and the wheel are refused, as
// a modal dialog refuses them, and the release of a press made before waits for the dialog's end;
// a refused click brings the dialog to the front.
// A top-level window names itself (WM_CLASS from the title, _NET_WM_PID), ties the windows of
// its process's dialogs to itself, and places the boxes and dialogs that stand for it (transient
// for it) over it where no window manager does, no larger than it where they allow. A display that goes
// away (the server ends, the connection is killed) ends the window instead of the process.

#include <memory>
#include <string>
#include <vector>

#include "appkit/WindowHost.h"

class X11WindowHost : public WindowHost {
public:
  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickDistance = 4;

  // Whether pointer, key and drag events are handled as they come, or held while a dialog of the
  // window is open: what the user does to the window then is dropped, and what ends a gesture
  // begun before it (a release, a drag's messages) waits in order for later.
  enum class Input { Taken, Held };

  // displayName null: $DISPLAY. parent 0: a top-level window. shown false: the window is made
  // but shown only by show().
  X11WindowHost(const char* displayName, int width, int height, unsigned long parent = 0,
                const char* title = "Plexima", bool shown = true);
  ~X11WindowHost() override;

  // Whether the display was opened and the window made.
  bool isValid() const { return display != nullptr && window != 0; }
  // False once the window was closed by the user or destroyed by another client, or its display
  // was lost; a destroyed window is neither drawn to nor destroyed again.
  bool isOpen() const { return isValid() && !closed && !destroyed && !lost; }
  unsigned long getWindow() const { return window; }
  // Whether the connection to the display broke; the display's name.
  bool displayLost() const { return lost; }
  const std::string& getDisplayName() const { return displayName; }
  void show();

  // Handles the queued events (with input held, only the window's upkeep: exposes, closes; the
  // refused input is dropped), fires the due run-loop timers of this thread and paints. Answers
  // how many X events were handled.
  int processEvents(Input input = Input::Taken);
  // Pumps until the window is closed or stop() is called, sleeping until the next event or timer.
  void run();
  void stop() { stopRequested = true; }
  // Sleeps until X events arrive (with input held: others than input), a descriptor (negative
  // ones are left out) is readable or the time is up, whichever comes first.
  void waitForEvents(int timeoutMs, const std::vector<int>& wakeDescriptors = {}, Input input = Input::Taken);
  // Waits until the X server has handled every request sent so far.
  void sync();

  // The kit's button word for an X button number and modifier state.
  static long buttonWord(unsigned int button, unsigned int state);
  // The kit's modifier bits for an X modifier state.
  static long modifierBits(unsigned int state);
  // A key event for an X key symbol, its text and modifier state; false for a lone modifier key.
  static bool keyCodeFor(unsigned long keysym, const char* text, unsigned int state, VstKeyCode& key);
  // The local paths of a text/uri-list (lines of URIs, '#' lines are comments), percent-decoded.
  // False, with paths emptied, when the list holds no URI, or any URI that is not a file URI on
  // this machine or is malformed (a broken escape, an escaped NUL, a path that is not absolute).
  static bool filePathsFromUriList(const std::string& list, std::vector<std::string>& paths);

protected:
  void presented(const std::vector<VSTGUI::CRect>& areas) override;

private:
  struct Xdnd;
  void handleEvent(void* event);
  // A box transient for this window, mapped with no window manager to place it: put over it.
  void placeBox(unsigned long box);
  // Ties the windows of this process's open dialogs that a mapped window holds (itself, or the
  // client in a window manager's frame) to this window, where the dialog did not (the file
  // chooser does not take --attach).
  void adoptDialogs(unsigned long mapped);
  // Brings the viewable windows transient for this one (its open dialog and boxes) to the front.
  void raiseDialogs();
  // Appends parent's descendants, depth levels down, leaving out this window.
  void windowsBelow(unsigned long parent, int depth, std::vector<unsigned long>& found);
  // How far below the root a dialog's window may sit (inside a window manager's frames).
  static constexpr int kDialogDepth = 3;
  void putImage(const VSTGUI::CRect& area);
  // XDND target side: one drag at a time, the file list fetched once per drag.
  void xdndClientMessage(void* event);
  void xdndSelectionArrived(void* event);
  // Whether the file list is still to come (asked of the source once per drag).
  bool xdndListPending();
  void xdndPosition();
  void xdndDrop();
  void xdndReset();
  void xdndSend(unsigned long type, long accepted);

  void* display = nullptr;  // Display*
  unsigned long window = 0;
  void* gc = nullptr;  // GC
  unsigned long deleteAtom = 0;
  std::unique_ptr<Xdnd> xdnd;
  bool closed = false;
  bool destroyed = false;
  bool lost = false;
  std::string displayName;
  bool stopRequested = false;
  bool imageFormatMatches = false;
  // The buttons (bit n: X button n) whose press reached the frame and whose release has not.
  unsigned int pressedButtons = 0;
  // Double-click tracking.
  unsigned long lastPressTime = 0;
  unsigned int lastPressButton = 0;
  int lastPressX = -1000;
  int lastPressY = -1000;
};
