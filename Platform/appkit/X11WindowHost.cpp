#include "appkit/X11WindowHost.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "corefoundation/CFRunLoop.h"
#include "corefoundation/CFSpawn.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CFrame.h"

using namespace VSTGUI;

namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }

// The XDND protocol version this window speaks.
constexpr long kXdndVersion = 5;
// A file list larger than this (in bytes) is refused rather than fetched piecewise.
constexpr long kMaxUriListBytes = 256 * 1024;

// Calls on another client's windows (the drag source's) fail with an error once that window is
// gone; while a trap stands such errors are dropped instead of ending the program.
class ForeignWindowTrap {
public:
  explicit ForeignWindowTrap(Display* d) : display(d) {
    XSync(display, False);
    previous = XSetErrorHandler(ignore);
  }
  ~ForeignWindowTrap() {
    XSync(display, False);
    XSetErrorHandler(previous);
  }
  ForeignWindowTrap(const ForeignWindowTrap&) = delete;
  ForeignWindowTrap& operator=(const ForeignWindowTrap&) = delete;

private:
  static int ignore(Display*, XErrorEvent*) { return 0; }
  Display* display;
  XErrorHandler previous = nullptr;
};

// A window destroyed by another client (a window manager that went down, a kill tool) fails
// every request still on its way to it; those errors only confirm what its DestroyNotify says.
// The live windows are known here so that their errors end their hosts' use of them instead of
// the program, while every other error goes to the handler that stood before.
struct OwnWindow {
  Display* display;
  Window window;
  bool* destroyed;
};
std::mutex ownWindowsMutex;
std::vector<OwnWindow> ownWindows;
XErrorHandler handlerBefore = nullptr;

int ownWindowError(Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) {
    std::lock_guard<std::mutex> lock(ownWindowsMutex);
    for (const OwnWindow& own : ownWindows)
      if (own.display == d && own.window == e->resourceid) {
        *own.destroyed = true;
        return 0;
      }
  }
  return handlerBefore ? handlerBefore(d, e) : 0;
}

// A display whose connection broke (its server ended, another client killed the connection):
// Xlib's own way (a line of its own, then exit) would take the program's unsaved work with it.
// On the displays of live windows the window ends instead, its owner saying so; every other
// connection keeps the handler that stood before.
XIOErrorHandler ioHandlerBefore = nullptr;

int displayBroke(Display* d) {
  {
    std::lock_guard<std::mutex> lock(ownWindowsMutex);
    for (const OwnWindow& own : ownWindows)
      if (own.display == d) return 0;
  }
  return ioHandlerBefore ? ioHandlerBefore(d) : 0;
}

// Called by Xlib after displayBroke for a window's display: the display is marked lost and the
// program goes on (every later call on that display fails without waiting).
void markLost(Display*, void* lost) { *static_cast<bool*>(lost) = true; }

void addOwnWindow(Display* d, Window w, bool* destroyed, bool* lost) {
  std::lock_guard<std::mutex> lock(ownWindowsMutex);
  static const bool installed = [] {
    handlerBefore = XSetErrorHandler(ownWindowError);
    ioHandlerBefore = XSetIOErrorHandler(displayBroke);
    return true;
  }();
  (void)installed;
  XSetIOErrorExitHandler(d, markLost, lost);
  ownWindows.push_back({d, w, destroyed});
}

// Events that go to the frame or to a drag under way; held while a dialog is open. Everything
// else (exposes, the window's close and destruction, boxes mapped) is the window's upkeep.
Bool isUpkeep(Display*, XEvent* e, XPointer deleteAtom) {
  switch (e->type) {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case KeyPress:
    case KeyRelease:
    case EnterNotify:
    case LeaveNotify:
    case SelectionNotify:
      return False;
    case ClientMessage:
      return e->xclient.format == 32 &&
             static_cast<Atom>(e->xclient.data.l[0]) == *reinterpret_cast<const unsigned long*>(deleteAtom);
    default:
      return True;
  }
}

