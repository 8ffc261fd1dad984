/*
 * Checks X11WindowHost on three levels. The button, key and URI-list tests call static functions
 * and need no X server. The last test starts a private Xvfb, paints the same Scene through the
 * headless host and through the X11 host, and compares the two pictures pixel by pixel. It then
 * puts a Clicks view into the X11 frame and sends made-up events over a second connection, so
 * input takes the way through the server before it is checked.
 */
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "GuiKitTestSupport.h"
#include "appkit/HeadlessWindowHost.h"
#include "appkit/X11WindowHost.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CFrame.h"

// POSIX leaves this declaration to the program; passing it on gives the spawned server the
// environment of the test.
extern char** environ;

using namespace VSTGUI;

namespace {

// A private X server on a free display number for the tests of this file.
class Xvfb {
public:
  // Tries display numbers 91 to 139 until a server answers. If none does, ready stays false and
  // the caller has to skip. When the time limit runs out, pid stays set, which ends the outer loop
  // and leaves the process to the destructor.
  Xvfb() {
    for (int n = 91; n < 140 && pid == 0; ++n) {
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
          std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        continue;
      name = ":" + std::to_string(n);
      // Without -noreset the server resets when its last client leaves, and a connection
      // made during the reset (the window host's, right after the probe below) is refused.
      std::vector<std::string> args{"Xvfb", name, "-noreset", "-screen", "0", "800x600x24", "-nolisten", "tcp"};
      // These pointers lead into the strings of args, so args must stay unchanged until the spawn.
      // The null entry marks the end of the list.
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
      // After a failed spawn the value of pid is unspecified, so it is put back to 0, the mark for
      // "no child".
      if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid = 0;
      posix_spawn_file_actions_destroy(&actions);
      if (pid == 0) return;  // not installed
      // Wait for the server to take connections (or to give up on this number), as long as a
      // loaded machine takes to start it; the limit only catches a hang.
      const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (std::chrono::steady_clock::now() < limit) {
        if (Display* d = XOpenDisplay(name.c_str())) {
          XCloseDisplay(d);
          ready = true;
          return;
        }
        int status = 0;
        // The child ended before it took connections, for example because another process took the
        // number first. This call also reaps it; pid 0 then lets the outer loop go on to the next
        // number.
        if (waitpid(pid, &status, WNOHANG) == pid) {
          pid = 0;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  // The wait reaps the child, so no zombie stays behind. The guard matters because kill with pid 0
  // would signal the whole process group of the test.
  ~Xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  pid_t pid = 0;
  bool ready = false;
  std::string name;
};

// Covers fills, bitmaps, blending, outlines and text in one picture. The two bitmap areas overlap
// from 120 to 140 on both axes, so blending is tested over the bitmap as well as over the
// background. The bitmap is only borrowed and must outlive the view.
class Scene : public CView {
public:
  explicit Scene(CBitmap* bmp) : CView(CRect(0, 0, 739, 511)), bmp(bmp) {}
  void draw(CDrawContext* c) override {
    c->setFillColor(MakeCColor(30, 60, 90));
    c->fillRect(CRect(0, 0, 739, 511));
    bmp->draw(c, CRect(100, 100, 140, 140));
    bmp->drawAlphaBlend(c, CRect(120, 120, 160, 160), CPoint(0, 0), 100);
    c->setFrameColor(kWhiteCColor);
    c->drawRect(CRect(300, 50, 400, 90));
    c->setFont(kNormalFont);
    c->setFontColor(MakeCColor(250, 200, 10));
    c->drawStringUTF8("Plexima \xC3\xA4", CRect(300, 200, 500, 230), kCenterText);
    setDirty(false);
  }
  CBitmap* bmp;
};

// Records the input that reaches a view and reports it as handled. Wheel distances are summed, so
// opposite turns cancel out.
struct Clicks : public CView {
  Clicks() : CView(CRect(0, 0, 739, 511)) {}
  CMouseEventResult onMouseDown(CPoint&, const long& b) override {
    buttons.push_back(b);
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseUp(CPoint&, const long&) override { return kMouseEventHandled; }
  bool onWheel(const CPoint&, const CMouseWheelAxis&, const float& d, const long&) override {
    wheel += d;
    return true;
  }
  long onKeyDown(VstKeyCode& k) override {
    keys.push_back(k.virt);
    return 1;
  }
  void draw(CDrawContext*) override { setDirty(false); }
  std::vector<long> buttons;
  std::vector<int> keys;
  float wheel = 0;
};

TEST(X11Host, ButtonAndKeyMappings) {
  EXPECT_EQ(X11WindowHost::buttonWord(Button1, 0), kLButton);
  EXPECT_EQ(X11WindowHost::buttonWord(Button2, 0), kMButton);
  EXPECT_EQ(X11WindowHost::buttonWord(Button3, ShiftMask), kRButton | kShift);
  EXPECT_EQ(X11WindowHost::buttonWord(Button1, ControlMask | Mod1Mask), kLButton | kControl | kAlt);
  EXPECT_EQ(X11WindowHost::buttonWord(Button1, Mod4Mask), kRButton | kApple);
  VstKeyCode k;
  const struct {
    unsigned long sym;
    unsigned char virt;
  } arrows[] = {{XK_Left, 11}, {XK_Up, 12}, {XK_Right, 13}, {XK_Down, 14}};
  // Arrow keys come without text, so the result has to follow from the key symbol alone.
  for (auto a : arrows) {
    ASSERT_TRUE(X11WindowHost::keyCodeFor(a.sym, "", 0, k));
    EXPECT_EQ(k.virt, a.virt);
  }
  ASSERT_TRUE(X11WindowHost::keyCodeFor(XK_a, "a", ShiftMask, k));
  EXPECT_EQ(k.character, 'a');
  EXPECT_EQ(k.modifier, MODIFIER_SHIFT);
  // A modifier pressed by itself is no key stroke and gives no key code.
  EXPECT_FALSE(X11WindowHost::keyCodeFor(XK_Shift_L, "", 0, k));
}

TEST(X11Host, UriListsGiveLocalPathsOrAreRefused) {
  char host[256] = {0};
  // The last byte is held back and stays zero, so the name is terminated even if it was cut short.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const struct {
    const char* what;
    std::string list;
    bool ok;
    std::vector<std::string> paths;
  } cases[] = {
      {"CRLF lines", "file:///tmp/a.wav\r\nfile:///tmp/b%20c.wav\r\n", true, {"/tmp/a.wav", "/tmp/b c.wav"}},
      {"bare LF, comment, no end", "# dragged\nfile:///x/%C3%A4.wav", true, {"/x/\xC3\xA4.wav"}},
      {"localhost and this host", "file://localhost/a\nFILE://" + std::string(host) + "/b", true, {"/a", "/b"}},
      {"short form", "file:/a/b", true, {"/a/b"}},
      {"another scheme", "http://example.invalid/a.wav", false, {}},
      {"one foreign among files", "file:///a\r\nhttps://x/b\r\n", false, {}},
      {"another host", "file://elsewhere.invalid/a.wav", false, {}},
      {"broken escape", "file:///a%2", false, {}},
      {"not hex", "file:///a%zz.wav", false, {}},
      {"escaped NUL", "file:///a%00b", false, {}},
      {"relative path", "file:a.wav", false, {}},
      {"control character", "file:///a\tb", false, {}},
      {"nothing but comments", "# only\r\n\r\n", false, {}},
      {"empty", "", false, {}},
  };
  for (const auto& c : cases) {
    // The old entry shows that the output is replaced in each case, and left empty when a list is
    // refused, even if some of its entries were good.
    std::vector<std::string> paths{"stale"};
    EXPECT_EQ(X11WindowHost::filePathsFromUriList(c.list, paths), c.ok) << c.what;
    EXPECT_EQ(paths, c.paths) << c.what;
  }
}

TEST(X11Host, WindowUnderXvfbShowsTheHeadlessPicture) {
  Xvfb server;
  if (!server.ready) GTEST_SKIP() << "Xvfb is not available";
  guikit_test::TempResources res;
  // Red and green grow with x and y up to 39 * 6 = 234, which fits a byte, so a shifted or flipped
  // picture shows. Alpha 0xC0 makes every pixel partly transparent.
  res.writePng("chip.png", 40, 40, [](int x, int y) {
    return (static_cast<uint32_t>(x * 6) << 24) | (static_cast<uint32_t>(y * 6) << 16) | (0x80u << 8) | 0xC0u;
  });
  CBitmap chip{CResourceDescription("chip.png")};
  ASSERT_TRUE(chip.isLoaded());

  HeadlessWindowHost headless;
  CFrame* hf = new CFrame(CRect(0, 0, 739, 511), static_cast<CFrameHost*>(&headless), nullptr);
  hf->addView(new Scene(&chip));
  headless.repaintAll();

  X11WindowHost x11(server.name.c_str(), 739, 511);
  ASSERT_TRUE(x11.isValid());
  CFrame* xf = new CFrame(CRect(0, 0, 739, 511), static_cast<CFrameHost*>(&x11), nullptr);
  xf->addView(new Scene(&chip));
  // Wait for the window to be mapped (its first expose), then paint everything.
  Display* d = XOpenDisplay(server.name.c_str());
  ASSERT_NE(d, nullptr);
  for (const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
       std::chrono::steady_clock::now() < limit;) {
    x11.processEvents();
    XWindowAttributes attr;
    XGetWindowAttributes(d, static_cast<Window>(x11.getWindow()), &attr);
    if (attr.map_state == IsViewable) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  x11.repaintAll();
  // The capture uses another connection, and the server keeps no order between connections, so the
  // painting has to be finished there first.
  x11.sync();
  XImage* shot = XGetImage(d, static_cast<Window>(x11.getWindow()), 0, 0, 739, 511, AllPlanes, ZPixmap);
  ASSERT_NE(shot, nullptr);
  int differing = 0;
  for (int y = 0; y < 511; ++y)
    for (int x = 0; x < 739; ++x) {
      // The pixel is read as 0xRRGGBB: the background (30, 60, 90) arrives as 0x1E3C5A.
      const unsigned long p = XGetPixel(shot, x, y);
      const CColor h = headless.pixel(x, y);
      const bool same = ((p >> 16) & 0xFF) == h.red && ((p >> 8) & 0xFF) == h.green && (p & 0xFF) == h.blue;
      // Counting gives one failure message instead of up to 377629.
      differing += !same;
    }
  XDestroyImage(shot);
  EXPECT_EQ(differing, 0);

  // Events the X server delivers reach the frame: a click, a double click, the wheel, an arrow.
  xf->removeAll();
  auto* clicks = new Clicks;
  xf->addView(clicks);
  const Window w = static_cast<Window>(x11.getWindow());
  // The time stamps are set by hand, so the gaps between clicks stay the same on a slow machine.
  auto send = [&](int type, unsigned int button, unsigned int state, Time time, int x = 50, int y = 50) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = d;
    e.xbutton.window = w;
    e.xbutton.button = button;
    e.xbutton.state = state;
    e.xbutton.time = time;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.same_screen = True;
    XSendEvent(d, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  };
  send(ButtonPress, Button1, 0, 1000);
  // X reports the state from just before an event, so a release still carries the mask of its own
  // button.
  send(ButtonRelease, Button1, Button1Mask, 1050);
  send(ButtonPress, Button1, 0, 1300, 53, 48);  // 300 ms and 3 pixels later: a double click
  send(ButtonRelease, Button1, Button1Mask, 1350);
  send(ButtonPress, Button1, 0, 2000);           // 700 ms later: a single click again
  send(ButtonRelease, Button1, Button1Mask, 2050);
  send(ButtonPress, Button1, Mod4Mask, 3000);    // Super-click: the right button
  send(ButtonRelease, Button1, Mod4Mask | Button1Mask, 3050);
  // X reports the wheel as buttons 4 (up) and 5 (down): one up and two down add up to -1.
  send(ButtonPress, 4, 0, 4000);
  send(ButtonPress, 5, 0, 4100);
  send(ButtonPress, 5, 0, 4200);
  XEvent key{};
  key.xkey.type = KeyPress;
  key.xkey.display = d;
  key.xkey.window = w;
  // Key events carry key codes, not symbols, so the code is looked up in the server's own keymap.
  key.xkey.keycode = XKeysymToKeycode(d, XK_Left);
  key.xkey.same_screen = True;
  XSendEvent(d, w, False, KeyPressMask, &key);
  // Pushes the buffered events out to the server; without it the loop below could wait for events
  // never sent.
  XSync(d, False);
  // The key was sent last: once it came, every event before it came too.
  for (const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
       clicks->keys.empty() && std::chrono::steady_clock::now() < limit;) {
    x11.processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Seven presses were sent but four are expected, as the three wheel presses must not count as
  // clicks.
  EXPECT_EQ(clicks->buttons, (std::vector<long>{kLButton, kLButton | kDoubleClick, kLButton, kRButton | kApple}));
  EXPECT_EQ(clicks->wheel, -1.0f);
  EXPECT_EQ(clicks->keys, (std::vector<int>{VKEY_LEFT}));
  // The frames were given hosts and a bitmap that are locals of this test, so they are deleted
  // before those go out of scope.
  delete xf;
  delete hf;
  XCloseDisplay(d);
}

}  // namespace
