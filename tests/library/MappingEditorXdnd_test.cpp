// The mapping editor in the X11 window host takes files dragged in from another program: a second
// X client plays the drag source (it owns the drag selection, sends the drag messages and answers
// the host's request for the file list), and the editor previews the hovering files and turns
// the dropped ones into zones with their samples loaded. Sources whose offer is not a list of
// local files are refused and change nothing.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/SampleTestSupport.h"
#include "OTLib/audiofile/OTRompler.h"
#include "OTLib/audiofile/OTSampleZone.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/views/OTMappingEditor.h"
#include "appkit/X11WindowHost.h"
#include "vstgui/URLOpener.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

bool xvfbOnPath()
{
    std::stringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/Xvfb").c_str(), X_OK) == 0)
            return true;
    return false;
}

// An X server of this test's own on a display number it picks itself (written to a pipe once it
// takes connections); stopped and reaped at the end.
class DropXServer {
public:
    DropXServer()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        fcntl(fds[1], F_SETFD, 0);
        std::string fd = std::to_string(fds[1]);
        char program[] = "Xvfb", displayFd[] = "-displayfd", screen[] = "-screen", zero[] = "0",
             geometry[] = "640x480x24", noListen[] = "-nolisten", tcp[] = "tcp";
        char* argv[] = {program, displayFd, fd.data(), screen, zero, geometry, noListen, tcp, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            name = ":" + number;
    }
    ~DropXServer()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    DropXServer(const DropXServer&) = delete;
    DropXServer& operator=(const DropXServer&) = delete;

    pid_t pid = 0;
    std::string name;
};

// The other program: a window of its own that owns the drag selection, sends the drag messages
// to the target and answers the target's requests for the data with the given text and type (or
// with no data when refuse is set); it records the target's answers.
class DragSource {
public:
    DragSource(const std::string& display, Window target, std::string payload, const char* payloadType,
               bool refuse = false)
        : target(target), payload(std::move(payload)), refuse(refuse)
    {
        d = XOpenDisplay(display.c_str());
        if (!d)
            return;
        window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        type = XInternAtom(d, payloadType, False);
        selection = XInternAtom(d, "XdndSelection", False);
        status = XInternAtom(d, "XdndStatus", False);
        finished = XInternAtom(d, "XdndFinished", False);
        copy = XInternAtom(d, "XdndActionCopy", False);
        XSetSelectionOwner(d, selection, window, CurrentTime);
        XSync(d, False);
    }
    ~DragSource()
    {
        if (!d)
            return;
        XDestroyWindow(d, window);
        XCloseDisplay(d);
    }
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    void enter()
    {
        send("XdndEnter", {static_cast<long>(window), 5L << 24, static_cast<long>(type), 0, 0});
    }
    // A position in the target window's coordinates.
    void position(int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(d, target, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
        send("XdndPosition",
             {static_cast<long>(window), 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime, static_cast<long>(copy)});
    }
    void leave() { send("XdndLeave", {static_cast<long>(window), 0, 0, 0, 0}); }
    void drop() { send("XdndDrop", {static_cast<long>(window), 0, CurrentTime, 0, 0}); }
    // A drag message as it would come from another window (the first word names the sender).
    void send(const char* message, std::vector<long> words)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = d;
        e.xclient.window = target;
        e.xclient.message_type = XInternAtom(d, message, False);
        e.xclient.format = 32;
        for (size_t i = 0; i < 5; ++i)
            e.xclient.data.l[i] = words[i];
        XSendEvent(d, target, False, NoEventMask, &e);
        XFlush(d);
    }

    // Handles what the server delivered; answers how many events that were.
    int pump()
    {
        int handled = 0;
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            ++handled;
            if (e.type == SelectionRequest) {
                const XSelectionRequestEvent& r = e.xselectionrequest;
                ++requests;
                XEvent n{};
                n.xselection.type = SelectionNotify;
                n.xselection.requestor = r.requestor;
                n.xselection.selection = r.selection;
                n.xselection.target = r.target;
                n.xselection.time = r.time;
                n.xselection.property = 0;
                if (!refuse && r.target == type) {
                    XChangeProperty(d, r.requestor, r.property, type, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(payload.data()),
                                    static_cast<int>(payload.size()));
                    n.xselection.property = r.property;
                }
                XSendEvent(d, r.requestor, False, NoEventMask, &n);
            } else if (e.type == ClientMessage && e.xclient.message_type == status) {
                EXPECT_EQ(static_cast<Window>(e.xclient.data.l[0]), target);
                statuses.push_back((e.xclient.data.l[1] & 1) != 0);
                EXPECT_EQ(static_cast<Atom>(e.xclient.data.l[4]), (e.xclient.data.l[1] & 1) ? copy : 0);
            } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
                ++finishes;
                finishedAccepted = (e.xclient.data.l[1] & 1) != 0;
            }
        }
        XFlush(d);
        return handled;
    }

    Display* d = nullptr;
    Window window = 0;
    Window target;
    std::vector<bool> statuses;
    int requests = 0;
    int finishes = 0;
    bool finishedAccepted = false;

