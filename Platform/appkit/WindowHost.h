#pragma once
// The part every window host shares: carries one frame (built by an editor opened on this host,
// or handed over directly), feeds it pointer, wheel and key events through the frame's own entry
// points, and paints its damaged areas into a window-sized image.

#include <string>
#include <vector>

#include "vstgui/CColor.h"
#include "vstgui/CFrameHost.h"
#include "vstgui/CRect.h"
#include "vstgui/VstKeyCode.h"

class AEffGUIEditor;
typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {
class CFrame;
}

class WindowHost : public VSTGUI::CFrameHost {
public:
  WindowHost(int width, int height);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the editor in this window: the editor's open gets this host as its system window and
  // builds its frame on it. False when the editor refuses.
  bool openEditor(AEffGUIEditor* editor);
  void closeEditor();
  AEffGUIEditor* getEditor() const { return editor; }
  VSTGUI::CFrame* getFrame() const { return frame; }

  void frameAttached(VSTGUI::CFrame* f) override;
  void frameDetached(VSTGUI::CFrame* f) override;

  // ---- events, window coordinates, the kit's button word ----
  VSTGUI::CMouseEventResult mouseDown(const VSTGUI::CPoint& where, long buttons);
  VSTGUI::CMouseEventResult mouseUp(const VSTGUI::CPoint& where, long buttons);
  VSTGUI::CMouseEventResult mouseMoved(const VSTGUI::CPoint& where, long buttons);
  // The pointer left the window: the view under it is no longer hovered.
  void mouseLeft();
  bool wheel(const VSTGUI::CPoint& where, float distance, long buttons,
             VSTGUI::CMouseWheelAxis axis = VSTGUI::kMouseWheelAxisY);
  // Keys go to the editor's key handlers (to the frame without an editor); true when taken.
  bool keyDown(VstKeyCode key);
  bool keyUp(VstKeyCode key);

  // ---- painting ----
  // Paints the frame's damaged areas; answers how many areas were painted.
  int paint();
  // Invalidates the whole window and paints it.
  void repaintAll();
  VSTGUI::CColor pixel(int x, int y) const;
  bool writePNG(const std::string& path) const;
  cairo_surface_t* getSurface() const { return surface; }
  int getWidth() const { return width; }
  int getHeight() const { return height; }

protected:
  // Called after paint with the areas it painted (window hosts show them).
  virtual void presented(const std::vector<VSTGUI::CRect>& areas) {}

  int width;
  int height;
  cairo_surface_t* surface;
  VSTGUI::CFrame* frame = nullptr;
  AEffGUIEditor* editor = nullptr;
  long heldButtons = 0;
};
