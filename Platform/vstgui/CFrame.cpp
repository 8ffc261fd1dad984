/*
 * Runs the view list of a window and routes its events. The vector holds views in drawing order,
 * so painting walks it forwards while hit tests, presses and keys walk it backwards. A press that
 * is handled captures later moves and the release; a modal view takes precedence for new presses
 * and wheel events. Changes collect in a damage list, the host is notified, and takeDamage later
 * empties the list. Raw pointers to the pressed, hovered, focused, modal and dragged views are
 * shared by these paths, so a view leaving the frame must pass through forgetView.
 */
#include "vstgui/CFrame.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "corefoundation/CFRunLoop.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrameHost.h"
#include "vstgui/CTextEdit.h"
#include "vstgui/URLOpener.h"

namespace VSTGUI {

namespace {
std::atomic<bool> avFrameworkAvailable{PLEXIMA_AUDIO_DECODER_BUILT != 0};
// Beyond this many separate areas the damage becomes one rectangle.
constexpr size_t kMaxDamageRects = 32;

// Accepts null, so callers can pass a lookup result directly. A view failing this test lets the
// pointer through to whatever lies beneath it.
bool usable(const CView* v) { return v && v->isVisible() && v->getMouseEnabled(); }
}  // namespace

namespace {
// Views keep a plain pointer to their frame, and a container closed by a frame's destruction can
// outlive it; the set lets a view ask whether that pointer still names a frame.
std::mutex liveFramesMutex;
// The set is a function-local static, built on first use, so a frame created during static
// initialisation still finds it ready. Callers hold liveFramesMutex while they touch it.
std::unordered_set<const CFrame*>& liveFrames() {
  static std::unordered_set<const CFrame*> frames;
  return frames;
}
}  // namespace

// Compares addresses only and never dereferences the argument, so a dangling pointer may be asked
// about.
bool CFrame::isLive(const CFrame* frame) {
  std::lock_guard<std::mutex> lock(liveFramesMutex);
  return liveFrames().count(frame) != 0;
}

// The cast from void* is unchecked: systemWindow must have been a CFrameHost* when it was
// converted, not a pointer to some other base or derived type.
CFrame::CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor)
    : CView(size), pEditor(editor), pSystemWindow(systemWindow),
      host(static_cast<CFrameHost*>(systemWindow)) {
  pParentFrame = this;
  bIsAttached = true;
  {
    std::lock_guard<std::mutex> lock(liveFramesMutex);
    liveFrames().insert(this);
  }
  // Comes last so the host meets a registered frame. CFrame is still under construction here, so
  // calls the host makes back do not reach overrides of a subclass.
  if (host) host->frameAttached(this);
}

// Views go first, while the host and the live-set entry are still in place for their removed()
// callbacks. The address leaves the set last.
CFrame::~CFrame() {
  removeAll(true);
  if (host) host->frameDetached(this);
  std::lock_guard<std::mutex> lock(liveFramesMutex);
  liveFrames().erase(this);
}

// ---------------------------------------------------------------- views

bool CFrame::addView(CView* view) { return addView(view, nullptr); }

// Returning false leaves the caller's reference with the caller. The parent frame is set before
// attached(), so the view can already use it there.
bool CFrame::addView(CView* view, CView* before) {
  if (!view || view->isAttached()) return false;
  // find yields end() for an unknown `before`, which turns the insert into an append.
  auto it = before ? std::find(views.begin(), views.end(), before) : views.end();
  views.insert(it, view);
  view->setParentFrame(this);
  view->attached(this);
  view->invalid();
  return true;
}

// Clears each pointer separately because one view can hold several roles, such as pressed, hovered
// and focused at once.
void CFrame::forgetView(CView* view) {
  if (pMouseDownView == view) pMouseDownView = nullptr;
  if (pMouseOverView == view) pMouseOverView = nullptr;
  if (pFocusView == view) pFocusView = nullptr;
  if (pModalView == view) pModalView = nullptr;
  if (dragView == view) dragView = nullptr;
}