// What the user does to the window while a dialog of it is open is refused, as a modal dialog
// refuses it, not done once the dialog has gone (a click on Randomize while the save question
// waits must not randomize after it): presses, moves, keys and the wheel are dropped. A release
// whose press came before the dialog is kept for later, so that the gesture it ends still ends.
Bool isRefusedInput(Display*, XEvent* e, XPointer pressedButtons) {
  if (e->type == ButtonRelease) {
    const unsigned int button = e->xbutton.button;
    const bool pressedBefore =
        button < 32 && (*reinterpret_cast<const unsigned int*>(pressedButtons) & (1u << button)) != 0;
    return pressedBefore ? False : True;
  }
  const bool refused = e->type == ButtonPress || e->type == MotionNotify || e->type == KeyPress || e->type == KeyRelease;
  return refused ? True : False;
}

// A window's property of one 32-bit value of the type (a window, a process id); false without it.
bool singleValue(Display* d, Window w, Atom name, Atom wanted, unsigned long& value) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, name, 0, 1, False, wanted, &type, &format, &count, &after, &data) != Success || !data)
    return false;
  const bool found = type == wanted && format == 32 && count == 1;
  if (found) value = *reinterpret_cast<unsigned long*>(data);
  XFree(data);
  return found;
}

void removeOwnWindow(bool* destroyed) {
  std::lock_guard<std::mutex> lock(ownWindowsMutex);
  ownWindows.erase(std::remove_if(ownWindows.begin(), ownWindows.end(),
                                  [&](const OwnWindow& own) { return own.destroyed == destroyed; }),
                   ownWindows.end());
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Whether a URI's host part names this machine.
bool isLocalHost(const std::string& host) {
  if (host.empty() || equalsIgnoringCase(host, "localhost")) return true;
  char name[256] = {0};
  if (gethostname(name, sizeof name - 1) != 0) return false;
  return equalsIgnoringCase(host, name);
}

// One file URI to its local path; false when it is not one.
bool filePathFromUri(const std::string& uri, std::string& path) {
  if (uri.size() < 6 || !equalsIgnoringCase(uri.substr(0, 5), "file:")) return false;
  std::string rest = uri.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    const size_t slash = rest.find('/', 2);
    if (slash == std::string::npos || !isLocalHost(rest.substr(2, slash - 2))) return false;
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return false;
  path.clear();
  for (size_t i = 0; i < rest.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c != '%') {
      path += static_cast<char>(c);
      continue;
    }
    const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
    const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}
}  // namespace

struct X11WindowHost::Xdnd {
  Atom aware = 0, enter = 0, position = 0, status = 0, leave = 0, drop = 0, finished = 0;
  Atom selection = 0, actionCopy = 0, typeList = 0, uriList = 0, property = 0, incr = 0;
  // The drag under way.
  Window source = 0;
  long version = 0;
  bool offersUriList = false;
  bool requested = false;    // the file list was asked of the source
  bool arrived = false;      // its answer came (valid or not)
  bool valid = false;        // the answer was a list of local files
  bool entered = false;      // the frame heard dragEnter
  bool positionWaits = false;  // a position waits for the list before its status
  bool dropWaits = false;      // the drop waits for the list
  Time time = CurrentTime;
  CPoint where;
  std::unique_ptr<CDragContainer> items;
};

