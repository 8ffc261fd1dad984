// plexima-host edit: the editor in a real X11 window on a live, sounding instance. The UI thread
// pumps the window and wakes the view every 25 ms as a host's view timer does; an audio thread
// loops the user's file or the built-in demo through the instance with the transport playing, to
// the default ALSA device with --play (paced by it) or silently paced by the clock. MIDI reaches
// the instance as a host gives it: what other programs send to its sequencer input port and a
// timed --midi list.

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HostArguments.h"
#include "HostAudioFile.h"
#include "HostCommands.h"
#include "HostDemo.h"
#include "HostInputFile.h"
#include "HostLearnReport.h"
#include "HostMidiInput.h"
#include "HostMidiList.h"
#include "HostOutputFile.h"
#include "HostProgramChangesFed.h"
#include "HostSession.h"
#include "HostStatus.h"
#include "HostStopCleanup.h"
#include "OTLib/base/OTRegularFile.h"
#include "UniClient/OTUniClient.h"
#include "aax/AAX_CEffectGUI.h"
#include "appkit/X11WindowHost.h"
#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFFolderOwner.h"
#include "corefoundation/CFHeldStops.h"
#include "corefoundation/CFHomeDirectory.h"
#include "corefoundation/CFNotice.h"
#include "corefoundation/CFPrintableText.h"
#include "corefoundation/CFSpawn.h"
#include "corefoundation/CFUnfinishedFile.h"
#include "engine/UndoManager.h"
#include "vstgui/CFrameHost.h"
#include "vstgui/CNewFileSelector.h"

namespace host {

namespace {

constexpr int kDemoRate = 44100;
constexpr int kBlock = 512;
// The loop is held whole in memory for the audio thread, which reads no file: 256 MiB of samples.
constexpr size_t kLoopSampleLimit = size_t{1} << 26;
constexpr int kWidth = 739;
constexpr int kHeight = 511;
constexpr auto kViewTimer = std::chrono::milliseconds(25);

std::atomic<bool> stopRequested{false};
// The write end of the pipe that wakes the event loop at a stop; -1 without one.
int stopWakeDescriptor = -1;

void onSignal(int)
{
    const int kept = errno;
    stopRequested.store(true);
    // A wait of the checks before the window ends at it too.
    noteStopTaken();
    if (stopWakeDescriptor >= 0) {
        // A full pipe already holds a wake.
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopWakeDescriptor, &byte, 1);
    }
    errno = kept;
}

// Takes SIGINT, SIGTERM and SIGHUP (the terminal closed; left ignored under nohup): a stop then
// ends the editor with its state saved, waking the loop through the returned descriptor at once.
// Answers the pipe's read end, or -1 without one (the loop then sees the stop within a view
// timer's period).
int takeStops()
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0)
        stopWakeDescriptor = ends[1];
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction hangUp = {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
    return ends[0];
}

void editUsage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: plexima-host edit [IN.wav] [--state FILE] [--save-state FILE] [--midi FILE] [--tempo BPM]\n"
                 "                         [--play]\n"
                 "  Opens the editor in a window on a stereo instance that loops IN.wav at its own rate, or\n"
                 "  without it the built-in demo groove through a demo setting.\n"
                 "  --state FILE        load a saved state chunk first\n"
                 "  --save-state FILE   write the state chunk when the window closes\n"
                 "  --midi FILE         timed MIDI, its times from the start of processing: lines of\n"
                 "                      'SECONDS STATUS DATA1 [DATA2]' in hex\n"
                 "  --tempo BPM         transport tempo, 45..500 (default 120)\n"
                 "  --play              send the output to the default ALSA device\n"
                 "                      (PLEXIMA_ALSA_DEVICE names another one)\n"
                 "  MIDI also comes in at the ALSA sequencer port plexima-host:0 (e.g. aconnect).\n"
                 "  Closing the window, Ctrl-C, SIGTERM or SIGHUP ends it.\n");
}

int editFail(const std::string& message)
{
    std::fprintf(stderr, "plexima-host edit: %s\n", CFPrintableText(message).c_str());
    return 1;
}

// A name for the state of a session whose --save-state could not be written, built from the
// name asked for so that every folder holds it: ASCII, but for the characters some folder
// refuses (\ / : * ? " < > | and control characters) and any beyond ASCII, each of which
// becomes "_"; no dot or space at either end (which would hide it, or which a folder drops), no
// more than 200 bytes. "session.state" when nothing is left. count > 1 goes before the extension:
// "take (2).state".
std::string keptStateName(const std::string& asked, int count)
{
    const size_t slash = asked.rfind('/');
    std::string name;
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < asked.size() && name.size() < 200; ++i) {
        const auto byte = static_cast<unsigned char>(asked[i]);
        // A character beyond ASCII is one "_" for all its bytes.
        if ((byte & 0xC0) == 0x80 && i > 0 && static_cast<unsigned char>(asked[i - 1]) >= 0x80)
            continue;
        name += byte < 0x20 || byte >= 0x7F || std::strchr("\\/:*?\"<>|", byte) ? '_' : static_cast<char>(byte);
    }
    const size_t first = name.find_first_not_of(". "), last = name.find_last_not_of(". ");
    name = first == std::string::npos ? std::string("session.state") : name.substr(first, last - first + 1);
    if (count < 2)
        return name;
    const size_t dot = name.rfind('.');
    const size_t stemEnd = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, stemEnd) + " (" + std::to_string(count) + ")" + name.substr(stemEnd);
}

