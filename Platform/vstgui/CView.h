#pragma once
// A rectangle of the window that draws itself and takes mouse, wheel, key and drag events.
// The frame owns the views in its list; a view knows its parent view and its frame.

#include "vstgui/VstKeyCode.h"
#include "vstgui/CBaseObject.h"
#include "vstgui/CRect.h"

namespace VSTGUI {

class CBitmap;
class CDragContainer;
class CDrawContext;
class CFrame;

class CView : public CBaseObject {
public:
  explicit CView(const CRect& size);
  ~CView() override;

  virtual void draw(CDrawContext* context);
  virtual void drawRect(CDrawContext* context, const CRect& updateRect);
  virtual bool checkUpdate(const CRect& updateRect) const;

  virtual bool isDirty() const;
  virtual void setDirty(const bool val = true);
  virtual void invalidRect(const CRect rect);
  // Sends the view's rectangle to the frame for redraw and marks the view clean.
  virtual void invalid();

  virtual void setVisible(bool state);
  virtual bool isVisible() const;

  virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons);
  virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons);
  virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons);
  virtual CMouseEventResult onMouseEntered(CPoint& where, const long& buttons);
  virtual CMouseEventResult onMouseExited(CPoint& where, const long& buttons);
  // True when the point lies in the mouseable area (right and bottom edges outside).
  virtual bool hitTest(const CPoint& where, const long buttons = -1);
  // Wheel steps; the 3-argument form is the vertical axis.
  virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
  virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                       const long& buttons);

  virtual void setMouseEnabled(const bool bEnable = true);
  virtual bool getMouseEnabled() const;
  virtual void setMouseableArea(const CRect& rect);
  virtual CRect& getMouseableArea(CRect& rect) const;
  virtual const CRect& getMouseableArea() const;

  virtual bool onDrop(CDragContainer* drag, const CPoint& where);
  virtual void onDragEnter(CDragContainer* drag, const CPoint& where);
  virtual void onDragLeave(CDragContainer* drag, const CPoint& where);
  virtual void onDragMove(CDragContainer* drag, const CPoint& where);

  // Keys: -1 when not handled.
  virtual long onKeyDown(VstKeyCode& keyCode);
  virtual long onKeyUp(VstKeyCode& keyCode);

  // The kit form: new rectangle, and a redraw of the view unless told otherwise.
  virtual void setViewSize(CRect& rect, bool invalid = true);
  virtual CRect& getViewSize(CRect& rect) const;
  virtual const CRect& getViewSize() const;
  virtual CRect getVisibleSize() const;
  virtual bool parentSizeChanged();
  virtual CPoint& frameToLocal(CPoint& point) const;
  virtual CPoint& localToFrame(CPoint& point) const;
  virtual void setAutosizeFlags(long flags);
  virtual long getAutosizeFlags() const;

  virtual void looseFocus();
  virtual void takeFocus();
  virtual bool wantsFocus() const;
  virtual void setWantsFocus(bool state);

  // Takes a reference of the bitmap and drops the one of the bitmap before.
  virtual void setBackground(CBitmap* background);
  virtual CBitmap* getBackground() const;
  virtual void setTransparency(bool val);
  virtual bool getTransparency() const;

  virtual bool removed(CView* parent);
  virtual bool attached(CView* parent);
  // The editor of the frame (an AEffGUIEditor), null without a frame.
  virtual void* getEditor() const;
  virtual bool isTypeOf(const char* type) const;
  virtual CView* newCopy() const;
  virtual void doIdleStuff();

  bool isAttached() const { return bIsAttached; }
  CView* getParentView() const { return pParentView; }
  CFrame* getFrame() const { return pParentFrame; }
  void setParentView(CView* parent) { pParentView = parent; }
  void setParentFrame(CFrame* frame) { pParentFrame = frame; }
  long getWidth() const { return size.width(); }
  long getHeight() const { return size.height(); }

protected:
  CRect size;
  CRect mouseableArea;
  CFrame* pParentFrame = nullptr;
  CView* pParentView = nullptr;
  CBitmap* pBackground = nullptr;
  long autosizeFlags = 0;
  bool bDirty = false;
  bool bMouseEnabled = true;
  bool bTransparencyEnabled = false;
  bool bWantsFocus = false;
  bool bVisible = true;
  bool bIsAttached = false;
};

}  // namespace VSTGUI