X11WindowHost::X11WindowHost(const char* name, int w, int h, unsigned long parent, const char* title, bool shown)
    : WindowHost(w, h) {
  Display* d = XOpenDisplay(name);
  if (!d) return;
  display = d;
  displayName = DisplayString(d);
  const int screen = DefaultScreen(d);
  const Window parentWindow = parent ? static_cast<Window>(parent) : RootWindow(d, screen);
  window = XCreateSimpleWindow(d, parentWindow, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                               BlackPixel(d, screen), BlackPixel(d, screen));
  addOwnWindow(d, window, &destroyed, &lost);
  XSelectInput(d, window,
               ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                   KeyReleaseMask | EnterWindowMask | LeaveWindowMask | StructureNotifyMask);
  if (!parent) {
    std::string className = title ? title : "Plexima";
    XStoreName(d, window, className.c_str());
    // Window managers, task bars and tools (xdotool search --class) tell the window by these.
    std::string resourceName = className;
    for (char& c : resourceName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    XClassHint* classHint = XAllocClassHint();
    if (classHint) {
      classHint->res_name = resourceName.data();
      classHint->res_class = className.data();
      XSetClassHint(d, window, classHint);
      XFree(classHint);
    }
    const long pid = static_cast<long>(getpid());
    XChangeProperty(d, window, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // The process id means something only together with the machine it runs on.
    char host[256] = {0};
    char* machineName = host;
    XTextProperty machine{};
    if (gethostname(host, sizeof host - 1) == 0 && XStringListToTextProperty(&machineName, 1, &machine)) {
      XSetWMClientMachine(d, window, &machine);
      XFree(machine.value);
    }
    // Boxes mapped for this window are seen, to be placed over it where no window manager does.
    XSelectInput(d, RootWindow(d, screen), SubstructureNotifyMask);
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
  xdnd = std::make_unique<Xdnd>();
  Xdnd& x = *xdnd;
  const std::pair<const char*, Atom Xdnd::*> atoms[] = {
      {"XdndAware", &Xdnd::aware},       {"XdndEnter", &Xdnd::enter},
      {"XdndPosition", &Xdnd::position}, {"XdndStatus", &Xdnd::status},
      {"XdndLeave", &Xdnd::leave},       {"XdndDrop", &Xdnd::drop},
      {"XdndFinished", &Xdnd::finished}, {"XdndSelection", &Xdnd::selection},
      {"XdndActionCopy", &Xdnd::actionCopy}, {"XdndTypeList", &Xdnd::typeList},
      {"text/uri-list", &Xdnd::uriList}, {"PLEXIMA_XDND_DATA", &Xdnd::property},
      {"INCR", &Xdnd::incr}};
  for (const auto& [name, member] : atoms) x.*member = XInternAtom(d, name, False);
  const Atom version = static_cast<Atom>(kXdndVersion);
  XChangeProperty(d, window, x.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version), 1);
  gc = XCreateGC(d, window, 0, nullptr);
  Visual* visual = DefaultVisual(d, screen);
  // The image's memory can go to the server as it is when the window has 24-bit RGB pixels.
  imageFormatMatches = DefaultDepth(d, screen) == 24 && visual->red_mask == 0xFF0000 &&
                       visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
  if (shown) XMapWindow(d, window);
  XFlush(d);
}

void X11WindowHost::show() {
  if (!isOpen()) return;
  XMapWindow(dpy(display), window);
  XFlush(dpy(display));
}

X11WindowHost::~X11WindowHost() {
  closeEditor();
  if (!display) return;
  Display* d = dpy(display);
  // On a lost display these only free what Xlib holds here; nothing is sent any more.
  if (gc) XFreeGC(d, static_cast<GC>(gc));
  if (window && !destroyed) XDestroyWindow(d, window);
  // Closing flushes and answers every request still queued: errors for a destroyed window are
  // still known as its own until then.
  XCloseDisplay(d);
  removeOwnWindow(&destroyed);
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

bool X11WindowHost::filePathsFromUriList(const std::string& list, std::vector<std::string>& paths) {
  paths.clear();
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string path;
    if (!filePathFromUri(line, path)) {
      paths.clear();
      return false;
    }
    paths.push_back(path);
  }
  return !paths.empty();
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
      if (b < 32) pressedButtons |= 1u << b;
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
      if (e.xbutton.button < 32) pressedButtons &= ~(1u << e.xbutton.button);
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
      if (xdnd && e.xclient.format == 32 &&
          (e.xclient.message_type == xdnd->enter || e.xclient.message_type == xdnd->position ||
           e.xclient.message_type == xdnd->leave || e.xclient.message_type == xdnd->drop)) {
        xdndClientMessage(&e);
        break;
      }
      if (static_cast<unsigned long>(e.xclient.data.l[0]) == deleteAtom) closed = true;
      break;
    case SelectionNotify:
      xdndSelectionArrived(&e);
      break;
    case DestroyNotify:
      if (e.xdestroywindow.window == window) destroyed = true;
      break;
    case MapNotify:
      if (e.xmap.event != window && e.xmap.window != window && !e.xmap.override_redirect) {
        adoptDialogs(e.xmap.window);
        placeBox(e.xmap.window);
      }
      break;
    default:
      break;
  }
}

void X11WindowHost::placeBox(unsigned long boxId) {
  Display* d = dpy(display);
  const Window box = static_cast<Window>(boxId);
  // The box is another program's window and may be gone already.
  ForeignWindowTrap trap(d);
  Window owner = 0;
  XWindowAttributes attributes;
  if (!XGetTransientForHint(d, box, &owner) || owner != window || !XGetWindowAttributes(d, box, &attributes)) return;
  int left = 0, top = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &left, &top, &child)) return;
  // A dialog larger than the window (the file chooser's own size may pass the screen's) is made
  // as large as the window, or as small as it allows, so that it stands over the window.
  int boxWidth = attributes.width, boxHeight = attributes.height;
  if (boxWidth > width || boxHeight > height) {
    XSizeHints hints{};
    long supplied = 0;
    const bool hasMinimum = XGetWMNormalHints(d, box, &hints, &supplied) && (hints.flags & PMinSize);
    boxWidth = std::min(boxWidth, std::max(width, hasMinimum ? hints.min_width : 0));
    boxHeight = std::min(boxHeight, std::max(height, hasMinimum ? hints.min_height : 0));
  }
  // Centred over the window, never off the screen's top left.
  XMoveResizeWindow(d, box, std::max(0, left + (width - boxWidth) / 2), std::max(0, top + (height - boxHeight) / 2),
                    static_cast<unsigned>(boxWidth), static_cast<unsigned>(boxHeight));
}

