// plexima-host edit driven as a person would drive it: on a private X server the test presses on
// a library entry of the live window with synthetic X input, drags it onto a slot's knob and
// releases, drags the dry/wet fader, closes the window and reads the state the host saved into
// a fresh plug-in object. The ways it ends besides closing: a stop at any moment of its start
// (while its view is built too), its window destroyed by another client, its display lost, each
// also with the file chooser open, and with its output into a pipe without a reader. A notice of
// the open window shows as a box over it, which ends with it; the file chooser stands over it
// too and comes back to the front at a click on it; the window names itself. A state that cannot
// be saved where it was asked for when the editor ends is kept where the line says, never in
// another user's home (root run with their HOME); one that took the older state's place there
// but could not be synced is said so, and kept nowhere else.

#include <alsa/asoundlib.h>
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "corefoundation/CFSpawn.h"
#include "host/HostProgramTest.h"
#include "support/FatRootFolder.h"
#include "support/FileMark.h"
#include "support/LoopDisk.h"
#include "uniclient/UniClientFixture.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Waits for condition, checking every 20 ms, for at most the given time; answers the last check.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A mono 32-bit float WAV of the samples at the rate.
::testing::AssertionResult writeMonoWav(const std::string& path, const std::vector<float>& samples, int rate = 44100)
{
    host::AudioWriter writer;
    std::string error;
    if (!writer.open(path, rate, 1, SF_FORMAT_FLOAT, samples.size(), error) || !writer.write(samples.data(), samples.size()) ||
        !writer.finish(error))
        return ::testing::AssertionFailure() << "cannot write '" << path << "': " << error;
    return ::testing::AssertionSuccess();
}

// A child process started with an argument vector (never a shell) in this process's environment
// with the entries given ("NAME=VALUE" set, "NAME" taken away), its output in a file (its
// standard error in another when one is named) or into descriptors (a pipe); it is killed and
// reaped if still running at the end.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& output,
          const std::string& errors = std::string())
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errors.empty())
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        start(args, extraEnv, actions);
        posix_spawn_file_actions_destroy(&actions);
    }
    Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int output, int errors)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
        start(args, extraEnv, actions);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (!running())
            return;
        kill(pid, SIGTERM);
        if (waitExit(std::chrono::seconds(10)) < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    bool started() const { return pid > 0; }
    pid_t id() const { return pid; }
    void signal(int number) const
    {
        if (pid > 0)
            kill(pid, number);
    }
    bool running()
    {
        if (pid <= 0 || exited)
            return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        return true;
    }
    // The exit status once it ended within the limit; -1 when it did not.
    int waitExit(std::chrono::seconds limit)
    {
        waitFor([&] { return !running(); }, limit);
        return exited ? exitStatus : -1;
    }

private:
    void start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
               const posix_spawn_file_actions_t& actions)
    {
        // An entry without "=" takes the variable of that name away.
        std::vector<std::string> env;
        std::copy_if(extraEnv.begin(), extraEnv.end(), std::back_inserter(env),
                     [](const std::string& extra) { return extra.find('=') != std::string::npos; });
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            bool replaced = false;
            for (const std::string& extra : extraEnv) {
                const std::string name = extra.substr(0, extra.find('=')) + "=";
                replaced = replaced || entry.compare(0, name.size(), name) == 0;
            }
            if (!replaced)
                env.push_back(entry);
        }
        std::vector<char*> argv, envp;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        // The signals a user stops it with keep their default actions, whatever the runner ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&defaults, number);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
            pid = 0;
        posix_spawnattr_destroy(&attributes);
    }

    pid_t pid = 0;
    bool exited = false;
    int exitStatus = -1;
};

// A private X server on a display it picks itself; ready once it wrote the display's number.
class PrivateXServer {
public:
    explicit PrivateXServer(const std::string& folder)
    {
        // Only the server keeps the pipe's write end; its read end stays here.
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        fcntl(fds[1], F_SETFD, 0);
        const std::string fd = std::to_string(fds[1]);
        server = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
            std::vector<std::string>{}, folder + "/xvfb.log");
        close(fds[1]);
        std::string number;
        char c = 0;
        // The server writes the number and a newline once it takes connections.
        while (server->started() && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            name = ":" + number;
    }
    bool ready() const { return !name.empty(); }
    std::string name;

private:
    std::unique_ptr<Child> server;
};

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The top-level window with the given title, or 0.
Window findWindow(Display* display, const char* title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The window's pixels as 0x00RRGGBB words, row by row.
std::vector<uint32_t> grab(Display* display, Window window, int width, int height)
{
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return pixels;
}

bool writePng(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// A press and release of the left button at a point of the window, as a person clicks.
void click(Display* display, Window window, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XSync(display, False);
}

// Closing a window as a window manager does.
void closeWindow(Display* display, Window window)
{
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
}

// A window's one 32-bit property (a window or a process id), 0 when it has none.
unsigned long cardinalProperty(Display* display, Window window, const char* name, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 32 && count == 1)
            value = *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    return value;
}

// Whether a process has ended (a zombie waiting for its reaper counts as ended).
bool processGone(pid_t pid)
{
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    return kill(pid, 0) != 0 || (name != std::string::npos && stat.compare(name, 3, ") Z") == 0);
}

// Whether two equal-sized areas of a picture, at leftA and leftB on the same rows, differ.
bool areasDiffer(const std::vector<uint32_t>& picture, int width, int leftA, int leftB, int areaWidth, int top,
                 int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < areaWidth; ++x) {
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
            if (picture[row + static_cast<size_t>(leftA + x)] != picture[row + static_cast<size_t>(leftB + x)])
                return true;
        }
    return false;
}

std::vector<int> slotTypes(OTUniClient& plugin)
{
    std::vector<int> types;
    for (int s = 0; s < 8; ++s)
        types.push_back(plugin.getSlot(s).getEffect() ? plugin.getSlot(s).getEffect()->type : -1);
    return types;
}

bool saveChunk(OTUniClient& plugin, const std::string& path)
{
    void* data = nullptr;
    const VstInt32 size = plugin.getChunk(&data);
    if (size <= 0 || !data)
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), size);
    return static_cast<bool>(out);
}

// Whether a file holds a whole state: a fresh plug-in object takes it.
bool loadsAsState(const std::string& path)
{
    std::string bytes = fileText(path);
    OTUniClient fresh(TestHost::callback, false);
    return !bytes.empty() && fresh.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size())) == 1;
}

constexpr int kWidth = 739;
constexpr int kHeight = 511;
constexpr const char* kReadyLine = " open\n";

bool printedReadyLine(const std::string& log) { return fileText(log).find(kReadyLine) != std::string::npos; }

// The window the ready line names.
Window windowOf(const std::string& log)
{
    const std::string text = fileText(log);
    const size_t at = text.find("window 0x");
    return at == std::string::npos ? 0 : static_cast<Window>(std::stoul(text.substr(at + 9), nullptr, 16));
}

// Waits for the host's ready line (under the sanitizers and a loaded machine start-up takes
// long); a failure with its output when it ended first.
::testing::AssertionResult becameReady(Child& host, const std::string& log)
{
    waitFor([&] { return printedReadyLine(log) || !host.running(); }, std::chrono::seconds(300));
    if (host.running() && printedReadyLine(log))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << fileText(log);
}

using DisplayConnection = std::unique_ptr<Display, int (*)(Display*)>;
DisplayConnection connectTo(const PrivateXServer& server)
{
    return DisplayConnection(XOpenDisplay(server.name.c_str()), XCloseDisplay);
}

