// plexima-host edit: the editor in a real X11 window on a live, sounding instance. The UI thread
// pumps the window and wakes the view every 25 ms as a host's view timer does; an audio thread
// loops the built-in demo through the instance with the transport playing, to the default ALSA
// device with --play (paced by it) or silently paced by the clock. MIDI reaches the instance as a
// host gives it: what other programs send to its sequencer input port and a timed --midi list.

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HostArguments.h"
#include "HostAudioFile.h"
#include "HostCommands.h"
#include "HostDemo.h"
#include "HostInputFile.h"
#include "HostLearnReport.h"
#include "HostMidiInput.h"
#include "HostMidiList.h"
#include "HostSession.h"
#include "HostStopCleanup.h"
#include "aax/AAX_CEffectGUI.h"
#include "appkit/X11WindowHost.h"
#include "corefoundation/CFNotice.h"
#include "corefoundation/CFSpawn.h"
#include "vstgui/CFrameHost.h"
#include "vstgui/CNewFileSelector.h"

namespace host {

namespace {

constexpr int kSampleRate = 44100;
constexpr int kBlock = 512;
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
                 "usage: plexima-host edit [--state FILE] [--save-state FILE] [--midi FILE] [--play]\n"
                 "  Opens the editor in a window on a stereo instance that loops the built-in demo.\n"
                 "  --state FILE        load a saved state chunk first\n"
                 "  --save-state FILE   write the state chunk when the window closes\n"
                 "  --midi FILE         timed MIDI, its times from the start of processing: lines of\n"
                 "                      'SECONDS STATUS DATA1 [DATA2]' in hex\n"
                 "  --play              send the output to the default ALSA device\n"
                 "                      (PLEXIMA_ALSA_DEVICE names another one)\n"
                 "  MIDI also comes in at the ALSA sequencer port plexima-host:0 (e.g. aconnect).\n"
                 "  Closing the window, Ctrl-C, SIGTERM or SIGHUP ends it.\n");
}

int editFail(const std::string& message)
{
    std::fprintf(stderr, "plexima-host edit: %s\n", message.c_str());
    return 1;
}

// Writes the instance's state when a file was asked for; the command's exit status.
int saveEditState(AAXHostInstance& instance, const std::string& path)
{
    if (path.empty())
        return 0;
    std::vector<char> bytes;
    if (instance.saveState(bytes) != AAX_SUCCESS)
        return editFail("the plug-in gave no state");
    if (!writeBytes(path, bytes)) {
        const int reason = errno != 0 ? errno : EIO;
        return editFail("cannot write state '" + path + "': " + std::strerror(reason));
    }
    std::printf("saved state %s (%zu bytes)\n", path.c_str(), bytes.size());
    return 0;
}

// ALSA's library writes each step of a failed open to stderr (eight lines on a machine without a
// sound card); the command says it in one line of its own, with ALSA's reason.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The ALSA output of --play; without a device, or with one that does not keep time, the caller
// paces by the clock.
class AlsaOutput {
public:
    // False with ALSA's reason when the device cannot play.
    bool open(const char* device, std::string& reason)
    {
        snd_lib_error_set_handler(ignoreAlsaError);
        int result = snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, 0);
        if (result < 0) {
            pcm = nullptr;
            reason = snd_strerror(result);
            return false;
        }
        result = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kSampleRate, 1, 100000);
        if (result < 0) {
            snd_pcm_close(pcm);
            pcm = nullptr;
            reason = snd_strerror(result);
            return false;
        }
        // ALSA's null and file devices take frames as fast as they come: with them the loop
        // keeps time by the clock, so that the demo plays at its pace and a file gets what a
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

