// Where the plug-in looks for its own files (the default MIDI map, the "MIDI PROGRAMS" bank, the
// default preset, the effect presets Randomize loads), a FIFO, a folder, a device, a socket or a
// loop of links in a file's place holds up no render: it is passed over and said as what it is,
// and left as it is. A default map the user may not read is said as unreadable, with the
// system's reason. A state the user names may still come through a FIFO. The control bytes of a
// name, found in a scan or given on the command line, are written out in every line. Each render
// runs for five minutes at most: one that waits on a read fails the test.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTRegistry.h"
#include "UniClient/OTUniClient.h"
#include "corefoundation/CFPreferencesStore.h"
#include "host/HostProgramTest.h"
#include "support/UnopenableNodes.h"
#include "uniclient/UniClientFixture.h"

namespace {

namespace fs = std::filesystem;
using hosttest::Outcome;

// What stands where a file of the plug-in belongs, and how the plug-in names it.
struct NotAFile {
    const char* what;
    const char* said;
};
const NotAFile kNotFiles[] = {
    {"a FIFO", "a FIFO"},
    {"a folder", "a folder"},
    {"a link to /dev/zero", "a device"},
    {"a link to /dev/null", "a device"},
    {"a socket", "a socket"},
    {"a loop of links", "a link that leads nowhere"},
    {"a link to a missing file", "a link that leads nowhere"},
};

class HostOwnFiles : public hosttest::HostProgramTest {
protected:
    void SetUp() override
    {
        HostProgramTest::SetUp();
        writeSine("in.wav", 1);
    }

    std::string content() const { return path("home/Documents/Orvik Tone/Plexima/"); }
    std::string mapFolder() const { return content() + "Midi Maps"; }
    std::string presetRoot() const { return content() + "Global Presets/"; }

    // Puts the node in the name's place.
    static void make(const NotAFile& node, const std::string& name)
    {
        const std::string what = node.what;
        if (what == "a FIFO")
            ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0) << std::strerror(errno);
        else if (what == "a folder")
            ASSERT_TRUE(fs::create_directory(name));
        else if (what == "a socket")
            ASSERT_TRUE(testsupport::makeSocketNode(name)) << std::strerror(errno);
        else if (what == "a loop of links")
            ASSERT_TRUE(testsupport::makeLinkLoop(name, loopPartner(name))) << std::strerror(errno);
        else
            ASSERT_EQ(::symlink(linkTarget(what).c_str(), name.c_str()), 0) << std::strerror(errno);
    }
    static std::string linkTarget(const std::string& what) { return what.substr(std::strlen("a link to ")); }
    // The loop's other link, beside the name, with an extension no scan takes.
    static std::string loopPartner(const std::string& name)
    {
        return fs::path(name).stem().string() + ".loop";
    }
    // Whether the name still holds the node make put there.
    static bool still(const NotAFile& node, const std::string& name)
    {
        const std::string what = node.what;
        const fs::file_status status = fs::symlink_status(name);
        if (what == "a FIFO")
            return fs::is_fifo(status);
        if (what == "a folder")
            return fs::is_directory(status) && fs::is_empty(name);
        if (what == "a socket")
            return fs::is_socket(status);
        if (what == "a loop of links")
            return fs::is_symlink(status) && fs::read_symlink(name) == loopPartner(name);
        return fs::is_symlink(status) && fs::read_symlink(name) == linkTarget(what);
    }

    // Runs the host as run does, for five minutes at most: a host still running then is killed and
    // the test fails, so that a read that waits forever fails instead of holding the suite.
    Outcome runBounded(std::vector<std::string> args) const
    {
        const pid_t pid = start(std::move(args));
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        siginfo_t info{};
        // Asked without reaping, so that finish still takes its status.
        while (pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid, SIGKILL);
                ADD_FAILURE() << "plexima-host still ran after five minutes: a read waits";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return finish(pid);
    }

    // Sets the option that follows program changes; the folder of the bank they play.
    std::string followProgramChanges() const
    {
        std::ofstream(path("home/config/") + OTRegistry::domainFor("Plexima") + ".prefs", std::ios::binary)
            << CFPreferencesStore::format({{"ignorePrgChange", CFPreferencesStore::Value::ofInteger(0)}});
        const std::string bank = presetRoot() + "MIDI PROGRAMS";
        fs::create_directories(bank);
        return bank;
    }