void X11WindowHost::adoptDialogs(unsigned long mapped) {
  Display* d = dpy(display);
  ForeignWindowTrap trap(d);
  std::vector<unsigned long> below{mapped};
  windowsBelow(mapped, kDialogDepth, below);
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  for (const unsigned long candidate : below) {
    const Window w = static_cast<Window>(candidate);
    Window owner = 0;
    XWindowAttributes attributes;
    if (XGetTransientForHint(d, w, &owner) || !XGetWindowAttributes(d, w, &attributes) ||
        attributes.map_state != IsViewable || attributes.override_redirect)
      continue;
    unsigned long pid = 0;
    if (singleValue(d, w, pidAtom, XA_CARDINAL, pid) && CFSpawn::isOpenDialog(static_cast<pid_t>(pid)))
      XSetTransientForHint(d, w, window);
  }
}

void X11WindowHost::raiseDialogs() {
  Display* d = dpy(display);
  const Window root = DefaultRootWindow(d);
  // The dialogs are other programs' windows and may go at any moment.
  ForeignWindowTrap trap(d);
  // Under a window manager the dialog sits in the manager's frame, a level or two below the root.
  std::vector<unsigned long> below;
  windowsBelow(root, kDialogDepth, below);
  std::vector<Window> dialogs;
  for (const unsigned long candidate : below) {
    Window owner = 0;
    XWindowAttributes attributes;
    if (XGetTransientForHint(d, static_cast<Window>(candidate), &owner) && owner == window &&
        XGetWindowAttributes(d, static_cast<Window>(candidate), &attributes) && attributes.map_state == IsViewable)
      dialogs.push_back(static_cast<Window>(candidate));
  }
  if (dialogs.empty()) return;
  // A window manager that says it is there (its check window names itself) is asked to activate
  // the dialog, as a pager asks; without one the dialog is raised here.
  unsigned long check = 0;
  XWindowAttributes checkArea;
  const bool managed = singleValue(d, root, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, check) &&
                       XGetWindowAttributes(d, static_cast<Window>(check), &checkArea);
  const Atom activate = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  for (const Window dialog : dialogs) {
    XRaiseWindow(d, dialog);
    if (!managed) continue;
    XEvent m{};
    m.xclient.type = ClientMessage;
    m.xclient.window = dialog;
    m.xclient.message_type = activate;
    m.xclient.format = 32;
    m.xclient.data.l[0] = 2;  // from a pager: the user asked for it
    m.xclient.data.l[1] = CurrentTime;
    m.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &m);
  }
}

