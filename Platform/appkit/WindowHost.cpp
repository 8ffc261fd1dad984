/*
 * Passes input to an attached frame and paints its damage into a Cairo image. openEditor has the
 * editor build its frame, which arrives through frameAttached; the pointer methods then give the
 * frame the current mouse state before the event itself. paint collects the damage, draws it and
 * hands the areas to presented. Without a frame, pointer events count as unhandled and paint does
 * nothing.
 */
#include "appkit/WindowHost.h"

#include <cairo.h>

#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"

using namespace VSTGUI;

// Sizes below 1 become 1. The surface uses this->width and this->height, the limited members, not
// the arguments.
WindowHost::WindowHost(int width, int height)
    : width(width > 0 ? width : 1), height(height > 0 ? height : 1),
      surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, this->width, this->height)) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

WindowHost::~WindowHost() {
  closeEditor();
  // A frame handed over directly can outlast closeEditor; it is told that the pointer is gone.
  if (frame) frame->setCurrentMouseState(false, CPoint(), 0);
  cairo_surface_destroy(surface);
}

bool WindowHost::openEditor(AEffGUIEditor* ed) {
  closeEditor();
  if (!ed) return false;
  editor = ed;
  if (!ed->open(static_cast<CFrameHost*>(this), nullptr)) {
    editor = nullptr;
    return false;
  }
  repaintAll();
  return true;
}

void WindowHost::closeEditor() {
  if (!editor) return;
  AEffGUIEditor* ed = editor;
  // Cleared first, so a closeEditor reached from within close returns at once.
  editor = nullptr;
  ed->close();
}

void WindowHost::frameAttached(CFrame* f) { frame = f; }

void WindowHost::frameDetached(CFrame* f) {
  // A late detach of an earlier frame must not drop its successor.
  if (frame == f) frame = nullptr;
}

CMouseEventResult WindowHost::mouseDown(const CPoint& where, long buttons) {
  if (!frame) return kMouseEventNotHandled;
  // Only the three button bits are kept; wheel and mouseLeft report them later.
  heldButtons = buttons & (kLButton | kMButton | kRButton);
  CPoint p(where);
  frame->setCurrentMouseState(true, p, heldButtons);
  return frame->onMouseDown(p, buttons);
}

CMouseEventResult WindowHost::mouseUp(const CPoint& where, long buttons) {
  if (!frame) return kMouseEventNotHandled;
  heldButtons = 0;
  CPoint p(where);
  frame->setCurrentMouseState(true, p, 0);
  return frame->onMouseUp(p, buttons);
}

CMouseEventResult WindowHost::mouseMoved(const CPoint& where, long buttons) {
  if (!frame) return kMouseEventNotHandled;
  CPoint p(where);
  frame->setCurrentMouseState(true, p, buttons & (kLButton | kMButton | kRButton));
  return frame->onMouseMoved(p, buttons);
}

void WindowHost::mouseLeft() {
  if (!frame) return;
  // No move outside the window reaches the frame, so the view under the pointer would stay lit.
  frame->endHover();
  frame->setCurrentMouseState(false, CPoint(), heldButtons);
}

bool WindowHost::wheel(const CPoint& where, float distance, long buttons, CMouseWheelAxis axis) {
  if (!frame) return false;
  CPoint p(where);
  frame->setCurrentMouseState(true, p, heldButtons);
  if (axis == kMouseWheelAxisY) return frame->onWheel(p, distance, buttons);
  return frame->onWheel(p, axis, distance, buttons);
}

bool WindowHost::keyDown(VstKeyCode key) {
  if (editor) return editor->onKeyDown(key);
  // The frame answers -1 for a key it did not take.
  return frame && frame->onKeyDown(key) != -1;
}

bool WindowHost::keyUp(VstKeyCode key) {
  if (editor) return editor->onKeyUp(key);
  return frame && frame->onKeyUp(key) != -1;
}

int WindowHost::paint() {
  if (!frame) return 0;
  std::vector<CRect> areas = frame->takeDamage();
  if (areas.empty()) return 0;
  cairo_t* cr = cairo_create(surface);
  {
    // The inner block ends the context's lifetime before cairo_destroy releases cr.
    CDrawContext context(frame, cr, CRect(0, 0, width, height));
    for (const CRect& r : areas) {
      context.setClipRect(r);
      frame->drawRect(&context, r);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  presented(areas);
  return static_cast<int>(areas.size());
}

void WindowHost::repaintAll() {
  if (!frame) return;
  frame->invalidRect(CRect(0, 0, width, height));
  paint();
}

CColor WindowHost::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return kTransparentCColor;
  // Cairo wants pending drawing flushed before the pixel memory is read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Each pixel is a 32-bit word with red in bits 16 to 23: 0x336699 gives red 0x33, green 0x66 and
  // blue 0x99. The top byte is unused in RGB24, so alpha is fixed at 255.
  const uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride))[x];
  return CColor{static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p),
                255};
}

bool WindowHost::writePNG(const std::string& path) const {
  return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}
