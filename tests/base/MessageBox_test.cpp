// Message boxes: titles, formatting, dropped nested boxes, scripted answers, the default sink
// on stderr and the boxes of the desktop's dialog program while there is a window.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "OTLib/base/OTMessageBox.h"
#include "base/ChunkTestSupport.h"
#include "corefoundation/CFRunLoop.h"
#include "corefoundation/CFSpawn.h"
#include "support/TempFolder.h"

namespace {

// A stand-in for the desktop's dialog program, named as it is: each start prints the warnings
// the real one prints on a desktop without its settings service, then appends its argument vector
// (a line each, then "---") to a log and its process id to another. A box stays up until
// closeBox; a question ends with the scripted button (exit status 0 for "OK", 1 for "Cancel"),
// is killed, or stays up until it is ended when told to stay.
class FakeBoxProgram
{
public:
    FakeBoxProgram()
    {
        const std::string fifo = folder.file("close"), answerFile = folder.file("answer");
        mkfifo(fifo.c_str(), 0600);
        // Held open for reading and writing: the box's read of it waits for closeBox, and ends
        // when this process goes.
        closer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        program = folder.file("zenity");
        std::ofstream(program) << "#!/bin/sh\n"
                                  "i=0\n"
                                  "while [ $i -lt 25 ]; do\n"
                                  "  echo '(zenity:7): dconf-WARNING **: failed to commit changes to dconf' >&2\n"
                                  "  echo 'Gtk-Message: GtkDialog mapped without a transient parent'\n"
                                  "  i=$((i+1))\n"
                                  "done\n"
                                  "echo $$ >> '"
                               << folder.file("pids") << "'\n"
                               << "{ for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done; echo ---; } >> '"
                               << folder.file("starts") << "'\n"
                               << "case \"$1\" in --info) read line < '" << fifo << "';; esac\n"
                               << "read answer < '" << answerFile << "'\n"
                               << "[ \"$answer\" = stay ] && exec sleep 600\n"
                               << "[ \"$answer\" = killed ] && kill -KILL $$\n"
                               << "exit \"$answer\"\n";
        chmod(program.c_str(), 0755);
        answer(0);
    }
    ~FakeBoxProgram()
    {
        if (closer >= 0)
            close(closer);
    }
    // The exit status of the next boxes.
    void answer(int status) const { std::ofstream(folder.file("answer")) << status << "\n"; }
    // The next boxes are killed by a signal (from outside, as kill or the system does).
    void killed() const { std::ofstream(folder.file("answer")) << "killed\n"; }
    // The next questions stay up until they are ended.
    void stay() const { std::ofstream(folder.file("answer")) << "stay\n"; }
    // Lets every open box close.
    void closeBox() const { [[maybe_unused]] const ssize_t n = write(closer, "\n\n\n\n", 4); }
    // The argument vectors of the starts so far, each complete.
    std::vector<std::vector<std::string>> starts() const
    {
        std::ifstream in(folder.file("starts"));
        std::vector<std::vector<std::string>> all;
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) {
            if (line != "---") {
                args.push_back(line);
                continue;
            }
            all.push_back(args);
            args.clear();
        }
        return all;
    }
    // The process ids of the starts so far.
    std::vector<pid_t> pids() const
    {
        std::ifstream in(folder.file("pids"));
        std::vector<pid_t> all;
        for (pid_t pid = 0; in >> pid;)
            all.push_back(pid);
        return all;
    }
    // Polls generously: a loaded machine may take long to start a program.
    bool waitForStarts(size_t count) const
    {
        for (int i = 0; i < 3000 && starts().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return starts().size() >= count;
    }

    TemporaryFolder folder;
    std::string program;

private:
    int closer = -1;
};

TEST(MessageBoxTest, FormatsAndTitlesWithTheApplicationName)
{
    useApplicationIdentity();
    RecordedNotices notices;
    OTMSGBOX("saving preset to %s failed", "/p/x.otp");
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].title, "Plexima");
    EXPECT_EQ(notices.requests[0].text, "saving preset to /p/x.otp failed");
    EXPECT_FALSE(notices.requests[0].withCancel);

    const std::string longText(9000, 'x');
    OTMSGBOX("%s", longText.c_str());
    ASSERT_EQ(notices.requests.size(), 2u);
    EXPECT_EQ(notices.requests[1].text.size(), 8191u);
}