// A file writeNewFile could not finish: the system's reason, what making its name met, and why
// what it wrote stayed there when it could not be removed again (empty when it was).
struct NewFileFailure {
    int reason = 0;
    // 0 once the name was made, the system's reason when it could not be, -1 when the file
    // failed before its name was tried.
    int naming = -1;
    std::string left;
};

// Writes the whole of bytes into file: 0, or the system's reason.
int writeAll(int file, const std::vector<char>& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(file, bytes.data() + done, bytes.size() - done);
        if (put > 0)
            done += static_cast<size_t>(put);
        else if (put == 0 || errno != EINTR)
            return put == 0 ? EIO : errno;
    }
    return 0;
}

// writeNewFile where no file without a name can be made: the file is made under its name, then
// written and synced, so that a power cut before the sync may leave it empty or cut there.
NewFileFailure writeNamedFile(const std::string& path, const std::vector<char>& bytes)
{
    CFUnfinishedFile unfinished;
    NewFileFailure failure;
    int file = -1;
    {
        const CFHeldStops held;
        file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file >= 0) {
            unfinished.arm(path);
            // A stop closes it before it removes it: a file system in user space would hide it.
            unfinished.opened(file);
        }
        failure.naming = file >= 0 ? 0 : errno;
    }
    if (file < 0) {
        failure.reason = failure.naming;
        return failure;
    }
    failure.reason = writeAll(file, bytes);
    if (failure.reason == 0 && ::fsync(file) != 0)
        failure.reason = errno;
    if (::close(file) != 0 && failure.reason == 0)
        failure.reason = errno;
    unfinished.closed();
    if (failure.reason == 0)
        unfinished.disarm();
    else if (::unlink(path.c_str()) != 0)
        failure.left = std::string(" (what was written of it stays there: ") + std::strerror(errno) + ")";
    return failure;
}

