#include "appkit/X11WindowHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <poll.h>

#include <cmath>
#include <cstdlib>

#include "corefoundation/CFRunLoop.h"
#include "vstgui/CFrame.h"

using namespace VSTGUI;

namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }
}  // namespace

X11WindowHost::X11WindowHost(const char* displayName, int w, int h, unsigned long parent, const char* title)
    : WindowHost(w, h) {
  Display* d = XOpenDisplay(displayName);
  if (!d) return;
  display = d;
  const int screen = DefaultScreen(d);
  const Window parentWindow = parent ? static_cast<Window>(parent) : RootWindow(d, screen);
  window = XCreateSimpleWindow(d, parentWindow, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                               BlackPixel(d, screen), BlackPixel(d, screen));
  XSelectInput(d, window,
               ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                   KeyReleaseMask | EnterWindowMask | LeaveWindowMask | StructureNotifyMask);
  if (!parent) {
    XStoreName(d, window, title ? title : "Plexima");
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(d, window, hints);
    XFree(hints);
    Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, window, &del, 1);
    deleteAtom = del;
  }
  gc = XCreateGC(d, window, 0, nullptr);
  Visual* visual = DefaultVisual(d, screen);
  // The image's memory can go to the server as it is when the window has 24-bit RGB pixels.
  imageFormatMatches = DefaultDepth(d, screen) == 24 && visual->red_mask == 0xFF0000 &&
                       visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
  XMapWindow(d, window);
  XFlush(d);
}

X11WindowHost::~X11WindowHost() {
  closeEditor();
  if (!display) return;
  Display* d = dpy(display);
  if (gc) XFreeGC(d, static_cast<GC>(gc));
  if (window) XDestroyWindow(d, window);
  XCloseDisplay(d);
}

long X11WindowHost::modifierBits(unsigned int state) {
  long bits = 0;
  if (state & ShiftMask) bits |= kShift;
  if (state & ControlMask) bits |= kControl;
  if (state & Mod1Mask) bits |= kAlt;
  if (state & Mod4Mask) bits |= kApple;
  return bits;
}

long X11WindowHost::buttonWord(unsigned int button, unsigned int state) {
  long word = modifierBits(state);
  switch (button) {
    case Button1:
      // Control-click is the right button on the platform the editor was made for.
      word |= (state & Mod4Mask) ? kRButton : kLButton;
      break;
    case Button2:
      word |= kMButton;
      break;
    case Button3:
      word |= kRButton;
      break;
    default:
      break;
  }
  return word;
}

bool X11WindowHost::keyCodeFor(unsigned long keysym, const char* text, unsigned int state, VstKeyCode& key) {
  key = VstKeyCode{0, 0, 0};
  if (state & ShiftMask) key.modifier |= MODIFIER_SHIFT;
  if (state & Mod1Mask) key.modifier |= MODIFIER_ALTERNATE;
  if (state & ControlMask) key.modifier |= MODIFIER_COMMAND;
  if (state & Mod4Mask) key.modifier |= MODIFIER_CONTROL;
  switch (keysym) {
    case XK_Left: key.virt = VKEY_LEFT; return true;
    case XK_Up: key.virt = VKEY_UP; return true;
    case XK_Right: key.virt = VKEY_RIGHT; return true;
    case XK_Down: key.virt = VKEY_DOWN; return true;
    case XK_BackSpace: key.virt = VKEY_BACK; return true;
    case XK_Tab: key.virt = VKEY_TAB; return true;
    case XK_Return: key.virt = VKEY_RETURN; return true;
    case XK_KP_Enter: key.virt = VKEY_ENTER; return true;
    case XK_Escape: key.virt = VKEY_ESCAPE; return true;
    case XK_Delete: key.virt = VKEY_DELETE; return true;
    case XK_Home: key.virt = VKEY_HOME; return true;
    case XK_End: key.virt = VKEY_END; return true;
    case XK_Page_Up: key.virt = VKEY_PAGEUP; return true;
    case XK_Page_Down: key.virt = VKEY_PAGEDOWN; return true;
    case XK_space: key.virt = VKEY_SPACE; key.character = ' '; return true;
    default: break;
  }
  if (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) return false;
  if (text && static_cast<unsigned char>(text[0]) >= 0x20 && static_cast<unsigned char>(text[0]) < 0x7F) {
    key.character = static_cast<unsigned char>(text[0]);
    return true;
  }
  // Latin-1 symbols are their own code points; other characters are not passed on.
  if (keysym >= 0xA0 && keysym <= 0xFF) {
    key.character = static_cast<int32_t>(keysym);
    return true;
  }
  return false;
}

