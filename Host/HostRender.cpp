// plexima-host render: audio files (or the built-in demo) rendered through the plug-in as a host
// would: an instance of the matching component, state or preset, slot engines switched through
// the editor object's change of effect, automation, MIDI and transport, processed on a dedicated
// audio thread.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <memory>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "HostArguments.h"
#include "HostAudioFile.h"
#include "HostAudioGuard.h"
#include "HostInputFile.h"
#include "HostCommands.h"
#include "HostDemo.h"
#include "HostMidiInput.h"
#include "HostMidiList.h"
#include "HostOutputFile.h"
#include "HostRenderDuties.h"
#include "HostSession.h"
#include "HostStatus.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTSystemInfo.h"
#include "UniClient/OTLearnList.h"
#include "UniClient/OTUniClient.h"
#include "UniClient/UniClientText.h"
#include "aax/AAX_CEffectParameters.h"
#include "aax/AAX_IParameter.h"
#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFPrintableText.h"
#include "engine/KeyFrameHandler.h"
#include "engine/KeyFrameStep.h"

namespace host {

namespace {

void renderUsage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: plexima-host render [IN.wav] OUT.wav [options]\n"
                 "  Renders IN.wav through a mono or stereo instance (by the input's channels). Without\n"
                 "  IN.wav it renders the built-in demo groove through a demo setting. It writes WAV.\n"
                 "options:\n"
                 "  --demo                 render the demo into OUT.wav even when that file exists\n"
                 "  --mono                 use the mono component (a stereo input is mixed down)\n"
                 "  --state FILE           load a saved state chunk first\n"
                 "  --preset FILE.otpg     load a whole-plug-in preset first\n"
                 "  --effect SLOT=NAME     switch slot 1..8 to the named engine of the effect menu (repeatable)\n"
                 "  --set ID=VALUE[@S]     set the parameter with that id (describe's id column, 0..251) to 0..1,\n"
                 "                         at S seconds for automation (repeatable)\n"
                 "  --midi FILE            timed MIDI: lines of 'SECONDS STATUS DATA1 [DATA2]' in hex\n"
                 "  --tempo BPM            transport tempo, 45..500 (default 120)\n"
                 "  --sample-rate HZ       rate of the demo, 22050..192000 (default 44100)\n"
                 "  --seconds S            length of the demo, 1..600 (default 8)\n"
                 "  --block N              samples per process call, 1..8192 (default 512)\n"
                 "  --bypass               render with the master bypass on\n"
                 "  --float                write 32-bit float (default: the input's own sample format)\n"
                 "  --save-state FILE      write the state chunk after rendering\n");
}

// Where a parameter change comes from: a --set without a time, one with @S, the demo's sweep.
enum SetSource { kPlainSet, kTimedSet, kDemoSweep };

struct TimedSet {
    double seconds;
    int index;
    double value;
    SetSource source;
};

// Sums of squares per channel the audio thread gathers while it replaces input by output. The
// output's, and the difference's, are those of the file written: its samples as the output's
// format holds them, an integer format's clipped at its full scale (the clipping is said apart).
struct RenderLevels {
    double input[2] = {0.0, 0.0};
    double output[2] = {0.0, 0.0};
    double difference[2] = {0.0, 0.0};
    bool finite = true;
    size_t inputNotFinite = 0;  // input samples the plug-in takes as silence (NaN, infinities)
    float lowest = -std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::max();  // the file's range
};

#if defined(__SSE2__)
// The squares of four samples added to a pair of sums, in double: a float's square may pass a
// float's range.
inline void addSquares(__m128 v, __m128d& sum)
{
    const __m128d low = _mm_cvtps_pd(v), high = _mm_cvtps_pd(_mm_movehl_ps(v, v));
    sum = _mm_add_pd(sum, _mm_add_pd(_mm_mul_pd(low, low), _mm_mul_pd(high, high)));
}

inline double sumOf(__m128d pair)
{
    return _mm_cvtsd_f64(_mm_add_sd(pair, _mm_unpackhi_pd(pair, pair)));
}
#endif

// Adds a block's squared input, output and output-less-input to the levels and writes the
// output into the file's interleaved frames. All channels go in one pass so that their sums,
// each waiting on its last addition, run side by side. CheckInput, for an input that may hold
// them: an input sample that is no finite float counts as the silence the plug-in renders it as.
template <int Channels, bool CheckInput>
void takeOutput(float* const in[], float* const out[], int n, float* frame, RenderLevels& levels)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    double sumIn[Channels] = {}, sumOut[Channels] = {}, sumDifference[Channels] = {};
    bool finite = true;
    size_t inputNotFinite = 0;
    int i = 0;