// Gives the file without a name open as file the name path, never over a file there: 0, or the
// system's reason. Through /proc, whose link to the descriptor any user may follow.
int linkUnnamed(int file, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Writes bytes into a new file at path, made there only where no file has that name, whole or
// not at all also across a power cut: the file is written without a name in path's folder and
// synced, then linked in under the name and the folder synced. Reason 0, or the system's
// reason with nothing left behind where it can be removed. A stop before the name is made takes
// nothing (a file without a name goes with the process); the stops are held across the link and
// the name armed for the clean-up at a stop only once the link made it, so that a stop while a
// name is tried that another file has takes nothing that was there, and one before the folder
// is synced takes the file. A file system that makes no file without a name (FAT, exFAT, NTFS,
// network shares, most in user space), and a system without /proc, take the file made under its
// name (see writeNamedFile).
NewFileFailure writeNewFile(const std::string& path, const std::vector<char>& bytes)
{
    struct stat proc {};
    if (::stat("/proc/self/fd", &proc) != 0)
        return writeNamedFile(path, bytes);
    const std::string folder = CFAtomicFile::folderOf(path);
    const int file = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // Kernels and file systems without such files answer that the folder takes no such open.
    if (file < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        return writeNamedFile(path, bytes);
    NewFileFailure failure;
    if (file < 0) {
        failure.reason = errno;
        return failure;
    }
    CFUnfinishedFile unfinished;
    failure.reason = writeAll(file, bytes);
    if (failure.reason == 0 && ::fsync(file) != 0)
        failure.reason = errno;
    if (failure.reason == 0) {
        const CFHeldStops held;
        failure.naming = linkUnnamed(file, path);
        failure.reason = failure.naming;
        if (failure.naming == 0) {
            unfinished.arm(path);
            unfinished.opened(file);
        }
    }
    // Nothing was written since the sync: a failed close loses nothing.
    ::close(file);
    unfinished.closed();
    if (failure.naming != 0)
        return failure;
    if (!CFAtomicFile::syncFolder(folder)) {
        failure.reason = errno;
        if (::unlink(path.c_str()) != 0)
            failure.left = std::string(" (it stays there whole: ") + std::strerror(errno) + ")";
        return failure;
    }
    unfinished.disarm();
    return failure;
}

// Where the session's state went when --save-state could not be written as asked.
struct KeptState {
    // Made new at the very path asked (the save's own road, a temporary file renamed there, was
    // what the folder refused): saved as asked.
    bool asAsked = false;
    // What follows the failure in the command's line.
    std::string said;
};

// The session's state kept where the user finds it when --save-state (path) could not be written
// (reason): at that path itself where a new file can still be made there, else beside it under
// a name its folder holds when the folder refused that name, else in the content folder, else in
// the home folder (another user's of these passed over, and the effective user's own home tried
// instead of HOME); never over a file there. What the line says: where the state went and how to
// use it, with each place passed over before it and why, or each place tried or not and why.
KeptState keepSessionState(const std::string& path, int reason, const std::vector<char>& bytes)
{
    const CFWriteDestination destination = CFAtomicFile::destinationOf(path);
    KeptState kept;
    // What was said of the places passed over so far, and why what was written stayed.
    std::string passed;
    const auto pass = [&passed](const std::string& what) { passed += (passed.empty() ? "" : ", ") + what; };
    // Whether the folder refused the name, and what else the line says of the failure.
    bool nameRefused = false;
    std::string why;
    if (destination.replace) {
        // A disk that has no block left takes no byte of it: a file made there could only stay
        // empty, for good where the folder lets nothing be removed. It is not tried.
        const bool full = diskFull(CFAtomicFile::folderOf(destination.path));
        const NewFileFailure failure = full ? NewFileFailure{ENOSPC, -1, ""} : writeNewFile(destination.path, bytes);
        kept.asAsked = failure.reason == 0;
        if (kept.asAsked)
            return kept;
        // What making the name met, where it was tried, is the folder's answer to it; a file
        // made there, or one that has the name already, shows that the folder holds it.
        const NameAnswer answer = !full && failure.naming != 0 && failure.naming != EEXIST
                                      ? folderAnswerOfName(destination.path, failure.naming > 0 ? failure.naming : reason)
                                      : NameAnswer::kNotTheName;
        nameRefused = answer == NameAnswer::kRefused;
        why = nameRefused                                ? " (its folder cannot hold that name)"
              : answer == NameAnswer::kNoRoomThatLong ? " (its folder has no room left for a name that long)"
                                                       : fileOrDiskRefusal(destination.path, reason);
        // Where its reason is the line's own or said already, or a file there has the name, only
        // a file left behind is more to say.
        const bool said = failure.reason == reason || failure.reason == EEXIST || (full && why == " (its disk is full)");
        if (!failure.left.empty() || !said)
            pass("'" + destination.path + "': " + std::strerror(failure.reason) + failure.left);
    }
    // The folders to try, in order, or (with no folder) what was said of a place not tried.
    struct Place {
        std::string folder, passedOver;
    };
    std::vector<Place> places;
    const auto add = [&places](std::string folder) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (std::none_of(places.begin(), places.end(), [&folder](const Place& p) { return p.folder == folder; }))
            places.push_back({folder, ""});
    };
    if (nameRefused)
        add(CFAtomicFile::folderOf(destination.path));
    // The plug-in's content folder comes first of its folders.
    std::string content = OTUniClient::contentFolders().front();
    while (content.size() > 1 && content.back() == '/')
        content.pop_back();
    struct stat folder {};
    if (::stat(content.c_str(), &folder) != 0) {
        places.push_back({"", "the content folder '" + content + "': " + std::strerror(errno)});
    } else if (!S_ISDIR(folder.st_mode)) {
        const char* kind = OT_notAFile(content.c_str());
        places.push_back({"", "the content folder '" + content + "' is " + (kind ? kind : "a file") + ", not a folder"});
    } else if (CFFolderOwner::anotherUsers(content)) {
        // Root run with another user's HOME: a state of root's there is one they could not remove.
        places.push_back({"", "the content folder '" + content + "' is another user's"});
    } else {
        add(content);
    }
    const char* home = std::getenv("HOME");
    if (home && *home && CFFolderOwner::anotherUsers(home)) {
        places.push_back({"", "'" + std::string(home) + "' (HOME) is another user's"});
        // The effective user's own home instead, as the password database has it.
        const std::string own = CFHomeDirectory::ofEffectiveUser();
        if (!own.empty() && !CFFolderOwner::anotherUsers(own))
            add(own);
    } else if (home && *home) {
        add(home);
    } else {
        places.push_back({"", std::string("no home folder (HOME is ") + (home ? "empty)" : "not set)")});
    }
    for (const Place& place : places) {
        if (place.folder.empty()) {
            pass(place.passedOver);
            continue;
        }
        const std::string at = place.folder == "/" ? std::string() : place.folder;
        NewFileFailure failure{EEXIST, -1, ""};
        std::string file;
        for (int count = 1; failure.reason == EEXIST && count < 100; ++count) {
            file = at + "/" + keptStateName(path, count);
            failure = writeNewFile(file, bytes);
        }
        if (failure.reason == 0) {
            kept.said = why +
                        "; the session's state was saved to '" + file + "' instead (" + (passed.empty() ? "" : passed + "; ") +
                        "edit --state " + shellWord(file) + " opens it again, render --state " + shellWord(file) +
                        " renders with it)";
            return kept;
        }
        pass("'" + file + "': " + std::strerror(failure.reason) + failure.left);
    }
    kept.said = why +
                "; the session's state could not be saved elsewhere either" + (passed.empty() ? "" : ": " + passed);
    return kept;
}

// Writes the instance's state when a file was asked for, then says why the editor ends (a line
// of its own, or none) and what was saved; the command's exit status. Written before anything is
// said, the state does not depend on a terminal or pipe that may be gone. A state that cannot be
// written there is kept elsewhere (see keepSessionState), and the command fails all the same
// unless it was kept at the very path asked; one that took the old file's place there but could
// not be synced is said so, and kept nowhere else.
int saveEditState(AAXHostInstance& instance, const std::string& path, const std::string& endLine = std::string())
{
    std::vector<char> bytes;
    std::string failure;
    if (!path.empty() && instance.saveState(bytes) != AAX_SUCCESS) {
        failure = "the plug-in gave no state";
    } else if (!path.empty() && !writeBytes(path, bytes)) {
        const int reason = errno != 0 ? errno : EIO;
        const CFUnsynced unsynced = CFAtomicFile::unsynced();
        // The state is where it was asked already, only not sure to be on the disk: no copy
        // elsewhere, which would say that it is not there.
        if (unsynced != CFUnsynced::no) {
            failure = "--save-state '" + path + "' was " + CFAtomicFile::unsyncedWords(unsynced, reason);
        } else {
            const KeptState kept = keepSessionState(path, reason, bytes);
            if (!kept.asAsked)
                failure = "cannot write --save-state '" + path + "': " + std::strerror(reason) + kept.said;
        }
    }
    std::fputs(endLine.c_str(), stderr);
    if (!failure.empty())
        return editFail(failure);
    if (!path.empty())
        std::printf("saved state %s (%zu bytes)\n", CFPrintableText(path).c_str(), bytes.size());
    return 0;
}

// Reads the input whole into loop, as render opens and checks it; false with one line.
bool readLoop(const std::string& path, AudioData& loop, std::string& error)
{
    AudioReader input;
    if (!openInputAudio("edit", path, input, error))
        return false;
    const size_t samples = input.frames() * static_cast<size_t>(input.channels());
    if (samples > kLoopSampleLimit) {
        const auto seconds = static_cast<long>(kLoopSampleLimit / static_cast<size_t>(input.channels()) /
                                               static_cast<size_t>(input.sampleRate()));
        error = "'" + path + "' is too long for the editor's loop, which it holds in memory: at most " +
                std::to_string(seconds) + " s at its rate and channels; cut it first, e.g. sox " + shellWord(path) +
                " " + shellWord(siblingName(path, "-loop.wav")) + " trim 0 " + std::to_string(seconds);
        return false;
    }
    loop.sampleRate = input.sampleRate();
    loop.allocate(input.frames(), input.channels());
    size_t frames = 0;
    while (frames < input.frames()) {
        float* const at = loop.samples.get() + frames * static_cast<size_t>(loop.channels);
        const size_t n = input.read(at, input.frames() - frames);
        if (n == 0)
            break;
        frames += n;
    }
    // What a read error left unread is not looped.
    loop.sampleCount = frames * static_cast<size_t>(loop.channels);
    // Said as render says it: the plug-in plays such samples as silence.
    if (input.mayGiveNonFinite()) {
        const float* const begin = loop.samples.get();
        warnNonFiniteInput("edit", static_cast<size_t>(std::count_if(begin, begin + loop.sampleCount, [](float x) {
                               return !(std::fabs(x) <= std::numeric_limits<float>::max());  // true for NaN
                           })));
    }
    return true;
}

// ALSA's library writes each step of a failed open to stderr (eight lines on a machine without a
// sound card); the command says it in one line of its own, with ALSA's reason.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The ALSA output of --play; without a device, or with one that does not keep time, the caller
// paces by the clock.
class AlsaOutput {
public:
    // False with ALSA's reason when the device cannot play.
    bool open(const char* device, int rate, std::string& reason)
    {
        snd_lib_error_set_handler(ignoreAlsaError);
        int result = snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, 0);
        if (result < 0) {
            pcm = nullptr;
            reason = snd_strerror(result);
            return false;
        }
        result = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                                    static_cast<unsigned>(rate), 1, 100000);
        if (result < 0) {
            snd_pcm_close(pcm);
            pcm = nullptr;
            reason = snd_strerror(result);
            return false;
        }
        // ALSA's null and file devices take frames as fast as they come: with them the loop
        // keeps time by the clock, so that the loop plays at its pace and a file gets what a
        // listener would have heard, not minutes of it in a second.
        const snd_pcm_type_t type = snd_pcm_type(pcm);
        keepsTime = type != SND_PCM_TYPE_NULL && type != SND_PCM_TYPE_FILE;
        return true;
    }
    ~AlsaOutput()
    {
        if (pcm) {
            snd_pcm_drop(pcm);
            snd_pcm_close(pcm);
        }
    }
    // Blocks until the device takes the frames; recovers from underruns.
    void write(const float* interleaved, int frames)
    {
        while (frames > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm, interleaved, static_cast<snd_pcm_uframes_t>(frames));
            if (n < 0) {
                if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0)
                    return;
                continue;
            }
            frames -= static_cast<int>(n);
            interleaved += 2 * n;
        }
    }
    bool isOpen() const { return pcm != nullptr; }
    // Whether a write waits for the device to play, which paces the caller.
    bool pacesWrites() const { return pcm != nullptr && keepsTime; }

