#pragma once
// The interface through which a control reports value changes and edit gestures to its owner.

namespace VSTGUI {

class CControl;

class CControlListener {
public:
  virtual ~CControlListener() = default;
  virtual void valueChanged(CControl* control) = 0;
  virtual long controlModifierClicked(CControl* control, long button) { return 0; }
  virtual void controlBeginEdit(CControl* control) {}
  virtual void controlEndEdit(CControl* control) {}
};

}  // namespace VSTGUI
