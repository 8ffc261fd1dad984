/*
 * Supplies the default behaviour of a view: it draws its background bitmap, passes redraw requests
 * to its frame and leaves mouse, wheel, key and drag events unhandled for subclasses to override.
 * Redraw has two routes: invalidRect() sends a rectangle to the frame straight away, while
 * setDirty() only sets a flag that draw() clears. Rectangles and points are in the frame's
 * coordinates, which is why the conversion methods return their argument unchanged.
 */
#include "vstgui/CView.h"

#include <cstring>

#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"

namespace VSTGUI {

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

CView::~CView() {
  if (pBackground) pBackground->forget();
}

void CView::draw(CDrawContext* context) {
  if (pBackground) {
    if (bTransparencyEnabled)
      pBackground->drawTransparent(context, size);
    else
      pBackground->draw(context, size);
  }
  setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect&) { draw(context); }

// Rectangles that merely touch do not count: an update ending at x = 50 misses a view starting
// there.
bool CView::checkUpdate(const CRect& updateRect) const { return updateRect.rectOverlap(size); }

bool CView::isDirty() const { return bDirty; }
void CView::setDirty(const bool val) { bDirty = val; }

void CView::invalidRect(const CRect rect) {
  // The check against this stops a view that is its own frame from calling itself without end.
  if (pParentFrame && pParentFrame != this) pParentFrame->invalidRect(rect);
}

void CView::invalid() {
  setDirty(false);
  invalidRect(size);
}

void CView::setVisible(bool state) {
  if (bVisible == state) return;
  bVisible = state;
  // Needed when hiding as well as showing, since what lies beneath has to be painted again.
  invalidRect(size);
}

bool CView::isVisible() const { return bVisible; }

CMouseEventResult CView::onMouseDown(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseEntered(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited(CPoint&, const long&) { return kMouseEventNotImplemented; }

// Tests mouseableArea, which starts as the view's size but can be set apart from it; the buttons
// are ignored.
bool CView::hitTest(const CPoint& where, const long) { return mouseableArea.pointInside(where); }

bool CView::onWheel(const CPoint& where, const float& distance, const long& buttons) {
  return onWheel(where, kMouseWheelAxisY, distance, buttons);
}

bool CView::onWheel(const CPoint&, const CMouseWheelAxis&, const float&, const long&) { return false; }

void CView::setMouseEnabled(const bool bEnable) { bMouseEnabled = bEnable; }
bool CView::getMouseEnabled() const { return bMouseEnabled; }
void CView::setMouseableArea(const CRect& rect) { mouseableArea = rect; }
CRect& CView::getMouseableArea(CRect& rect) const { return rect = mouseableArea; }
const CRect& CView::getMouseableArea() const { return mouseableArea; }

bool CView::onDrop(CDragContainer*, const CPoint&) { return false; }
void CView::onDragEnter(CDragContainer*, const CPoint&) {}
void CView::onDragLeave(CDragContainer*, const CPoint&) {}
void CView::onDragMove(CDragContainer*, const CPoint&) {}

long CView::onKeyDown(VstKeyCode&) { return -1; }
long CView::onKeyUp(VstKeyCode&) { return -1; }

void CView::setViewSize(CRect& rect, bool invalid) {
  const CRect old = size;
  size = rect;
  // The old rectangle goes to the frame at once, the new one is only flagged dirty. mouseableArea
  // stays as it was.
  if (invalid) {
    invalidRect(old);
    setDirty();
  }
}

CRect& CView::getViewSize(CRect& rect) const { return rect = size; }
const CRect& CView::getViewSize() const { return size; }

CRect CView::getVisibleSize() const {
  CRect r(size);
  // Clips to the frame: a view from 90 to 130 in a frame from 0 to 100 gives 90 to 100, one wholly
  // outside an empty rectangle.
  if (pParentFrame && pParentFrame != this) r.bound(pParentFrame->getViewSize());
  return r;
}

bool CView::parentSizeChanged() { return false; }
CPoint& CView::frameToLocal(CPoint& point) const { return point; }
CPoint& CView::localToFrame(CPoint& point) const { return point; }
void CView::setAutosizeFlags(long flags) { autosizeFlags = flags; }
long CView::getAutosizeFlags() const { return autosizeFlags; }

void CView::looseFocus() {}
void CView::takeFocus() {}
bool CView::wantsFocus() const { return bWantsFocus; }
void CView::setWantsFocus(bool state) { bWantsFocus = state; }

void CView::setBackground(CBitmap* background) {
  // Taken before the old reference is dropped, so setting the same bitmap again cannot free it in
  // between.
  if (background) background->remember();
  if (pBackground) pBackground->forget();
  pBackground = background;
  setDirty(true);
}

CBitmap* CView::getBackground() const { return pBackground; }
void CView::setTransparency(bool val) { bTransparencyEnabled = val; }
bool CView::getTransparency() const { return bTransparencyEnabled; }

bool CView::removed(CView*) {
  bIsAttached = false;
  pParentView = nullptr;
  return true;
}

bool CView::attached(CView* parent) {
  bIsAttached = true;
  pParentView = parent;
  // A frame set earlier through setParentFrame() is kept; otherwise the parent must know its own
  // frame by now, or this view is left without one.
  if (parent && !pParentFrame) pParentFrame = parent->getFrame();
  return true;
}

void* CView::getEditor() const { return pParentFrame ? pParentFrame->getEditor() : nullptr; }

bool CView::isTypeOf(const char* type) const { return type && std::strcmp(type, "CView") == 0; }
CView* CView::newCopy() const { return nullptr; }
void CView::doIdleStuff() {}

}  // namespace VSTGUI