// Each test's own settings folder and X server (skipped, failed on CI, without Xvfb) and, first
// on the edit command's path, a stand-in for the desktop's dialog program: the boxes of the
// window's notices are recorded instead of covering the window the test drives. The stand-in
// prints the warnings the real one prints without a settings service, appends its argument
// vector (a line each, then "---") to the file `boxes` and closes at once.
class EditWindowDrag : public ::testing::Test {
protected:
    // A program the test needs: without it the test is skipped, and fails on CI.
    void need(const char* program, const char* package)
    {
        if (onPath(program))
            return;
        if (std::getenv("CI"))
            FAIL() << program << " is missing (Debian package " << package << ")";
        GTEST_SKIP() << program << " is missing";
    }
    bool lacksAProgram() const { return IsSkipped() || HasFatalFailure(); }
    void SetUp() override
    {
        need("Xvfb", "xvfb");
        if (lacksAProgram())
            return;
        server = std::make_unique<PrivateXServer>(folder);
        ASSERT_TRUE(server->ready()) << fileText(folder + "/xvfb.log");
        std::filesystem::create_directories(bin);
        std::ofstream(bin + "/zenity") << "#!/bin/sh\n"
                                          "echo '(zenity:7): dconf-WARNING **: failed to commit changes to dconf' >&2\n"
                                          "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo ---; } >> '"
                                       << boxes << "'\n";
        std::filesystem::permissions(bin + "/zenity", std::filesystem::perms::owner_all);
    }
    // The stand-in instead lets the file chooser stay open until it is ended, as it is while a
    // person has not answered yet: it writes its process id to `choosers` and becomes a sleep
    // (one process, as the real chooser is).
    void letTheChooserStayOpen()
    {
        std::ofstream(bin + "/zenity") << "#!/bin/sh\n"
                                          "case \"$1\" in --file-selection) echo $$ >> '"
                                       << choosers << "'; exec sleep 600;; esac\n";
        std::filesystem::permissions(bin + "/zenity", std::filesystem::perms::owner_all);
    }
    // The first chooser's process id, 0 before one started.
    pid_t chooser() const
    {
        std::ifstream in(choosers);
        pid_t pid = 0;
        return in >> pid ? pid : 0;
    }
    // PRESET's name opens its menu, whose "Save Preset" opens the chooser; waits for it.
    ::testing::AssertionResult openSavePanel(Display* display, Window window, const std::string& log)
    {
        click(display, window, 370, 30);
        click(display, window, 330, 64);
        if (waitFor([&] { return chooser() > 0; }, std::chrono::seconds(120)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << fileText(log);
    }
    // A chooser the host failed to end does not outlive the test; the record is emptied.
    void endChooserLeftOpen()
    {
        const pid_t left = chooser();
        if (left > 0 && fileText("/proc/" + std::to_string(left) + "/cmdline").rfind("sleep", 0) == 0)
            kill(left, SIGKILL);
        std::filesystem::remove(choosers);
    }
    void TearDown() override { endChooserLeftOpen(); }
    // Starts the edit command with the given arguments and waits for its ready line.
    ::testing::AssertionResult openEditor(std::unique_ptr<Child>& host, std::vector<std::string> arguments,
                                          const std::string& log, const std::vector<std::string>& environment)
    {
        arguments.insert(arguments.begin(), {PLEXIMA_HOST_PROGRAM, "edit"});
        host = std::make_unique<Child>(arguments, environment, log);
        if (!host->started())
            return ::testing::AssertionFailure() << "the edit command did not start";
        return becameReady(*host, log);
    }
    // The edit command's environment besides this process's.
    std::vector<std::string> hostEnvironment() const
    {
        const char* path = std::getenv("PATH");
        return {"DISPLAY=" + server->name, "PATH=" + bin + ":" + (path ? path : "")};
    }

    IsolatedSettings settings;
    const std::string folder = settings.path();
    const std::string bin = folder + "/bin", boxes = folder + "/boxes", choosers = folder + "/choosers";
    std::unique_ptr<PrivateXServer> server;
};

// A viewable window transient for the editor's among the children of parent (and, levels > 1,
// theirs: a window manager's frames), its attributes in area; 0 when there is none.
Window transientOf(Display* display, Window window, Window parent, int levels, XWindowAttributes& area)
{
    Window root = 0, above = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window dialog = 0;
    if (!XQueryTree(display, parent, &root, &above, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !dialog; ++i) {
        Window owner = 0;
        if (XGetTransientForHint(display, children[i], &owner) && owner == window &&
            XGetWindowAttributes(display, children[i], &area) && area.map_state == IsViewable)
            dialog = children[i];
        else if (levels > 1)
            dialog = transientOf(display, window, children[i], levels - 1, area);
    }
    if (children)
        XFree(children);
    return dialog;
}

// Whether a viewable top-level window transient for the editor's (at 0,0 without a window
// manager) stands centred over it; the dialog, its size and place.
bool centredDialog(Display* display, Window window, Window& dialog, XWindowAttributes& area, int& left, int& top)
{
    dialog = transientOf(display, window, DefaultRootWindow(display), 1, area);
    Window child = 0;
    if (!dialog || !XTranslateCoordinates(display, dialog, DefaultRootWindow(display), 0, 0, &left, &top, &child))
        return false;
    return std::abs(left + area.width / 2 - kWidth / 2) <= 1 && std::abs(top + area.height / 2 - kHeight / 2) <= 1;
}

// The root's child that holds a window (itself, or a window manager's frame around it).
Window topLevel(Display* display, Window w)
{
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
}

// Whether window a stands above window b (their top-level windows among the root's children).
bool standsAbove(Display* display, Window a, Window b)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    a = topLevel(display, a);
    b = topLevel(display, b);
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    // Bottom first.
    const std::vector<Window> order(children, children + count);
    if (children)
        XFree(children);
    const auto at = [&](Window w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    return at(a) < static_cast<long>(order.size()) && at(b) < static_cast<long>(order.size()) && at(a) > at(b);
}

// The editor's window once it is mapped (waiting up to the limit); 0 when it is not.
Window viewableWindow(Display* display, std::chrono::seconds limit = std::chrono::seconds(120))
{
    Window window = 0;
    waitFor(
        [&] {
            window = findWindow(display, "Plexima");
            XWindowAttributes attributes;
            return window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
        },
        limit);
    return window;
}

// Moves the pointer to a point of the window, giving the editor a moment to take it.
void movePointer(Display* display, Window window, int x, int y)
{
    int originX = 0, originY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), originX + x, originY + y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

// An expose of the whole window: the server paints the window's background (magenta here, black
// as the editor made it) and the editor paints its picture over it. Whether it did within two
// minutes; the picture then.
bool repaintsAnExpose(Display* display, Window window, std::vector<uint32_t>& after)
{
    auto magentaPixels = [](const std::vector<uint32_t>& picture) {
        return std::count(picture.begin(), picture.end(), 0xFF00FFu);
    };
    const std::vector<uint32_t> before = grab(display, window, kWidth, kHeight);
    XSetWindowBackground(display, window, 0xFF00FF);
    XClearArea(display, window, 0, 0, 0, 0, True);
    XSync(display, False);
    return waitFor(
        [&] {
            after = grab(display, window, kWidth, kHeight);
            return magentaPixels(after) <= magentaPixels(before);
        },
        std::chrono::seconds(120));
}

TEST_F(EditWindowDrag, LibraryDropOnASlotAndFaderDragReachTheSavedState)
{
    // The window opens on a state of known engines: a fresh plug-in's.
    const std::string initialState = folder + "/initial.state";
    const std::string savedState = folder + "/saved.state";
    std::vector<int> before;
    {
        OTUniClient plugin(TestHost::callback, false);
        ASSERT_TRUE(saveChunk(plugin, initialState));
        before = slotTypes(plugin);
    }
    // Slot 5 (second row, second column), which a fresh plug-in starts with Slicearranger (type
    // 17) as every slot, gets the library's first entry: Pattern Delay, type 20.
    const int slot = 5;
    const int entry = 0;
    constexpr int kPatternDelay = 20;
    ASSERT_EQ(before[slot], 17);

    const std::string log = folder + "/host.log";
    Child host({PLEXIMA_HOST_PROGRAM, "edit", "--state", initialState, "--save-state", savedState},
               hostEnvironment(), log);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(becameReady(host, log));

    const DisplayConnection connection = connectTo(*server);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));
    const Window window = viewableWindow(display);
    ASSERT_NE(window, 0u);
    auto moveTo = [&](int x, int y) { movePointer(display, window, x, y); };

    // From the middle of the entry's handle to the middle of slot 5's large knob, in steps.
    const int entryLeft = 8 + 104 * (entry / 12);
    const int entryTop = 93 + 32 * (entry % 12);
    const int fromX = (entryLeft + 15 + entryLeft + 137) / 2;
    const int fromY = entryTop + 30;
    const int knobLeft = 259 + 120 * (slot % 4);
    const int toX = knobLeft + 50;
    const int toY = 398 + 50;
    moveTo(fromX, fromY);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XSync(display, False);
    const int steps = 12;
    for (int k = 1; k <= steps; ++k)
        moveTo(fromX + (toX - fromX) * k / steps, fromY + (toY - fromY) * k / steps);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    moveTo(toX + 3, toY + 3);

    // The dry/wet fader (296 to 445) follows the pointer: pressed near its right end and
    // dragged to 37 pixels from its left edge.
    moveTo(440, 54);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    for (int x = 430; x >= 333; x -= 16)
        moveTo(x, 55);
    moveTo(333, 55);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    moveTo(333, 80);

    // The slot's cassette then shows another engine than its neighbour's, which held the same
    // one. The sanitizer trees run the host without the artwork: there the window stays dark.
    std::vector<uint32_t> after = grab(display, window, kWidth, kHeight);
    ASSERT_EQ(before[slot], before[slot - 1]);
    const bool artwork = std::any_of(after.begin(), after.end(), [&](uint32_t p) { return p != after[0]; });
    if (artwork) {
        const int cassetteLeft = 259 + 120 * (slot % 4);
        EXPECT_TRUE(waitFor(
            [&] {
                after = grab(display, window, kWidth, kHeight);
                return areasDiffer(after, kWidth, cassetteLeft, cassetteLeft - 120, 98, 306, 330);
            },
            std::chrono::seconds(120)))
            << "the slot's cassette was not redrawn after the drop";
    }
    const std::string png = "edit-window-drag.png";
    ASSERT_TRUE(writePng(after, kWidth, kHeight, png));
    std::cout << "screenshot " << png << std::endl;

    closeWindow(display, window);
    ASSERT_EQ(host.waitExit(std::chrono::seconds(120)), 0) << fileText(log);

    const std::string bytes = fileText(savedState);
    ASSERT_FALSE(bytes.empty()) << fileText(log);
    OTUniClient fresh(TestHost::callback, false);
    std::vector<char> copy(bytes.begin(), bytes.end());
    ASSERT_EQ(fresh.setChunk(copy.data(), static_cast<VstInt32>(copy.size())), 1);
    const std::vector<int> saved = slotTypes(fresh);
    for (int s = 0; s < 8; ++s) {
        if (s == slot)
            EXPECT_EQ(saved[s], kPatternDelay) << "slot " << s;
        else
            EXPECT_EQ(saved[s], before[s]) << "slot " << s;
    }
    EXPECT_NEAR(fresh.getParameter(9), 37.0f / 149.0f, 1e-4f);
}

// A stop at any moment of the start, from the first milliseconds to the open window, ends the
// editor by itself: SIGINT, SIGTERM and SIGHUP with exit status 0 and the whole state, or (before
// the command took them) by the signal with no file. Once the window was open the state is always
// there, and a window is shown only by an editor that goes on to say it is ready. Runs go in
// parallel batches, as a loaded machine starts them.
TEST_F(EditWindowDrag, AStopAtAnyMomentEndsItWithTheStateWholeOrNone)
{
#if defined(__SANITIZE_ADDRESS__)
    const int runs = 16;
#else
    const int runs = 40;
#endif
    const int batch = 8;
    constexpr int kAfterReady = -1;
    // Every window shown on the server is seen.
    const DisplayConnection connection = connectTo(*server);
    ASSERT_NE(connection.get(), nullptr);
    XSelectInput(connection.get(), DefaultRootWindow(connection.get()), SubstructureNotifyMask);
    XSync(connection.get(), False);
    int shown = 0, ready = 0;
    struct Run {
        int signal = 0;
        int delayMs = 0;  // after the start, or kAfterReady
        std::string folder;
        std::unique_ptr<Child> host;
        Clock::time_point due;
        bool sent = false;
    };
    for (int first = 0; first < runs; first += batch) {
        std::vector<Run> batchRuns;
        for (int i = first; i < std::min(runs, first + batch); ++i) {
            // Every fifth run waits for the window; the others spread over the first 300 ms.
            const int signals[] = {SIGTERM, SIGINT, SIGTERM, SIGHUP};
            Run run;
            run.signal = signals[i % 4];
            run.delayMs = i % 5 == 4 ? kAfterReady : 300 * i / runs;
            run.folder = folder + "/run" + std::to_string(i);
            std::filesystem::create_directories(run.folder);
            batchRuns.push_back(std::move(run));
        }
        for (Run& run : batchRuns) {
            run.host = std::make_unique<Child>(
                std::vector<std::string>{PLEXIMA_HOST_PROGRAM, "edit", "--save-state", run.folder + "/state"},
                hostEnvironment(), run.folder + "/log");
            ASSERT_TRUE(run.host->started());
            run.due = Clock::now() + std::chrono::milliseconds(std::max(0, run.delayMs));
        }
        // Each signal goes at its moment (or once the ready line is out), then every run ends.
        ASSERT_TRUE(waitFor(
            [&] {
                bool allSent = true;
                for (Run& run : batchRuns) {
                    const bool ready =
                        run.delayMs != kAfterReady || printedReadyLine(run.folder + "/log") || !run.host->running();
                    if (!run.sent && ready && Clock::now() >= run.due) {
                        run.host->signal(run.signal);
                        run.sent = true;
                    }
                    allSent = allSent && run.sent;
                }
                return allSent;
            },
            std::chrono::seconds(300)));
        for (Run& run : batchRuns) {
            const std::string what = "signal " + std::to_string(run.signal) + " at " +
                                     (run.delayMs == kAfterReady ? "the ready line" : std::to_string(run.delayMs) + " ms");
            const int status = run.host->waitExit(std::chrono::seconds(120));
            const std::string log = fileText(run.folder + "/log");
            ASSERT_NE(status, -1) << what << ": still running\n" << log;
            const std::string state = run.folder + "/state";
            const bool saved = std::filesystem::exists(state);
            const bool opened = printedReadyLine(run.folder + "/log");
            ready += opened ? 1 : 0;
            if (status == 0) {
                EXPECT_TRUE(loadsAsState(state)) << what << "\n" << log;
            } else {
                EXPECT_EQ(status, 128 + run.signal) << what << "\n" << log;
                EXPECT_FALSE(saved) << what;
                EXPECT_FALSE(opened) << what << ": the window was open but the state not saved\n" << log;
            }
            // Nothing half-written stays behind.
            for (const auto& entry : std::filesystem::directory_iterator(run.folder))
                EXPECT_TRUE(entry.path().filename() == "state" || entry.path().filename() == "log")
                    << what << ": " << entry.path();
        }
    }
    XSync(connection.get(), False);
    while (XPending(connection.get()) > 0) {
        XEvent e;
        XNextEvent(connection.get(), &e);
        shown += e.type == MapNotify ? 1 : 0;
    }
    EXPECT_EQ(shown, ready) << "windows shown by editors that ended before they were ready";
}

namespace {

// A pipe whose buffer is full: a write to its write end waits until the read end is read.
::testing::AssertionResult fullPipe(int ends[2])
{
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return ::testing::AssertionFailure() << "pipe2: " << std::strerror(errno);
    const std::string filler(4096, 'x');
    while (write(ends[1], filler.data(), filler.size()) > 0) {
    }
    while (write(ends[1], filler.data(), 1) > 0) {
    }
    if (fcntl(ends[1], F_SETFL, 0) != 0)
        return ::testing::AssertionFailure() << "fcntl: " << std::strerror(errno);
    return ::testing::AssertionSuccess();
}

// What a child writes to the pipe read at readEnd (made non-blocking) until it has ended; the
// limit only catches a hang.
std::string readUntilEnd(Child& host, int readEnd)
{
    fcntl(readEnd, F_SETFL, O_NONBLOCK);
    std::string said;
    char piece[4096];
    waitFor(
        [&] {
            for (ssize_t n; (n = read(readEnd, piece, sizeof piece)) > 0;)
                said.append(piece, static_cast<size_t>(n));
            return !host.running();
        },
        std::chrono::seconds(120));
    for (ssize_t n; (n = read(readEnd, piece, sizeof piece)) > 0;)
        said.append(piece, static_cast<size_t>(n));
    return said;
}

}  // namespace

// A stop that comes once the command is under way, before it has a window, ends it with the
// state saved and without ever making a window: the stops are taken first of all, and the
// command looks for one before it makes its window. The moment is the command's own: the test
// sends the stop once it sees the state file opened (the stops are taken by then), and the lines
// said of the loaded state wait on a full standard output, before the window, until the stop
// was sent.
TEST_F(EditWindowDrag, AStopWhileItStartsEndsItWithTheStateSavedAndNoWindow)
{
    const std::string initialState = folder + "/initial.state";
    {
        OTUniClient plugin(TestHost::callback, false);
        ASSERT_TRUE(saveChunk(plugin, initialState));
    }
    const DisplayConnection connection = connectTo(*server);
    ASSERT_NE(connection.get(), nullptr);
    XSelectInput(connection.get(), DefaultRootWindow(connection.get()), SubstructureNotifyMask);
    XSync(connection.get(), False);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        const std::string log = folder + "/log" + std::to_string(signal), state = log + ".state";
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, initialState.c_str(), IN_OPEN), 0);
        int said[2];
        ASSERT_TRUE(fullPipe(said));
        const int errors = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(errors, 0);
        Child host({PLEXIMA_HOST_PROGRAM, "edit", "--state", initialState, "--save-state", state}, hostEnvironment(),
                   said[1], errors);
        close(said[1]);
        close(errors);
        ASSERT_TRUE(host.started());
        alignas(inotify_event) char event[sizeof(inotify_event) + 256];
        pollfd opened = {watch, POLLIN, 0};
        const bool seen = poll(&opened, 1, 300000) == 1 && read(watch, event, sizeof event) > 0;
        host.signal(signal);
        close(watch);
        // What the command said, past the pipe's filler.
        std::string output = readUntilEnd(host, said[0]);
        close(said[0]);
        output.erase(0, std::min(output.size(), output.find_first_not_of('x')));
        ASSERT_TRUE(seen) << fileText(log);
        ASSERT_EQ(host.waitExit(std::chrono::seconds(1)), 0) << fileText(log) << output;
        EXPECT_TRUE(loadsAsState(state)) << fileText(log);
        EXPECT_EQ(output.find(kReadyLine), std::string::npos) << output;
    }
    XSync(connection.get(), False);
    int windows = 0;
    while (XPending(connection.get()) > 0) {
        XEvent e;
        XNextEvent(connection.get(), &e);
        windows += e.type == CreateNotify || e.type == MapNotify ? 1 : 0;
    }
    EXPECT_EQ(windows, 0);
}