private:
    snd_pcm_t* pcm = nullptr;
    bool keepsTime = false;
};

// A MIDI program change, said as render says it once the plug-in has carried it out. The audio
// thread, which must not print, notes the block that gave it to the plug-in; the plug-in carries
// it out with its duties on the editor's thread (held back while a page is shown modally) and
// records whether it loaded, and that thread then says it. The plug-in keeps only the last
// change that came before its duties took one (all that came while a page was shown): the line
// names those it passed over. While the user's option ignores program changes, the first one
// ignored is said to have done nothing, at its own time however many came before the editor's
// thread looked.
class ProgramChangeReport {
public:
    ProgramChangeReport(OTUniClient* plugin, const std::vector<EngineEntry>& menu, std::FILE* to, int rate)
        : plugin(plugin), menu(menu), to(to), rate(rate)
    {
    }

    // Audio thread, after a block that gave the plug-in a program change, with the frames
    // processed by its end. Atomic stores only.
    void fed(uint64_t frames, int program) { changes.fed(frames, program); }

    // The editor's thread, after each turn of its events and timers and once the audio thread
    // has ended: says the changes fed since the last look once the plug-in no longer holds them,
    // as the plug-in's record of the last says, or, when the plug-in took none, that the user's
    // option ignores them, at the first one's time.
    void look()
    {
        if (!changes.anyNew() || plugin->isMidiProgramChangePending())
            return;
        const ProgramChangesFed::Span fed = changes.take();
        if (const OTUniClient::ProgramChangeOutcome change = plugin->lastProgramChange(); change.taken != said) {
            // With one change carried out since the last said, that is the last fed, and those
            // before it were passed over; of more, which ones were is not known.
            const bool one = change.taken - said == 1;
            said = change.taken;
            sayProgramChange(to, seconds(fed.last), change.program, change.loaded, plugin, menu, bankSaid,
                             one ? passedOver(fed) : std::string());
            std::fflush(to);
        } else if (!ignoredSaid && plugin->options.ignorePrgChange.load()) {
            ignoredSaid = true;
            warnProgramChangesIgnored("edit", "the program change at " + twoDecimals(seconds(fed.first)) + " s");
        }
    }

private:
    double seconds(uint64_t frames) const { return static_cast<double>(frames) / rate; }
    // The changes fed before the last: "program 3 at 1.01 s and program 5 at 1.51 s", after "4
    // earlier program changes, " for those no longer kept; empty for none.
    std::string passedOver(const ProgramChangesFed::Span& fed) const
    {
        std::vector<std::string> items;
        if (fed.unkept > 0)
            items.push_back(std::to_string(fed.unkept) + " earlier program change" + (fed.unkept == 1 ? "" : "s"));
        for (const ProgramChangesFed::Change& change : fed.earlier)
            items.push_back("program " + std::to_string(change.program) + " at " + twoDecimals(seconds(change.frames)) + " s");
        std::string text;
        for (size_t k = 0; k < items.size(); ++k)
            text += (k == 0 ? "" : k + 1 == items.size() ? " and " : ", ") + items[k];
        return text;
    }
    static std::string twoDecimals(double value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f", value);
        return text;
    }