    // A preset that puts a Phaser on slot 2 with its knob at 0.3 (or a ring modulator on slot 1
    // with its knob at 0.6), saved by a render.
    void savePreset(const std::string& file, bool phaser = true) const
    {
        const std::vector<std::string> setting =
            phaser ? std::vector<std::string>{"--effect", "2=Phaser", "--set", "1=0.3"}
                   : std::vector<std::string>{"--effect", "1=Ringmodulator", "--set", "0=0.6"};
        std::vector<std::string> args = {"render", path("in.wav"), path("preset.wav"), "--save-state", file};
        args.insert(args.end(), setting.begin(), setting.end());
        const Outcome saved = run(args);
        ASSERT_EQ(saved.status, 0) << saved.err;
    }

    // A state whose MIDI map binds controller 7 to parameter 9: the map block's words are map
    // version 102, tag 18467, then per controller and note the counts and indices.
    void saveLearnedState(const std::string& file) const
    {
        std::vector<unsigned int> words = {102, 18467};
        for (int i = 0; i < 128; ++i) {
            if (i == 7)
                words.insert(words.end(), {1, 9, 0});
            else
                words.insert(words.end(), {0, 0});
        }
        IsolatedSettings settings;
        OTUniClient plugin(TestHost::callback, false);
        plugin.keepDefaultMapFile();
        OTChunk block(words.data(), static_cast<unsigned int>(words.size()), true);
        block.measureOnly = false;
        ASSERT_TRUE(plugin.importMidiCCMap(block));
        void* data = nullptr;
        const VstInt32 size = plugin.getChunk(&data);
        ASSERT_GT(size, 0);
        std::ofstream(file, std::ios::binary).write(static_cast<const char*>(data), size);
    }

    static std::string bytesOf(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static size_t count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++n;
        return n;
    }
};

// The default map's place holds no file: the render runs, the notice names it and what it is,
// once, and a state's map, which would be saved there, leaves it as it is.
TEST_F(HostOwnFiles, ADefaultMapThatIsNoFileIsSaidAndKept)
{
    saveLearnedState(path("session.state"));
    fs::create_directories(mapFolder());
    const std::string map = mapFolder() + "/Default.otm";
    for (const NotAFile& node : kNotFiles) {
        SCOPED_TRACE(node.what);
        fs::remove(map);
        make(node, map);
        const Outcome outcome = runBounded({"render", path("in.wav"), path("out.wav"), "--state", path("session.state")});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const std::string notice = "[Plexima] The MIDI map \"Default.otm\" in \"" + mapFolder() + "\" was not loaded: it is " +
                                   node.said + ", not a file. It is kept as it is and not saved over";
        EXPECT_EQ(count(outcome.err, notice), 1u) << outcome.err;
        EXPECT_NE(outcome.err.find("plexima-host render: the MIDI map '" + map + "' was not saved: the file there was not "
                                   "loaded as the plug-in started, and it is kept as it is\n"),
                  std::string::npos)
            << outcome.err;
        EXPECT_TRUE(still(node, map));
    }
}