private:
    std::string payload;
    bool refuse;
    Atom type = 0, selection = 0, status = 0, finished = 0, copy = 0;
};

class MappingEditorXdnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfbOnPath()) {
            if (std::getenv("CI"))
                FAIL() << "Xvfb is missing (Debian package xvfb)";
            GTEST_SKIP() << "Xvfb is missing";
        }
        server = std::make_unique<DropXServer>();
        ASSERT_FALSE(server->name.empty()) << "Xvfb did not start";
        host = std::make_unique<X11WindowHost>(server->name.c_str(), 300, 300);
        ASSERT_TRUE(host->isValid());
        frame = new OTFrame(CRect(0, 0, 300, 300), static_cast<VSTGUI::CFrameHost*>(host.get()), nullptr);
        frame->setDefaultFontSize(10);
        // Not compact: the grid is 254 x 254 after the scroll bars' 14 and 12 pixels.
        editor = new OTMappingEditor(CRect(10, 10, 278, 276), nullptr, 7, frame, false);
        editor->zoneList = &rompler.zones;
        frame->addView(editor);
        const char* names[3] = {"tone one.wav", "tone%two.wav", "t\xC3\xB6ne3.wav"};
        for (int i = 0; i < 3; ++i) {
            paths.push_back(temp.path + "/" + names[i]);
            ASSERT_TRUE(sampletest::writeToneWav(paths.back(), 441 * (i + 1), 441.0 * (i + 1)));
        }
    }
    void TearDown() override
    {
        delete frame;
        host.reset();
    }
    // Pumps the host and the source until the condition holds, as long as a loaded machine takes
    // (the two minutes only catch a hang);
    // between rounds it waits for the source's next event (the host's own are handled at the
    // latest 10 ms after they came).
    bool waitFor(DragSource& source, const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            if (host->processEvents() + source.pump() > 0)
                continue;
            pollfd fd{ConnectionNumber(source.d), POLLIN, 0};
            poll(&fd, 1, 10);
        }
        return true;
    }
    // A pixel of the host's window as the X server shows it, as 0xRRGGBB, after an idle tick
    // (an editor's timer gives one) has painted what changed.
    unsigned long shownPixel(Display* d, int x, int y)
    {
        frame->idle();
        host->processEvents();
        host->sync();
        XImage* image = XGetImage(d, target(), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return p;
    }
    std::string uriList() const
    {
        std::string list;
        for (const std::string& p : paths)
            list += URLOpener::fileUri(p) + "\r\n";
        return list;
    }
    Window target() const { return static_cast<Window>(host->getWindow()); }

    TemporaryFolder temp;
    std::vector<std::string> paths;
    OTRompler rompler;
    std::unique_ptr<DropXServer> server;
    std::unique_ptr<X11WindowHost> host;
    OTFrame* frame = nullptr;
    OTMappingEditor* editor = nullptr;
};