    OTUniClient* plugin;
    const std::vector<EngineEntry>& menu;
    std::FILE* to;
    const int rate;
    ProgramChangesFed changes;
    uint32_t said = 0;
    bool bankSaid = false, ignoredSaid = false;
};

// The output's clipping, said as render says it: a line on standard error for each stretch of
// clipping (the samples beyond full scale, as a sound card clips them, from +1.0 up and below
// -1.0), once a second of output has passed without one, with its time; the first clip of a
// session in a notice too, which the window shows; the total as the editor ends. The audio
// thread counts and hands a finished stretch over through atomics; the editor's thread says it.
class ClipReport {
public:
    ClipReport(std::FILE* to, int rate) : to(to), rate(rate) {}

    // Audio thread, for each block played: its interleaved stereo samples and the frame the block
    // starts at (counted from the first block processed). Allocates nothing, takes no lock and
    // makes no system call; what the editor's thread reads goes through lock-free atomics.
    void count(const float* interleaved, int frames, uint64_t firstFrame)
    {
        const size_t samples = 2 * static_cast<size_t>(frames);
        float peak = 0.0f;
        const size_t over = countBeyondFullScale(interleaved, samples, 1.0f, peak);
        if (over > 0) {
            size_t first = 0, last = samples - 1;
            while (!beyond(interleaved[first]))
                ++first;
            while (!beyond(interleaved[last]))
                --last;
            if (open.samples == 0)
                open.begin = firstFrame + first / 2;
            open.last = firstFrame + last / 2;
            open.samples += over;
            open.peak = std::max(open.peak, peak);
            if (firstClip.load(std::memory_order_relaxed) == kNone)
                firstClip.store(open.begin, std::memory_order_release);
        }
        // A stretch still waits to be said while the editor's thread has not taken the one
        // before: the two are said as one.
        const uint64_t end = firstFrame + static_cast<uint64_t>(frames);
        if (open.samples > 0 && end - open.last > static_cast<uint64_t>(rate) &&
            !handed.load(std::memory_order_acquire)) {
            handedBegin.store(open.begin, std::memory_order_relaxed);
            handedLast.store(open.last, std::memory_order_relaxed);
            handedSamples.store(open.samples, std::memory_order_relaxed);
            handedPeak.store(open.peak, std::memory_order_relaxed);
            handed.store(true, std::memory_order_release);
            open = Stretch();
        }
    }

    // The editor's thread, after each turn: the session's first clip in a notice, and the
    // stretch the audio thread handed over.
    void look()
    {
        if (!noticeGiven) {
            const uint64_t at = firstClip.load(std::memory_order_acquire);
            if (at != kNone) {
                noticeGiven = true;
                CFNotice::tell("The sound clips: at " + seconds(at) +
                               " s the output went beyond full scale, which a sound card cuts off. Turn down what "
                               "makes it loud: the OUT fader on a slot's EDIT page, or the slot's knob. Each stretch "
                               "of clipping is said on the terminal; this box comes once.");
            }
        }
        sayHanded();
    }

    // Once the audio thread has ended: the stretches not said yet, then the session's total.
    void finish()
    {
        sayHanded();
        if (open.samples > 0)
            say(open);
        open = Stretch();
        if (total.samples > 0)
            std::fprintf(to, "plexima-host edit: %s in all\n",
                         samplesBeyondFullScale("clipped", static_cast<size_t>(total.samples), total.peak).c_str());
        std::fflush(to);
    }

private:
    struct Stretch {
        uint64_t begin = 0, last = 0;  // its first and last frame with a sample beyond full scale
        uint64_t samples = 0;
        float peak = 0.0f;
    };
    static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