// A default map the user may not read is said as unreadable, with the system's reason, not as
// damaged; it is kept byte for byte. Root reads whatever a file's mode says: the host then runs
// as nobody.
TEST_F(HostOwnFiles, ADefaultMapTheUserMayNotReadIsSaidUnreadable)
{
    // An empty map, as the plug-in saves it: the header (263 words, preset version 16, 120.0,
    // 44100.0, type 26101977), map version 102, tag 18467 and 256 zero counts.
    const uint32_t header[7] = {263, 16, 0x42F00000u, 0x472C4400u, 26101977, 102, 18467};
    std::string bytes(reinterpret_cast<const char*>(header), sizeof(header));
    bytes.append(256 * 4, '\0');
    fs::create_directories(mapFolder());
    const std::string map = mapFolder() + "/Default.otm";
    std::ofstream(map, std::ios::binary) << bytes;
    fs::create_directories(path("out"));
    if (::geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "runs as root, and without setpriv the host cannot run as a user a file's mode stops";
        constexpr uid_t kNobody = 65534;
        launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
        ASSERT_EQ(::chown(path("out").c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(path("home").c_str(), kNobody, kNobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(path("home")))
            ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
    ASSERT_EQ(::chmod(map.c_str(), 0), 0);

    const Outcome outcome = runBounded({"render", path("in.wav"), path("out/out.wav")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(count(outcome.err, "[Plexima] The MIDI map \"Default.otm\" in \"" + mapFolder() +
                                     "\" was not loaded: it cannot be read (Permission denied). It is kept as it is"),
              1u)
        << outcome.err;
    ASSERT_EQ(::chmod(map.c_str(), 0644), 0);
    EXPECT_EQ(bytesOf(map), bytes);
}

// A file of the bank that is no file is passed over as one that holds no preset, and named as
// what it is; the presets after it answer one program lower.
TEST_F(HostOwnFiles, ABankFileThatIsNoFileIsPassedOverAndNamed)
{
    const std::string bank = followProgramChanges();
    savePreset(bank + "/Alpha.otpg");
    savePreset(bank + "/Charlie.otpg", false);
    write("change.txt", "0.5 C0 01\n");
    for (const NotAFile& node : kNotFiles) {
        SCOPED_TRACE(node.what);
        fs::remove(bank + "/Bravo.otpg");
        make(node, bank + "/Bravo.otpg");
        const Outcome outcome = runBounded({"render", path("in.wav"), path("changed.wav"), "--midi", path("change.txt")});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.out.find("  program change at 0.51 s: preset Charlie plays\n  slot 1: Ringmodulator, knob 0.60\n"
                                   "  the bank 'MIDI PROGRAMS' passed over 'Bravo.otpg' (" +
                                   std::string(node.said) + ", not a file), no preset the plug-in reads: the presets after "
                                                            "it answer one program lower\n"),
                  std::string::npos)
            << outcome.out;
        EXPECT_TRUE(still(node, bank + "/Bravo.otpg"));
    }
}

// The default preset's place holding no file is said, and the other default preset loads.
TEST_F(HostOwnFiles, ADefaultPresetThatIsNoFileIsSaidAndTheOtherLoads)
{
    fs::create_directories(presetRoot());
    savePreset(presetRoot() + "Default.otpg");
    const std::string folder = presetRoot().substr(0, presetRoot().size() - 1);
    for (const NotAFile& node : kNotFiles) {
        SCOPED_TRACE(node.what);
        fs::remove(presetRoot() + "default.otpg");
        make(node, presetRoot() + "default.otpg");
        const Outcome outcome = runBounded({"render", path("in.wav"), path("out.wav")});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(count(outcome.err, "[Plexima] \"default.otpg\" in \"" + folder + "\" was not loaded: it is " + node.said +
                                         ", not a file. Choose another file, or move this one out of that folder.\n"),
                  1u)
            << outcome.err;
        EXPECT_NE(outcome.out.find("  loaded the default preset " + presetRoot() + "Default.otpg\n  slot 2: Phaser, knob 0.30\n"),
                  std::string::npos)
            << outcome.out;
        EXPECT_TRUE(still(node, presetRoot() + "default.otpg"));
    }
}

// Randomize meets no file where it looks for effect presets: it goes on, and its one notice names
// each it left out as what it is (a folder is no file its scan lists), the control bytes of a
// name written out.
TEST_F(HostOwnFiles, RandomizePassesOverEffectPresetsThatAreNoFiles)
{
    const Outcome made = run({"content-folders"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string shownName = "\\x1b[2J\\x0aBell.otp";
    size_t folders = 0;
    for (const auto& entry : fs::directory_iterator(content() + "Effect Presets")) {
        char letter = 'A';
        for (const NotAFile& node : kNotFiles)
            if (std::string(node.what) != "a folder")
                make(node, entry.path().string() + "/" + letter++ + ".otp");
        ASSERT_EQ(::mkfifo((entry.path().string() + "/\x1b[2J\nBell.otp").c_str(), 0644), 0) << entry.path();
        ++folders;
    }
    ASSERT_GT(folders, 20u);
    writeSine("long.wav", 3);
    const Outcome outcome = runBounded({"render", path("long.wav"), path("out.wav"), "--effect", "1=Ringmodulator", "--set",
                                        "0=0.6", "--set", "10=1@0.5", "--set", "10=0@0.7"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(count(outcome.err, "[Plexima] Randomize left out "), 1u) << outcome.err;
    const size_t notice = outcome.err.find("[Plexima] Randomize left out ");
    ASSERT_NE(notice, std::string::npos) << outcome.err;
    const std::string line = outcome.err.substr(notice, outcome.err.find('\n', notice) - notice);
    // Whole, however many names it counts: those past its room are counted, none is cut.
    const std::string end = "; move it out of its folder to keep it out of Randomize.";
    EXPECT_EQ(line.compare(line.size() - std::min(line.size(), end.size()), end.size(), end), 0) << line;
    // Each name is followed by its folder and what it is.
    const auto namedAs = [&line](const std::string& file, const std::string& said) {
        size_t named = 0, all = 0;
        for (size_t at = line.find("\"" + file + "\" in \""); at != std::string::npos;
             at = line.find("\"" + file + "\" in \"", at + 1), ++all) {
            const size_t folderEnd = line.find('"', at + file.size() + 7);
            named += folderEnd != std::string::npos && line.compare(folderEnd + 1, said.size(), said) == 0 ? 1 : 0;
        }
        EXPECT_GT(all, 0u) << file << " in " << line;
        EXPECT_EQ(named, all) << file << " in " << line;
    };
    char letter = 'A';
    for (const NotAFile& node : kNotFiles)
        if (std::string(node.what) != "a folder")
            namedAs(std::string(1, letter++) + ".otp", std::string(" (") + node.said + ", not a file)");
    namedAs(shownName, " (a FIFO, not a file)");
    EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos) << outcome.err;
}

// A name given on the command line is said with its control bytes and the bytes of no UTF-8
// character written out: the error line stays one line, clears no screen, and is UTF-8 a box
// would show.
TEST_F(HostOwnFiles, AnOutputNamesControlBytesAreWrittenOutInItsErrorLine)
{
    const struct {
        const char* given;
        const char* said;
    } names[] = {
        {"nowhere/a\x1b[2Jb\nc.wav", "nowhere/a\\x1b[2Jb\\x0ac.wav"},
        // A C1 control as a lone byte and in UTF-8, a stray byte, a Latin-1 folder name.
        {"nowhere/a\x9b" "2J\xc2\x9b" "2Jb.wav", "nowhere/a\\x9b" "2J\\xc2\\x9b" "2Jb.wav"},
        {"B\xe4ss/take\xff.wav", "B\\xe4ss/take\\xff.wav"},
    };
    for (const auto& name : names) {
        const Outcome outcome = run({"render", path("in.wav"), path(name.given)});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "plexima-host render: cannot write OUT.wav '" + path(name.said) +
                                   "': No such file or directory\n");
        for (const std::string& said : {outcome.out, outcome.err})
            for (const char raw : {'\x1b', '\x9b', '\xe4', '\xff'})
                EXPECT_EQ(said.find(raw), std::string::npos) << said;
    }
}

// The names the bank's scan found, of the preset that plays and of a file passed over, are said
// with their control bytes written out.
TEST_F(HostOwnFiles, TheNamesABankScanFoundAreSaidWithTheirControlBytesWrittenOut)
{
    const std::string bank = followProgramChanges();
    savePreset(bank + "/A\x1b[2Jlpha.otpg");
    ASSERT_EQ(::mkfifo((bank + "/Br\navo\a.otpg").c_str(), 0644), 0);
    savePreset(bank + "/Charlie.otpg", false);
    write("change.txt", "0.5 C0 00\n");
    const Outcome outcome = runBounded({"render", path("in.wav"), path("changed.wav"), "--midi", path("change.txt")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("  program change at 0.51 s: preset A\\x1b[2Jlpha plays\n  slot 2: Phaser, knob 0.30\n"
                               "  the bank 'MIDI PROGRAMS' passed over 'Br\\x0aavo\\x07.otpg' (a FIFO, not a file), no preset "
                               "the plug-in reads: the presets after it answer one program lower\n"),
              std::string::npos)
        << outcome.out;
    for (const char control : {'\x1b', '\a'}) {
        EXPECT_EQ(outcome.out.find(control), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.err.find(control), std::string::npos) << outcome.err;
    }
}

// A state the user names may come through a FIFO: it is read to its end, as from a file.
TEST_F(HostOwnFiles, AStateNamedByTheUserIsReadThroughAFifo)
{
    savePreset(path("session.state"));
    const std::string state = bytesOf(path("session.state"));
    ASSERT_FALSE(state.empty());
    const std::string fifo = path("state.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer waits for the host to open the FIFO, five minutes at most.
    std::atomic<bool> written{false};
    std::thread writer([&] {
        // A host that closes the FIFO early makes the write fail, not end the test.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        int descriptor = -1;
        while ((descriptor = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (descriptor < 0)
            return;
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        written = ::write(descriptor, state.data(), state.size()) == static_cast<ssize_t>(state.size());
        ::close(descriptor);
    });
    const Outcome outcome = runBounded({"render", path("in.wav"), path("out.wav"), "--state", fifo});
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("  loaded state " + fifo + " (" + std::to_string(state.size()) + " bytes)\n  slot 2: Phaser, "
                                                                                              "knob 0.30\n"),
              std::string::npos)
        << outcome.out << outcome.err;
}

}  // namespace