bool CFrame::removeView(CView* view, const bool& withForget) {
  auto it = std::find(views.begin(), views.end(), view);
  if (it == views.end()) return false;
  views.erase(it);
  // The list and the role pointers are cleaned before removed() runs, so a callback into the frame
  // no longer finds this view. Its reference is dropped last, since that may destroy it.
  forgetView(view);
  invalidRect(view->getViewSize());
  view->removed(this);
  if (withForget) view->forget();
  return true;
}

bool CFrame::removeAll(const bool& withForget) {
  // Tests the live list on each round instead of iterating, so a removed() callback that takes out
  // further views does not upset the loop.
  while (!views.empty()) {
    CView* v = views.back();
    views.pop_back();
    forgetView(v);
    v->removed(this);
    if (withForget) v->forget();
  }
  return true;
}

bool CFrame::isChild(CView* view) const { return std::find(views.begin(), views.end(), view) != views.end(); }

long CFrame::getNbViews() const { return static_cast<long>(views.size()); }

CView* CFrame::getView(long index) const {
  return index >= 0 && index < getNbViews() ? views[static_cast<size_t>(index)] : nullptr;
}

CView* CFrame::getViewAt(const CPoint& where, const bool&) const { return getViewBelow(where, nullptr); }

// Walks down from the top, or from just under `above`: with `above` at index 3 the search starts
// at 2, and at index 0 it ends at once with null.
CView* CFrame::getViewBelow(const CPoint& where, CView* above) const {
  long i = getNbViews() - 1;
  if (above) {
    auto it = std::find(views.begin(), views.end(), above);
    if (it != views.end()) i = static_cast<long>(it - views.begin()) - 1;
  }
  for (; i >= 0; --i) {
    CView* v = views[static_cast<size_t>(i)];
    if (usable(v) && v->getMouseableArea().pointInside(where)) return v;
  }
  return nullptr;
}

// ---------------------------------------------------------------- drawing

void CFrame::draw(CDrawContext* context) { CFrame::drawRect(context, size); }

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect) {
  if (!context) return;
  CRect area(updateRect);
  area.bound(size);
  if (area.isEmpty()) return;
  CRect oldClip;
  context->getClipRect(oldClip);
  // The clip is the overlap of the requested area, the frame and the clip already set, so a nested
  // draw cannot paint outside its caller's region. The old clip is put back at the end.
  CRect clip(area);
  clip.bound(oldClip);
  context->setClipRect(clip);
  // The window's picture lies under every view; without one, the background colour.
  if (pBackground) {
    // The offset keeps the picture fixed to the frame: an area starting 30 pixels right of the
    // frame's left edge draws from picture column 30.
    pBackground->draw(context, area, CPoint(area.left - size.left, area.top - size.top));
  } else {
    context->setFillColor(backgroundColor);
    context->fillRect(area);
  }
  // A view may remove itself while drawing; walk a copy.
  const std::vector<CView*> snapshot(views);
  for (CView* v : snapshot) {
    // The membership test comes before any use of v, because an earlier view in the walk may have
    // removed it.
    if (!isChild(v)) continue;
    if (v->isVisible() && v->checkUpdate(area)) v->drawRect(context, area);
  }
  // An open text entry that is not one of the frame's views lies above everything, like a
  // native text field over the window.
  if (auto* entry = dynamic_cast<CTextEdit*>(pFocusView); entry && entry->isEditing() && !isChild(entry) &&
                                                          entry->checkUpdate(area))
    entry->draw(context);
  context->setClipRect(oldClip);
}

// Keeps the damage list free of overlapping rectangles by merging the new one with those it
// touches. Parts outside the frame are cut off, and an area wholly outside never reaches the host.
void CFrame::invalidRect(const CRect rect) {
  CRect r(rect);
  r.bound(size);
  if (r.isEmpty()) return;
  bool merged = true;
  // Each merge enlarges r, which may now overlap entries already passed over, so the scan restarts
  // until a full pass finds nothing to merge.
  while (merged) {
    merged = false;
    for (size_t i = 0; i < damage.size(); ++i) {
      if (damage[i].rectOverlap(r) || damage[i] == r) {
        r.unite(damage[i]);
        damage.erase(damage.begin() + static_cast<long>(i));
        merged = true;
        break;
      }
    }
  }
  damage.push_back(r);
  // The 33rd separate rectangle collapses the list into one bounding rectangle, trading some extra
  // painting for a bounded list.
  if (damage.size() > kMaxDamageRects) {
    CRect all;
    for (const CRect& d : damage) all.unite(d);
    damage.assign(1, all);
  }
  if (host) host->frameInvalidated(r);
}