    static bool beyond(float x) { return x >= 1.0f || x < -1.0f; }
    std::string seconds(uint64_t frame) const
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(frame) / rate);
        return text;
    }
    void sayHanded()
    {
        if (!handed.load(std::memory_order_acquire))
            return;
        say(Stretch{handedBegin.load(std::memory_order_relaxed), handedLast.load(std::memory_order_relaxed),
                    handedSamples.load(std::memory_order_relaxed), handedPeak.load(std::memory_order_relaxed)});
        handed.store(false, std::memory_order_release);
    }
    void say(const Stretch& stretch)
    {
        std::fprintf(to, "plexima-host edit: %s from %s s to %s s\n",
                     samplesBeyondFullScale("clipped", static_cast<size_t>(stretch.samples), stretch.peak).c_str(),
                     seconds(stretch.begin).c_str(), seconds(stretch.last).c_str());
        std::fflush(to);
        total.samples += stretch.samples;
        total.peak = std::max(total.peak, stretch.peak);
    }

    std::FILE* const to;
    const int rate;
    // The audio thread's own until it has ended.
    Stretch open;
    // A finished stretch, handed over while handed is set.
    std::atomic<bool> handed{false};
    std::atomic<uint64_t> handedBegin{0}, handedLast{0}, handedSamples{0};
    std::atomic<float> handedPeak{0.0f};
    std::atomic<uint64_t> firstClip{kNone};
    static_assert(std::atomic<float>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free);
    // The editor's thread's own.
    Stretch total;
    bool noticeGiven = false;
};

// Loops the audio through the instance at its rate, with its MIDI, until stop is set.
void audioLoop(AAXHostInstance& instance, AAXHostTransport& transport, HostMidiInput& midi, const AudioData& loop,
               AlsaOutput* output, ProgramChangeReport& programs, ClipReport& clips, const std::atomic<bool>& stop)
{
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock), interleaved(2 * kBlock);
    const size_t frames = loop.frames();
    const int rate = loop.sampleRate;
    // The loop is interleaved; a mono loop feeds both inputs.
    const size_t stride = static_cast<size_t>(loop.channels);
    const size_t rightOffset = stride > 1 ? 1 : 0;
    size_t position = 0;
    uint64_t processed = 0;
    auto due = std::chrono::steady_clock::now();
    const auto blockTime = std::chrono::microseconds(1000000LL * kBlock / rate);
    while (!stop.load()) {
        for (int i = 0; i < kBlock; ++i) {
            inL[i] = frames ? loop.samples[position * stride] : 0.0f;
            inR[i] = frames ? loop.samples[position * stride + rightOffset] : 0.0f;
            if (frames && ++position >= frames)
                position = 0;
        }
        // The block goes to the plug-in in one call, or in several where more MIDI is due in it
        // than a call takes: what finds no room comes in the next call, at its own sample or a
        // few samples on, never a block late.
        const uint64_t blockStart = processed;
        for (int done = 0; done < kBlock;) {
            const int32_t n = midi.feed(instance.midiIn(), kBlock - done, rate);
            float* in[2] = {inL.data() + done, inR.data() + done};
            float* out[2] = {outL.data() + done, outR.data() + done};
            instance.process(in, out, n);
            transport.advance(n, rate);
            done += n;
            processed += static_cast<uint64_t>(n);
            midi.forEachFedProgram([&](int program) { programs.fed(processed, program); });
        }
        if (output && output->isOpen()) {
            for (int i = 0; i < kBlock; ++i) {
                interleaved[2 * i] = outL[i];
                interleaved[2 * i + 1] = outR[i];
            }
            clips.count(interleaved.data(), kBlock, blockStart);
            output->write(interleaved.data(), kBlock);
        }
        if (!output || !output->pacesWrites()) {
            due += blockTime;
            std::this_thread::sleep_until(due);
        }
    }
}

// While the window is open a notice is a box over it as well as a line on the terminal; a
// question waits for the user's button there. The file chooser belongs to the window as the
// boxes do. The boxes, and a file chooser still open, end with the window.
class NoticeBoxes {
public:
    // The notes given before (their lines on the terminal then) are shown first, in their order.
    NoticeBoxes(unsigned long window, const std::vector<CFNoticeRequest>& earlier)
    {
        CFNotice::setSink(CFNotice::boxSink("zenity", window));
        VSTGUI::CNewFileSelector::setParentWindow(window);
        for (const CFNoticeRequest& note : earlier)
            CFNotice::displayAgain(note);
    }
    ~NoticeBoxes() { end(); }
    NoticeBoxes(const NoticeBoxes&) = delete;
    NoticeBoxes& operator=(const NoticeBoxes&) = delete;
    void end()
    {
        VSTGUI::CNewFileSelector::setParentWindow(0);
        CFNotice::setSink({});
        CFNotice::endBoxes();
    }
};

// The notes the plug-in gives as it starts (a default MIDI map it refused), before there is a
// window: said on the terminal at once, and kept to be shown in the window once there is one.
class StartNotices {
public:
    StartNotices()
    {
        // The sink may be called on a thread of the plug-in, and still be running as it is replaced.
        CFNotice::setSink([kept = kept](const CFNoticeRequest& request) {
            if (!request.withCancel) {
                std::lock_guard<std::mutex> lock(kept->mutex);
                kept->notes.push_back(request);
            }
            return CFNotice::writeToStderr(request);
        });
    }
    ~StartNotices() { CFNotice::setSink({}); }
    StartNotices(const StartNotices&) = delete;
    StartNotices& operator=(const StartNotices&) = delete;
    // The notes given so far.
    std::vector<CFNoticeRequest> notes() const
    {
        std::lock_guard<std::mutex> lock(kept->mutex);
        return kept->notes;
    }

private:
    struct Kept {
        std::mutex mutex;
        std::vector<CFNoticeRequest> notes;
    };
    const std::shared_ptr<Kept> kept = std::make_shared<Kept>();
};

