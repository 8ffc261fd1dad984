#pragma once
// The editor glue between the plug-in protocol and the GUI kit: owns the window rectangle and the
// frame pointer, forwards idle, redraw requests and keys to the frame. The plug-in's editor base
// overrides beginEdit/endEdit to reach its plug-in object.

#include "vstgui/ERect.h"
#include "OTLib/plugin/AEffEditor.h"
#include "vstgui/VstKeyCode.h"

namespace VSTGUI {
class CFrame;
}

class AEffGUIEditor : public AEffEditor {
public:
  explicit AEffGUIEditor(AudioEffect* effect = nullptr);
  ~AEffGUIEditor() override;

  // Hands out the window rectangle.
  bool getRect(ERect** rect) override;
  // Records the system window (the window host); subclasses build their frame on it.
  bool open(void* parent, void* second) override;
  void close() override;
  // Runs the frame's idle (dirty views are redrawn).
  void idle() override;
  // Marks the area for redraw; the whole window without an area.
  void draw(ERect* rect) override;
  // Keys go to the frame; true when a view took them.
  bool onKeyDown(VstKeyCode& keyCode) override;
  bool onKeyUp(VstKeyCode& keyCode) override;

  // Edit gestures of the parameter with that index; the kit itself does nothing with them.
  virtual void beginEdit(long index) {}
  virtual void endEdit(long index) {}
  virtual void setParameter(long index, float value) {}
  virtual void doIdleStuff();

  VSTGUI::CFrame* getFrame() const { return frame; }
  // Milliseconds of the run-loop clock.
  long long getTicks() const;

protected:
  ERect rect{0, 0, 0, 0};
  VSTGUI::CFrame* frame = nullptr;
};
