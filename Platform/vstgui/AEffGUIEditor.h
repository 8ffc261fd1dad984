#pragma once
// The editor glue between the plug-in protocol and the GUI kit: owns the window rectangle and the
// frame pointer, forwards idle, redraw requests and keys to the frame. The plug-in's editor base
// overrides beginEdit/endEdit to reach its plug-in object. The protocol's editor is a virtual
// base, so an editor can also derive from the library's editor base (which must not include the
// kit) and still be one editor to the plug-in.

#include "vstgui/ERect.h"
#include "OTLib/plugin/AEffEditor.h"
#include "vstgui/VstKeyCode.h"

namespace VSTGUI {
class CFrame;
}

class AEffGUIEditor : public virtual AEffEditor {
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
  // The host's idle, run from inside long editor work; the editor's own idle must not re-enter
  // the frame's idle meanwhile (see isInsideIdleStuff).
  virtual void doIdleStuff();
  bool isInsideIdleStuff() const { return inIdleStuff; }

  VSTGUI::CFrame* getFrame() const { return frame; }
  // Milliseconds of the run-loop clock.
  long long getTicks() const;

protected:
  ERect rect{0, 0, 0, 0};
  VSTGUI::CFrame* frame = nullptr;
  bool inIdleStuff = false;
};
