/*
 * Keeps a control's value and tells its listener and frame about edits. Setters only store, so a
 * value outside the range stays until bounceValue is called. Dirtiness comes from comparing value
 * with oldValue, which lets a bare setValue make the control dirty. An edit runs beginEdit, value
 * change, endEdit, and the two calls must be paired.
 */
#include "vstgui/CControl.h"

#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"

namespace VSTGUI {

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag) {
  // Set directly: setBackground would mark the control dirty and change its old value.
  if (background) background->remember();
  pBackground = background;
}

// The frame pointer is checked with isLive before it is dereferenced.
CControl::~CControl() {
  // beginEdit made this control the frame's focus view; a control deleted by its container
  // must not leave the frame pointing at freed memory.
  if (pParentFrame && CFrame::isLive(pParentFrame) && pParentFrame->getFocusView() == this) pParentFrame->setFocusView(nullptr);
}

bool CControl::isDirty() const { return oldValue != value || CView::isDirty(); }

// The old value is forced to differ from the value: 0.5 gets -1, and -1 itself gets 0.
void CControl::setDirty(const bool val) {
  CView::setDirty(val);
  if (val)
    oldValue = value != -1.0f ? -1.0f : 0.0f;
  else
    oldValue = value;
}

void CControl::setValue(float val) { value = val; }
float CControl::getValue() const { return value; }
void CControl::setMin(float val) { vmin = val; }
float CControl::getMin() const { return vmin; }
void CControl::setMax(float val) { vmax = val; }
float CControl::getMax() const { return vmax; }
void CControl::setOldValue(float val) { oldValue = val; }
float CControl::getOldValue() const { return oldValue; }
void CControl::setDefaultValue(float val) { defaultValue = val; }
float CControl::getDefaultValue() const { return defaultValue; }

// The minimum is applied last, so it wins if the minimum exceeds the maximum.
void CControl::bounceValue() {
  if (value > vmax) value = vmax;
  if (value < vmin) value = vmin;
}

// The listener hears of the new value inside the edit bracket.
bool CControl::checkDefaultValue(long button) {
  if ((button & kLButton) && (button & kControl)) {
    beginEdit();
    setValue(getDefaultValue());
    if (listener) listener->valueChanged(this);
    endEdit();
    return true;
  }
  return false;
}

void CControl::setTag(long val) { tag = val; }
long CControl::getTag() const { return tag; }

void CControl::beginEdit() {
  if (listener) listener->controlBeginEdit(this);
  if (pParentFrame) {
    pParentFrame->setFocusView(this);
    pParentFrame->beginEdit(tag);
  }
}

// Mirrors beginEdit in reverse order, but the control stays the frame's focus view.
void CControl::endEdit() {
  if (pParentFrame) pParentFrame->endEdit(tag);
  if (listener) listener->controlEndEdit(this);
}

CControlListener* CControl::getListener() const { return listener; }
void CControl::setListener(CControlListener* l) { listener = l; }
void CControl::setBackOffset(CPoint& offset) { backOffset = offset; }
void CControl::copyBackOffset() { backOffset(size.left, size.top); }
void CControl::setWheelInc(float val) { wheelInc = val; }
float CControl::getWheelInc() const { return wheelInc; }

}  // namespace VSTGUI