// The editor's loop, a turn at a time: the window's events, the view's timer, then a sleep until
// the next of them, a stop or the given descriptor. While a dialog (a file chooser, a question)
// is open the loop goes on inside it with the input held (what the user does to the window is
// refused), so that the window is still drawn and a stop or the window's end gives the dialog up.
class EditLoop {
public:
    EditLoop(X11WindowHost& window, AAX_CEffectGUI& view, LearnReport& learn, ProgramChangeReport& programs,
             ClipReport& clips, int stopWake)
        : window(window), view(view), learn(learn), programs(programs), clips(clips), stopWake(stopWake)
    {
        CFSpawn::setDialogWait([this](int answer) {
            turn(X11WindowHost::Input::Held, answer);
            return running();
        });
    }
    ~EditLoop() { CFSpawn::setDialogWait({}); }
    EditLoop(const EditLoop&) = delete;
    EditLoop& operator=(const EditLoop&) = delete;
    bool running() const { return window.isOpen() && !stopRequested.load(); }
    void turn(X11WindowHost::Input input = X11WindowHost::Input::Taken, int descriptor = -1)
    {
        window.processEvents(input);
        auto now = std::chrono::steady_clock::now();
        if (now >= nextWake) {
            view.TimerWakeup();
            // After a long hold-up the timer goes on from now rather than catching up.
            nextWake = std::max(nextWake + kViewTimer, now);
            now = std::chrono::steady_clock::now();
        }
        // At once after the events and the timer that may arm a learn: a message that binds it
        // may come with the audio thread's next block.
        learn.look();
        // The events' turn ran the plug-in's duties, which carry out a program change.
        programs.look();
        clips.look();
        if (!running())
            return;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextWake - now).count();
        window.waitForEvents(static_cast<int>(std::max<long long>(0, wait)) + 1, {stopWake, descriptor}, input);
    }

private:
    X11WindowHost& window;
    AAX_CEffectGUI& view;
    LearnReport& learn;
    ProgramChangeReport& programs;
    ClipReport& clips;
    const int stopWake;
    std::chrono::steady_clock::time_point nextWake = std::chrono::steady_clock::now();
};

}  // namespace

