#pragma once
// A view with a value between a minimum and a maximum, a tag and a listener it reports to.
// A new control counts as dirty (its old value differs from its value) until first cleaned.

#include "vstgui/CControlListener.h"
#include "vstgui/CView.h"

namespace VSTGUI {

class CControl : public CView {
public:
  CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
           CBitmap* background = nullptr);
  ~CControl() override;

  // Dirty while the old value differs from the value or the view's dirty flag is set.
  bool isDirty() const override;
  // Clean: old value := value. Dirty: old value := -1, or 0 when the value is -1.
  void setDirty(const bool val = true) override;

  virtual void setValue(float val);
  virtual float getValue() const;
  virtual void setMin(float val);
  virtual float getMin() const;
  virtual void setMax(float val);
  virtual float getMax() const;
  virtual void setOldValue(float val);
  virtual float getOldValue() const;
  virtual void setDefaultValue(float val);
  virtual float getDefaultValue() const;
  // Clamps the value into [min, max].
  virtual void bounceValue();
  // A command-left click sets the default value (bracketed as an edit) and answers true.
  virtual bool checkDefaultValue(long button);
  virtual void setTag(long val);
  virtual long getTag() const;
  // Tells the listener, makes this the frame's focus view and tells the editor with the tag.
  virtual void beginEdit();
  // Tells the editor with the tag, then the listener.
  virtual void endEdit();
  virtual CControlListener* getListener() const;
  virtual void setListener(CControlListener* l);
  virtual void setBackOffset(CPoint& offset);
  virtual void copyBackOffset();
  virtual void setWheelInc(float val);
  virtual float getWheelInc() const;

protected:
  CControlListener* listener;
  long tag;
  float oldValue = 1.0f;
  float defaultValue = 0.5f;
  float value = 0.0f;
  float vmin = 0.0f;
  float vmax = 1.0f;
  float wheelInc = 0.1f;
  CPoint backOffset;
};

}  // namespace VSTGUI