void X11WindowHost::windowsBelow(unsigned long parent, int depth, std::vector<unsigned long>& found) {
  Display* d = dpy(display);
  Window root = 0, above = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (depth <= 0 || !XQueryTree(d, static_cast<Window>(parent), &root, &above, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    if (children[i] == window) continue;
    found.push_back(children[i]);
    windowsBelow(children[i], depth - 1, found);
  }
  if (children) XFree(children);
}

int X11WindowHost::processEvents(Input input) {
  if (!isValid() || lost) return 0;
  Display* d = dpy(display);
  int handled = 0;
  XEvent e;
  if (input == Input::Held) {
    // The rest stays queued behind, in order, for when the dialog has ended.
    while (!lost && XCheckIfEvent(d, &e, isUpkeep, reinterpret_cast<XPointer>(&deleteAtom))) {
      handleEvent(&e);
      ++handled;
    }
    // A click on the window while its dialog is open (perhaps under the window, raised over it)
    // brings the dialog to the front: the user sees why the click did nothing and where to answer.
    bool clicked = false;
    while (!lost && XCheckIfEvent(d, &e, isRefusedInput, reinterpret_cast<XPointer>(&pressedButtons)))
      clicked = clicked || (e.type == ButtonPress && e.xbutton.button >= Button1 && e.xbutton.button <= Button3);
    if (clicked && !lost) raiseDialogs();
  } else {
    while (!lost && XPending(d) > 0) {
      XNextEvent(d, &e);
      handleEvent(&e);
      ++handled;
    }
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
    waitForEvents(timeoutMs);
  }
}

void X11WindowHost::waitForEvents(int timeoutMs, const std::vector<int>& wakeDescriptors, Input input) {
  std::vector<pollfd> watched;
  if (isValid() && !lost) {
    Display* d = dpy(display);
    // Events Xlib already read sit in its queue, where poll cannot see them; held input waits there.
    if (input == Input::Taken && XPending(d) > 0) return;
    watched.push_back({ConnectionNumber(d), POLLIN, 0});
  }
  for (const int descriptor : wakeDescriptors)
    if (descriptor >= 0) watched.push_back({descriptor, POLLIN, 0});
  poll(watched.data(), watched.size(), timeoutMs);
}

void X11WindowHost::sync() {
  if (display && !lost) XSync(dpy(display), False);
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
  if (!isValid() || destroyed || lost) return;
  for (const CRect& r : areas) putImage(r);
  XFlush(dpy(display));
}

// ---------------------------------------------------------------- XDND

void X11WindowHost::xdndSend(unsigned long type, long accepted) {
  Xdnd& x = *xdnd;
  Display* d = dpy(display);
  XEvent m{};
  m.xclient.type = ClientMessage;
  m.xclient.display = d;
  m.xclient.window = x.source;
  m.xclient.message_type = type;
  m.xclient.format = 32;
  m.xclient.data.l[0] = static_cast<long>(window);
  if (type == x.status) {
    // Bit 1: keep sending positions, the preview follows every one; no rectangle of silence.
    m.xclient.data.l[1] = (accepted ? 1 : 0) | 2;
    m.xclient.data.l[4] = accepted ? static_cast<long>(x.actionCopy) : 0;
  } else {
    m.xclient.data.l[1] = accepted ? 1 : 0;
    m.xclient.data.l[2] = accepted ? static_cast<long>(x.actionCopy) : 0;
  }
  ForeignWindowTrap trap(d);
  XSendEvent(d, x.source, False, NoEventMask, &m);
}

void X11WindowHost::xdndReset() {
  Xdnd& x = *xdnd;
  if (x.entered && frame && x.items) frame->dragLeave(x.items.get(), x.where);
  x.source = 0;
  x.version = 0;
  x.offersUriList = x.requested = x.arrived = x.valid = x.entered = x.positionWaits = x.dropWaits = false;
  x.time = CurrentTime;
  x.items.reset();
}

void X11WindowHost::xdndClientMessage(void* ev) {
  Xdnd& x = *xdnd;
  const XClientMessageEvent& m = static_cast<XEvent*>(ev)->xclient;
  Display* d = dpy(display);
  const Window from = static_cast<Window>(m.data.l[0]);
  if (m.message_type == x.enter) {
    xdndReset();
    x.source = from;
    x.version = std::min(kXdndVersion, (m.data.l[1] >> 24) & 0xFF);
    if (m.data.l[1] & 1) {
      // More than three types: the source lists them on its window.
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      ForeignWindowTrap trap(d);
      if (XGetWindowProperty(d, from, x.typeList, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &data) ==
              Success &&
          data) {
        if (type == XA_ATOM && format == 32) {
          const Atom* types = reinterpret_cast<const Atom*>(data);
          x.offersUriList = std::find(types, types + count, x.uriList) != types + count;
        }
        XFree(data);
      }
    } else {
      for (int i = 2; i < 5; ++i) x.offersUriList = x.offersUriList || static_cast<Atom>(m.data.l[i]) == x.uriList;
    }
    return;
  }
  if (from != x.source || x.source == 0) return;
  if (m.message_type == x.position) {
    int wx = 0, wy = 0;
    Window child = 0;
    const int rootX = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF), rootY = static_cast<int>(m.data.l[2] & 0xFFFF);
    XTranslateCoordinates(d, DefaultRootWindow(d), window, rootX, rootY, &wx, &wy, &child);
    x.where = CPoint(wx, wy);
    x.time = x.version >= 1 ? static_cast<Time>(m.data.l[3]) : CurrentTime;
    x.positionWaits = true;
    xdndPosition();
  } else if (m.message_type == x.leave) {
    xdndReset();
  } else if (m.message_type == x.drop) {
    x.time = x.version >= 1 ? static_cast<Time>(m.data.l[2]) : CurrentTime;
    x.dropWaits = true;
    xdndDrop();
  }
}

