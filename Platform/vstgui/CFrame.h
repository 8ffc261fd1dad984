#pragma once
// The root of a window: holds the views in drawing order, routes the window host's mouse, wheel
// and key events to them, collects invalidated areas for the host to repaint, keeps the focus
// view and the pointer state, and passes edit gestures to the editor.

#include <string>
#include <vector>

#include "vstgui/CColor.h"
#include "vstgui/CView.h"

class AEffGUIEditor;

namespace VSTGUI {

class CDrawLog;
class CFrameHost;

class CFrame : public CView {
public:
  // systemWindow: the CFrameHost that carries the window (null for none); editor: the editor
  // the frame belongs to (may be null).
  CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor);
  ~CFrame() override;

  // ---- views ----
  // Appends the view (the frame takes over the caller's reference). A null or attached view is
  // refused.
  virtual bool addView(CView* view);
  // Inserts before `before` (appends when `before` is not in the list).
  virtual bool addView(CView* view, CView* before);
  // Takes the view out; with withForget its reference is dropped.
  virtual bool removeView(CView* view, const bool& withForget = true);
  virtual bool removeAll(const bool& withForget = true);
  bool isChild(CView* view) const;
  long getNbViews() const;
  CView* getView(long index) const;
  // The topmost visible, mouse-enabled direct view whose mouseable area holds the point.
  virtual CView* getViewAt(const CPoint& where, const bool& deep = false) const;
  // The same search, starting below `above` (from the top when `above` is not in the list).
  CView* getViewBelow(const CPoint& where, CView* above) const;

  // ---- drawing ----
  void draw(CDrawContext* context) override;
  void drawRect(CDrawContext* context, const CRect& updateRect) override;
  void invalidRect(const CRect rect) override;
  void invalid() override;
  // Every dirty view sends its rectangle for redraw (its invalid) and becomes clean.
  virtual void invalidateDirtyViews();
  // Hands the areas invalidated since the last call to the window host, which paints them.
  std::vector<CRect> takeDamage();
  void setBackgroundColor(const CColor& color) { backgroundColor = color; }
  const CColor& getBackgroundColor() const { return backgroundColor; }

  // ---- events (points in window coordinates) ----
  CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
  bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
  bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
               const long& buttons) override;
  // The focus view first, then the modal view, then the views from the top down.
  long onKeyDown(VstKeyCode& keyCode) override;
  long onKeyUp(VstKeyCode& keyCode) override;
  void looseFocus() override;
  virtual void idle();
  // ---- drags from outside the window (the window host calls these) ----
  // Each reaches the view under the point; when the pointer crosses into another view, the view
  // it left hears onDragLeave and the new one onDragEnter. Drop answers the view's result.
  void dragEnter(CDragContainer* drag, const CPoint& where);
  void dragMove(CDragContainer* drag, const CPoint& where);
  void dragLeave(CDragContainer* drag, const CPoint& where);
  bool drop(CDragContainer* drag, const CPoint& where);

  CView* getMouseDownView() const { return pMouseDownView; }
  CView* getMouseOverView() const { return pMouseOverView; }
  // Tells the view under the pointer that the pointer left it (the pointer left the window, or
  // a page now covers that view); the next move enters whatever lies under the pointer then.
  void endHover();
  // Stores the view and redraws the old and the new one; neither is told about it.
  virtual void setFocusView(CView* view);
  virtual CView* getFocusView() const;
  // While set, every mouse and wheel event goes to the modal view.
  virtual bool setModalView(CView* view);
  virtual CView* getModalView() const;

  // ---- pointer state, kept up to date by the window host ----
  // False when the pointer is outside the window.
  bool getCurrentMouseLocation(CPoint& where) const;
  long getCurrentMouseButtons() const;
  void setCurrentMouseState(bool inside, const CPoint& where, long buttons);

  // ---- pointer shape ----
  // The shape the window shows over the frame (kCursorDefault, kCursorHSize, kCursorHand); the
  // last one set is kept for the window host and for tests.
  enum CursorType { kCursorDefault = 0, kCursorHSize = 2, kCursorHand = 9 };
  virtual bool setCursor(int type);
  int getCursor() const { return cursor; }

  // ---- editor, host, window ----
  // The frame's AEffGUIEditor.
  void* getEditor() const override;
  AEffGUIEditor* getGUIEditor() const { return pEditor; }
  void* getSystemWindow() const { return pSystemWindow; }
  CFrameHost* getHost() const { return host; }
  bool isOpen() const { return bOpen; }
  // Tells the editor that the parameter's edit gesture begins or ends.
  virtual void beginEdit(long index);
  virtual void endEdit(long index);
  // Milliseconds of the run-loop clock (the fake clock in tests).
  static long long getTicks();

  // Kit additions: web links and files go to the desktop's opener; nothing else here.
  void openWeblink(const char* url);
  void openManual(const char* name);
  void accessSecurityScopedResource(unsigned char* data, unsigned int size, bool flag);
  // Whether the pointer names a frame that has not been destroyed yet.
  static bool isLive(const CFrame* frame);

  // Whether compressed audio (mp3, m4a) can be decoded: true where the build holds the
  // compressed-audio decoder; tests may say otherwise.
  static bool AVFrameworkAvailable();
  static void setAVFrameworkAvailable(bool available);

  // Drawing record of the window host (null for none); contexts made on this frame write to it.
  void setDrawLog(CDrawLog* log) { drawLog = log; }
  CDrawLog* getDrawLog() const { return drawLog; }

protected:
  void forgetView(CView* view);
  long dispatchKey(VstKeyCode& keyCode, long (CView::*handler)(VstKeyCode&));

  std::vector<CView*> views;
  CView* pMouseDownView = nullptr;
  CView* pMouseOverView = nullptr;
  CView* pFocusView = nullptr;
  CView* pModalView = nullptr;
  AEffGUIEditor* pEditor;
  void* pSystemWindow;
  CFrameHost* host;
  CDrawLog* drawLog = nullptr;
  CView* dragView = nullptr;  // the view the current drag is over
  std::vector<CRect> damage;
  CColor backgroundColor = kBlackCColor;
  CPoint mouseLocation;
  long mouseButtons = 0;
  bool mouseInside = false;
  int cursor = kCursorDefault;
  bool bOpen = true;
};

}  // namespace VSTGUI