// A stop while the view is built (its images are read) ends the editor with the state saved and
// without ever showing the window. The moment is the editor's: one image is a FIFO, whose opening
// the test sees, and its standard error a full pipe, on which the notice of that image, still
// within the build, waits until the stop was sent.
TEST_F(EditWindowDrag, AStopWhileTheViewIsBuiltEndsItWithTheStateSavedAndNoWindow)
{
    const std::string art = folder + "/art", fifo = art + "/About BG.png";
    std::filesystem::create_directories(art);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> environment = hostEnvironment();
    environment.push_back("PLEXIMA_RESOURCES=" + art);
    int errors[2];
    ASSERT_TRUE(fullPipe(errors));
    const int output = open((folder + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(output, 0);
    const DisplayConnection connection = connectTo(*server);
    ASSERT_NE(connection.get(), nullptr);
    XSelectInput(connection.get(), DefaultRootWindow(connection.get()), SubstructureNotifyMask);
    XSync(connection.get(), False);

    const std::string state = folder + "/saved.state";
    Child host({PLEXIMA_HOST_PROGRAM, "edit", "--save-state", state}, environment, output, errors[1]);
    close(output);
    close(errors[1]);
    ASSERT_TRUE(host.started());
    // The FIFO opens for writing once the editor reads it.
    int image = -1;
    ASSERT_TRUE(waitFor([&] { return (image = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0 || !host.running(); },
                        std::chrono::seconds(300)));
    host.signal(SIGTERM);
    close(image);
    const std::string said = readUntilEnd(host, errors[0]);
    close(errors[0]);
    ASSERT_EQ(host.waitExit(std::chrono::seconds(1)), 0) << fileText(folder + "/log") << said;
    EXPECT_TRUE(loadsAsState(state)) << fileText(folder + "/log");
    EXPECT_FALSE(printedReadyLine(folder + "/log")) << fileText(folder + "/log");
    XSync(connection.get(), False);
    int shown = 0;
    while (XPending(connection.get()) > 0) {
        XEvent e;
        XNextEvent(connection.get(), &e);
        shown += e.type == MapNotify ? 1 : 0;
    }
    EXPECT_EQ(shown, 0);
}

// With the file chooser open (PRESET, then "Save Preset") the window is still drawn, and each way
// of ending the editor ends it at once as it does without the chooser: exit status 0 and the state
// saved (SIGQUIT: by the signal, nothing written), the chooser ended with it.
TEST_F(EditWindowDrag, EveryEndWithTheChooserOpenEndsItAtOnceWithTheStateSaved)
{
    letTheChooserStayOpen();
    enum class End { Signal, Close, Destroy, LoseDisplay };
    const struct {
        const char* what;
        End end;
        int signal;
    } ends[] = {{"SIGTERM", End::Signal, SIGTERM},
                {"SIGINT", End::Signal, SIGINT},
                {"SIGHUP", End::Signal, SIGHUP},
                {"SIGQUIT", End::Signal, SIGQUIT},
                {"closing the window", End::Close, 0},
                {"destroying the window (xdotool windowclose)", End::Destroy, 0},
                {"losing the display (xdotool windowkill)", End::LoseDisplay, 0}};
    const hosttest::NoCoreFiles noCore;
    for (const auto& end : ends) {
        SCOPED_TRACE(end.what);
        const std::string run = folder + "/run" + std::to_string(&end - ends);
        std::filesystem::create_directories(run);
        const std::string log = run + "/log", state = run + "/state";
        std::unique_ptr<Child> host;
        ASSERT_TRUE(openEditor(host, {"--save-state", state}, log, hostEnvironment()));
        const DisplayConnection connection = connectTo(*server);
        Display* display = connection.get();
        ASSERT_NE(display, nullptr);
        const Window window = windowOf(log);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(openSavePanel(display, window, log));
        const pid_t open = chooser();

        // An expose while the chooser is open is painted over.
        std::vector<uint32_t> after;
        EXPECT_TRUE(repaintsAnExpose(display, window, after)) << "the window was not redrawn while the chooser was open";
        if (&end == ends) {
            ASSERT_TRUE(writePng(after, kWidth, kHeight, "edit-chooser-open.png"));
            std::cout << "screenshot edit-chooser-open.png" << std::endl;
        }

        switch (end.end) {
        case End::Signal:
            host->signal(end.signal);
            break;
        case End::Close:
            closeWindow(display, window);
            break;
        case End::Destroy:
            XDestroyWindow(display, window);
            XSync(display, False);
            break;
        case End::LoseDisplay:
            XKillClient(display, window);
            XSync(display, False);
            break;
        }
        // The chooser stays open ten minutes unless the editor ends it.
        if (end.signal == SIGQUIT) {
            EXPECT_EQ(host->waitExit(std::chrono::seconds(120)), 128 + SIGQUIT) << fileText(log);
            EXPECT_FALSE(std::filesystem::exists(state));
        } else {
            EXPECT_EQ(host->waitExit(std::chrono::seconds(120)), 0) << fileText(log);
            EXPECT_TRUE(loadsAsState(state)) << fileText(log);
        }
        EXPECT_TRUE(waitFor([&] { return processGone(open); }, std::chrono::seconds(120))) << "the chooser was left open";
        const std::string output = fileText(log);
        if (end.end == End::LoseDisplay) {
            EXPECT_NE(output.find("plexima-host edit: the connection to X display '" + server->name + "' was lost"),
                      std::string::npos)
                << output;
        }
        EXPECT_EQ(output.find("X connection to"), std::string::npos) << output;
        endChooserLeftOpen();
    }
}

// A lost display (the server gone, the connection killed as xkill or xdotool windowkill does)
// ends the editor as a stop does: exit status 0, the state saved, one line of its own instead of
// Xlib's.
TEST_F(EditWindowDrag, ALostDisplayEndsItWithTheStateSavedAndALineOfItsOwn)
{
    const std::string log = folder + "/host.log", state = folder + "/saved.state";
    std::unique_ptr<Child> host;
    ASSERT_TRUE(openEditor(host, {"--save-state", state}, log, hostEnvironment()));
    const DisplayConnection connection = connectTo(*server);
    ASSERT_NE(connection.get(), nullptr);
    XKillClient(connection.get(), windowOf(log));
    XSync(connection.get(), False);

    ASSERT_EQ(host->waitExit(std::chrono::seconds(120)), 0) << fileText(log);
    const std::string output = fileText(log);
    EXPECT_TRUE(loadsAsState(state)) << output;
    EXPECT_NE(output.find("\nplexima-host edit: the connection to X display '" + server->name +
                          "' was lost; the editor ends\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("X connection to"), std::string::npos) << output;
}

// With its output and its errors into a pipe whose reader has gone (`edit 2>&1 | head -c 1`), the
// editor goes on as render does: a lost display, then a stop, each end it with exit status 0 and
// the state saved.
TEST_F(EditWindowDrag, APipeWithoutAReaderNeverCostsTheState)
{
    for (const bool loseDisplay : {true, false}) {
        SCOPED_TRACE(loseDisplay ? "the display lost" : "SIGTERM");
        const std::string state = folder + (loseDisplay ? "/lost.state" : "/stopped.state");
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        close(ends[0]);
        Child host({PLEXIMA_HOST_PROGRAM, "edit", "--save-state", state}, hostEnvironment(), ends[1], ends[1]);
        close(ends[1]);
        ASSERT_TRUE(host.started());
        const DisplayConnection connection = connectTo(*server);
        Display* display = connection.get();
        ASSERT_NE(display, nullptr);
        // No ready line to wait for: the window once it is shown.
        const Window window = viewableWindow(display, std::chrono::seconds(300));
        ASSERT_NE(window, 0u);
        if (loseDisplay) {
            XKillClient(display, window);
            XSync(display, False);
        } else {
            host.signal(SIGTERM);
        }
        EXPECT_EQ(host.waitExit(std::chrono::seconds(120)), 0);
        EXPECT_TRUE(loadsAsState(state));
    }
}

// The window names itself to window managers, task bars and tools: its title, its class and the
// process it belongs to.
TEST_F(EditWindowDrag, TheWindowNamesItself)
{
    need("xdotool", "xdotool");
    if (lacksAProgram())
        return;
    const std::string log = folder + "/host.log";
    std::unique_ptr<Child> host;
    ASSERT_TRUE(openEditor(host, {}, log, hostEnvironment()));
    const Window window = windowOf(log);
    const std::string found = folder + "/found";
    Child search({"xdotool", "search", "--class", "Plexima"}, {"DISPLAY=" + server->name}, found);
    ASSERT_EQ(search.waitExit(std::chrono::seconds(120)), 0) << fileText(found);
    EXPECT_EQ(fileText(found), std::to_string(window) + "\n");

    const DisplayConnection connection = connectTo(*server);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(display, window, &hint));
    EXPECT_STREQ(hint.res_name, "plexima");
    EXPECT_STREQ(hint.res_class, "Plexima");
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(cardinalProperty(display, window, "_NET_WM_PID", XA_CARDINAL), static_cast<unsigned long>(host->id()));
    EXPECT_EQ(findWindow(display, "Plexima"), window);
}

// A notice's box (the desktop's real dialog program) stands over the window even without a
// window manager, and ends with the editor.
TEST_F(EditWindowDrag, ANoticeBoxStandsOverTheWindowAndEndsWithIt)
{
    need("zenity", "zenity");
    if (lacksAProgram())
        return;
    // An image folder without images: the editor says so in a notice.
    const std::string art = folder + "/art";
    std::filesystem::create_directories(art);
    const char* path = std::getenv("PATH");
    const std::string log = folder + "/host.log";
    std::unique_ptr<Child> host;
    ASSERT_TRUE(openEditor(host, {}, log,
                           {"DISPLAY=" + server->name, "PATH=" + std::string(path ? path : ""), "PLEXIMA_RESOURCES=" + art}));
    const Window window = windowOf(log);
    const DisplayConnection connection = connectTo(*server);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);

    // The box: the viewable window that stands for the editor's.
    Window box = 0;
    XWindowAttributes boxArea{};
    int boxLeft = 0, boxTop = 0;
    auto centred = [&] { return centredDialog(display, window, box, boxArea, boxLeft, boxTop); };
    EXPECT_TRUE(waitFor(centred, std::chrono::seconds(120)))
        << "box " << box << " at " << boxLeft << "," << boxTop << " size " << boxArea.width << "x" << boxArea.height;
    ASSERT_NE(box, 0u);
    EXPECT_LE(boxArea.width, kWidth);
    EXPECT_LE(boxArea.height, kHeight);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    ASSERT_TRUE(writePng(grab(display, DefaultRootWindow(display), screenWidth, screenHeight), screenWidth, screenHeight,
                         "edit-box-over-window.png"));
    std::cout << "screenshot edit-box-over-window.png" << std::endl;
    const pid_t boxProgram = static_cast<pid_t>(cardinalProperty(display, box, "_NET_WM_PID", XA_CARDINAL));
    ASSERT_GT(boxProgram, 0);

    host->signal(SIGTERM);
    ASSERT_EQ(host->waitExit(std::chrono::seconds(120)), 0) << fileText(log);
    EXPECT_TRUE(waitFor([&] { return processGone(boxProgram); }, std::chrono::seconds(120))) << "the box outlived the editor";
}

// The file chooser (the desktop's real dialog program) belongs to the window as the boxes do: it
// stands centred over it, and a click on the window raised over it brings it back to the front,
// so that the refused click is seen to wait for the chooser.
TEST_F(EditWindowDrag, TheChooserStandsOverTheWindowAndAClickOnTheWindowBringsItBack)
{
    need("zenity", "zenity");
    if (lacksAProgram())
        return;
    const char* path = std::getenv("PATH");
    const std::string log = folder + "/host.log";
    std::unique_ptr<Child> host;
    ASSERT_TRUE(openEditor(host, {}, log, {"DISPLAY=" + server->name, "PATH=" + std::string(path ? path : "")}));
    const DisplayConnection connection = connectTo(*server);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    const Window window = viewableWindow(display);
    ASSERT_NE(window, 0u);
    // PRESET's name opens its menu, whose "Save Preset" opens the chooser.
    click(display, window, 370, 30);
    click(display, window, 330, 64);

    Window chooser = 0;
    XWindowAttributes area{};
    int left = 0, top = 0;
    EXPECT_TRUE(waitFor([&] { return centredDialog(display, window, chooser, area, left, top); }, std::chrono::seconds(120)))
        << "chooser " << chooser << " at " << left << "," << top << " size " << area.width << "x" << area.height << "\n"
        << fileText(log);
    ASSERT_NE(chooser, 0u);
    EXPECT_LE(area.width, kWidth);
    EXPECT_LE(area.height, kHeight);
    EXPECT_TRUE(standsAbove(display, chooser, window));
    const pid_t program = static_cast<pid_t>(cardinalProperty(display, chooser, "_NET_WM_PID", XA_CARDINAL));
    ASSERT_GT(program, 0);

    // The window raised over its chooser (as a click on it does under a window manager), then clicked.
    XRaiseWindow(display, window);
    XSync(display, False);
    ASSERT_TRUE(standsAbove(display, window, chooser));
    click(display, window, 6, 6);
    EXPECT_TRUE(waitFor([&] { return standsAbove(display, chooser, window); }, std::chrono::seconds(120)))
        << "the click did not bring the chooser to the front";

    host->signal(SIGTERM);
    ASSERT_EQ(host->waitExit(std::chrono::seconds(120)), 0) << fileText(log);
    EXPECT_TRUE(waitFor([&] { return processGone(program); }, std::chrono::seconds(120))) << "the chooser outlived the editor";
}

// Under a window manager the chooser stays over the window: the window activated (as a task bar
// does on a click) is not raised over its chooser, which would leave it refusing every click.
TEST_F(EditWindowDrag, UnderAWindowManagerTheChooserStaysOverTheWindow)
{
    need("zenity", "zenity");
    need("openbox", "openbox");
    if (lacksAProgram())
        return;
    const DisplayConnection connection = connectTo(*server);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    Child manager({"openbox"}, {"DISPLAY=" + server->name}, folder + "/openbox.log");
    ASSERT_TRUE(waitFor([&] { return cardinalProperty(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) != 0; },
                        std::chrono::seconds(120)))
        << fileText(folder + "/openbox.log");
    const char* path = std::getenv("PATH");
    const std::string log = folder + "/host.log";
    std::unique_ptr<Child> host;
    ASSERT_TRUE(openEditor(host, {}, log, {"DISPLAY=" + server->name, "PATH=" + std::string(path ? path : "")}));
    const Window window = windowOf(log);
    XWindowAttributes area{};
    ASSERT_TRUE(waitFor([&] { return XGetWindowAttributes(display, window, &area) && area.map_state == IsViewable; },
                        std::chrono::seconds(120)));
    click(display, window, 370, 30);
    click(display, window, 330, 64);
    Window chooser = 0;
    ASSERT_TRUE(waitFor([&] { return (chooser = transientOf(display, window, root, 3, area)) != 0; },
                        std::chrono::seconds(120)))
        << fileText(log);
    EXPECT_TRUE(standsAbove(display, chooser, window));

    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = window;
    activate.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 2;
    activate.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &activate);
    XSync(display, False);
    EXPECT_TRUE(waitFor([&] { return cardinalProperty(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW) == window; },
                        std::chrono::seconds(120)));
    EXPECT_TRUE(standsAbove(display, chooser, window)) << "the window was raised over its chooser";

    host->signal(SIGTERM);
    ASSERT_EQ(host->waitExit(std::chrono::seconds(120)), 0) << fileText(log);
}

// A window destroyed by another client (a window manager that went down, a kill tool) ends the
// editor as closing it does: exit status 0, the state saved, no X error.
TEST_F(EditWindowDrag, AWindowDestroyedFromOutsideEndsItWithTheStateSaved)
{
    const std::string log = folder + "/host.log", state = folder + "/saved.state";
    std::unique_ptr<Child> host;
    ASSERT_TRUE(openEditor(host, {"--save-state", state}, log, hostEnvironment()));

    const DisplayConnection connection = connectTo(*server);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    Window window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = findWindow(display, "Plexima")) != 0; }, std::chrono::seconds(120)));
    XDestroyWindow(display, window);
    XSync(display, False);

    ASSERT_EQ(host->waitExit(std::chrono::seconds(120)), 0) << fileText(log);
    const std::string output = fileText(log);
    EXPECT_TRUE(loadsAsState(state)) << output;
    EXPECT_EQ(output.find("X Error"), std::string::npos) << output;
    EXPECT_EQ(output.find("BadWindow"), std::string::npos) << output;
}