bool X11WindowHost::xdndListPending() {
  Xdnd& x = *xdnd;
  if (!x.offersUriList || !frame || x.arrived) return false;
  if (!x.requested) {
    XConvertSelection(dpy(display), x.selection, x.uriList, x.property, window, x.time);
    x.requested = true;
  }
  return true;
}

void X11WindowHost::xdndPosition() {
  Xdnd& x = *xdnd;
  if (!x.positionWaits) return;
  if (xdndListPending()) return;  // the status follows the list
  x.positionWaits = false;
  const bool accept = x.valid && frame;
  if (accept) {
    if (!x.entered)
      frame->dragEnter(x.items.get(), x.where);
    else
      frame->dragMove(x.items.get(), x.where);
    x.entered = true;
  }
  xdndSend(x.status, accept);
}

void X11WindowHost::xdndDrop() {
  Xdnd& x = *xdnd;
  if (!x.dropWaits) return;
  if (xdndListPending()) return;  // finished once the list is here
  bool done = false;
  if (x.valid && frame) {
    done = frame->drop(x.items.get(), x.where);
    x.entered = false;  // the drop ended the frame's drag
  }
  xdndSend(x.finished, done);
  xdndReset();
}

void X11WindowHost::xdndSelectionArrived(void* ev) {
  Xdnd& x = *xdnd;
  const XSelectionEvent& s = static_cast<XEvent*>(ev)->xselection;
  if (s.requestor != window || s.selection != x.selection || !x.requested || x.arrived) return;
  Display* d = dpy(display);
  x.arrived = true;
  std::vector<std::string> paths;
  if (s.property != 0) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, s.property, 0, kMaxUriListBytes / 4, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success) {
      // Only a whole list of the asked type, in bytes, is read; a piecewise (INCR) or
      // oversized answer is refused.
      if (data && type == x.uriList && format == 8 && after == 0)
        x.valid = filePathsFromUriList(std::string(reinterpret_cast<const char*>(data), count), paths);
      if (data) XFree(data);
      if (after > 0 || type == x.incr) XDeleteProperty(d, window, s.property);
    }
  }
  if (x.valid) x.items = std::make_unique<CDragContainer>(paths);
  xdndPosition();
  xdndDrop();
}