void X11WindowHost::handleEvent(void* ev) {
  XEvent& e = *static_cast<XEvent*>(ev);
  switch (e.type) {
    case Expose:
      if (frame) frame->invalidRect(CRect(e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                          e.xexpose.y + e.xexpose.height));
      break;
    case ButtonPress: {
      const unsigned b = e.xbutton.button;
      const CPoint where(e.xbutton.x, e.xbutton.y);
      if (b >= 4 && b <= 7) {
        const long mods = modifierBits(e.xbutton.state);
        const float distance = (b == 4 || b == 7) ? 1.0f : -1.0f;
        wheel(where, distance, mods, b <= 5 ? kMouseWheelAxisY : kMouseWheelAxisX);
        break;
      }
      long word = buttonWord(b, e.xbutton.state);
      const bool isDouble = b == lastPressButton && e.xbutton.time - lastPressTime <= kDoubleClickMs &&
                            std::abs(e.xbutton.x - lastPressX) <= kDoubleClickDistance &&
                            std::abs(e.xbutton.y - lastPressY) <= kDoubleClickDistance;
      if (isDouble) {
        word |= kDoubleClick;
        lastPressButton = 0;  // a third press starts over
      } else {
        lastPressButton = b;
        lastPressTime = e.xbutton.time;
        lastPressX = e.xbutton.x;
        lastPressY = e.xbutton.y;
      }
      mouseDown(where, word);
      break;
    }
    case ButtonRelease:
      if (e.xbutton.button >= 4 && e.xbutton.button <= 7) break;
      mouseUp(CPoint(e.xbutton.x, e.xbutton.y), buttonWord(e.xbutton.button, e.xbutton.state));
      break;
    case MotionNotify: {
      long word = modifierBits(e.xmotion.state);
      if (e.xmotion.state & Button1Mask) word |= (e.xmotion.state & Mod4Mask) ? kRButton : kLButton;
      if (e.xmotion.state & Button2Mask) word |= kMButton;
      if (e.xmotion.state & Button3Mask) word |= kRButton;
      mouseMoved(CPoint(e.xmotion.x, e.xmotion.y), word);
      break;
    }
    case LeaveNotify:
      mouseLeft();
      break;
    case KeyPress:
    case KeyRelease: {
      char text[8] = {0};
      KeySym sym = 0;
      XLookupString(&e.xkey, text, sizeof text - 1, &sym, nullptr);
      VstKeyCode key;
      if (!keyCodeFor(sym, text, e.xkey.state, key)) break;
      if (e.type == KeyPress)
        keyDown(key);
      else
        keyUp(key);
      break;
    }
    case ClientMessage:
      if (static_cast<unsigned long>(e.xclient.data.l[0]) == deleteAtom) closed = true;
      break;
    case DestroyNotify:
      if (e.xdestroywindow.window == window) closed = true;
      break;
    default:
      break;
  }
}

int X11WindowHost::processEvents() {
  if (!isValid()) return 0;
  Display* d = dpy(display);
  int handled = 0;
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    handleEvent(&e);
    ++handled;
  }
  CFRunLoopFireDueTimers(CFRunLoopGetCurrent());
  paint();
  XFlush(d);
  return handled;
}

void X11WindowHost::run() {
  stopRequested = false;
  while (isOpen() && !stopRequested) {
    processEvents();
    int timeoutMs = 100;
    const CFAbsoluteTime next = CFRunLoopGetNextTimerFireDate(CFRunLoopGetCurrent(), kCFRunLoopCommonModes);
    if (next > 0.0) {
      const double wait = (next - CFAbsoluteTimeGetCurrent()) * 1000.0;
      timeoutMs = wait <= 0.0 ? 0 : static_cast<int>(std::min(100.0, std::ceil(wait)));
    }
    if (XPending(dpy(display)) > 0) continue;
    pollfd p{ConnectionNumber(dpy(display)), POLLIN, 0};
    poll(&p, 1, timeoutMs);
  }
}

void X11WindowHost::sync() {
  if (display) XSync(dpy(display), False);
}

void X11WindowHost::putImage(const CRect& area) {
  Display* d = dpy(display);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int screen = DefaultScreen(d);
  if (imageFormatMatches) {
    XImage* img = XCreateImage(d, DefaultVisual(d, screen), 24, ZPixmap, 0,
                               const_cast<char*>(reinterpret_cast<const char*>(data)), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, stride);
    if (!img) return;
    XPutImage(d, window, static_cast<GC>(gc), img, static_cast<int>(area.left), static_cast<int>(area.top),
              static_cast<int>(area.left), static_cast<int>(area.top), static_cast<unsigned>(area.width()),
              static_cast<unsigned>(area.height()));
    img->data = nullptr;  // the memory is the surface's
    XDestroyImage(img);
    return;
  }
  // Other visuals: pixel by pixel through the server's own conversion.
  XImage* img = XGetImage(d, window, static_cast<int>(area.left), static_cast<int>(area.top),
                          static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
  if (!img) return;
  Visual* v = DefaultVisual(d, screen);
  auto scale = [](uint32_t c, unsigned long mask) -> unsigned long {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return ((c * max + 127) / 255) << shift;
  };
  for (CCoord y = 0; y < area.height(); ++y)
    for (CCoord x = 0; x < area.width(); ++x) {
      const uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(area.top + y) *
                                                                    static_cast<size_t>(stride))[area.left + x];
      XPutPixel(img, static_cast<int>(x), static_cast<int>(y),
                scale((p >> 16) & 0xFF, v->red_mask) | scale((p >> 8) & 0xFF, v->green_mask) |
                    scale(p & 0xFF, v->blue_mask));
    }
  XPutImage(d, window, static_cast<GC>(gc), img, 0, 0, static_cast<int>(area.left), static_cast<int>(area.top),
            static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()));
  XDestroyImage(img);
}

void X11WindowHost::presented(const std::vector<CRect>& areas) {
  if (!isValid()) return;
  for (const CRect& r : areas) putImage(r);
  XFlush(dpy(display));
}