// Fills the disk of path's folder with a file at path until it takes no byte more, also once
// what it holds is on the disk (which gives back the room a file system set aside for writing it).
// full: what a write into a full disk meets there (fusefat's FAT answers "Operation not permitted").
::testing::AssertionResult fillDisk(const std::string& path, int full = ENOSPC)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0)
        return ::testing::AssertionFailure() << "cannot make '" << path << "': " << std::strerror(errno);
    const std::vector<char> block(size_t{1} << 20);
    int reason = 0;
    for (size_t size = block.size(); reason == 0 && size > 0;) {
        const ssize_t put = ::write(file, block.data(), size);
        if (put >= 0 || errno == EINTR)
            continue;
        reason = errno;
        // Full: once synced, a block at a time, until a synced disk takes none.
        if (reason == full && size > 4096 && ::fsync(file) == 0) {
            size = 4096;
            reason = 0;
        } else if (reason == full && ::fsync(file) == 0 && ::write(file, block.data(), 1) > 0) {
            reason = 0;
        }
    }
    ::close(file);
    if (reason != full)
        return ::testing::AssertionFailure() << "'" << path << "' stopped growing: " << std::strerror(reason);
    return ::testing::AssertionSuccess();
}

using hosttest::preloading;

using testsupport::fillRootFolderButAShortName;

// A folder mounted while alive: a tmpfs with the options given, or a file system in user space
// mounted by a program (its arguments, the folder last); ok tells whether it is.
class MountedFolder {
public:
    MountedFolder(const std::string& folder, const std::string& options) : at(folder)
    {
        std::filesystem::create_directories(at);
        ok = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    explicit MountedFolder(const std::vector<std::string>& program) : at(program.back())
    {
        std::filesystem::create_directories(at);
        pid_t pid = 0;
        if (CFSpawn::start(program, pid) != 0)
            return;
        const int status = CFSpawn::wait(pid);
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~MountedFolder()
    {
        if (ok)
            ::umount2(at.c_str(), MNT_DETACH);
    }
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;
    bool ok = false;

private:
    std::string at;
};

// A state that cannot be written where --save-state names it when the editor ends (its folder
// removed meanwhile, become an exFAT disk, which takes no such name, or marked append-only,
// which takes a new file but no rename; its FAT disk filled, or its root folder filled but for
// a short name; the older state there marked append-only or immutable) is kept where the user
// finds it: at that very path when a new file can still be made there (then saved as asked),
// beside it under a name its folder holds, else in the content folder, else in the home folder,
// never over a file there. The line says why (the folder's own reason, what marks the file there,
// a full disk; the name refused only where the folder holds a plain name as long), where the
// state went, and each place passed over and why, or why no place took it; the command fails
// unless the state is where it was asked, and no part of it is left under that name. A stop in
// the instant a taken name is tried ends it by that stop and takes no file it did not make.
TEST_F(EditWindowDrag, AStateThatCannotBeSavedAtTheEndIsKeptWhereTheLineSays)
{
    namespace fs = std::filesystem;
    const std::string home = folder + "/home", gone = folder + "/gone", session = folder + "/session";
    const std::string content = home + "/Documents/Orvik Tone/Plexima";
    // The settings name the content folder, whatever HOME says.
    ASSERT_TRUE(IsolatedSettings::store().setkeyvalue("firstuse", 1));
    ASSERT_TRUE(IsolatedSettings::store().setkeyvalue("contentpath", (content + "/").c_str()));
    enum class Change {
        FolderRemoved,
        ExfatMounted,
        AppendOnlyMarked,
        FilledAndAppendOnlyMarked,
        OlderStateAppendOnly,
        OlderStateImmutable,
        FatFilled,
        FatRootFilled,
        FilledBehindDeleteDeny
    };
    // The content folder: missing, an empty folder, one where an older state has the name, a
    // FIFO; the first two also on a FAT disk of its own (through fusefat, which makes no file
    // without a name, so that the state's file is made under its name there).
    enum class Content { Missing, Empty, OlderState, Fifo, EmptyOnFat, OlderStateOnFat };
    struct Case {
        const char* what;
        Change change;
        const char* name;  // the state's name in the session's folder
        Content content;   // the content folder, where an older state has the name
        const char* home;  // the editor's HOME; none: unset
        bool stopInTheFallback;  // a stop comes as the content folder's name is tried
        int status;
        std::string said;  // a part of what the command prints
        std::string kept;  // where the state is; empty: nowhere
    };
    const std::string missing = "No such file or directory", refused = "Operation not permitted";
    const auto cannotWrite = [&session](const std::string& name) {
        return "plexima-host edit: cannot write --save-state '" + session + "/" + name + "': ";
    };
    const auto savedTo = [](const std::string& kept) { return "; the session's state was saved to '" + kept + "' instead ("; };
    const std::string nowhere = "; the session's state could not be saved elsewhere either: ";
    const std::string noContentFolder = "the content folder '" + content + "': " + missing;
    const std::string longName = "the-whole-evening-with-every-slot-and-each-knob-as-played.state";
    const Case cases[] = {
        {"its folder removed, no content folder", Change::FolderRemoved, "take.state", Content::Missing, home.c_str(), false,
         1, cannotWrite("take.state") + missing + savedTo(home + "/take.state") + noContentFolder + "; edit --state ",
         home + "/take.state"},
        {"its folder removed, an older state in the content folder", Change::FolderRemoved, "take.state", Content::OlderState,
         home.c_str(), false, 1, cannotWrite("take.state") + missing + savedTo(content + "/take (2).state") + "edit --state ",
         content + "/take (2).state"},
        {"its folder removed, the content folder a FIFO", Change::FolderRemoved, "take.state", Content::Fifo, home.c_str(),
         false, 1,
         cannotWrite("take.state") + missing + savedTo(home + "/take.state") + "the content folder '" + content +
             "' is a FIFO, not a folder; edit --state ",
         home + "/take.state"},
        {"its folder removed, the home folder too", Change::FolderRemoved, "take.state", Content::Missing, gone.c_str(), false,
         1, cannotWrite("take.state") + missing + nowhere + noContentFolder + ", '" + gone + "/take.state': " + missing + "\n",
         ""},
        {"its folder removed, HOME unset", Change::FolderRemoved, "take.state", Content::Missing, nullptr, false, 1,
         cannotWrite("take.state") + missing + nowhere + noContentFolder + ", no home folder (HOME is not set)\n", ""},
        {"its folder removed, a stop as the older state's name is tried", Change::FolderRemoved, "take.state",
         Content::OlderState, home.c_str(), true, 128 + SIGUSR1, "", ""},
        {"its folder removed, a stop as the state's file is made in the content folder", Change::FolderRemoved,
         "take.state", Content::Empty, home.c_str(), true, 128 + SIGUSR1, "", ""},
        {"its folder removed, a stop as the older state's name is tried on a FAT disk", Change::FolderRemoved, "take.state",
         Content::OlderStateOnFat, home.c_str(), true, 128 + SIGUSR1, "", ""},
        {"its folder removed, a stop as the state's file is made on a FAT disk", Change::FolderRemoved, "take.state",
         Content::EmptyOnFat, home.c_str(), true, 128 + SIGUSR1, "", ""},
        {"its folder become an exFAT disk", Change::ExfatMounted, "take 1: final.state", Content::OlderState, home.c_str(),
         false, 1,
         cannotWrite("take 1: final.state") + missing + " (its folder cannot hold that name)" +
             savedTo(session + "/take 1_ final.state"),
         session + "/take 1_ final.state"},
        {"its folder marked append-only", Change::AppendOnlyMarked, "take.state", Content::OlderState, home.c_str(), false, 0,
         "saved state " + session + "/take.state (", session + "/take.state"},
        // Its full disk is not tried: no file is made there.
        {"its disk filled and its folder marked append-only", Change::FilledAndAppendOnlyMarked, "take.state",
         Content::OlderState, home.c_str(), false, 1,
         cannotWrite("take.state") + refused + " (its folder may only be added to)" + savedTo(content + "/take (2).state") +
             "'" + session + "/take.state': No space left on device; edit --state ",
         content + "/take (2).state"},
        {"the older state there marked append-only", Change::OlderStateAppendOnly, "take.state", Content::OlderState,
         home.c_str(), false, 1,
         cannotWrite("take.state") + refused + " (it may only be appended to)" + savedTo(content + "/take (2).state") +
             "edit --state ",
         content + "/take (2).state"},
        {"the older state there marked immutable", Change::OlderStateImmutable, "take.state", Content::OlderState,
         home.c_str(), false, 1,
         cannotWrite("take.state") + refused + " (it is immutable)" + savedTo(content + "/take (2).state") + "edit --state ",
         content + "/take (2).state"},
        // fusefat makes a new file on a full disk and refuses every write into it.
        {"its FAT disk filled", Change::FatFilled, "gig.state", Content::Empty, home.c_str(), false, 1,
         cannotWrite("gig.state") + refused + " (its disk is full)" + savedTo(content + "/gig.state") + "edit --state ",
         content + "/gig.state"},
        {"its FAT root folder filled but for a short name", Change::FatRootFilled, longName.c_str(), Content::Empty,
         home.c_str(), false, 1,
         cannotWrite(longName) + refused + " (its folder has no room left for a name that long)" +
             savedTo(content + "/" + longName) + "edit --state ",
         content + "/" + longName},
        // Behind bindfs --delete-deny nothing made there could be removed again: a full disk is
        // not tried at all.
        {"its disk filled behind a folder where nothing is removed", Change::FilledBehindDeleteDeny, "take.state",
         Content::OlderState, home.c_str(), false, 1,
         cannotWrite("take.state") + "No space left on device" + savedTo(content + "/take (2).state") + "edit --state ",
         content + "/take (2).state"},
    };
    std::string notRun;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        fs::create_directories(home);
        const bool contentOnFat = c.content == Content::EmptyOnFat || c.content == Content::OlderStateOnFat;
        const bool olderContent = c.content == Content::OlderState || c.content == Content::OlderStateOnFat;
        const bool contentFolder = contentOnFat || olderContent || c.content == Content::Empty;
        if (c.content != Content::Missing)
            fs::create_directories(fs::path(content).parent_path());
        if (contentFolder)
            fs::create_directories(content);
        std::optional<testsupport::LoopDisk> contentDisk;
        if (contentOnFat)
            contentDisk.emplace(folder + "/content.img", 16,
                                std::vector<std::string>{"/usr/sbin/mkfs.fat", "-F", "16", "-r", "16"},
                                std::vector<std::string>{"/usr/bin/fusefat", "-o", "rw+"}, content);
        if (contentDisk && !contentDisk->ok()) {
            notRun += std::string(notRun.empty() ? "" : "; ") + c.what + ": " + contentDisk->why();
            continue;
        }
        if (olderContent)
            std::ofstream(content + "/" + c.name) << "older";
        if (c.content == Content::Fifo) {
            ASSERT_EQ(::mkfifo(content.c_str(), 0600), 0) << std::strerror(errno);
        }
        const bool marked = c.change == Change::AppendOnlyMarked || c.change == Change::FilledAndAppendOnlyMarked ||
                            c.change == Change::OlderStateAppendOnly || c.change == Change::OlderStateImmutable;
        const bool fat = c.change == Change::FatFilled || c.change == Change::FatRootFilled;
        const bool olderThere = c.change == Change::OlderStateAppendOnly || c.change == Change::OlderStateImmutable;
        std::optional<testsupport::LoopDisk> disk;
        const bool denied = c.change == Change::FilledBehindDeleteDeny;
        if (marked)
            disk.emplace(folder + "/ext4.img", 16, std::vector<std::string>{"/usr/sbin/mkfs.ext4", "-q", "-F"},
                         std::vector<std::string>{"/usr/bin/mount", "-t", "ext4"}, session);
        else if (fat)
            disk.emplace(folder + "/fat.img", 16, std::vector<std::string>{"/usr/sbin/mkfs.fat", "-F", "16", "-r", "16"},
                         std::vector<std::string>{"/usr/bin/fusefat", "-o", "rw+"}, session);
        if (disk && !disk->ok()) {
            notRun += std::string(notRun.empty() ? "" : "; ") + c.what + ": " + disk->why();
            continue;
        }
        fs::create_directories(session);
        // A disk of 1 MiB (a tmpfs) reached through bindfs, undone before the disk.
        std::optional<MountedFolder> backing, deleteDeny;
        if (denied) {
            backing.emplace(folder + "/backing", "size=1m");
            if (backing->ok)
                deleteDeny.emplace(std::vector<std::string>{"/usr/bin/bindfs", "--delete-deny", folder + "/backing", session});
            if (!deleteDeny || !deleteDeny->ok) {
                notRun += std::string(notRun.empty() ? "" : "; ") + c.what + ": no tmpfs or bindfs mounted here";
                deleteDeny.reset();
                backing.reset();
                continue;
            }
        }
        const std::string log = folder + "/host.log", asked = session + "/" + c.name;
        if (olderThere)
            std::ofstream(asked) << "older";
        std::vector<std::string> environment = hostEnvironment();
        environment.push_back(c.home ? "HOME=" + std::string(c.home) : "HOME");
        if (c.stopInTheFallback) {
            for (const std::string& entry : preloading(PLEXIMA_STOP_IN_AN_EXCLUSIVE_OPEN))
                environment.push_back(entry);
            environment.push_back("PLEXIMA_TEST_STOP_SUFFIX=Plexima/" + std::string(c.name));
        }
        std::unique_ptr<Child> host;
        ASSERT_TRUE(openEditor(host, {"--save-state", asked}, log, environment));
        std::optional<testsupport::FileMark> mark;
        if (c.change == Change::FolderRemoved) {
            fs::remove_all(session);
        } else if (c.change == Change::AppendOnlyMarked || c.change == Change::FilledAndAppendOnlyMarked) {
            ASSERT_TRUE(c.change != Change::FilledAndAppendOnlyMarked || fillDisk(session + "/filler"));
            mark.emplace(session, FS_APPEND_FL);
            ASSERT_TRUE(mark->set) << std::strerror(errno);
        } else if (olderThere) {
            mark.emplace(asked, c.change == Change::OlderStateAppendOnly ? FS_APPEND_FL : FS_IMMUTABLE_FL);
            ASSERT_TRUE(mark->set) << std::strerror(errno);
        } else if (c.change == Change::FatFilled) {
            ASSERT_TRUE(fillDisk(session + "/filler", EPERM));
        } else if (denied) {
            ASSERT_TRUE(fillDisk(session + "/filler"));
        } else if (c.change == Change::FatRootFilled) {
            ASSERT_TRUE(fillRootFolderButAShortName(session));
        } else {
            disk.emplace(folder + "/exfat.img", 64, std::vector<std::string>{"/usr/sbin/mkfs.exfat"},
                         std::vector<std::string>{"/usr/sbin/mount.exfat-fuse"}, session);
            if (!disk->ok())
                notRun += std::string(notRun.empty() ? "" : "; ") + c.what + ": " + disk->why();
        }
        host->signal(SIGTERM);
        const int status = host->waitExit(std::chrono::seconds(120));
        const std::string output = fileText(log);
        mark.reset();
        if (disk && !disk->ok()) {
            fs::remove_all(session);
            continue;
        }
        EXPECT_EQ(status, c.status) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_TRUE(c.status != 0 || output.find("cannot write") == std::string::npos) << output;
        EXPECT_TRUE(c.kept.empty() || loadsAsState(c.kept)) << c.kept;
        EXPECT_TRUE(!olderContent || fileText(content + "/" + c.name) == "older") << "the older state was replaced or removed";
        if (contentFolder) {
            const auto entries = std::distance(fs::directory_iterator(content), fs::directory_iterator());
            EXPECT_EQ(entries, olderContent + (c.kept.rfind(content, 0) == 0))
                << "a file was left in the content folder, or the older state removed";
        }
        if (olderThere) {
            EXPECT_EQ(fileText(asked), "older");
        } else if (c.kept != asked) {
            EXPECT_FALSE(fs::exists(asked)) << "a part of the state was left under its name";
        }
        deleteDeny.reset();
        backing.reset();
        disk.reset();
        fs::remove_all(session);
    }
    if (!notRun.empty())
        GTEST_SKIP() << "not run: " << notRun;
}

// Root run with another user's HOME (sudo -E) whose state cannot be saved as asked keeps it in
// root's own home, never in theirs as a file of root's: their content folder and home are said
// passed over.
TEST_F(EditWindowDrag, AStateRootCannotSaveIsKeptInItsOwnHomeNotInAnotherUsers)
{
    namespace fs = std::filesystem;
    const passwd* user = ::getpwuid(::geteuid());
    if (::geteuid() != 0 || !user || !fs::is_directory(user->pw_dir))
        GTEST_SKIP() << "gives the home to another user and a home of its own to root, which needs root";
    constexpr uid_t kOther = 65534;
    const std::string home = folder + "/theirs", own = folder + "/own", session = folder + "/session";
    const std::string content = home + "/Documents/Orvik Tone/Plexima", ownHome = user->pw_dir;
    ASSERT_TRUE(IsolatedSettings::store().setkeyvalue("firstuse", 1));
    ASSERT_TRUE(IsolatedSettings::store().setkeyvalue("contentpath", (content + "/").c_str()));
    fs::create_directories(content);
    for (fs::path step = content; step.string().size() >= home.size(); step = step.parent_path())
        ASSERT_EQ(::chown(step.c_str(), kOther, kOther), 0) << step;
    fs::create_directories(own);
    fs::create_directories(session);
    const std::string log = folder + "/host.log", asked = session + "/take.state";
    std::vector<std::string> environment = hostEnvironment();
    environment.push_back("HOME=" + home);
    // Root's own home is the test's folder, in a mount namespace of the host's own.
    auto host = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                                 "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"", own, ownHome,
                                 PLEXIMA_HOST_PROGRAM, "edit", "--save-state", asked},
        environment, log);
    ASSERT_TRUE(host->started());
    ASSERT_TRUE(becameReady(*host, log));
    fs::remove_all(session);
    host->signal(SIGTERM);
    EXPECT_EQ(host->waitExit(std::chrono::seconds(120)), 1);
    const std::string output = fileText(log);
    EXPECT_NE(output.find("plexima-host edit: cannot write --save-state '" + asked +
                          "': No such file or directory; the session's state was saved to '" + ownHome +
                          "/take.state' instead (the content folder '" + content + "' is another user's, '" + home +
                          "' (HOME) is another user's; edit --state "),
              std::string::npos)
        << output;
    EXPECT_TRUE(loadsAsState(own + "/take.state")) << output;
    std::vector<std::string> theirs;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        theirs.push_back(entry.path().string());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(theirs, (std::vector<std::string>{home + "/Documents", home + "/Documents/Orvik Tone", content}));
}