void CFrame::invalid() {
  setDirty(false);
  invalidRect(size);
}

void CFrame::invalidateDirtyViews() {
  if (isDirty()) {
    invalid();
    return;
  }
  const std::vector<CView*> snapshot(views);
  for (CView* v : snapshot)
    if (isChild(v) && v->isDirty()) v->invalid();
}

std::vector<CRect> CFrame::takeDamage() {
  std::vector<CRect> out;
  // The swap empties the list as it is handed over, so damage reported during painting is kept for
  // the next call.
  out.swap(damage);
  return out;
}

// ---------------------------------------------------------------- events

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons) {
  pMouseDownView = nullptr;
  if (pModalView) {
    CMouseEventResult r = pModalView->onMouseDown(where, buttons);
    // The handler may have ended the modal state itself, so the pointer is read again before it
    // becomes the capture.
    if (r == kMouseEventHandled && pModalView) pMouseDownView = pModalView;
    return r;
  }
  // Topmost first; a view that does not take the press lets it through to the views below.
  const std::vector<CView*> snapshot(views);
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    CView* v = *it;
    if (!isChild(v) || !usable(v) || !v->hitTest(where, buttons)) continue;
    CMouseEventResult r = v->onMouseDown(where, buttons);
    if (r == kMouseEventHandled) {
      // Captures the press only if the view is still in the frame; its handler may have removed
      // it.
      if (isChild(v)) pMouseDownView = v;
      return r;
    }
    // The press is consumed but nothing is captured, so later moves are treated as hover and
    // onMouseUp reports not handled.
    if (r == kMouseDownEventHandledButDontNeedMovedOrUpEvents) return r;
  }
  return kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons) {
  if (!pMouseDownView) return kMouseEventNotHandled;
  CView* v = pMouseDownView;
  // The capture is still set while the view handles the release, and is cleared afterwards. The
  // view's own result is ignored: a captured release counts as handled.
  v->onMouseUp(where, buttons);
  pMouseDownView = nullptr;
  return kMouseEventHandled;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons) {
  if (pMouseDownView) return pMouseDownView->onMouseMoved(where, buttons);
  if (pModalView) return pModalView->onMouseMoved(where, buttons);
  // Hover goes to the direct views only; containers pass it on themselves.
  CView* over = getViewBelow(where, nullptr);
  if (over != pMouseOverView) {
    CView* old = pMouseOverView;
    // Updated before the callbacks, so code they run sees the new hover view. The exit handler may
    // remove `over`, hence the isChild tests that follow.
    pMouseOverView = over;
    if (old) old->onMouseExited(where, buttons);
    if (over && isChild(over)) over->onMouseEntered(where, buttons);
  }
  if (over && isChild(over)) return over->onMouseMoved(where, buttons);
  return kMouseEventNotHandled;
}

void CFrame::endHover() {
  CView* over = pMouseOverView;
  if (!over) return;
  pMouseOverView = nullptr;
  // A copy, so a handler that alters the point leaves the stored mouse location alone.
  CPoint where(mouseLocation);
  over->onMouseExited(where, 0);
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const long& buttons) {
  return onWheel(where, kMouseWheelAxisY, distance, buttons);
}

bool CFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                     const long& buttons) {
  if (pModalView) return pModalView->onWheel(where, axis, distance, buttons);
  // Wheel events are refused while a press is captured, so they cannot change another view during
  // a drag.
  if (pMouseDownView) return false;
  for (CView* v = getViewBelow(where, nullptr); v; v = getViewBelow(where, v))
    if (v->onWheel(where, axis, distance, buttons)) return true;
  return false;
}

// A result of -1 means not handled and passes the key on; any other value stops the search. The
// final walk skips the focus and modal views, which had their turn already.
long CFrame::dispatchKey(VstKeyCode& keyCode, long (CView::*handler)(VstKeyCode&)) {
  long r = -1;
  if (pFocusView) r = (pFocusView->*handler)(keyCode);
  if (r == -1 && pModalView) r = (pModalView->*handler)(keyCode);
  const std::vector<CView*> snapshot(views);
  for (auto it = snapshot.rbegin(); r == -1 && it != snapshot.rend(); ++it)
    if (isChild(*it) && *it != pFocusView && *it != pModalView) r = ((*it)->*handler)(keyCode);
  return r;
}

