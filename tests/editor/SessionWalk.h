#pragma once
// A session played by a random hand: pointer actions on whatever the editor window shows (clicks,
// drags, wheel turns, right clicks), each followed by a few blocks of sound and the editor's idle,
// every action logged in a line that replays it. At the end the live instance's sound is set
// against the sound of a fresh instance that loads the state the session saves.

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vstgui/CPoint.h"

class HeadlessWindowHost;
class OTUniClient;
class OTControl;

namespace session_walk {

// One action of the hand, in window coordinates, and the sound that plays after it.
struct Action {
    enum Kind { kClick, kDrag, kWheel };
    Kind kind = kClick;
    long buttons = 0;  // the kit's button word (left or right, modifiers)
    VSTGUI::CPoint from;
    VSTGUI::CPoint to;  // a drag's release
    float wheel = 0.0f;
    int ticks = 1;     // editor idles after it, each with a block of sound
    std::string on;    // the control it was aimed at (for the reader)

    // "click 120,300 b2 t1 on ModAmountSwitch 266"; parse reads it back.
    std::string line() const;
    static bool parse(const std::string& line, Action& action);
};

// A steady input, white noise partly shared by the two sides, the same at every frame number:
// a level taken over whole bars does not depend on where a pattern, a loop or a delay stands,
// as it would with tones that a delayed copy cancels or doubles.
struct Signal {
    long position = 0;
    void fill(float* left, float* right, int n);
};

// Plays seconds of the signal through the plug-in in blocks of 512 frames; the RMS (both
// channels) of the last `measured` seconds.
double play(OTUniClient* plugin, Signal& signal, double seconds, double measured);

// The dB of a level, -200 for silence.
double decibels(double level);

class Walk {
public:
    static constexpr int kFramesPerTick = 512;

    Walk(HeadlessWindowHost& window, OTUniClient* plugin) : window(window), plugin(plugin) {}

    // An action the hand takes next on what the window shows now.
    Action next(std::mt19937& random);
    // Carries the action out: the pointer events, then its ticks of idle and sound.
    void perform(const Action& action);

    Signal signal;

private:
    // The controls the pointer can reach now, each with its weight.
    void reachable(std::vector<OTControl*>& controls, std::vector<int>& weights) const;

    HeadlessWindowHost& window;
    OTUniClient* plugin;
};

// What an instance plays with, by name: its parameters and modulation amounts, the knob
// threshold, each slot's effect, run state, mix, curves, attributes, LFO settings and key frames,
// the dynamic slot order, and for a running slot what its engine plays with where no modulator
// moves it over time (final and effect values, curve values, modulator settings, ramp targets).
using Picture = std::vector<std::pair<std::string, double>>;
Picture picture(OTUniClient* plugin);
// One line for each entry whose value differs between two pictures.
std::vector<std::string> differences(const Picture& live, const Picture& reopened);

}  // namespace session_walk