TEST(MessageBoxTest, ThePlatformLayersOwnNoticesCarryTheApplicationsName)
{
    OTLIB::setApplicationName("Plexima");
    RecordedNotices notices;
    CFNotice::tell("The file chooser program could not be started");
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].title, "Plexima");
}

TEST(MessageBoxTest, BoxAskedForWhileOneIsShownIsDropped)
{
    useApplicationIdentity();
    std::vector<std::string> shown;
    CFNotice::setSink([&](const CFNoticeRequest& request) {
        shown.push_back(request.text);
        if (shown.size() == 1)
            OTMSGBOX("nested");
        return CFNoticeAnswer::OK;
    });
    OTMSGBOX("outer");
    OTMSGBOX("after");
    CFNotice::setSink(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"outer", "after"}));
}

TEST(MessageBoxTest, AlertsReturnTheScriptedAnswer)
{
    useApplicationIdentity();
    {
        RecordedNotices cancel(CFNoticeAnswer::Cancel);
        EXPECT_FALSE(MBREAKABORT("really?"));
        EXPECT_FALSE(OTMSGBOXOKAY("delete %d presets?", 3));
        ASSERT_EQ(cancel.requests.size(), 2u);
        EXPECT_TRUE(cancel.requests[0].withCancel);
        EXPECT_EQ(cancel.requests[1].text, "delete 3 presets?");
    }
    RecordedNotices okay(CFNoticeAnswer::OK);
    EXPECT_TRUE(OTMSGBOXOKAY("fine"));
    EXPECT_TRUE(MBREAKABORT(nullptr));
    EXPECT_EQ(okay.requests.size(), 1u);
}

TEST(MessageBoxTest, DefaultSinkWritesToStderrAndAnswersOk)
{
    useApplicationIdentity();
    CFNotice::setSink(nullptr);
    testsupport::captureStderr();
    MBREAKT("a note");
    const bool answer = MBREAKABORT("an alert");
    const std::string written = testsupport::getCapturedStderr();
    EXPECT_TRUE(answer);
    EXPECT_NE(written.find("Plexima"), std::string::npos);
    EXPECT_NE(written.find("a note"), std::string::npos);
    EXPECT_NE(written.find("an alert"), std::string::npos);
}