// Loops the demo through the instance, with its MIDI, until stop is set.
void audioLoop(AAXHostInstance& instance, AAXHostTransport& transport, HostMidiInput& midi, const AudioData& demo,
               AlsaOutput* output, const std::atomic<bool>& stop)
{
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock), interleaved(2 * kBlock);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    const size_t frames = demo.frames();
    // The demo is interleaved; a mono demo feeds both inputs.
    const size_t stride = static_cast<size_t>(demo.channels);
    const size_t rightOffset = stride > 1 ? 1 : 0;
    size_t position = 0;
    auto due = std::chrono::steady_clock::now();
    const auto blockTime = std::chrono::microseconds(1000000LL * kBlock / kSampleRate);
    while (!stop.load()) {
        for (int i = 0; i < kBlock; ++i) {
            inL[i] = frames ? demo.samples[position * stride] : 0.0f;
            inR[i] = frames ? demo.samples[position * stride + rightOffset] : 0.0f;
            if (frames && ++position >= frames)
                position = 0;
        }
        midi.feed(instance.midiIn(), kBlock, kSampleRate);
        instance.process(in, out, kBlock);
        transport.advance(kBlock, kSampleRate);
        if (output && output->isOpen()) {
            for (int i = 0; i < kBlock; ++i) {
                interleaved[2 * i] = outL[i];
                interleaved[2 * i + 1] = outR[i];
            }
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
    explicit NoticeBoxes(unsigned long window)
    {
        CFNotice::setSink(CFNotice::boxSink("zenity", window));
        VSTGUI::CNewFileSelector::setParentWindow(window);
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

// The editor's loop, a turn at a time: the window's events, the view's timer, then a sleep until
// the next of them, a stop or the given descriptor. While a dialog (a file chooser, a question)
// is open the loop goes on inside it with the input held (what the user does to the window is
// refused), so that the window is still drawn and a stop or the window's end gives the dialog up.
class EditLoop {
public:
    EditLoop(X11WindowHost& window, AAX_CEffectGUI& view, LearnReport& learn, int stopWake)
        : window(window), view(view), learn(learn), stopWake(stopWake)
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
        if (!running())
            return;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextWake - now).count();
        window.waitForEvents(static_cast<int>(std::max<long long>(0, wait)) + 1, {stopWake, descriptor}, input);
    }

private:
    X11WindowHost& window;
    AAX_CEffectGUI& view;
    LearnReport& learn;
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
    std::string statePath, saveStatePath, midiPath;
    bool play = false;
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            editUsage(stdout);
            return 0;
        }
        if (option == "--play") {
            play = true;
        } else if ((option == "--state" || option == "--save-state" || option == "--midi") && i + 1 < argc) {
            (option == "--state" ? statePath : option == "--midi" ? midiPath : saveStatePath) = argv[++i];
            if (argv[i][0] == '\0')
                return editFail(emptyNameError(option));
        } else {
            const bool takesValue = option == "--state" || option == "--save-state" || option == "--midi";
            const std::string wrong = takesValue ? "'" + option + "' needs a value" : unknownOption("edit", option);
            return wrongCommandLine("edit", wrong, editUsage);
        }
    }
    // The state is read before anything starts, as render reads it.
    std::vector<char> stateBytes;
    std::string error;
    if (!statePath.empty() && !readInputFile(statePath, "state", kStateFileLimit, stateBytes, error))
        return editFail(error);
    std::vector<TimedMidi> midiList;
    if (!midiPath.empty() && !readMidiList(midiPath, midiList, error))
        return editFail(error);
    // A state that could not be saved would be found out only when the window closes, the
    // session's edits lost with it; one saved over a file the plug-in keeps for itself, or over
    // the MIDI list, would cost that file.
    const std::vector<OutputFile> outputs = {OutputFile{"--save-state", saveStatePath, "state"}};
    const std::vector<InputFile> inputs(1, InputFile("MIDI list", midiPath));
    if (!saveStatePath.empty() &&
        (!checkOutputName(saveStatePath, error) || !checkOutputsApart(outputs, inputs, pluginsOwnFiles(), error) ||
         !checkOutputWritable(saveStatePath, "state", error)))
        return editFail(error);

    // The other stops (SIGHUP, SIGQUIT, SIGUSR1, ...) end it at once, taking unfinished files
    // with them.
    removeUnfinishedFilesOnStop();

    HostSession session;
    if (!session.ok())
        return editFail(session.error());
    AAXHostTransport& transport = session.transport();
    transport.setTempo(120.0);
    transport.setPlaying(true);
    auto instance = session.makeInstance(false, static_cast<float>(kSampleRate), kBlock);
    if (!instance)
        return editFail(session.error());
    const DefaultMidiMap midiMap(HostSession::pluginOf(*instance), "edit",
                                 {{"the state file", statePath}, {"--save-state", saveStatePath}, {"the MIDI list", midiPath}});
    if (!statePath.empty()) {
        NoticeCapture notices;
        const AAX_Result result = instance->loadState(stateBytes);
        if (result != AAX_SUCCESS)
            return editFail("the plug-in refused the state in '" + statePath + "': " + refusalReason(result) +
                            notices.reason());
    } else {
        applyDemoSetting(*instance, effectMenu());
    }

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
    NoticeBoxes boxes(window.getWindow());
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
        if (!output.open(device, reason))
            std::fprintf(stderr, "plexima-host edit: no audio device opened ('%s': %s); processing goes on silently\n",
                         device, reason.c_str());
    }
    const AudioData demo = demoSignal(kSampleRate, 120.0, 8.0);
    std::atomic<bool> stopAudio{false};
    std::thread audio(audioLoop, std::ref(*instance), std::ref(transport), std::ref(midi), std::cref(demo),
                      play ? &output : nullptr, std::cref(stopAudio));
    LearnReport learn(HostSession::pluginOf(*instance), stderr);

    {
        EditLoop loop(window, *view, learn, stopWake);
        while (loop.running())
            loop.turn();
    }

    // The window may be gone already (closed by the user); later notices go to the terminal.
    boxes.end();
    if (window.displayLost())
        std::fprintf(stderr, "plexima-host edit: the connection to X display '%s' was lost; the editor ends\n",
                     window.getDisplayName().c_str());
    instance->closeView();
    stopAudio.store(true);
    audio.join();
    return saveEditState(*instance, saveStatePath);
}

}  // namespace host