TEST_F(MappingEditorXdnd, HoverPreviewsAndDropMakesAdjacentZonesWithSamples)
{
    DragSource source(server->name, target(), uriList(), "text/uri-list");
    ASSERT_NE(source.d, nullptr);
    const int x30 = static_cast<int>(editor->keytopix(30)) + 1, x40 = static_cast<int>(editor->keytopix(40)) + 1;

    // A hover that leaves again: preview while over the editor, gone after the leave.
    source.enter();
    source.position(x30, 10 + 266 / 2);
    ASSERT_TRUE(waitFor(source, [&] { return source.statuses.size() == 1; }));
    EXPECT_TRUE(source.statuses[0]);
    EXPECT_TRUE(editor->dragHover);
    EXPECT_EQ(editor->dragNames, (std::vector<std::string>{"tone one", "tone%two", "t\xC3\xB6ne3"}));
    EXPECT_EQ(editor->previewKey, 30);
    source.position(x30, 10 + 266 / 2);  // halfway down: 12 extra keys
    ASSERT_TRUE(waitFor(source, [&] { return source.statuses.size() == 2; }));
    EXPECT_EQ(editor->previewWidth, 12);
    // The window shows the preview box over the hovered keys, the grid beside it.
    const unsigned long box = shownPixel(source.d, x30 + 2, 150);
    EXPECT_NEAR(static_cast<int>(box >> 16), 150, 2);
    EXPECT_NEAR(static_cast<int>((box >> 8) & 0xFF), 150, 2);
    EXPECT_NEAR(static_cast<int>(box & 0xFF), 250, 2);
    EXPECT_NE(shownPixel(source.d, static_cast<int>(editor->keytopix(100)) + 2, 150), box);  // past the three boxes
    std::filesystem::create_directories("renders");
    EXPECT_TRUE(host->writePNG("renders/OTMappingEditorXdnd.png"));
    source.leave();
    ASSERT_TRUE(waitFor(source, [&] { return !editor->dragHover; }));
    EXPECT_EQ(source.requests, 1);

    // The drag again, dropped at the bottom of the grid: three adjacent one-key zones.
    source.enter();
    source.position(x40, 275);
    ASSERT_TRUE(waitFor(source, [&] { return source.statuses.size() == 3; }));
    source.position(x40, 275);
    ASSERT_TRUE(waitFor(source, [&] { return source.statuses.size() == 4; }));
    EXPECT_EQ(editor->previewWidth, 0);
    source.drop();
    ASSERT_TRUE(waitFor(source, [&] { return source.finishes == 1; }));
    EXPECT_TRUE(source.finishedAccepted);
    EXPECT_EQ(source.requests, 2);  // the list is fetched once per drag
    ASSERT_EQ(rompler.zones.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const OTSampleZone* zone = rompler.zones[static_cast<size_t>(i)];
        EXPECT_EQ(zone->lowKey, 40 + i) << i;
        EXPECT_EQ(zone->highKey, 40 + i) << i;
        EXPECT_EQ(zone->sample.length, 441 * (i + 1)) << i;
        ASSERT_NE(zone->sample.left, nullptr) << i;
        // A quarter period into the sine: about half of full scale.
        EXPECT_NEAR(zone->sample.left[25 / (i + 1)], 0.5 * 32767, 400) << i;
    }
    EXPECT_EQ(editor->selectedZone, rompler.zones[0]);
    EXPECT_FALSE(editor->dragHover);
}

TEST_F(MappingEditorXdnd, OffersThatAreNotLocalFilesAreRefused)
{
    const struct {
        const char* what;
        std::string payload;
        const char* type;
        bool refuse;
        int requests;
    } cases[] = {
        {"a web address", "http://example.invalid/a.wav\r\n", "text/uri-list", false, 1},
        {"a file among foreign URIs", URLOpener::fileUri(paths[0]) + "\r\nftp://example.invalid/b.wav\r\n", "text/uri-list", false, 1},
        {"a broken escape", "file:///tmp/a%2\r\n", "text/uri-list", false, 1},
        {"no file list offered", URLOpener::fileUri(paths[0]), "text/plain", false, 0},
        {"the source gives no data", uriList(), "text/uri-list", true, 1},
    };
    const int x = static_cast<int>(editor->keytopix(50)) + 1;
    for (const auto& c : cases) {
        DragSource source(server->name, target(), c.payload, c.type, c.refuse);
        ASSERT_NE(source.d, nullptr) << c.what;
        source.enter();
        source.position(x, 100);
        ASSERT_TRUE(waitFor(source, [&] { return source.statuses.size() == 1; })) << c.what;
        EXPECT_FALSE(source.statuses[0]) << c.what;
        EXPECT_FALSE(editor->dragHover) << c.what;
        source.drop();
        ASSERT_TRUE(waitFor(source, [&] { return source.finishes == 1; })) << c.what;
        EXPECT_FALSE(source.finishedAccepted) << c.what;
        EXPECT_EQ(source.requests, c.requests) << c.what;
        EXPECT_TRUE(rompler.zones.empty()) << c.what;
    }
}

TEST_F(MappingEditorXdnd, ASourceWindowThatIsGoneIsNoCrash)
{
    DragSource source(server->name, target(), uriList(), "text/uri-list");
    ASSERT_NE(source.d, nullptr);
    const Window gone = XCreateSimpleWindow(source.d, DefaultRootWindow(source.d), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(source.d, gone);
    // Its type list (more than three types) cannot be read, and the answers cannot be sent.
    const long from = static_cast<long>(gone);
    source.send("XdndEnter", {from, (5L << 24) | 1, 0, 0, 0});
    source.send("XdndPosition", {from, 0, (20L << 16) | 20, CurrentTime, 0});
    source.send("XdndDrop", {from, 0, CurrentTime, 0, 0});
    // The messages arrive in order: once the live drag is answered the others were handled.
    source.enter();
    source.position(static_cast<int>(editor->keytopix(50)) + 1, 100);
    ASSERT_TRUE(waitFor(source, [&] { return source.statuses.size() == 1; }));
    EXPECT_TRUE(source.statuses[0]);
    EXPECT_TRUE(editor->dragHover);
    EXPECT_TRUE(rompler.zones.empty());
    source.leave();
    ASSERT_TRUE(waitFor(source, [&] { return !editor->dragHover; }));
}

}  // namespace