TEST(MessageBoxTest, OverAWindowANoticeIsABoxThatDoesNotWaitAndTheTerminalKeepsItsLine)
{
    useApplicationIdentity();
    FakeBoxProgram box;
    CFNotice::setSink(CFNotice::boxSink(box.program, 0x2a00005));
    testsupport::captureStdout();
    testsupport::captureStderr();
    auto shown = std::async(std::launch::async, [] { OTMSGBOX("saving preset to %s failed", "/p/a & <b>.otp"); });
    // The box is still up (its program waits to be closed) when the notice returns.
    const bool returned = shown.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    const bool started = box.waitForStarts(1);
    box.closeBox();
    shown.wait();
    const std::string terminal = testsupport::getCapturedStderr();
    const std::string output = testsupport::getCapturedStdout();
    CFNotice::setSink(nullptr);
    EXPECT_TRUE(returned) << "the notice waited for its box";
    ASSERT_TRUE(started);
    const std::vector<std::string> expected{box.program,  "--info",        "--title=Plexima",
                                            "--text=saving preset to /p/a & <b>.otp failed",
                                            "--no-markup", "--ok-label=OK", "--attach=44040197"};
    EXPECT_EQ(box.starts()[0], expected);
    EXPECT_NE(terminal.find("[Plexima] saving preset to /p/a & <b>.otp failed\n"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("dconf"), std::string::npos) << terminal;
    EXPECT_EQ(output.find("Gtk-Message"), std::string::npos) << output;
}

// A name in a notice may hold control bytes, or bytes of no UTF-8 character (a Latin-1 name):
// every sink is given them written out, so that the notice stays one line on the terminal and
// its box, which takes only UTF-8, shows what the line shows. UTF-8 stays.
TEST(MessageBoxTest, TheControlBytesOfANameAreWrittenOutInTheLineAndTheBox)
{
    useApplicationIdentity();
    const char* name = "/p/a\x1b[2Jb\nc\x07 Caf\xc3\xa9 B\xe4ss\xff.otp";
    const std::string shown = "saving preset to /p/a\\x1b[2Jb\\x0ac\\x07 Caf\xc3\xa9 B\\xe4ss\\xff.otp failed";
    {
        RecordedNotices notices;
        OTMSGBOX("saving preset to %s failed", name);
        ASSERT_EQ(notices.requests.size(), 1u);
        EXPECT_EQ(notices.requests[0].text, shown);
    }
    testsupport::captureStderr();
    OTMSGBOX("saving preset to %s failed", name);
    EXPECT_EQ(testsupport::getCapturedStderr(), "[Plexima] " + shown + "\n");

    FakeBoxProgram box;
    CFNotice::setSink(CFNotice::boxSink(box.program));
    testsupport::captureStderr();
    OTMSGBOX("saving preset to %s failed", name);
    const bool started = box.waitForStarts(1);
    box.closeBox();
    const std::string terminal = testsupport::getCapturedStderr();
    CFNotice::setSink(nullptr);
    CFNotice::endBoxes();
    ASSERT_TRUE(started);
    ASSERT_GE(box.starts()[0].size(), 4u);
    EXPECT_EQ(box.starts()[0][3], "--text=" + shown);
    EXPECT_EQ(terminal, "[Plexima] " + shown + "\n");
}

TEST(MessageBoxTest, OverAWindowAQuestionWaitsForTheButtonTheUserClicks)
{
    useApplicationIdentity();
    FakeBoxProgram box;
    CFNotice::setSink(CFNotice::boxSink(box.program));
    // Only "OK" is a yes: a box that ends otherwise (its time-out, an error, killed from
    // outside) was not answered OK, and a file it asked about is kept.
    const struct {
        int status;  // -1: killed
        bool answer;
    } clicks[] = {{0, true}, {1, false}, {5, false}, {255, false}, {-1, false}};
    for (const auto& click : clicks) {
        if (click.status < 0)
            box.killed();
        else
            box.answer(click.status);
        EXPECT_EQ(OTMSGBOXOKAY("delete %d presets?", 3), click.answer) << click.status;
    }
    CFNotice::setSink(nullptr);
    const std::vector<std::string> expected{box.program,   "--question",    "--title=Plexima",
                                            "--text=delete 3 presets?", "--no-markup",
                                            "--ok-label=OK", "--cancel-label=Cancel"};
    EXPECT_EQ(box.starts(), std::vector<std::vector<std::string>>(std::size(clicks), expected));
}

// Whether a process has gone (ended and reaped); polls generously.
bool processGone(pid_t pid)
{
    for (int i = 0; i < 3000 && kill(pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return kill(pid, 0) != 0;
}

// Eight notes alike (eight broken presets) and another: one box for the eight, then the other
// once it is closed, never one box over another; the terminal keeps every line. The window's
// end ends the box on the screen.
TEST(MessageBoxTest, NotesComeInOneBoxAtATimeARepeatShownOnceAndTheyEndWithTheWindow)
{
    useApplicationIdentity();
    {
        FakeBoxProgram box;
        CFNotice::setSink(CFNotice::boxSink(box.program, 0x2a00005));
        testsupport::captureStderr();
        for (int i = 0; i < 8; ++i)
            MBREAKT("This is no valid Plexima format!");
        MBREAKT("wrong plugin version");
        const bool firstShown = box.waitForStarts(1);
        const std::vector<std::vector<std::string>> whileFirstShown = box.starts();
        box.closeBox();
        const bool secondShown = box.waitForStarts(2);
        const std::string terminal = testsupport::getCapturedStderr();
        ASSERT_TRUE(firstShown && secondShown);
        ASSERT_EQ(whileFirstShown.size(), 1u);
        const std::vector<std::vector<std::string>> starts = box.starts();
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0][3], "--text=This is no valid Plexima format!");
        EXPECT_EQ(starts[1][3], "--text=wrong plugin version");
        size_t lines = 0;
        for (size_t at = terminal.find("[Plexima] This is no valid Plexima format!\n"); at != std::string::npos;
             at = terminal.find("[Plexima] This is no valid Plexima format!\n", at + 1))
            ++lines;
        EXPECT_EQ(lines, 8u) << terminal;
    }
    FakeBoxProgram box;
    CFNotice::setSink(CFNotice::boxSink(box.program, 0x2a00005));
    testsupport::captureStderr();
    MBREAKT("a note left open");
    const bool shown = box.waitForStarts(1);
    testsupport::getCapturedStderr();
    CFNotice::setSink(nullptr);
    CFNotice::endBoxes();
    ASSERT_TRUE(shown);
    ASSERT_EQ(box.pids().size(), 1u);
    EXPECT_TRUE(processGone(box.pids()[0]));
}

// While a question is open its thread goes on with its own work (the dialog wait); an answer
// still comes, and a question given up (the program stops, the window goes) is cancelled and its
// box ended.
TEST(MessageBoxTest, AQuestionLetsItsThreadWorkAndOneGivenUpIsCancelledAndEnds)
{
    useApplicationIdentity();
    FakeBoxProgram box;
    CFNotice::setSink(CFNotice::boxSink(box.program));
    bool giveUp = false;
    int turns = 0;
    CFSpawn::setDialogWait([&](int answer) {
        ++turns;
        if (giveUp && box.starts().size() >= 2)
            return false;
        pollfd ready = {answer, POLLIN, 0};
        poll(&ready, 1, 20);
        return true;
    });
    box.answer(0);
    const bool answered = OTMSGBOXOKAY("replace %s?", "a.otpg");
    box.stay();
    giveUp = true;
    const bool givenUp = OTMSGBOXOKAY("replace %s?", "b.otpg");
    CFSpawn::setDialogWait({});
    CFNotice::setSink(nullptr);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(givenUp);
    EXPECT_GT(turns, 0);
    ASSERT_EQ(box.pids().size(), 2u);
    EXPECT_NE(kill(box.pids()[1], 0), 0) << "the question given up is still open";
}

TEST(MessageBoxTest, WithoutAWindowNoBoxProgramIsStarted)
{
    useApplicationIdentity();
    FakeBoxProgram box;
    ScopedEnvironment path("PATH", box.folder.path.c_str());
    CFNotice::setSink(nullptr);
    testsupport::captureStderr();
    OTMSGBOX("told without a window");
    EXPECT_TRUE(MBREAKABORT("asked without a window"));
    const std::string terminal = testsupport::getCapturedStderr();
    // The same program is found and started once the box sink is there: only for that question.
    CFNotice::setSink(CFNotice::boxSink());
    testsupport::captureStderr();
    EXPECT_TRUE(MBREAKABORT("asked over a window"));
    testsupport::getCapturedStderr();
    CFNotice::setSink(nullptr);
    ASSERT_EQ(box.starts().size(), 1u);
    EXPECT_EQ(box.starts()[0][3], "--text=asked over a window");
    EXPECT_NE(terminal.find("[Plexima] told without a window"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("[Plexima] asked without a window"), std::string::npos) << terminal;
}

TEST(NoticePostTest, EachPosterRaisesOneNoticeShownOnlyWhenDrained)
{
    useApplicationIdentity();
    RecordedNotices notices;
    OTDrainNoticePosts();
    notices.requests.clear();

    OTNoticePost first, second;
    EXPECT_TRUE(first.post("unknown parameter called in OTBreverb"));
    EXPECT_FALSE(first.post("a second notice of the same poster"));
    EXPECT_TRUE(first.hasPosted());
    EXPECT_FALSE(second.post(nullptr));
    EXPECT_FALSE(second.hasPosted());
    EXPECT_TRUE(second.post(std::string(400, 'y').c_str()));
    EXPECT_TRUE(notices.requests.empty()); // nothing is shown on the posting thread

    EXPECT_EQ(OTDrainNoticePosts(), 2);
    ASSERT_EQ(notices.requests.size(), 2u);
    EXPECT_EQ(notices.requests[0].title, "Plexima");
    EXPECT_EQ(notices.requests[0].text, "unknown parameter called in OTBreverb");
    EXPECT_EQ(notices.requests[1].text, std::string(255, 'y'));
    EXPECT_EQ(OTDrainNoticePosts(), 0);
}

TEST(NoticePostTest, FullQueueRefusesInsteadOfWaitingAndRecovers)
{
    useApplicationIdentity();
    RecordedNotices notices;
    OTDrainNoticePosts();
    std::vector<OTNoticePost> posters(200);
    int accepted = 0;
    for (OTNoticePost& poster : posters)
        accepted += poster.post("x") ? 1 : 0;
    EXPECT_GE(accepted, 32);
    EXPECT_LT(accepted, 200);
    EXPECT_EQ(OTDrainNoticePosts(), accepted);
    OTNoticePost late;
    EXPECT_TRUE(late.post("after the drain"));
    EXPECT_EQ(OTDrainNoticePosts(), 1);
}

TEST(NoticePostTest, PostsFromManyThreadsAreEachShownOnce)
{
    useApplicationIdentity();
    RecordedNotices notices;
    OTDrainNoticePosts();
    notices.requests.clear();
    std::vector<OTNoticePost> posters(40);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&posters, t] {
            for (int i = t * 10; i < t * 10 + 10; ++i)
                posters[i].post(std::to_string(i).c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(OTDrainNoticePosts(), 40);
    std::vector<bool> seen(40, false);
    for (const CFNoticeRequest& request : notices.requests)
        seen[std::stoi(request.text)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 40);
}

TEST(NoticePostTest, DrainerShowsPostsFromItsRunLoop)
{
    useApplicationIdentity();
    FakeRunLoopClock clock;
    CFRunLoopSetClock(&clock);
    RecordedNotices notices;
    OTDrainNoticePosts();
    notices.requests.clear();
    const int timersBefore = CFRunLoopTimerCount(CFRunLoopGetCurrent());
    {
        OTNoticePostDrainer drainer;
        EXPECT_EQ(CFRunLoopTimerCount(CFRunLoopGetCurrent()), timersBefore + 1);
        OTNoticePost poster;
        std::thread audio([&poster] { poster.post("posted by the audio thread"); });
        audio.join();
        EXPECT_TRUE(notices.requests.empty());
        clock.advance(OTNoticePostDrainer::kInterval);
        CFRunLoopFireDueTimers(CFRunLoopGetCurrent());
        ASSERT_EQ(notices.requests.size(), 1u);
        EXPECT_EQ(notices.requests[0].text, "posted by the audio thread");
    }
    EXPECT_EQ(CFRunLoopTimerCount(CFRunLoopGetCurrent()), timersBefore);
    CFRunLoopSetClock(nullptr);
}

} // namespace