int runEdit(int argc, char** argv)
{
    // Stops are taken first of all: one that comes while the command starts (which takes a
    // while on a busy machine) still ends it with the state saved, and SIGINT, which a process
    // started in the background inherits ignored, is not lost meanwhile. Only a stop before
    // this point ends it by the signal, with nothing written.
    const int stopWake = takeStops();
    // A terminal or pipe that has gone (`edit 2>&1 | head -c 1`) fails the lines written to it,
    // as render's status lines; the editor goes on, and its state is saved all the same.
    std::signal(SIGPIPE, SIG_IGN);
    std::string inputPath, statePath, saveStatePath, midiPath;
    bool play = false, inputGiven = false;
    double tempo = 120.0;
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            editUsage(stdout);
            return 0;
        }
        // The input as render takes it: "-" alone is a name, any other word with a leading dash
        // an option.
        if (option.size() < 2 || option[0] != '-') {
            if (inputGiven)
                return wrongCommandLine("edit", "give one IN.wav at most ('" + inputPath + "' and '" + option + "')",
                                        editUsage);
            inputPath = option;
            inputGiven = true;
            continue;
        }
        if (option == "--play") {
            play = true;
            continue;
        }
        if (option != "--state" && option != "--save-state" && option != "--midi" && option != "--tempo")
            return wrongCommandLine("edit", unknownOptionBesideFiles(option), editUsage);
        if (i + 1 >= argc)
            return wrongCommandLine("edit", "'" + option + "' needs a value", editUsage);
        const char* value = argv[++i];
        if (option == "--tempo") {
            if (!parseNumber(value, 45.0, 500.0, tempo))
                return wrongValue("edit", takesNot(option, "45 to 500", value));
            continue;
        }
        if (*value == '\0')
            return editFail(emptyNameError(option));
        (option == "--state" ? statePath : option == "--midi" ? midiPath : saveStatePath) = value;
    }
    if (inputGiven && inputPath.empty())
        return editFail(emptyNameError("IN.wav"));
    std::string error;
    if (!checkInputFiles({{"input", inputPath}}, error))
        return editFail(error);
    // The state is read before anything starts, as render reads it.
    std::vector<char> stateBytes;
    if (!statePath.empty() && !readInputFile(statePath, "state", kStateFileLimit, stateBytes, error))
        return editFail(error);
    std::vector<TimedMidi> midiList;
    if (!midiPath.empty() && !readMidiList(midiPath, midiList, error))
        return editFail(error);
    // A state that could not be saved would be found out only when the window closes, the
    // session's edits lost with it; one saved over a file the plug-in keeps for itself, or over
    // the MIDI list, would cost that file.
    const std::vector<OutputFile> outputs = {OutputFile{"--save-state", saveStatePath, "state"}};
    const std::vector<InputFile> inputs = {InputFile("input", inputPath), InputFile("MIDI list", midiPath)};
    if (!saveStatePath.empty() &&
        (!checkOutputName(saveStatePath, error) || !checkOutputsApart("edit", outputs, inputs, pluginsOwnFiles(), error) ||
         !checkOutputWritable(saveStatePath, "--save-state", error)))
        return editFail(error);
    AudioData loop;
    if (!inputPath.empty() && !readLoop(inputPath, loop, error))
        return editFail(error);
    const int rate = inputPath.empty() ? kDemoRate : loop.sampleRate;

    // The other stops (SIGHUP, SIGQUIT, SIGUSR1, ...) end it at once, taking unfinished files
    // with them.
    removeUnfinishedFilesOnStop();

    HostSession session;
    if (!session.ok())
        return editFail(session.error());
    AAXHostTransport& transport = session.transport();
    transport.setTempo(tempo);
    transport.setPlaying(true);
    std::vector<CFNoticeRequest> startNotes;
    std::unique_ptr<AAXHostInstance> instance;
    {
        StartNotices notices;
        instance = session.makeInstance(false, static_cast<float>(rate), kBlock);
        startNotes = notices.notes();
    }
    if (!instance)
        return editFail(session.error());
    OTUniClient* const plugin = HostSession::pluginOf(*instance);
    const std::vector<EngineEntry> menu = effectMenu();
    DefaultMidiMap midiMap(plugin, "edit",
                           {{"the input file", inputPath},
                            {"the state file", statePath},
                            {"--save-state", saveStatePath},
                            {"the MIDI list", midiPath}});
    // What was loaded is said as it is loaded, in render's words.
    if (!statePath.empty()) {
        NoticeCapture notices;
        const AAX_Result result = instance->loadState(stateBytes);
        if (result != AAX_SUCCESS)
            return editFail("the plug-in refused the state in '" + statePath + "': " + refusalReason(result) +
                            notices.reason());
        sayLoadedState(stdout, statePath, stateBytes.size(), plugin, menu, midiMap);
    } else {
        sayDefaultPreset(stdout, plugin, menu);
        // The demo's knobs stay where the setting puts them: the loop sweeps none.
        if (inputPath.empty())
            sayDemoSetting(stdout, applyDemoSetting(*instance, menu), false);
    }
    // The history starts at the setting the editor opens with: an undo never takes the user to
    // a setting from before it, which no one chose.
    plugin->getUndoManager().clear();
    std::fflush(stdout);
    // A disk that says it has less room than the state takes now refuses it before the session.
    std::vector<char> stateNow;
    if (!saveStatePath.empty() && instance->saveState(stateNow) == AAX_SUCCESS &&
        !checkOutputRoom(std::vector<OutputSize>(1, OutputSize{"--save-state", saveStatePath, stateNow.size()}), error))
        return editFail(error);

    // From here on there is a state: a stop that came meanwhile saves it without a window. The
    // window is shown once the view is built, unless a stop came by then.
    if (stopRequested.load())
        return saveEditState(*instance, saveStatePath);
    X11WindowHost window(nullptr, kWidth, kHeight, 0, "Plexima", false);
    if (!window.isValid()) {
        const char* display = std::getenv("DISPLAY");
        return editFail(display && *display ? std::string("cannot open X display '") + display +
                                                  "' (nothing answers there, or it refuses this connection)"
                                            : std::string("no X display: DISPLAY is not set"));
    }
    // Building the editor's view is the slow part of the start.
    if (stopRequested.load())
        return saveEditState(*instance, saveStatePath);
    NoticeBoxes boxes(window.getWindow(), startNotes);
    AAX_CEffectGUI* view = instance->openView(static_cast<VSTGUI::CFrameHost*>(&window));
    if (!view)
        return editFail("the plug-in gave no view");
    if (stopRequested.load()) {
        boxes.end();
        instance->closeView();
        return saveEditState(*instance, saveStatePath);
    }
    window.show();
    window.repaintAll();
    window.sync();
    // The port is there before the line scripts wait for, so that they may connect to it then.
    HostMidiInput midi(std::move(midiList));
    if (!midi.openPort("plexima-host", "input"))
        std::fprintf(stderr, "plexima-host edit: no MIDI input port: %s; MIDI comes only from --midi FILE\n",
                     ::access("/dev/snd/seq", F_OK) != 0 ? "this machine has no ALSA sequencer (/dev/snd/seq)"
                                                         : "the ALSA sequencer (/dev/snd/seq) refused one");
    // Scripts and tests wait for this line, not for a guessed time.
    std::printf("plexima-host edit: window 0x%lx open\n", window.getWindow());
    std::fflush(stdout);

    AlsaOutput output;
    if (play) {
        const char* variable = std::getenv("PLEXIMA_ALSA_DEVICE");
        const char* device = variable && *variable ? variable : "default";
        std::string reason;
        if (!output.open(device, rate, reason))
            std::fprintf(stderr, "plexima-host edit: no audio device opened ('%s': %s); processing goes on silently\n",
                         CFPrintableText(device).c_str(), reason.c_str());
    }
    if (inputPath.empty())
        loop = demoSignal(kDemoRate, tempo, 8.0);
    std::atomic<bool> stopAudio{false};
    ProgramChangeReport programs(plugin, menu, stdout, rate);
    ClipReport clips(stderr, rate);
    std::thread audio(audioLoop, std::ref(*instance), std::ref(transport), std::ref(midi), std::cref(loop),
                      play ? &output : nullptr, std::ref(programs), std::ref(clips), std::cref(stopAudio));
    LearnReport learn(plugin, stderr);

    {
        EditLoop loop(window, *view, learn, programs, clips, stopWake);
        while (loop.running())
            loop.turn();
    }

    // The window may be gone already (closed by the user); later notices go to the terminal.
    boxes.end();
    const std::string lost = window.displayLost() ? "plexima-host edit: the connection to X display '" +
                                                        window.getDisplayName() + "' was lost; the editor ends\n"
                                                  : std::string();
    instance->closeView();
    stopAudio.store(true);
    audio.join();
    // A change fed in the last blocks is said as one fed before them.
    programs.look();
    clips.finish();
    return saveEditState(*instance, saveStatePath, lost);
}

}  // namespace host