#if defined(__SSE2__)
    {
        // Four frames a step. A lane's mask is all ones where its comparison holds; NaN fails
        // every ordered comparison.
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), largest = _mm_set1_ps(kLargest);
        const __m128 lowest = _mm_set1_ps(levels.lowest), highest = _mm_set1_ps(levels.highest);
        __m128d inSums[Channels], outSums[Channels], differenceSums[Channels];
        for (int c = 0; c < Channels; ++c)
            inSums[c] = outSums[c] = differenceSums[c] = _mm_setzero_pd();
        __m128 allFinite = _mm_castsi128_ps(_mm_set1_epi32(-1));
        __m128i notFinite = _mm_setzero_si128();
        for (; i + 4 <= n; i += 4) {
            __m128 y[Channels];
            for (int c = 0; c < Channels; ++c) {
                __m128 x = _mm_loadu_ps(in[c] + i);
                y[c] = _mm_loadu_ps(out[c] + i);
                if constexpr (CheckInput) {
                    const __m128 silenced = _mm_cmpnle_ps(_mm_and_ps(x, magnitude), largest);
                    x = _mm_andnot_ps(silenced, x);
                    notFinite = _mm_sub_epi32(notFinite, _mm_castps_si128(silenced));
                }
                allFinite = _mm_and_ps(allFinite, _mm_cmple_ps(_mm_and_ps(y[c], magnitude), largest));
                const __m128 held = _mm_min_ps(_mm_max_ps(y[c], lowest), highest);
                addSquares(x, inSums[c]);
                addSquares(held, outSums[c]);
                addSquares(_mm_sub_ps(held, x), differenceSums[c]);
            }
            if constexpr (Channels == 1) {
                _mm_storeu_ps(frame + i, y[0]);
            } else {
                _mm_storeu_ps(frame + 2 * i, _mm_unpacklo_ps(y[0], y[1]));
                _mm_storeu_ps(frame + 2 * i + 4, _mm_unpackhi_ps(y[0], y[1]));
            }
        }
        for (int c = 0; c < Channels; ++c) {
            sumIn[c] = sumOf(inSums[c]);
            sumOut[c] = sumOf(outSums[c]);
            sumDifference[c] = sumOf(differenceSums[c]);
        }
        finite = _mm_movemask_ps(allFinite) == 0xF;
        uint32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), notFinite);
        inputNotFinite = size_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    for (; i < n; ++i) {
        for (int c = 0; c < Channels; ++c) {
            const bool inputFinite = !CheckInput || std::fabs(in[c][i]) <= kLargest;  // false for NaN
            const float x = inputFinite ? in[c][i] : 0.0f, y = out[c][i];
            const float held = std::min(std::max(y, levels.lowest), levels.highest);
            sumIn[c] += static_cast<double>(x) * x;
            sumOut[c] += static_cast<double>(held) * held;
            sumDifference[c] += static_cast<double>(held - x) * (held - x);
            finite &= std::fabs(y) <= kLargest;
            inputNotFinite += inputFinite ? 0 : 1;
            frame[i * Channels + c] = y;
        }
    }
    for (int c = 0; c < Channels; ++c) {
        levels.input[c] += sumIn[c];
        levels.output[c] += sumOut[c];
        levels.difference[c] += sumDifference[c];
    }
    levels.finite = levels.finite && finite;
    levels.inputNotFinite += inputNotFinite;
}

double rms(double sumOfSquares, size_t frames)
{
    return frames > 0 ? std::sqrt(sumOfSquares / static_cast<double>(frames)) : 0.0;
}

double dB(double level)
{
    return level > 1e-9 ? 20.0 * std::log10(level) : -180.0;
}

const char* plural(size_t count) { return count == 1 ? "" : "s"; }

// A value as the user would read it back: two decimals, more only when they would hide it.
std::string valueText(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", value);
    if (std::fabs(std::strtod(text, nullptr) - value) > 1e-9)
        std::snprintf(text, sizeof(text), "%.6g", value);
    return text;
}

// Each --set named by the parameter's name as describe gives it, so that an id that is not the
// parameter the user meant shows at once (--set 1 is slot 2's knob, not slot 1's): a slot's
// parameters 1 to 4 and their knob amounts with the name the effect page gives them for the
// engine the slot holds. A switch (two-state in describe) is handed 0 or 1, as a host hands it,
// by its own rule; the line says which, and how a value between was taken.
void takeSets(std::FILE* status, AAX_CEffectParameters& parameters, OTUniClient* plugin, std::vector<TimedSet>& sets)
{
    for (TimedSet& set : sets) {
        if (set.source == kDemoSweep)
            continue;
        const AAX_IParameter* parameter = parameters.GetParameterByID(std::to_string(set.index).c_str());
        const std::string page = pageNameOfParameter(plugin, set.index);
        std::fprintf(status, "  set %s%s = ", parameter ? parameter->Name() : std::to_string(set.index).c_str(),
                     page.empty() ? "" : (" (" + page + ")").c_str());
        if (parameter && parameter->IsBinary()) {
            const double given = set.value;
            set.value = given >= 0.5 ? 1.0 : 0.0;
            std::fprintf(status, "%s", set.value > 0.0 ? "On" : "Off");
            if (given != set.value)
                std::fprintf(status, " (%s taken as %s: a switch is On from 0.5)", valueText(given).c_str(),
                             valueText(set.value).c_str());
        } else {
            std::fprintf(status, "%s", valueText(set.value).c_str());
        }
        if (set.source == kTimedSet)
            std::fprintf(status, " at %s s", valueText(set.seconds).c_str());
        std::fprintf(status, "\n");
    }
}

// Whether a MIDI message of the list, one the render sends (before it ends at frames at the
// rate), sets a parameter above 0 through what the plug-in has learned, as its MIDI input takes
// them: a note on of a note or a controller bound to the parameter. (Channel pressure binds what
// a learn in the editor bound; neither a state nor a MIDI map carries it into a render.)
bool learnedMidiRaises(OTUniClient* plugin, const std::vector<TimedMidi>& midi, int parameter, size_t frames, double rate)
{
    auto binds = [parameter](const OTLearnList& list) {
        for (int i = 0; i < list.size(); ++i)
            if (list[i] == parameter)
                return true;
        return false;
    };
    for (const TimedMidi& message : midi) {
        if (message.seconds * rate >= static_cast<double>(frames))
            break;  // the list is sorted by time
        const unsigned char status = message.packet.mData[0], first = message.packet.mData[1], second = message.packet.mData[2];
        const bool raises = (status & 0xF0) == 0x90   ? second > 0 && binds(plugin->getNoteLearnList(first))
                            : (status & 0xF0) == 0xB0 ? second > 0 && !(status == 0xB0 && first == 123) &&
                                                            binds(plugin->getControllerLearnList(first))
                                                      : false;
        if (raises)
            return true;
    }
    return false;
}