long CFrame::onKeyDown(VstKeyCode& keyCode) { return dispatchKey(keyCode, &CView::onKeyDown); }

long CFrame::onKeyUp(VstKeyCode& keyCode) { return dispatchKey(keyCode, &CView::onKeyUp); }

void CFrame::looseFocus() {
  const std::vector<CView*> snapshot(views);
  for (CView* v : snapshot)
    if (isChild(v)) v->looseFocus();
}

void CFrame::idle() {
  if (bOpen) invalidateDirtyViews();
}

void CFrame::setFocusView(CView* view) {
  if (view == pFocusView) return;
  CView* old = pFocusView;
  pFocusView = view;
  if (old) invalidRect(old->getViewSize());
  if (view) invalidRect(view->getViewSize());
}

CView* CFrame::getFocusView() const { return pFocusView; }

// A second modal view is refused until the first is cleared with null. Setting one drops the
// capture, so an ongoing drag stops reaching its old view.
bool CFrame::setModalView(CView* view) {
  if (view && pModalView && view != pModalView) return false;
  pModalView = view;
  if (view) pMouseDownView = nullptr;
  return true;
}

CView* CFrame::getModalView() const { return pModalView; }

bool CFrame::getCurrentMouseLocation(CPoint& where) const {
  if (!mouseInside) return false;
  where = mouseLocation;
  return true;
}

long CFrame::getCurrentMouseButtons() const { return mouseButtons; }

bool CFrame::setCursor(int type) {
  cursor = type;
  return true;
}

void CFrame::setCurrentMouseState(bool inside, const CPoint& where, long buttons) {
  mouseInside = inside;
  mouseLocation = where;
  mouseButtons = buttons;
}

// ---------------------------------------------------------------- editor and services

void* CFrame::getEditor() const { return pEditor; }

void CFrame::beginEdit(long index) {
  if (pEditor) pEditor->beginEdit(index);
}

void CFrame::endEdit(long index) {
  if (pEditor) pEditor->endEdit(index);
}

// Rounds down to whole milliseconds: 12.3456 seconds gives 12345.
long long CFrame::getTicks() { return static_cast<long long>(std::floor(CFAbsoluteTimeGetCurrent() * 1000.0)); }

void CFrame::openWeblink(const char* url) {
  if (url) URLOpener::open(url);
}

void CFrame::openManual(const char*) {}

void CFrame::accessSecurityScopedResource(unsigned char*, unsigned int, bool) {}

bool CFrame::AVFrameworkAvailable() { return avFrameworkAvailable.load(); }

void CFrame::setAVFrameworkAvailable(bool available) { avFrameworkAvailable.store(available); }

// ---------------------------------------------------------------- drags

void CFrame::dragEnter(CDragContainer* drag, const CPoint& where) {
  // Starting from no view makes dragMove treat the view under the pointer as newly entered.
  dragView = nullptr;
  dragMove(drag, where);
}

void CFrame::dragMove(CDragContainer* drag, const CPoint& where) {
  CView* view = getViewAt(where, true);
  if (view != dragView) {
    if (dragView) dragView->onDragLeave(drag, where);
    dragView = view;
    if (dragView) dragView->onDragEnter(drag, where);
    // A crossing sends leave and enter but no move; the new view gets onDragMove from the next
    // call onwards.
    return;
  }
  if (dragView) dragView->onDragMove(drag, where);
}

void CFrame::dragLeave(CDragContainer* drag, const CPoint& where) {
  if (dragView) dragView->onDragLeave(drag, where);
  dragView = nullptr;
}

bool CFrame::drop(CDragContainer* drag, const CPoint& where) {
  CView* view = getViewAt(where, true);
  if (dragView && dragView != view) dragView->onDragLeave(drag, where);
  // Cleared before onDrop, so the drag is over for the frame whatever the view does while handling
  // it.
  dragView = nullptr;
  return view ? view->onDrop(drag, where) : false;
}

}  // namespace VSTGUI