// A state kept at the very path asked when the editor ends (its folder marked append-only
// during the session, which takes a new file but not the rename a save ends with) is there
// whole or not at all after a power cut at any step of making it on an ext4 disk: once the file
// is made, after its first write, once it is synced, once it has its name.
TEST_F(EditWindowDrag, APowerCutAsTheStateIsKeptAtItsPathLeavesItWholeOrAbsent)
{
    namespace fs = std::filesystem;
    const std::string session = folder + "/session", home = folder + "/home", asked = session + "/take.state";
    for (const char* step : {"create", "write", "sync", "link"}) {
        SCOPED_TRACE(step);
        fs::remove_all(home);
        fs::create_directories(home);
        std::optional<testsupport::LoopDisk> disk;
        disk.emplace(folder + "/ext4.img", 16, std::vector<std::string>{"/usr/sbin/mkfs.ext4", "-q", "-F"},
                     std::vector<std::string>{"/usr/bin/mount", "-t", "ext4"}, session);
        if (!disk->ok())
            GTEST_SKIP() << disk->why();
        const std::string log = folder + "/host.log";
        std::vector<std::string> environment = preloading(PLEXIMA_CUT_POWER_AS_A_FILE_IS_MADE);
        for (const std::string& entry : hostEnvironment())
            environment.push_back(entry);
        environment.push_back("HOME=" + home);
        environment.push_back("PLEXIMA_TEST_CUT_PATH=" + asked);
        environment.push_back("PLEXIMA_TEST_CUT_AFTER=" + std::string(step));
        std::unique_ptr<Child> host;
        ASSERT_TRUE(openEditor(host, {"--save-state", asked}, log, environment));
        {
            const testsupport::FileMark appendOnly(session, FS_APPEND_FL);
            ASSERT_TRUE(appendOnly.set) << std::strerror(errno);
            host->signal(SIGTERM);
            EXPECT_GE(host->waitExit(std::chrono::seconds(120)), 0);
        }
        const std::string output = fileText(log);
        EXPECT_NE(output.find("power cut after " + std::string(step) + "\n"), std::string::npos) << output;
        ASSERT_TRUE(disk->remount()) << disk->why();
        const testsupport::ReadBack kept(asked);
        EXPECT_TRUE(kept.absent() || (kept.error == 0 && loadsAsState(asked)))
            << (kept.error ? kept.failure("take.state") : "a state of " + std::to_string(kept.bytes.size()) + " bytes under its name");
        disk.reset();
        fs::remove_all(session);
    }
}

// A state that took the older state's place when the editor ends, but whose folder could not be
// synced after (a disk's write error, a network share's delayed one), is said to be there and
// what a power loss may do; it is kept nowhere else, which would say that it is not there, and
// the command fails.
TEST_F(EditWindowDrag, AStateWhoseFolderCannotBeSyncedAtTheEndIsSaidWrittenWhereItWasAskedAndNowhereElse)
{
#ifndef PLEXIMA_FAIL_A_SYNC_OR_CLOSE
    GTEST_SKIP() << "no library to fail a sync with";
#else
    namespace fs = std::filesystem;
    const std::string session = folder + "/session", home = folder + "/home", asked = session + "/take.state";
    fs::create_directories(session);
    fs::create_directories(home + "/Documents/Orvik Tone/Plexima");
    std::ofstream(asked) << "older";
    const std::string log = folder + "/host.log";
    std::vector<std::string> environment = preloading(PLEXIMA_FAIL_A_SYNC_OR_CLOSE);
    for (const std::string& entry : hostEnvironment())
        environment.push_back(entry);
    environment.push_back("HOME=" + home);
    environment.push_back("PLEXIMA_TEST_FAIL_CALL=folder-sync");
    environment.push_back("PLEXIMA_TEST_FAIL_PREFIX=" + session);
    std::unique_ptr<Child> host;
    ASSERT_TRUE(openEditor(host, {"--save-state", asked}, log, environment));
    host->signal(SIGTERM);
    EXPECT_EQ(host->waitExit(std::chrono::seconds(120)), 1);
    const std::string output = fileText(log);
    EXPECT_NE(output.find("plexima-host edit: --save-state '" + asked +
                          "' was written, but its folder could not be synced: a power loss may bring back the old file "
                          "(Input/output error)\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("cannot write"), std::string::npos) << output;
    EXPECT_TRUE(loadsAsState(asked)) << output;
    std::vector<std::string> states;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find("take") != std::string::npos)
            states.push_back(entry.path().string());
    EXPECT_EQ(states, std::vector<std::string>{asked}) << "the state was kept elsewhere too";
#endif
}

// The notice of an audio device that cannot play goes where the command's other notices go:
// standard error; standard output keeps the line scripts wait for.
TEST_F(EditWindowDrag, TheNoticeOfAMissingAudioDeviceGoesToStandardError)
{
    const std::string out = folder + "/out", err = folder + "/err";
    std::vector<std::string> environment = hostEnvironment();
    environment.push_back("PLEXIMA_ALSA_DEVICE=no-such-device");
    Child host({PLEXIMA_HOST_PROGRAM, "edit", "--play"}, environment, out, err);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(waitFor(
        [&] {
            return ((fileText(out) + fileText(err)).find("no audio device") != std::string::npos &&
                    fileText(out).find(" open\n") != std::string::npos) ||
                   !host.running();
        },
        std::chrono::seconds(300)));
    // Other notices may come first (the sanitizer trees have no images).
    EXPECT_NE(("\n" + fileText(err)).find("\nplexima-host edit: no audio device opened ('no-such-device': "), std::string::npos)
        << fileText(err);
    EXPECT_NE(fileText(out).find(" open\n"), std::string::npos) << fileText(out);
    EXPECT_EQ(fileText(out).find("no audio device"), std::string::npos) << fileText(out);
}

// With IN.wav and --tempo, as render takes them, --play loops the user's file instead of the
// demo: a 1 kHz sine, played through a fresh instance into ALSA's file device, comes out as that
// sine, at its level and frequency, across the loop's end.
TEST_F(EditWindowDrag, PlayLoopsTheFileTheUserNamesAtTheTempoGiven)
{
    constexpr int kRate = 44100;
    const std::string sine = folder + "/sine.wav", raw = folder + "/out.raw", log = folder + "/host.log";
    {
        std::vector<float> samples(kRate);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / kRate));
        ASSERT_TRUE(writeMonoWav(sine, samples, kRate));
    }
    std::vector<std::string> environment = hostEnvironment();
    environment.push_back("PLEXIMA_ALSA_DEVICE=file:FILE=" + raw + ",FORMAT=raw");
    std::unique_ptr<Child> host;
    ASSERT_TRUE(openEditor(host, {sine, "--tempo", "90", "--play"}, log, environment));
    // Stereo float frames: 1.5 s of them, once the loop has come round.
    const uintmax_t wanted = 3 * kRate / 2 * 2 * sizeof(float);
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(raw) && std::filesystem::file_size(raw) >= wanted; },
                        std::chrono::seconds(120)))
        << fileText(log);
    host->signal(SIGTERM);
    ASSERT_EQ(host->waitExit(std::chrono::seconds(120)), 0) << fileText(log);

    const std::string bytes = fileText(raw);
    ASSERT_GE(bytes.size(), wanted);
    std::vector<float> frames(bytes.size() / sizeof(float));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
    // From 0.5 s to 1.5 s, the loop's end at 1 s in the middle.
    double sum = 0.0;
    int crossings = 0;
    for (size_t i = kRate / 2; i < 3 * kRate / 2; ++i) {
        const float left = frames[2 * i], before = frames[2 * i - 2];
        sum += static_cast<double>(left) * left;
        crossings += (before < 0.0f) != (left < 0.0f) ? 1 : 0;
        ASSERT_NEAR(frames[2 * i + 1], left, 1e-6) << i;
    }
    EXPECT_NEAR(std::sqrt(sum / kRate), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(crossings, 2000, 4);
}

TEST_F(EditWindowDrag, AnArtFolderWithoutImagesIsToldInABoxOverTheWindowAndOnTheTerminal)
{
    const std::string art = folder + "/art";
    std::filesystem::create_directories(art);
    std::vector<std::string> environment = hostEnvironment();
    environment.push_back("PLEXIMA_RESOURCES=" + art);
    const std::string log = folder + "/host.log";
    Child host({PLEXIMA_HOST_PROGRAM, "edit"}, environment, log);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(waitFor([&] { return fileText(log).find(" open\n") != std::string::npos || !host.running(); },
                        std::chrono::seconds(300)));
    ASSERT_TRUE(host.running()) << fileText(log);
    ASSERT_TRUE(waitFor([&] { return fileText(boxes).find("---\n") != std::string::npos; }, std::chrono::seconds(120)))
        << fileText(log);

    std::vector<std::string> args;
    std::istringstream lines(fileText(boxes));
    for (std::string line; std::getline(lines, line) && line != "---";)
        args.push_back(line);
    const std::string text = fileText(log);
    const size_t at = text.find("window 0x");
    ASSERT_NE(at, std::string::npos) << text;
    const unsigned long window = std::stoul(text.substr(at + 9), nullptr, 16);
    ASSERT_EQ(args.size(), 6u) << fileText(boxes);
    EXPECT_EQ(args[0], "--info");
    EXPECT_EQ(args[1], "--title=Plexima");
    EXPECT_EQ(args[2].rfind("--text=", 0), 0u) << args[2];
    EXPECT_NE(args[2].find("\"" + art + "\""), std::string::npos) << args[2];
    EXPECT_EQ(args[5], "--attach=" + std::to_string(window));
    // The terminal keeps the notice's line, and nothing of the dialog program's.
    EXPECT_NE(text.find("[Plexima] " + args[2].substr(7) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("dconf"), std::string::npos) << text;
}

// The lines before the ready line, and those after it, of a log.
std::pair<std::string, std::string> splitAtReadyLine(const std::string& log)
{
    const std::string text = fileText(log);
    const size_t at = text.find("plexima-host edit: window 0x");
    return at == std::string::npos ? std::pair{text, std::string()} : std::pair{text.substr(0, at), text.substr(at)};
}

// The boxes the stand-in dialog program recorded, each its argument vector.
std::vector<std::vector<std::string>> recordedBoxes(const std::string& record)
{
    std::vector<std::vector<std::string>> boxes(1);
    std::istringstream lines(fileText(record));
    for (std::string line; std::getline(lines, line);) {
        if (line == "---")
            boxes.emplace_back();
        else
            boxes.back().push_back(line);
    }
    boxes.pop_back();
    return boxes;
}

// A default MIDI map the plug-in refuses as it starts, before there is a window, is said on the
// terminal then and shown in a box over the window once it is there, in the queue of the notes'
// boxes before the one the window's making gives (an image folder without images); the terminal
// has its line once, and the map is left as it is.
TEST_F(EditWindowDrag, ADefaultMidiMapRefusedAtTheStartIsShownInTheWindow)
{
    const std::string map = folder + "/home/Documents/Orvik Tone/Plexima/Midi Maps/Default.otm";
    std::filesystem::create_directories(std::filesystem::path(map).parent_path());
    const std::string damaged = "no map at all";
    std::ofstream(map, std::ios::binary) << damaged;
    const std::string art = folder + "/art";
    std::filesystem::create_directories(art);
    std::vector<std::string> environment = hostEnvironment();
    environment.push_back("PLEXIMA_RESOURCES=" + art);
    const std::string log = folder + "/host.log";
    std::unique_ptr<Child> host;
    ASSERT_TRUE(openEditor(host, {}, log, environment));
    const Window window = windowOf(log);
    ASSERT_TRUE(waitFor([&] { return recordedBoxes(boxes).size() >= 2; }, std::chrono::seconds(120)))
        << fileText(boxes) << fileText(log);

    const std::string text = "The MIDI map \"Default.otm\" in \"" + std::filesystem::path(map).parent_path().string() +
                             "\" was not loaded: it is not a map Plexima saved, or it is damaged. It is kept as it is and "
                             "not saved over: what is learned now is not kept in it. Move it out of that folder to start "
                             "a new map.";
    const std::vector<std::vector<std::string>> shown = recordedBoxes(boxes);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"--info", "--title=Plexima", "--text=" + text, "--no-markup",
                                                  "--ok-label=OK", "--attach=" + std::to_string(window)}));
    ASSERT_EQ(shown[1].size(), 6u) << fileText(boxes);
    EXPECT_NE(shown[1][2].find("\"" + art + "\""), std::string::npos) << shown[1][2];
    const std::string line = "[Plexima] " + text + "\n";
    const std::string before = splitAtReadyLine(log).first, all = fileText(log);
    EXPECT_NE(before.find(line), std::string::npos) << all;
    EXPECT_EQ(all.find(line), all.rfind(line)) << all;

    const DisplayConnection connection = connectTo(*server);
    ASSERT_NE(connection.get(), nullptr);
    closeWindow(connection.get(), window);
    ASSERT_EQ(host->waitExit(std::chrono::seconds(120)), 0) << fileText(log);
    EXPECT_EQ(fileText(map), damaged);
    EXPECT_EQ(recordedBoxes(boxes).size(), 2u) << fileText(boxes);
}