// Whether a slot's knob stays at 0 through the render (frames at the rate): it is 0 now and
// nothing the render applies raises it: no --set or automation point, no message of the MIDI
// list through what the plug-in learned, nor the Vedorave where the slot's key frames give the
// knob a value above 0, nor Randomize.
bool knobStaysAtZero(OTUniClient* plugin, int slot, const std::vector<TimedSet>& sets, const std::vector<TimedMidi>& midi,
                     size_t frames, double rate)
{
    if (plugin->getParameter(slot) > 0.0f)
        return false;
    auto raised = [&](int parameter) {
        for (const TimedSet& set : sets)
            if (set.index == parameter && set.value > 0.0 && set.seconds < static_cast<double>(frames) / rate)
                return true;
        return learnedMidiRaises(plugin, midi, parameter, frames, rate);
    };
    bool keyAboveZero = false;
    for (const KeyFrameStep& step : plugin->getKeyFrames(slot).steps)
        keyAboveZero = keyAboveZero || step.value.get() > 0.0f;
    return !raised(slot) && !(keyAboveZero && raised(OTUniClient::kVedorave)) && !raised(OTUniClient::kRandomize);
}

// Samples the output could not hold (an integer format clips them) are named with the peak.
void reportClipping(std::FILE* status, const AudioWriter& output)
{
    const size_t over = output.samplesOverFullScale();
    if (over == 0)
        return;
    std::fprintf(status, "  %s\n",
                 samplesBeyondFullScale(output.clips() ? "clipped" : "beyond full scale:", over, output.peak()).c_str());
}

// What of the --set values, their automation points and the MIDI list the render applied; what
// lay at or past its end is named once for each option, and so is the MIDI a bypassed plug-in
// did not take.
void reportEvents(std::FILE* status, const std::vector<TimedSet>& sets, size_t setsApplied, size_t midiEvents,
                  size_t midiSent, bool bypassed, double seconds)
{
    size_t applied[2] = {0, 0}, dropped = 0;
    for (size_t k = 0; k < sets.size(); ++k) {
        if (sets[k].source == kDemoSweep)
            continue;
        if (k < setsApplied)
            ++applied[sets[k].source == kTimedSet ? 1 : 0];
        else
            ++dropped;
    }
    if (dropped > 0)
        std::fprintf(stderr, "plexima-host render: %zu --set value%s at or past the end of the render (%.2f s) not applied\n",
                     dropped, plural(dropped), seconds);
    // The plug-in's adapter drops MIDI while the master bypass is on: none reaches it.
    if (bypassed && midiEvents > 0) {
        midiSent = 0;
        std::fprintf(stderr, "plexima-host render: %zu MIDI event%s not delivered: the plug-in takes no MIDI while "
                     "bypassed (--bypass)\n", midiEvents, plural(midiEvents));
    } else if (midiSent < midiEvents) {
        std::fprintf(stderr, "plexima-host render: %zu MIDI event%s at or past the end of the render (%.2f s) not sent\n",
                     midiEvents - midiSent, plural(midiEvents - midiSent), seconds);
    }
    if (applied[0] + applied[1] + dropped + midiEvents > 0)
        std::fprintf(status, "  applied %zu --set value%s, %zu automation point%s and %zu MIDI event%s\n", applied[0],
                     plural(applied[0]), applied[1], plural(applied[1]), midiSent, plural(midiSent));
}

// Whether a path names what standard output is (its links followed): /dev/stdout, a FIFO or
// device it is, or the very file it was sent to.
bool isStandardOutput(const std::string& path)
{
    struct stat named {}, opened {};
    return !path.empty() && ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The format another audio file extension of the name stands for (e.g. "MP3"), or nothing: for
// a name without an extension, a WAV one and any that is not an audio format's.
std::string otherAudioFormat(const std::string& path)
{
    const size_t slash = path.rfind('/'), dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* other : {"AAC", "AC3", "AIF", "AIFC", "AIFF", "ALAC", "AMR", "APE", "AU", "CAF", "FLAC", "M4A", "MKA",
                              "MP2", "MP3", "MPC", "OGA", "OGG", "OPUS", "PCM", "RAW", "SND", "VOC", "W64", "WMA", "WV"})
        if (extension == other)
            return extension;
    return std::string();
}

int renderFail(const std::string& message)
{
    std::fprintf(stderr, "plexima-host render: %s\n", CFPrintableText(message).c_str());
    return 1;
}

// The line of a state that could not be saved at path (reason): the save's reason, and what the
// end of edit says of it too, as what marks the file there or a full disk (see fileOrDiskRefusal).
std::string stateNotSaved(const std::string& path, int reason)
{
    const std::string said = CFAtomicFile::failureReason();
    // Its new bytes took the old file's place all the same.
    if (CFAtomicFile::unsynced() != CFUnsynced::no)
        return "--save-state '" + path + "' was " + said;
    const CFWriteDestination destination = CFAtomicFile::destinationOf(path);
    return "cannot write --save-state '" + path + "': " + said +
           (destination.replace ? fileOrDiskRefusal(destination.path, reason) : std::string());
}

// A command line that is wrong as a whole: what is wrong in one line, then the usage.
int renderUsageFail(const std::string& message)
{
    return wrongCommandLine("render", message, renderUsage);
}

bool takesValue(const std::string& option)
{
    for (const char* known : {"--state", "--preset", "--midi", "--save-state", "--tempo", "--sample-rate", "--seconds",
                              "--block", "--effect", "--set"})
        if (option == known)
            return true;
    return false;
}

// The plug-in takes no header announcing less than its own ten words and refuses it without a
// notice, so the host names the reason from the bytes it read. (A file shorter than a chunk
// header the plug-in names itself.)
std::string silentPresetReason(const std::vector<char>& bytes)
{
    constexpr uint32_t kPresetHeaderWords = 10;
    uint32_t size = 0;
    if (bytes.size() < sizeof(size))
        return ": the plug-in gave no reason";
    std::memcpy(&size, bytes.data(), sizeof(size));
    if (size < kPresetHeaderWords)
        return ": its header gives a size of " + std::to_string(size) + ", less than the " +
               std::to_string(kPresetHeaderWords) + " words of a preset's header";
    return ": the plug-in gave no reason";
}

}  // namespace

int runRender(int argc, char** argv)
{
    // The menu is the plug-in's own table, known before any instance: a name it lacks is a
    // wrong value like any other, named before any file is read.
    const std::vector<EngineEntry> menu = effectMenu();
    std::vector<std::string> files;
    bool mono = false, bypass = false, forceFloat = false;
    std::string statePath, presetPath, midiPath, saveStatePath;
    std::vector<std::pair<int, std::string>> effects;
    std::vector<TimedSet> sets;
    double tempo = 120.0, sampleRate = 44100.0, seconds = 8.0;
    bool rateGiven = false, secondsGiven = false, demoAsked = false;
    long block = 512;

    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            renderUsage(stdout);
            return 0;
        }
        // "-" alone is a name; any other word with a leading dash is an option mistyped.
        if (option.size() < 2 || option[0] != '-') {
            files.push_back(option);
            continue;
        }
        if (option == "--mono") {
            mono = true;
            continue;
        }
        if (option == "--bypass") {
            bypass = true;
            continue;
        }
        if (option == "--float") {
            forceFloat = true;
            continue;
        }
        if (option == "--demo") {
            demoAsked = true;
            continue;
        }
        if (!takesValue(option))
            return renderUsageFail(unknownOptionBesideFiles(option));
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value)
            return renderUsageFail("'" + option + "' needs a value");
        ++i;
        bool ok = true;
        std::string left, right, allowed;  // allowed: what the option takes, named when its value is wrong
        if (*value == '\0' && (option == "--state" || option == "--preset" || option == "--midi" || option == "--save-state"))
            return renderFail(emptyNameError(option));
        if (option == "--state") {
            statePath = value;
        } else if (option == "--preset") {
            presetPath = value;
        } else if (option == "--midi") {
            midiPath = value;
        } else if (option == "--save-state") {
            saveStatePath = value;
        } else if (option == "--tempo") {
            ok = parseNumber(value, 45.0, 500.0, tempo);
            allowed = "45 to 500";
        } else if (option == "--sample-rate") {
            // A WAV header holds a whole number of Hz: a fraction would be dropped unseen.
            long hertz = 0;
            ok = parseInteger(value, 22050, 192000, hertz);
            sampleRate = static_cast<double>(hertz);
            allowed = !ok && parseNumber(value, 22050.0, 192000.0, sampleRate) ? "a whole number from 22050 to 192000"
                                                                               : "22050 to 192000";
            rateGiven = true;
        } else if (option == "--seconds") {
            ok = parseNumber(value, 1.0, 600.0, seconds);
            allowed = "1 to 600";
            secondsGiven = true;
        } else if (option == "--block") {
            ok = parseInteger(value, 1, 8192, block);
            allowed = "1 to 8192";
        } else if (option == "--effect") {
            int slot = 0;
            ok = parseEffectValue(value, slot, right, allowed);
            if (ok)
                effects.emplace_back(slot, right);
            const std::string split = splitEngineName(menu, argc, argv, i);
            if (!split.empty())
                return renderUsageFail(split);
        } else if (option == "--set") {
            long index = 0;
            double v = 0.0, at = 0.0;
            allowed = "ID=VALUE[@S]";
            ok = splitPair(value, left, right);
            const size_t atSign = right.find('@');
            if (ok && atSign != std::string::npos) {
                ok = parseNumber(right.substr(atSign + 1).c_str(), 0.0, kLatestEventSeconds, at);
                right.resize(atSign);
                if (!ok)
                    allowed += " with S 0 to " + std::to_string(static_cast<long>(kLatestEventSeconds)) + " seconds";
            }
            if (ok && !parseInteger(left.c_str(), 0, 251, index)) {
                ok = false;
                allowed += " with ID 0 to 251";
            } else if (ok && !parseNumber(right.c_str(), 0.0, 1.0, v)) {
                ok = false;
                allowed += " with VALUE 0 to 1";
            }
            if (ok)
                sets.push_back(TimedSet{at, static_cast<int>(index), v, atSign != std::string::npos ? kTimedSet : kPlainSet});
        }
        if (!ok)
            return wrongValue("render", takesNot(option, allowed, value));
    }
    if (files.size() > 2) {
        std::string extra = "'" + files[2] + "'";
        for (size_t k = 3; k < files.size(); ++k)
            extra += " '" + files[k] + "'";
        return renderUsageFail(extra + (files.size() == 3 ? " is one argument" : " are arguments") +
                               " too many: give OUT.wav, or IN.wav and OUT.wav");
    }
    if (files.empty())
        return renderUsageFail("give OUT.wav, or IN.wav and OUT.wav");
    if (demoAsked && files.size() > 1)
        return renderUsageFail("--demo takes OUT.wav alone, not an input");
    const bool demo = files.size() == 1;
    const std::string outPath = files.back();
    for (size_t k = 0; k < files.size(); ++k)
        if (files[k].empty())
            return renderFail(emptyNameError(k + 1 < files.size() ? "IN.wav" : "OUT.wav"));
    // The one file named may be a recording whose output name was forgotten; a descriptor the
    // caller opened (/dev/stdout into a file) was opened for the demo.
    if (demo && !demoAsked && CFAtomicFile::destinationOf(outPath).descriptor < 0 && isRegularFile(outPath))
        return wrongValue("render", "'" + outPath + "' exists: to render it, name an output (render " + outPath +
                                        " OUT.wav); to write the demo over it, add --demo");
    const std::string otherFormat = otherAudioFormat(outPath);
    if (!otherFormat.empty())
        return wrongValue("render", "'" + outPath + "' has the extension of " + otherFormat +
                                        ", but the render writes WAV: name the output .wav");
    auto validNames = [&menu]() { return availableEngineNames(menu); };
    for (const auto& effect : effects)
        if (!findEngine(menu, effect.second))
            return wrongValue("render", "no engine '" + effect.second + "' in the effect menu; valid names: " + validNames());
    // An output that is standard output keeps it to itself: status lines go to standard error.
    std::FILE* const status = isStandardOutput(outPath) || isStandardOutput(saveStatePath) ? stderr : stdout;
    // A reader that stops early fails the output's writes (named, exit status 1) instead of
    // ending the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    // Every file is read (or, the input, checked) before an instance is made; the preset's
    // reader opens it by its name again, so it must be a regular file.
    std::string error;
    if (!checkInputFiles({{"preset", presetPath}, {"input", demo ? std::string() : files.front()}}, error))
        return renderFail(error);
    std::vector<char> stateBytes, presetBytes;
    if (!statePath.empty() && !readInputFile(statePath, "state", kStateFileLimit, stateBytes, error))
        return renderFail(error);
    if (!presetPath.empty() && !readInputFile(presetPath, "preset", kPresetFileLimit, presetBytes, error))
        return renderFail(error);
    std::vector<TimedMidi> midi;
    if (!midiPath.empty() && !readMidiList(midiPath, midi, error))
        return renderFail(error);
    // Nothing is written until every output is known to take no other's place, nor an input's
    // (a WAV rendered in place and a state saved over the one loaded excepted), nor that of a
    // file the plug-in keeps for itself.
    std::vector<OutputFile> outputs(2);
    outputs[0] = OutputFile{"OUT.wav", outPath, "input"};
    outputs[1] = OutputFile{"--save-state", saveStatePath, "state"};
    std::vector<InputFile> inputs;
    inputs.emplace_back("input", demo ? std::string() : files.front());
    inputs.emplace_back("state", statePath);
    inputs.emplace_back("preset", presetPath);
    inputs.emplace_back("MIDI list", midiPath);
    if (!checkOutputName(outPath, error) || (!saveStatePath.empty() && !checkOutputName(saveStatePath, error)) ||
        !checkOutputsApart("render", outputs, inputs, pluginsOwnFiles(), error))
        return renderFail(error);
    // Nor until every output is known to have a folder that takes it and rights to write it:
    // an output found unwritable after the render would cost the render, or the state's
    // refusal would come after OUT was written.
    if (!checkOutputWritable(outPath, "OUT.wav", error) ||
        (!saveStatePath.empty() && !checkOutputWritable(saveStatePath, "--save-state", error)))
        return renderFail(error);

    AudioReader input;
    if (demo) {
        input.take(demoSignal(static_cast<int>(sampleRate), tempo, seconds));
    } else {
        if (!openInputAudio("render", files.front(), input, error))
            return renderFail(error);
        if (rateGiven && static_cast<int>(sampleRate) != input.sampleRate())
            std::fprintf(stderr, "plexima-host render: --sample-rate sets the demo's rate; the input keeps its %d Hz\n", input.sampleRate());
        if (secondsGiven)
            std::fprintf(stderr, "plexima-host render: --seconds sets the demo's length; the input's %.2f s are rendered whole\n",
                         static_cast<double>(input.frames()) / input.sampleRate());
    }
    const int rate = input.sampleRate();
    if (input.channels() == 1)
        mono = true;
    // A stereo input rendered by the mono component is mixed down as it is read.
    const int fileChannels = input.channels();
    const int channels = mono ? 1 : 2;
    // A disk that says it has less room than OUT takes refuses it now rather than after the work.
    std::vector<OutputSize> sizes(1, OutputSize{"OUT.wav", outPath, 0});
    sizes[0].bytes = wavBytesAtLeast(input.frames(), channels, outputSampleFormat(input.format(), forceFloat));
    if (!checkOutputRoom(sizes, error))
        return renderFail(error);

    RenderDuties duties;
    HostSession session;
    AAXHostTransport& transport = session.transport();
    transport.setTempo(tempo);
    transport.setPlaying(true);
    auto instance = session.makeInstance(mono, static_cast<float>(rate), static_cast<int32_t>(block));
    if (!instance)
        return renderFail(session.error());
    OTUniClient* plugin = HostSession::pluginOf(*instance);
    std::vector<InputFile> commandFiles;
    for (const auto& [what, path] : inputs)
        commandFiles.emplace_back("the " + what + " file", path);
    for (const OutputFile& written : outputs)
        commandFiles.emplace_back(written.what, written.path);
    DefaultMidiMap midiMap(plugin, "render", commandFiles);
    std::fprintf(status, "plexima-host: %s instance at %d Hz, block %ld, tempo %.2f BPM\n", mono ? "mono" : "stereo", rate,
                 block, tempo);

    // The slots a file set are said once the --set values at 0 s are in, as they play.
    bool fileLoaded = false;
    if (statePath.empty() && presetPath.empty())
        fileLoaded = sayDefaultPresetLoaded(status, plugin);
    if (!statePath.empty()) {
        NoticeCapture notices;
        const AAX_Result result = instance->loadState(stateBytes);
        if (result != AAX_SUCCESS)
            return renderFail("the plug-in refused the state in '" + statePath + "': " + refusalReason(result) +
                              notices.reason());
        sayStateLoaded(status, statePath, stateBytes.size(), midiMap);
        fileLoaded = true;
    }
    if (!presetPath.empty()) {
        NoticeCapture notices;
        if (!plugin->load(presetPath.c_str(), -1, "otpg", nullptr)) {
            const std::string reason = notices.reason();
            return renderFail("the plug-in could not load the preset '" + presetPath + "'" +
                              (reason.empty() ? silentPresetReason(presetBytes) : reason));
        }
        std::fprintf(status, "  loaded preset %s\n", CFPrintableText(presetPath).c_str());
        fileLoaded = true;
    }

    for (const auto& [slot, name] : effects) {
        const EngineEntry* entry = findEngine(menu, name);
        if (!entry->available)
            return renderFail("the plug-in has no engine for " + entry->name + "; valid names: " + validNames());
        if (!switchEffect(plugin, slot, *entry))
            return renderFail("the plug-in refused " + entry->name + " for slot " + std::to_string(slot + 1) + "; valid names: " +
                        validNames());
        saySlot(status, slot, entry->name, nullptr);
        // A knob at 0 keeps the slot off: the engine just chosen would not be heard.
        if (knobStaysAtZero(plugin, slot, sets, midi, input.frames(), rate))
            std::fprintf(stderr, "plexima-host render: slot %d (%s): its knob is at 0 and does nothing; set it with --set %d=VALUE\n",
                         slot + 1, entry->name.c_str(), slot);
    }
    std::vector<DemoSlot> demoSlots;
    if (demo && statePath.empty() && presetPath.empty() && effects.empty()) {
        demoSlots = applyDemoSetting(*instance, menu);
        sayDemoSetting(status, demoSlots, true);
        for (const DemoSlot& s : demoSlots) {
            if (s.knobEnd != s.knob)
                for (int step = 1; step <= 32; ++step)
                    sets.push_back(
                        TimedSet{seconds * step / 32.0, s.slot, s.knob + (s.knobEnd - s.knob) * step / 32.0, kDemoSweep});
        }
    }
    takeSets(status, *instance->parameters(), plugin, sets);
    std::stable_sort(sets.begin(), sets.end(), [](const TimedSet& a, const TimedSet& b) { return a.seconds < b.seconds; });
    if (bypass) {
        instance->setBypass(true);
        std::fprintf(status, "  master bypass on\n");
    }
    // The values at 0 s go in now, as the first block would take them, so that the knobs are read
    // back as they play: the Vedorave, for one, moves every knob its lanes give a value. A slot
    // that played before them and that they switched off is said as off; the demo setting's
    // slots are said again only where such values may have moved them.
    const SlotSet startedBeforeSets = startedSlots(plugin);
    size_t setsAtStart = 0;
    for (; setsAtStart < sets.size() && sets[setsAtStart].seconds <= 0.0; ++setsAtStart) {
        const AAX_Result result =
            instance->setParameter(std::to_string(sets[setsAtStart].index).c_str(), sets[setsAtStart].value);
        if (result != AAX_SUCCESS)
            return renderFail("the plug-in refused --set " + std::to_string(sets[setsAtStart].index) + "=" +
                              valueText(sets[setsAtStart].value) + ": " + refusalReason(result));
    }
    if (fileLoaded || (!demoSlots.empty() && setsAtStart > 0))
        sayPlayingSlots(status, plugin, menu, startedBeforeSets);

    // The state the plug-in holds now tells what the one saved after the work takes.
    std::vector<char> stateNow;
    sizes.push_back(OutputSize{"--save-state", saveStatePath, 0});
    if (!saveStatePath.empty() && instance->saveState(stateNow) == AAX_SUCCESS) {
        sizes[1].bytes = stateNow.size();
        if (!checkOutputRoom(sizes, error))
            return renderFail(error);
    }

    AudioWriter output;
    if (!output.open(outPath, rate, channels, outputSampleFormat(input.format(), forceFloat), input.frames(), error, "OUT.wav"))
        return renderFail(error);

    // Pieces of whole blocks pass between this thread, which reads and writes the files, and the
    // audio thread, which replaces each block of a piece by its output in place. Two pieces
    // alternate, so the audio thread works on one while this thread serves the other. Between
    // two blocks the audio thread may hand its piece back for a turn of the plug-in's deferred
    // duties (kTurn), which run on this thread, and waits until it is full again.
    enum PieceState { kEmpty, kFull, kDone, kTurn };
    struct Piece {
        std::unique_ptr<float[]> samples;
        size_t frames = 0;  // 0 in a full piece: the input has ended
        std::atomic<int> state{kEmpty};
    };
    const size_t pieceFrames = static_cast<size_t>(block) * std::max<size_t>(1, 16384 / static_cast<size_t>(block));
    Piece pieces[2];
    for (Piece& piece : pieces)
        piece.samples.reset(new float[pieceFrames * static_cast<size_t>(fileChannels)]);
    auto fill = [&](Piece& piece) {
        piece.frames = input.read(piece.samples.get(), pieceFrames);
        if (fileChannels == 2 && channels == 1)
            for (size_t i = 0; i < piece.frames; ++i)
                piece.samples[i] = 0.5f * (piece.samples[2 * i] + piece.samples[2 * i + 1]);
        piece.state.store(kFull, std::memory_order_release);
        piece.state.notify_one();
    };
    auto waitFor = [](Piece& piece, int wanted) {
        for (int now = piece.state.load(std::memory_order_acquire); now != wanted; now = piece.state.load(std::memory_order_acquire))
            piece.state.wait(now, std::memory_order_acquire);
    };
    // A program change the turn carried out is said as the plug-in reports it: loaded or not.
    bool bankSaid = false;
    auto takeTurn = [&] {
        const uint32_t taken = plugin->lastProgramChange().taken;
        duties.takeTurn();
        if (const OTUniClient::ProgramChangeOutcome change = plugin->lastProgramChange(); change.taken != taken)
            sayProgramChange(status, duties.turnSeconds(), change.program, change.loaded, plugin, menu, bankSaid);
    };
    // This thread's wait for a piece, which gives the duty turns the audio thread asks for on the way.
    auto waitDone = [&](Piece& piece) {
        for (int now = piece.state.load(std::memory_order_acquire); now != kDone; now = piece.state.load(std::memory_order_acquire)) {
            if (now != kTurn) {
                piece.state.wait(now, std::memory_order_acquire);
                continue;
            }
            // The audio thread waits meanwhile, so that what a program change loaded is read whole.
            takeTurn();
            piece.state.store(kFull, std::memory_order_release);
            piece.state.notify_one();
        }
    };

    duties.bind(plugin, rate);
    RenderLevels levels;
    levels.lowest = output.lowest();
    levels.highest = output.highest();
    const bool checkInput = input.mayGiveNonFinite();
    std::vector<AAX_CMidiPacket> blockMidi;
    blockMidi.reserve(kMidiPerCall);
    AudioHeapCalls heapCalls;
    size_t setsApplied = 0, midiSent = 0;  // the leading entries of sets and midi the render reached
    std::thread audio([&] {
        size_t nextSet = setsAtStart, nextMidi = 0, position = 0;
        std::vector<float> inBlock[2], outBlock[2];
        for (int c = 0; c < 2; ++c) {
            inBlock[c].assign(static_cast<size_t>(block), 0.0f);
            outBlock[c].assign(static_cast<size_t>(block), 0.0f);
        }
        armAudioGuard();
        for (size_t k = 0;; ++k) {
            Piece& piece = pieces[k % 2];
            waitFor(piece, kFull);
            if (piece.frames == 0)
                break;
            for (size_t offset = 0; offset < piece.frames;) {
                auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), piece.frames - offset));
                // A block with more MIDI than the plug-in takes in one call ends where the first
                // message left is due, which starts the next one: each keeps its sample, or
                // comes a sample later for each call's worth due before it on that sample.
                blockMidi.clear();
                n = takeCallMidi(midi, nextMidi, position, n, rate, blockMidi);
                const double end = static_cast<double>(position + static_cast<size_t>(n)) / rate;
                // Host automation lands at the start of the block that holds its time.
                char id[16];
                while (nextSet < sets.size() && sets[nextSet].seconds < end) {
                    std::snprintf(id, sizeof(id), "%d", sets[nextSet].index);
                    instance->setParameter(id, sets[nextSet].value);
                    ++nextSet;
                }
                instance->applyAutomation();
                instance->midiIn().set(blockMidi.data(), static_cast<uint32_t>(blockMidi.size()));
                instance->midiOut().clear();
                float* const frame = piece.samples.get() + offset * static_cast<size_t>(channels);
                float* in[2];
                float* out[2];
                if (channels == 1) {
                    in[0] = frame;  // mono samples are the process call's input as they lie
                } else {
                    for (int i = 0; i < n; ++i) {
                        inBlock[0][static_cast<size_t>(i)] = frame[2 * i];
                        inBlock[1][static_cast<size_t>(i)] = frame[2 * i + 1];
                    }
                    in[0] = inBlock[0].data();
                    in[1] = inBlock[1].data();
                }
                out[0] = outBlock[0].data();
                out[1] = outBlock[1].data();
                instance->process(in, out, n);
                if (channels == 1)
                    (checkInput ? takeOutput<1, true> : takeOutput<1, false>)(in, out, n, frame, levels);
                else
                    (checkInput ? takeOutput<2, true> : takeOutput<2, false>)(in, out, n, frame, levels);
                transport.advance(n, rate);
                position += static_cast<size_t>(n);
                offset += static_cast<size_t>(n);
                if (duties.turnDue(position)) {
                    piece.state.store(kTurn, std::memory_order_release);
                    piece.state.notify_one();
                    waitFor(piece, kFull);
                }
            }
            piece.state.store(kDone, std::memory_order_release);
            piece.state.notify_one();
        }
        // Messages due in the last samples that no call had room for: calls of no samples, which
        // the plug-in takes its due events in, hand them over at the render's end.
        for (;;) {
            blockMidi.clear();
            takeCallMidi(midi, nextMidi, position, 0, rate, blockMidi);
            if (blockMidi.empty())
                break;
            instance->midiIn().set(blockMidi.data(), static_cast<uint32_t>(blockMidi.size()));
            instance->midiOut().clear();
            float* none[2] = {inBlock[0].data(), inBlock[1].data()};
            float* unused[2] = {outBlock[0].data(), outBlock[1].data()};
            instance->process(none, unused, 0);
        }
        heapCalls = disarmAudioGuard();
        setsApplied = nextSet;
        midiSent = nextMidi;
    });

    const size_t expected = input.frames();
    size_t frames = 0;
    bool written = true, reported = false;
    // The progress line rewrites itself with carriage returns: for a person at a terminal, not
    // for a log that standard error is sent into.
    const bool progressShown = ::isatty(STDERR_FILENO) == 1;
    const auto began = std::chrono::steady_clock::now();
    auto lastReport = began;
    fill(pieces[0]);
    if (pieces[0].frames > 0)
        fill(pieces[1]);
    for (size_t k = 0;; ++k) {
        Piece& piece = pieces[k % 2];
        if (piece.frames == 0)
            break;
        waitDone(piece);
        written = written && output.write(piece.samples.get(), piece.frames);
        frames += piece.frames;
        fill(piece);
        const auto now = std::chrono::steady_clock::now();
        if (progressShown && now - began > std::chrono::seconds(1) && now - lastReport > std::chrono::milliseconds(200)) {
            std::fprintf(stderr, "\rrendering %3d%%", static_cast<int>(100.0 * static_cast<double>(frames) / static_cast<double>(std::max<size_t>(expected, 1))));
            lastReport = now;
            reported = true;
        }
    }
    audio.join();
    // A program change or Randomize taken after the last 25 ms mark, or in the calls of no
    // samples, is carried out before the render says what it applied and saves the state.
    if (duties.lastTurnDue(frames))
        takeTurn();
    if (plugin->isRandomizePending())
        std::fprintf(stderr, "plexima-host render: Randomize was not carried out: it waits until the running slots have "
                             "faded out, and the render ended first; set it earlier, or render a longer input\n");
    // The input, wholly read, is no longer open when the output takes its place.
    input.close();
    if (reported)
        std::fprintf(stderr, "\rrendering 100%%\n");
    if (heapCalls.allocations > 0 || heapCalls.releases > 0)
        return renderFail("the audio thread made " + std::to_string(heapCalls.allocations) + " allocations and " +
                    std::to_string(heapCalls.releases) + " releases while rendering");
    if (audioGuardActive())
        std::fprintf(status, "  audio thread: no allocation, no release\n");

    warnNonFiniteInput("render", levels.inputNotFinite);
    if (!levels.finite)
        return renderFail("the output holds values that are not finite");
    // Every output is made whole (beside its target, or aside for a write in place) before any
    // takes the place of an old file: one that fails leaves every old file as it was. A failed
    // write is named, with its reason.
    if (!output.stage(error))
        return renderFail(error);
    CFAtomicFile state;
    std::vector<char> savedBytes;
    if (!saveStatePath.empty()) {
        const AAX_Result result = instance->saveState(savedBytes);
        if (result != AAX_SUCCESS)
            return renderFail("the plug-in gave no state: " + refusalReason(result));
        if (!state.stageWhole(saveStatePath.c_str(), savedBytes.data(), savedBytes.size()))
            return renderFail(stateNotSaved(saveStatePath, errno));
    }
    // An OUT that took the old one's place but could not be synced cannot be taken back: the
    // state still follows it, so that the pair stays together, and the command fails at its end.
    const bool finished = output.finish(error);
    const bool outUnsynced = !finished && output.writtenUnsynced();
    if (!finished && !outUnsynced)
        return renderFail(error);
    if (outUnsynced)
        renderFail(error);

    // Each level is its louder channel's: a stereo file with one silent side is not called silent.
    auto louder = [&](const double (&sums)[2]) {
        return std::max(rms(sums[0], frames), channels > 1 ? rms(sums[1], frames) : 0.0);
    };
    std::fprintf(status, "  rendered %.2f s: input %.1f dBFS RMS, output %.1f dBFS RMS, difference %.1f dBFS RMS\n",
                 static_cast<double>(frames) / rate, dB(louder(levels.input)), dB(louder(levels.output)),
                 dB(louder(levels.difference)));
    reportClipping(status, output);
    reportEvents(status, sets, setsApplied, midi.size(), midiSent, bypass, static_cast<double>(frames) / rate);
    if (!bypass && plugin->options.ignorePrgChange.load()) {
        const auto ignored = static_cast<size_t>(std::count_if(midi.begin(), midi.begin() + static_cast<std::ptrdiff_t>(midiSent),
                                                               [](const TimedMidi& m) { return isProgramChange(m.packet); }));
        if (ignored > 0)
            warnProgramChangesIgnored("render", std::to_string(ignored) + " program change" + plural(ignored));
    }
    if (!outUnsynced && output.writtenBeside().empty())
        std::fprintf(status, "  wrote %s\n", CFPrintableText(outPath).c_str());
    else if (!outUnsynced)
        std::fprintf(status, "  wrote %s (%s was removed while it was written, and another file has that name now)\n",
                     CFPrintableText(output.writtenBeside()).c_str(), CFPrintableText(outPath).c_str());

    if (!saveStatePath.empty()) {
        if (!state.commit())
            return renderFail(stateNotSaved(saveStatePath, errno));
        std::fprintf(status, "  saved state %s (%zu bytes)\n", CFPrintableText(saveStatePath).c_str(),
                     savedBytes.size());
    }
    return outUnsynced ? 1 : 0;
}

}  // namespace host