// What edit --play plays beyond full scale is said on standard error in render's words: a line
// for each stretch of clipping with its time, not one for each block (a burst of 4410 frames
// spans nine), and the total as the window closes. The first clip of the session is shown in a
// box over the window, once. The loop: 3 s of silence but for a square wave of +-1.5 from 0.51 s
// to 0.61 s (frames 22500 to 26909, within blocks of 512 frames from 0.50 s to 0.62 s), every one
// of whose samples clips on both sides.
TEST_F(EditWindowDrag, WhatPlayClipsIsSaidOnceAStretchAndInAll)
{
    constexpr int kRate = 44100;
    const std::string burst = folder + "/burst.wav";
    {
        std::vector<float> samples(3 * kRate, 0.0f);
        for (int i = 0; i < 4410; ++i)
            samples[static_cast<size_t>(22500 + i)] = (i / 50) % 2 == 0 ? 1.5f : -1.5f;
        ASSERT_TRUE(writeMonoWav(burst, samples, kRate));
    }
    std::vector<std::string> environment = hostEnvironment();
    environment.push_back("PLEXIMA_ALSA_DEVICE=null");
    const std::string out = folder + "/out", err = folder + "/err";
    Child edit({PLEXIMA_HOST_PROGRAM, "edit", burst, "--play"}, environment, out, err);
    ASSERT_TRUE(edit.started());
    ASSERT_TRUE(becameReady(edit, out)) << fileText(err);

    // Each stretch's samples, peak, start and end as said.
    struct Stretch {
        long samples = 0;
        double peak = 0.0;
        std::string from, to;
    };
    const auto stretches = [&] {
        std::vector<Stretch> said;
        std::istringstream lines(fileText(err));
        for (std::string line; std::getline(lines, line);) {
            Stretch stretch;
            char from[16] = {}, to[16] = {};
            int end = 0;
            if (std::sscanf(line.c_str(), "plexima-host edit: clipped %ld samples (peak +%lf dBFS) from %15s s to %15s s%n",
                            &stretch.samples, &stretch.peak, from, to, &end) == 4 &&
                static_cast<size_t>(end) == line.size()) {
                stretch.from = from;
                stretch.to = to;
                said.push_back(stretch);
            }
        }
        return said;
    };
    // The second pass's stretch is said a second after it, at 4.61 s of the loop.
    ASSERT_TRUE(waitFor([&] { return stretches().size() >= 2; }, std::chrono::seconds(120))) << fileText(err);
    // Those said while it plays are whole.
    const size_t whole = stretches().size();
    const std::vector<std::vector<std::string>> shown = recordedBoxes(boxes);
    const auto clipBoxes = std::count_if(shown.begin(), shown.end(), [](const std::vector<std::string>& box) {
        return box.size() > 2 && box[2].rfind("--text=The sound clips", 0) == 0;
    });
    EXPECT_EQ(clipBoxes, 1) << fileText(boxes);
    for (const std::vector<std::string>& box : shown) {
        if (box.size() > 2 && box[2].rfind("--text=The sound clips", 0) == 0) {
            EXPECT_EQ(box[2].rfind("--text=The sound clips: at 0.51 s the output went beyond full scale", 0), 0u) << box[2];
        }
    }

    const DisplayConnection connection = connectTo(*server);
    ASSERT_NE(connection.get(), nullptr);
    const Window window = viewableWindow(connection.get());
    ASSERT_NE(window, 0u);
    closeWindow(connection.get(), window);
    ASSERT_EQ(edit.waitExit(std::chrono::seconds(120)), 0) << fileText(err);

    // A pass the close cut short may end the list, said as the editor ends.
    const std::vector<Stretch> said = stretches();
    ASSERT_GE(said.size(), whole);
    long total = 0;
    double peak = 0.0;
    for (size_t k = 0; k < said.size(); ++k) {
        char from[16];
        std::snprintf(from, sizeof(from), "%.2f", 0.51 + 3.0 * static_cast<double>(k));
        EXPECT_EQ(said[k].from, from) << fileText(err);
        if (k < whole) {
            char to[16];
            std::snprintf(to, sizeof(to), "%.2f", 0.61 + 3.0 * static_cast<double>(k));
            EXPECT_EQ(said[k].samples, 8820) << fileText(err);
            EXPECT_EQ(said[k].to, to) << fileText(err);
        }
        // The burst's own level is 1.5, +3.5 dBFS; the plug-in may round its edges up.
        EXPECT_GE(said[k].peak, 3.5) << fileText(err);
        total += said[k].samples;
        peak = std::max(peak, said[k].peak);
    }
    char inAll[128];
    std::snprintf(inAll, sizeof(inAll), "plexima-host edit: clipped %ld samples (peak +%.1f dBFS) in all\n", total, peak);
    EXPECT_NE(fileText(err).find(inAll), std::string::npos) << fileText(err);
    EXPECT_EQ(fileText(out).find("clipped"), std::string::npos) << fileText(out);
    EXPECT_EQ(recordedBoxes(boxes).size(), shown.size()) << fileText(boxes);
}

// What edit loads is said as render says it, the moment it is loaded: a state (with the line of
// its MIDI map, which replaced the learned one and is saved then, while a controller already
// moves what that map says) and the default preset before the window opens; a program change of
// the --midi list once the plug-in has carried it out, while the window is open; an input's NaN
// sample on standard error.
TEST_F(EditWindowDrag, WhatItLoadsIsSaidAsItLoadsInRendersWords)
{
    const std::string state = folder + "/learned.state", map = folder + "/home/Documents/Orvik Tone/Plexima/Midi Maps/Default.otm";
    std::string presetRoot;
    {
        // Slot 3 plays at 0.30, and controller 20 moves the dry/wet fader; slot 2 plays a Phaser
        // in the program the change calls. Neither instance saves the map it learned.
        OTUniClient plugin(TestHost::callback, false);
        plugin.setParameter(2, 0.3f);
        plugin.setLearnTarget(9);
        sendMidiMessage(&plugin, 0xB0, 20, 64);
        ASSERT_EQ(plugin.getControllerLearnList(20).size(), 1);
        ASSERT_TRUE(saveChunk(plugin, state));
        plugin.keepDefaultMapFile();
        OTUniClient phased(TestHost::callback, false);
        ASSERT_TRUE(phased.getSlot(1).allocNewFX(FX_PHASER));
        phased.setParameter(1, 0.3f);
        presetRoot = IsolatedSettings::readText("presetpath0");
        std::filesystem::create_directories(presetRoot + "/MIDI PROGRAMS");
        ASSERT_TRUE(saveChunk(phased, presetRoot + "/MIDI PROGRAMS/Phased.otpg"));
    }
    ASSERT_TRUE(IsolatedSettings::store().setkeyvalue("ignorePrgChange", 0));
    if (presetRoot.back() != '/')
        presetRoot += '/';
    std::filesystem::create_directories(std::filesystem::path(map).parent_path());
    std::filesystem::remove(map);

    // The state: its lines, the map's among them, before the window opens; the map saved by then.
    const std::string stateLog = folder + "/state.log";
    std::unique_ptr<Child> host;
    ASSERT_TRUE(openEditor(host, {"--state", state}, stateLog, hostEnvironment()));
    const std::string mapSaved = fileText(map);
    auto [before, after] = splitAtReadyLine(stateLog);
    EXPECT_NE(before.find("  loaded state " + state + " (" + std::to_string(fileText(state).size()) +
                          " bytes)\n  the state's MIDI map replaced the one learned in the editor: saved to " + map +
                          "\n  slot 3: Slicearranger, knob 0.30\n"),
              std::string::npos)
        << before;
    EXPECT_FALSE(mapSaved.empty()) << "the map was not saved as the state loaded";
    host->signal(SIGTERM);
    ASSERT_EQ(host->waitExit(std::chrono::seconds(120)), 0) << fileText(stateLog);
    std::tie(before, after) = splitAtReadyLine(stateLog);
    EXPECT_EQ(after.find("MIDI map"), std::string::npos) << after;

    // The default preset, a program change at 0.5 s and a NaN in the loop the user names.
    std::filesystem::copy_file(state, presetRoot + "default.otpg");
    std::vector<float> samples(44100, 0.1f);
    samples[1000] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(writeMonoWav(folder + "/nan.wav", samples));
    std::ofstream(folder + "/change.midi") << "0.5 C0 00\n1.0 C0 05\n";
    const std::string out = folder + "/out", err = folder + "/err";
    Child edit({PLEXIMA_HOST_PROGRAM, "edit", folder + "/nan.wav", "--midi", folder + "/change.midi"}, hostEnvironment(),
               out, err);
    ASSERT_TRUE(edit.started());
    ASSERT_TRUE(becameReady(edit, out)) << fileText(err);
    // Given to the plug-in in the block that ends at 22528 frames (0.51 s), carried out after it.
    const std::string change = "  program change at 0.51 s: preset Phased plays\n  slot 2: Phaser, knob 0.30\n";
    EXPECT_TRUE(waitFor([&] { return splitAtReadyLine(out).second.find(change) != std::string::npos; },
                        std::chrono::seconds(120)))
        << fileText(out);
    EXPECT_TRUE(edit.running()) << "said only as it ended";
    const std::string defaultPreset =
        "  loaded the default preset " + presetRoot + "default.otpg\n  slot 3: Slicearranger, knob 0.30\n";
    EXPECT_NE(splitAtReadyLine(out).first.find(defaultPreset), std::string::npos) << fileText(out);
    // A program the bank does not hold loads nothing, and is said so.
    const std::string nothing = "  program change at 1.01 s: program 5 loads nothing: the bank 'MIDI PROGRAMS' holds program 0\n";
    EXPECT_TRUE(waitFor([&] { return splitAtReadyLine(out).second.find(change + nothing) != std::string::npos; },
                        std::chrono::seconds(120)))
        << fileText(out);
    EXPECT_NE(fileText(err).find("plexima-host edit: warning: 1 input sample is NaN, infinite or beyond a float's range: "
                                 "rendered as 0\n"),
              std::string::npos)
        << fileText(err);
    edit.signal(SIGTERM);
    ASSERT_EQ(edit.waitExit(std::chrono::seconds(120)), 0) << fileText(err);

    // Without an input the demo setting is laid over the default preset's slots 1 to 3.
    const std::string demoLog = folder + "/demo.log";
    ASSERT_TRUE(openEditor(host, {}, demoLog, hostEnvironment()));
    EXPECT_NE(splitAtReadyLine(demoLog).first.find(defaultPreset + "  demo setting: slot 1 -> Slicearranger, knob 0.50\n"
                                                   "  demo setting: slot 2 -> Vowel Filter, knob 0.30\n"
                                                   "  demo setting: slot 3 -> Reverb, knob 0.45\n"),
              std::string::npos)
        << fileText(demoLog);
    host->signal(SIGTERM);
    ASSERT_EQ(host->waitExit(std::chrono::seconds(120)), 0) << fileText(demoLog);
}

// What the editor plays, into a FIFO the test reads: the editor's audio thread waits while the
// FIFO is full (64 KiB, and ALSA's 0.1 s: under 0.3 s), so that it is never more than that ahead
// of what was read.
class PlayedAudio {
public:
    explicit PlayedAudio(const std::string& path) : path(path)
    {
        if (mkfifo(path.c_str(), 0600) == 0)
            end = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~PlayedAudio()
    {
        if (end >= 0)
            close(end);
    }
    PlayedAudio(const PlayedAudio&) = delete;
    PlayedAudio& operator=(const PlayedAudio&) = delete;
    bool ok() const { return end >= 0; }
    // The edit command's environment that plays into the FIFO (with --play).
    std::vector<std::string> environment(std::vector<std::string> base) const
    {
        base.push_back("PLEXIMA_ALSA_DEVICE=file:FILE=" + path + ",FORMAT=raw");
        return base;
    }
    // Reads what was played (stereo float frames at 44.1 kHz) until that many seconds of it have
    // come; false when the editor ended first.
    bool playedFor(Child& edit, double seconds)
    {
        char piece[65536];
        waitFor(
            [&] {
                for (ssize_t n; (n = read(end, piece, sizeof piece)) > 0;)
                    bytes += static_cast<uint64_t>(n);
                return static_cast<double>(bytes) >= seconds * 44100 * 2 * sizeof(float) || !edit.running();
            },
            std::chrono::seconds(300));
        return edit.running();
    }
    // Once the editor was told to stop: reads until it has ended.
    void drain(Child& edit) { readUntilEnd(edit, end); }

private:
    const std::string path;
    int end = -1;
    uint64_t bytes = 0;
};

// How many lines of standard error say that program changes did nothing.
size_t ignoredLines(const std::string& text)
{
    size_t lines = 0;
    for (size_t at = text.find("did nothing"); at != std::string::npos; at = text.find("did nothing", at + 1))
        ++lines;
    return lines;
}

// The warning on the first program change the plug-in ignored, fed by the block that ends at that time.
std::string ignoredLine(const char* seconds)
{
    return std::string("plexima-host edit: the program change at ") + seconds +
           " s did nothing: the plug-in ignores MIDI program changes while its setting \"Ignore MIDI program change\" "
           "is on, as it is by default; turn it off on the settings page (SETTINGS in plexima-host edit), which keeps "
           "it for the next start\n";
}

// A program change the plug-in ignores, as its option does by default, is said once on standard
// error while the window is open, at its own time, with where the option is turned off; the next
// is not said again. The test keeps the audio's pace.
TEST_F(EditWindowDrag, AProgramChangeTheOptionIgnoresIsSaidOnce)
{
    std::ofstream(folder + "/change.midi") << "0.5 C0 00\n3.0 C0 01\n";
    const std::string out = folder + "/out", err = folder + "/err";
    PlayedAudio played(folder + "/played.raw");
    ASSERT_TRUE(played.ok());
    Child edit({PLEXIMA_HOST_PROGRAM, "edit", "--midi", folder + "/change.midi", "--play"},
               played.environment(hostEnvironment()), out, err);
    ASSERT_TRUE(edit.started());
    ASSERT_TRUE(becameReady(edit, out)) << fileText(err);
    // A second of audio, and under 0.3 s more: the change at 0.5 s was given, the one at 3 s not.
    ASSERT_TRUE(played.playedFor(edit, 1.0)) << fileText(err);
    ASSERT_TRUE(waitFor([&] { return ignoredLines(fileText(err)) > 0 || !edit.running(); }, std::chrono::seconds(300)))
        << fileText(err);
    // Given to the plug-in in the block that ends at 22528 frames (0.51 s).
    EXPECT_NE(fileText(err).find(ignoredLine("0.51")), std::string::npos) << fileText(err);
    // The change at 3 s is given once 3.5 s were played, and looked at by the editor's last turn
    // at the latest.
    ASSERT_TRUE(played.playedFor(edit, 3.5)) << fileText(err);
    edit.signal(SIGTERM);
    played.drain(edit);
    ASSERT_EQ(edit.waitExit(std::chrono::seconds(1)), 0) << fileText(err);
    EXPECT_EQ(ignoredLines(fileText(err)), 1u) << fileText(err);
    EXPECT_EQ(fileText(out).find("program change at"), std::string::npos) << fileText(out);
}

// Whether the process's main thread waits in a write to its standard error (Linux's record of
// the system call a thread is in).
bool waitsWritingStandardError(pid_t pid)
{
    std::istringstream call(fileText("/proc/" + std::to_string(pid) + "/syscall"));
    long number = -1;
    std::string descriptor;
    return call >> number >> descriptor && number == SYS_write && descriptor == "0x2";
}

// Ignored program changes that come while the editor's thread is held up are looked at together
// once it goes on, and the line names the first one's time. The editor's thread is held by its
// standard error, a FIFO the test fills: the notice of the first clip of the sound (a burst at
// 0.6 s) waits there, which the test sees before it lets the audio on to the changes at 1.5 s
// and 2 s. The test keeps the audio's pace.
TEST_F(EditWindowDrag, IgnoredProgramChangesThatComeWhileTheEditorIsHeldUpAreSaidAtTheFirst)
{
    if (fileText("/proc/self/syscall").empty())
        GTEST_SKIP() << "no /proc/PID/syscall on this machine";
    const std::string burst = folder + "/burst.wav";
    {
        std::vector<float> samples(4 * 44100, 0.0f);
        for (int i = 0; i < 441; ++i)
            samples[static_cast<size_t>(26460 + i)] = (i / 50) % 2 == 0 ? 1.5f : -1.5f;
        ASSERT_TRUE(writeMonoWav(burst, samples));
    }
    std::ofstream(folder + "/changes.midi") << "1.5 C0 00\n2.0 C0 01\n";
    const std::string out = folder + "/out", err = folder + "/err";
    ASSERT_EQ(mkfifo(err.c_str(), 0600), 0);
    const int said = open(err.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(said, 0);
    std::string errors;
    const auto readSaid = [&] {
        char piece[4096];
        for (ssize_t n; (n = read(said, piece, sizeof piece)) > 0;)
            errors.append(piece, static_cast<size_t>(n));
        return errors;
    };
    PlayedAudio played(folder + "/played.raw");
    ASSERT_TRUE(played.ok());
    Child edit({PLEXIMA_HOST_PROGRAM, "edit", burst, "--midi", folder + "/changes.midi", "--play"},
               played.environment(hostEnvironment()), out, err);
    ASSERT_TRUE(edit.started());
    ASSERT_TRUE(becameReady(edit, out)) << readSaid();
    // Nothing was played yet but what the FIFO holds (under 0.3 s): the burst is still to come.
    // Standard error is filled up to the last byte.
    readSaid();
    const int filler = open(err.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string bytes(4096, 'x');
    size_t filled = 0;
    for (ssize_t n; (n = write(filler, bytes.data(), bytes.size())) > 0;)
        filled += static_cast<size_t>(n);
    for (ssize_t n; (n = write(filler, bytes.data(), 1)) > 0;)
        filled += static_cast<size_t>(n);
    close(filler);
    // The burst is played (and under 0.3 s more), and its notice waits on standard error.
    ASSERT_TRUE(played.playedFor(edit, 0.8)) << readSaid();
    ASSERT_TRUE(waitFor([&] { return waitsWritingStandardError(edit.id()) || !edit.running(); },
                        std::chrono::seconds(300)));
    ASSERT_TRUE(edit.running()) << readSaid();
    // Both changes are given meanwhile, in the blocks that end at 1.51 s and 2.01 s.
    ASSERT_TRUE(played.playedFor(edit, 2.5)) << readSaid();
    ASSERT_TRUE(waitFor([&] { return ignoredLines(readSaid()) > 0 || !edit.running(); }, std::chrono::seconds(300)))
        << readSaid();
    edit.signal(SIGTERM);
    played.drain(edit);
    ASSERT_EQ(edit.waitExit(std::chrono::seconds(1)), 0) << readSaid();
    readSaid();
    close(said);
    const size_t filledAt = errors.find(std::string(filled, 'x'));
    ASSERT_NE(filledAt, std::string::npos) << errors;
    errors.erase(filledAt, filled);
    EXPECT_NE(errors.find(ignoredLine("1.51")), std::string::npos) << errors;
    EXPECT_EQ(ignoredLines(errors), 1u) << errors;
    EXPECT_NE(errors.find("The sound clips: at 0.60 s"), std::string::npos) << errors;
    EXPECT_EQ(fileText(out).find("program change at"), std::string::npos) << fileText(out);
}

// Program changes that come while an effect page is open wait for it to close: the plug-in then
// carries out the last, in place of what was edited on the page meanwhile, and the line names
// those it passed over, by program and time. The test keeps the audio's pace, so that all three
// changes (at 1 s, 1.5 s and 2 s) come while the page is open.
TEST_F(EditWindowDrag, ProgramChangesWhileAnEffectPageIsOpenAreTheLastCarriedOutAsItClosesWithThoseItPassedOver)
{
    // The bank: program 0 a fresh plug-in's setting, program 1 a Phaser in slot 2.
    OTUniClient bravo(TestHost::callback, false);
    ASSERT_TRUE(bravo.getSlot(1).allocNewFX(FX_PHASER));
    bravo.setParameter(1, 0.3f);
    {
        OTUniClient alpha(TestHost::callback, false);
        const std::string bank = IsolatedSettings::readText("presetpath0") + "/MIDI PROGRAMS/";
        std::filesystem::create_directories(bank);
        ASSERT_TRUE(saveChunk(alpha, bank + "Alpha.otpg"));
        ASSERT_TRUE(saveChunk(bravo, bank + "Bravo.otpg"));
    }
    ASSERT_TRUE(IsolatedSettings::store().setkeyvalue("ignorePrgChange", 0));
    std::ofstream(folder + "/changes.midi") << "1.0 C0 01\n1.5 C0 00\n2.0 C0 01\n";
    const std::string out = folder + "/out", err = folder + "/err", saved = folder + "/saved.state";
    PlayedAudio played(folder + "/played.raw");
    ASSERT_TRUE(played.ok());
    Child edit({PLEXIMA_HOST_PROGRAM, "edit", "--midi", folder + "/changes.midi", "--play", "--save-state", saved},
               played.environment(hostEnvironment()), out, err);
    ASSERT_TRUE(edit.started());
    ASSERT_TRUE(becameReady(edit, out)) << fileText(err);
    const DisplayConnection connection = connectTo(*server);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    const Window window = viewableWindow(display);
    ASSERT_NE(window, 0u);
    // Slot 1's EDIT opens its effect page; the page's mix-mode LED 3 is an edit on it. Nothing
    // was played yet but what the FIFO holds (under 0.3 s).
    std::vector<uint32_t> mainPage, effectPage;
    ASSERT_TRUE(repaintsAnExpose(display, window, mainPage));
    click(display, window, 308, 279);
    click(display, window, 572, 107);
    ASSERT_TRUE(repaintsAnExpose(display, window, effectPage));
    ASSERT_NE(effectPage, mainPage) << "the effect page did not open";
    // All three changes are given while it is open; none is carried out.
    ASSERT_TRUE(played.playedFor(edit, 2.5)) << fileText(err);
    EXPECT_EQ(splitAtReadyLine(out).second.find("program change at"), std::string::npos) << fileText(out);
    // The page's close button.
    click(display, window, 701, 37);
    const std::string change = "  program change at 2.01 s, after program 1 at 1.01 s and program 0 at 1.51 s passed over: "
                               "preset Bravo plays\n  slot 2: Phaser, knob 0.30\n";
    EXPECT_TRUE(waitFor([&] { return splitAtReadyLine(out).second.find(change) != std::string::npos || !edit.running(); },
                        std::chrono::seconds(300)))
        << fileText(out);
    edit.signal(SIGTERM);
    played.drain(edit);
    ASSERT_EQ(edit.waitExit(std::chrono::seconds(1)), 0) << fileText(err);
    const std::string after = splitAtReadyLine(out).second;
    // Said once, and no other change.
    EXPECT_NE(after.find(change), std::string::npos) << after;
    size_t lines = 0;
    for (size_t at = after.find("program change at"); at != std::string::npos; at = after.find("program change at", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << after;
    // The preset replaced the page's edit.
    std::string bytes = fileText(saved);
    OTUniClient back(TestHost::callback, false);
    ASSERT_EQ(back.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size())), 1);
    EXPECT_NE(bravo.getSlot(0).mixMode.get(), 3);
    EXPECT_EQ(back.getSlot(0).mixMode.get(), bravo.getSlot(0).mixMode.get());
}

// Right after the editor opens on the demo its history is empty: the undo arrow, pressed three
// times, leaves every slot as the demo set it.
TEST_F(EditWindowDrag, AnUndoRightAfterTheEditorOpensOnTheDemoChangesNoSlot)
{
    const std::string log = folder + "/host.log", saved = folder + "/saved.state";
    std::unique_ptr<Child> host;
    ASSERT_TRUE(openEditor(host, {"--save-state", saved}, log, hostEnvironment()));
    const DisplayConnection connection = connectTo(*server);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    const Window window = viewableWindow(display);
    ASSERT_NE(window, 0u);
    for (int press = 0; press < 3; ++press)
        click(display, window, 188, 62);
    // Once the editor has painted over an expose sent after the clicks, it has taken them.
    std::vector<uint32_t> picture;
    ASSERT_TRUE(repaintsAnExpose(display, window, picture));
    closeWindow(display, window);
    ASSERT_EQ(host->waitExit(std::chrono::seconds(120)), 0) << fileText(log);

    OTUniClient fresh(TestHost::callback, false);
    std::vector<int> demo = slotTypes(fresh);
    demo[1] = FX_VOWEL_FILTER;
    demo[2] = FX_REVERB;
    std::string bytes = fileText(saved);
    OTUniClient after(TestHost::callback, false);
    ASSERT_EQ(after.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size())), 1) << fileText(log);
    EXPECT_EQ(slotTypes(after), demo);
    const float knobs[8] = {0.5f, 0.3f, 0.45f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int knob = 0; knob < 8; ++knob)
        EXPECT_EQ(after.getParameter(knob), knobs[knob]) << knob;
}

// The edit command on a fresh plug-in's state (every slot's knob at 0) with the arguments given,
// its window and a connection to drive it.
class EditFromAFreshState : public EditWindowDrag {
protected:
    void start(std::vector<std::string> args)
    {
        {
            OTUniClient plugin(TestHost::callback, false);
            ASSERT_TRUE(saveChunk(plugin, initialState));
            initialTypes = slotTypes(plugin);
            for (int knob = 0; knob < 8; ++knob)
                ASSERT_EQ(plugin.getParameter(knob), 0.0f) << knob;
        }
        args.insert(args.begin(), {PLEXIMA_HOST_PROGRAM, "edit", "--state", initialState, "--save-state", savedState});
        host = std::make_unique<Child>(args, hostEnvironment(), log);
        ASSERT_TRUE(host->started());
        ASSERT_TRUE(becameReady(*host, log));
        connection = std::make_unique<DisplayConnection>(connectTo(*server));
        display = connection->get();
        ASSERT_NE(display, nullptr);
        window = viewableWindow(display);
        ASSERT_NE(window, 0u);
    }
    // Closes the window and reads the state saved into saved; false when the editor did not end
    // with status 0 or the state does not load.
    ::testing::AssertionResult closeAndReadTheSavedState(OTUniClient& saved)
    {
        closeWindow(display, window);
        if (host->waitExit(std::chrono::seconds(120)) != 0)
            return ::testing::AssertionFailure() << fileText(log);
        std::string bytes = fileText(savedState);
        if (saved.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size())) != 1)
            return ::testing::AssertionFailure() << fileText(log);
        return ::testing::AssertionSuccess();
    }

    const std::string initialState = folder + "/initial.state", savedState = folder + "/saved.state";
    const std::string log = folder + "/host.log";
    std::vector<int> initialTypes;
    std::unique_ptr<Child> host;
    std::unique_ptr<DisplayConnection> connection;
    Display* display = nullptr;
    Window window = 0;
};

// What a musician does to the window while the file chooser is open (a click on RANDOM, the wheel
// over slot 8's knob) is refused, as a modal dialog refuses it, and not done once the chooser has
// gone: the state saved after it is the one the editor was started with.
TEST_F(EditFromAFreshState, ClicksAndTheWheelOnTheWindowWhileTheChooserIsOpenAreRefused)
{
    letTheChooserStayOpen();
    start({});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(openSavePanel(display, window, log));
    click(display, window, 204, 28);
    movePointer(display, window, 668, 448);
    for (int turn = 0; turn < 3; ++turn) {
        XTestFakeButtonEvent(display, 4, True, CurrentTime);
        XTestFakeButtonEvent(display, 4, False, CurrentTime);
    }
    XSync(display, False);
    // An expose sent after the input: once the editor has painted over it, it has taken the input
    // off its connection while the chooser was still open.
    std::vector<uint32_t> picture;
    ASSERT_TRUE(repaintsAnExpose(display, window, picture));

    // The chooser goes without an answer, as when it is closed.
    kill(chooser(), SIGKILL);
    OTUniClient saved(TestHost::callback, false);
    ASSERT_TRUE(closeAndReadTheSavedState(saved));
    EXPECT_EQ(slotTypes(saved), initialTypes) << "RANDOM was clicked after all";
    EXPECT_EQ(saved.getParameter(7), 0.0f) << "slot 8's knob was turned after all";
}

// A learn in the editor's window, as a musician makes it: a right click on slot 6's large knob
// opens the learn menu at the pointer and a click on its first row, "Learn", arms it; then a
// controller, from a --midi list or the sequencer port, binds the knob.
class EditLearn : public EditFromAFreshState {
protected:

    // Chooses "Learn" on the knob's menu and waits until standard error names the knob as the
    // parameter that waits; then, sending with send meanwhile, until it says the knob follows
    // the controller and the window shows it turned away from its neighbour's (the sanitizer
    // trees, without the artwork, show a dark window). Closes the window and answers the value of
    // the knob in the state saved.
    float learn(int controller, const std::function<void()>& send)
    {
        chooseLearn(439, 420, 470, 462);
        movePointer(display, window, 700, 80);
        const std::string waits = "plexima-host edit: learn: 'Control 6' (parameter 5) waits for a MIDI controller, a note "
                                  "or channel pressure\n";
        EXPECT_TRUE(waitFor([&] { return fileText(log).find(waits) != std::string::npos; }, std::chrono::seconds(120)))
            << fileText(log);
        const std::string taken = "plexima-host edit: learn: 'Control 6' (parameter 5) waits no longer; it follows controller " +
                                  std::to_string(controller) + "\n";
        EXPECT_TRUE(waitFor(
            [&] {
                send();
                return fileText(log).find(taken) != std::string::npos;
            },
            std::chrono::seconds(120)))
            << fileText(log);
        std::vector<uint32_t> picture = grab(display, window, kWidth, kHeight);
        if (std::any_of(picture.begin(), picture.end(), [&](uint32_t p) { return p != picture[0]; })) {
            EXPECT_TRUE(waitFor(
                [&] {
                    send();
                    picture = grab(display, window, kWidth, kHeight);
                    return areasDiffer(picture, kWidth, 379, 499, 99, 398, 497);
                },
                std::chrono::seconds(120)));
        }
        OTUniClient saved(TestHost::callback, false);
        EXPECT_TRUE(closeAndReadTheSavedState(saved));
        return saved.getParameter(kKnob);
    }

    // A right click on the control at x, y opens the learn menu at the pointer; a click on its
    // "Learn" row, at rowX, rowY.
    void chooseLearn(int x, int y, int rowX, int rowY)
    {
        movePointer(display, window, x, y);
        XTestFakeButtonEvent(display, Button3, True, CurrentTime);
        XTestFakeButtonEvent(display, Button3, False, CurrentTime);
        movePointer(display, window, rowX, rowY);
        XTestFakeButtonEvent(display, Button1, True, CurrentTime);
        XTestFakeButtonEvent(display, Button1, False, CurrentTime);
        XSync(display, False);
    }
    // The editor on a fresh state with a --midi list that sends the controller at 64 four times
    // a second for ten minutes.
    void startWithController(int controller)
    {
        char message[16];
        std::snprintf(message, sizeof(message), " B0 %02X 40\n", controller);
        std::ofstream list(folder + "/learn.midi");
        for (int k = 1; k < 2400; ++k)
            list << k * 0.25 << message;
        list.close();
        start({"--midi", folder + "/learn.midi"});
    }

    static constexpr int kKnob = 5;
};

// The --midi list's times count from the start of processing: controller 20 at 64, four times
// a second for ten minutes, reaches the knob once "Learn" is chosen. Without a sequencer the
// editor runs all the same and says so once.
TEST_F(EditLearn, AControllerOfTheMidiListIsTakenAndFollowed)
{
    startWithController(20);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(learn(20, [] {}), 64 * 0.007874016f);
    if (access("/dev/snd/seq", F_OK) != 0) {
        const std::string output = fileText(log);
        const std::string missing = "plexima-host edit: no MIDI input port: this machine has no ALSA sequencer";
        const size_t at = output.find(missing);
        EXPECT_NE(at, std::string::npos) << output;
        EXPECT_EQ(output.find(missing, at + 1), std::string::npos) << output;
    }
}

// Another program connects its output to the editor's sequencer input port (as aconnect does)
// and sends controller 21 at 48 until the knob follows it.
TEST_F(EditLearn, AControllerFromTheSequencerPortIsTakenAndFollowed)
{
    if (access("/dev/snd/seq", F_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer on this machine (/dev/snd/seq)";
    start({});
    if (HasFatalFailure())
        return;
    snd_seq_t* seq = nullptr;
    ASSERT_GE(snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    std::unique_ptr<snd_seq_t, int (*)(snd_seq_t*)> closing(seq, snd_seq_close);
    snd_seq_set_client_name(seq, "PleximaTestKeyboard");
    const int out = snd_seq_create_simple_port(seq, "Keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                               SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(out, 0);
    // The editor's client: named after the program, of the host's process where the system
    // tells a client's process.
    int editor = -1;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int pid = snd_seq_client_info_get_pid(client);
        if (std::strcmp(snd_seq_client_info_get_name(client), "plexima-host") == 0 && (pid < 0 || pid == host->id()))
            editor = snd_seq_client_info_get_client(client);
    }
    ASSERT_GE(editor, 0) << fileText(log);
    ASSERT_GE(snd_seq_connect_to(seq, out, editor, 0), 0);
    const auto send = [&] {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_seq_ev_set_source(&event, out);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_ev_set_controller(&event, 0, 21, 48);
        snd_seq_event_output_direct(seq, &event);
    };
    EXPECT_EQ(learn(21, send), 48 * 0.007874016f);
    EXPECT_EQ(fileText(log).find("no MIDI input port"), std::string::npos) << fileText(log);
}

// The key flags and values of the eight Vedorave lanes in a state file; empty when the file does
// not load.
std::vector<float> lanesOfState(const std::string& path)
{
    std::string bytes = fileText(path);
    OTUniClient plugin(TestHost::callback, false);
    plugin.keepDefaultMapFile();
    std::vector<float> lanes;
    if (bytes.empty() || plugin.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size())) != 1)
        return lanes;
    for (int lane = 0; lane < OTUniClient::kNumSlots; ++lane)
        for (const KeyFrameStep& step : plugin.getKeyFrames(lane).steps) {
            lanes.push_back(step.key ? 1.0f : 0.0f);
            lanes.push_back(step.value);
        }
    return lanes;
}

// The Vedorave's randomize button of all lanes learned in the window as a musician learns it:
// the panel opened with its button, a right click on the button and "Learn" on its menu, then
// controller 21 of the --midi list. The state saved then is taken by render --state and by edit
// --state, where controller 21 moved from 0 to 64 randomizes the lanes again (controller 22 does
// not); the default MIDI map the edit command saved brings the binding to a render without a
// state. A default map that is there but cannot be read is said, and left as it is although the
// state's map would be saved.
TEST_F(EditLearn, ARandomizeButtonLearnedInTheWindowIsSavedAndReadByRenderAndEdit)
{
    ASSERT_TRUE(IsolatedSettings::store().setkeyvalue("ignorePrgChange", 0));
    const std::string map = folder + "/home/Documents/Orvik Tone/Plexima/Midi Maps/Default.otm";
    std::filesystem::create_directories(std::filesystem::path(map).parent_path());
    startWithController(21);
    if (HasFatalFailure())
        return;
    // An instance seeds its random values from the clock's second: a render made in the second
    // this editor's instance was made in (by now, its window open) would draw the very lanes the
    // editor drew.
    const std::time_t editorMade = std::time(nullptr);
    click(display, window, 488, 54);  // VEDORAVE opens the panel
    chooseLearn(49, 456, 72, 469);     // the randomize button of all lanes
    const std::string button = "plexima-host edit: learn: the Vedorave's randomize button of all lanes (parameter 2000000) ";
    EXPECT_TRUE(waitFor(
        [&] {
            return fileText(log).find(button + "waits for a MIDI controller; channel pressure cannot drive it\n") !=
                   std::string::npos;
        },
        std::chrono::seconds(120)))
        << fileText(log);
    EXPECT_TRUE(waitFor(
        [&] { return fileText(log).find(button + "waits no longer; it follows controller 21\n") != std::string::npos; },
        std::chrono::seconds(120)))
        << fileText(log);
    OTUniClient saved(TestHost::callback, false);
    saved.keepDefaultMapFile();
    ASSERT_TRUE(closeAndReadTheSavedState(saved));
    ASSERT_EQ(saved.getControllerLearnList(21).size(), 1);
    EXPECT_EQ(saved.getControllerLearnList(21)[0], OTUniClient::kVedoraveTriggerBase);
    const std::vector<float> learned = lanesOfState(savedState);
    ASSERT_FALSE(learned.empty());

    // The default map the edit command saved as it ended: controller 21's entry is (1, 2000000, 0).
    const std::string mapBytes = fileText(map);
    ASSERT_EQ(mapBytes.size(), (263u + 1) * 4);
    const uint32_t entry[3] = {1, 2000000, 0};
    EXPECT_EQ(mapBytes.compare(4 * (7 + 2 * 21), 12, std::string(reinterpret_cast<const char*>(entry), 12)), 0);

    ASSERT_TRUE(writeMonoWav(folder + "/in.wav", std::vector<float>(44100, 0.1f)));
    const auto render = [&](const std::string& name, std::vector<std::string> options) {
        options.insert(options.begin(), {PLEXIMA_HOST_PROGRAM, "render", folder + "/in.wav", folder + "/" + name + ".wav",
                                         "--save-state", folder + "/" + name + ".state"});
        Child run(options, {}, folder + "/" + name + ".out", folder + "/" + name + ".err");
        EXPECT_EQ(run.waitExit(std::chrono::seconds(120)), 0) << fileText(folder + "/" + name + ".err");
        return lanesOfState(folder + "/" + name + ".state");
    };
    while (std::time(nullptr) <= editorMade)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(folder + "/move.midi") << "0.1 B0 15 00\n0.2 B0 15 40\n";
    std::ofstream(folder + "/other.midi") << "0.1 B0 16 00\n0.2 B0 16 40\n";
    const std::vector<float> rendered = render("moved", {"--state", savedState, "--midi", folder + "/move.midi"});
    ASSERT_FALSE(rendered.empty());
    EXPECT_NE(rendered, learned) << "controller 21 did not randomize the lanes";
    EXPECT_EQ(render("other", {"--state", savedState, "--midi", folder + "/other.midi"}), learned);
    const std::vector<float> empty = lanesOfState(initialState);
    const std::vector<float> mapped = render("mapped", {"--midi", folder + "/move.midi"});
    ASSERT_FALSE(mapped.empty());
    EXPECT_NE(mapped, empty) << "the default map did not bring controller 21 to the randomize button";

    // edit --state: controller 21 moved, then a program change, said once the plug-in has carried
    // out the messages before it.
    std::ofstream(folder + "/edit.midi") << "0.1 B0 15 00\n0.2 B0 15 40\n0.3 C0 05\n";
    const std::string editLog = folder + "/edit.log", edited = folder + "/edited.state";
    std::unique_ptr<Child> editing;
    ASSERT_TRUE(openEditor(editing, {"--state", savedState, "--midi", folder + "/edit.midi", "--save-state", edited},
                           editLog, hostEnvironment()));
    EXPECT_TRUE(waitFor([&] { return splitAtReadyLine(editLog).second.find("  program change at ") != std::string::npos; },
                        std::chrono::seconds(120)))
        << fileText(editLog);
    const Window second = viewableWindow(display);
    ASSERT_NE(second, 0u);
    closeWindow(display, second);
    ASSERT_EQ(editing->waitExit(std::chrono::seconds(120)), 0) << fileText(editLog);
    const std::vector<float> editedLanes = lanesOfState(edited);
    ASSERT_FALSE(editedLanes.empty()) << fileText(editLog);
    EXPECT_NE(editedLanes, learned) << "controller 21 did not randomize the lanes";

    // A default map this plug-in cannot read: said as the render starts, and kept byte for byte
    // though the state's map replaced the learned one.
    std::string unreadable = mapBytes;
    const uint32_t unbound = 2000009;
    unreadable.replace(4 * (7 + 2 * 21 + 1), 4, reinterpret_cast<const char*>(&unbound), 4);
    std::ofstream(map, std::ios::binary | std::ios::trunc) << unreadable;
    const std::vector<float> refusedMap = render("refused", {"--state", savedState, "--midi", folder + "/move.midi"});
    EXPECT_NE(refusedMap, learned);
    EXPECT_EQ(fileText(map), unreadable);
    const std::string err = fileText(folder + "/refused.err");
    EXPECT_NE(err.find("[Plexima] The MIDI map \"Default.otm\" in \"" + std::filesystem::path(map).parent_path().string() +
                       "\" was not loaded: it is not a map Plexima saved, or it is damaged. It is kept as it is and not "
                       "saved over"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("plexima-host render: the MIDI map '" + map + "' was not saved: the file there was not loaded as "
                       "the plug-in started, and it is kept as it is\n"),
              std::string::npos)
        << err;
}

}  // namespace
