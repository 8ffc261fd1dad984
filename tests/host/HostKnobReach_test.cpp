// plexima-host render and what a slot's knob reaches: on a fresh slot every engine of the effect
// menu is rendered with its knob just above 0 and at 1, and the engines whose knob changes no
// sample are exactly those the README's engine table says only start and stop. Each --set is
// named by its parameter's name (a slot's parameter with the page's name for its engine, a switch
// with how it was taken), and a slot given by --effect is said to do nothing exactly when nothing
// moves its knob from 0 during the render. The Reactor starts on its input's level, as the README
// says.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/HostProgramTest.h"
#include "UniClient/OTUniClient.h"
#include "uniclient/UniClientFixture.h"

namespace {

using hosttest::Outcome;

// What the README's engine table says of each engine: true when the knob only starts and stops it.
std::vector<std::pair<std::string, bool>> readmeEngineTable()
{
    std::ifstream in(PLEXIMA_README, std::ios::binary);
    std::vector<std::pair<std::string, bool>> rows;
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| engine | what it does | what its knob moves on a fresh slot |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        if (line.rfind("|", 0) != 0)
            break;
        std::vector<std::string> cells;
        std::istringstream cellsIn(line.substr(1));
        for (std::string cell; std::getline(cellsIn, cell, '|');) {
            const size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
        }
        if (cells.size() >= 3 && cells[0].rfind("---", 0) != 0)
            rows.emplace_back(cells[0], cells[2].rfind("only starts and stops it", 0) == 0);
    }
    return rows;
}

class HostKnobReach : public hosttest::HostProgramTest {
protected:
    // The engines of the effect menu as describe lists them.
    std::vector<std::string> menu() const
    {
        const Outcome described = run({"describe"});
        std::vector<std::string> engines;
        std::istringstream lines(described.out);
        bool inMenu = false;
        for (std::string line; std::getline(lines, line);) {
            if (line == "effect menu") {
                inMenu = true;
                continue;
            }
            if (inMenu && line.empty())
                break;
            if (inMenu)
                engines.push_back(line.substr(2, line.find_last_not_of(' ') - 1));
        }
        return engines;
    }
    // One second of the demo through the engine in slot 1 of a fresh instance, its knob at knob.
    std::vector<float> render(const std::string& engine, const char* knob) const
    {
        const Outcome outcome =
            run({"render", "--demo", path("out.wav"), "--seconds", "1", "--effect", "1=" + engine, "--set", std::string("0=") + knob});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return stereoSamples("out.wav");
    }
};

TEST_F(HostKnobReach, TheEnginesWhoseKnobReachesNothingOnAFreshSlotAreThoseTheReadmeNames)
{
    const std::vector<std::string> engines = menu();
    ASSERT_EQ(engines.size(), 24u);
    const std::vector<std::pair<std::string, bool>> table = readmeEngineTable();
    std::vector<std::string> tableEngines;
    std::set<std::string> saidToOnlyStart;
    for (const auto& [engine, onlyStarts] : table) {
        tableEngines.push_back(engine);
        if (onlyStarts)
            saidToOnlyStart.insert(engine);
    }
    EXPECT_EQ(tableEngines, engines) << "the README's engine table lists the effect menu in its order";
    std::set<std::string> heardToOnlyStart;
    for (const std::string& engine : engines) {
        const std::vector<float> low = render(engine, "0.02"), high = render(engine, "1");
        ASSERT_FALSE(low.empty()) << engine;
        if (low == high)
            heardToOnlyStart.insert(engine);
    }
    EXPECT_EQ(heardToOnlyStart, saidToOnlyStart);
    // Sanity: the seven that the knob only starts and stops.
    EXPECT_EQ(heardToOnlyStart.size(), 7u);
}

TEST_F(HostKnobReach, SetNamesEachParameterItSetsAndAKnobLeftAtZeroIsSaid)
{
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> statusLines;  // each on standard output
        std::string knobLine;                  // on standard error; none when empty
    };
    const Case cases[] = {
        // The newcomer's slip: id 1 is slot 2's knob, and slot 1's stays at 0.
        {{"--effect", "1=Flanger", "--set", "1=0.8"},
         {"  slot 1: Flanger", "  set Control 2 = 0.80"},
         "plexima-host render: slot 1 (Flanger): its knob is at 0 and does nothing; set it with --set 0=VALUE"},
        {{"--effect", "2=flanger", "--set", "1=0.8", "--set", "47=0.25@0.5", "--set", "9=0.333"},
         {"  slot 2: Flanger", "  set Control 2 = 0.80", "  set FX2 Param1 Knob Amt (Delay Left) = 0.25 at 0.50 s",
          "  set Dry/Wet = 0.333"},
         ""},
        // A slot's parameter by the name the page gives it for the engine the slot holds: the one
        // switched, and the one every slot starts with.
        {{"--effect", "1=Flanger", "--set", "0=0.8", "--set", "14=0.58", "--set", "41=0.3"},
         {"  slot 1: Flanger", "  set FX1 Parameter 3 (Feedback) = 0.58", "  set FX2 Parameter 1 (Pattern) = 0.30"},
         ""},
        // A switch is handed 0 or 1, and a value between is said as it was taken.
        {{"--effect", "1=Ringmodulator", "--set", "17=0.5", "--set", "46=1", "--set", "75=0.2@0.5", "--set", "0=0.8"},
         {"  slot 1: Ringmodulator", "  set FX1 Bypass = On (0.50 taken as 1.00: a switch is On from 0.5)",
          "  set FX2 Bypass = On", "  set FX3 Bypass = Off (0.20 taken as 0.00: a switch is On from 0.5) at 0.50 s"},
         ""},
        // A knob that automation raises later is not at 0 for the render.
        {{"--effect", "3=Reverb", "--set", "2=0@0", "--set", "2=0.5@0.5"},
         {"  slot 3: Reverb", "  set Control 3 = 0.00 at 0.00 s", "  set Control 3 = 0.50 at 0.50 s"},
         ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", "--demo", path("out.wav"), "--seconds", "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(c.options[1]);
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        for (const std::string& line : c.statusLines)
            EXPECT_NE(outcome.out.find(line + "\n"), std::string::npos) << line << "\n" << outcome.out;
        if (c.knobLine.empty())
            EXPECT_EQ(outcome.err.find("knob is at 0"), std::string::npos) << outcome.err;
        else
            EXPECT_NE(outcome.err.find(c.knobLine + "\n"), std::string::npos) << outcome.err;
    }
    // The switch taken as On bypasses the slot it names, as 1 does.
    std::vector<std::vector<float>> bypassed;
    for (const char* value : {"17=0.5", "17=1"}) {
        const Outcome outcome = run({"render", "--demo", path("out.wav"), "--seconds", "1", "--effect", "1=Ringmodulator",
                                     "--set", "0=0.8", "--set", value});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        bypassed.push_back(stereoSamples("out.wav"));
    }
    EXPECT_EQ(bypassed[0], bypassed[1]);
}

// A slot given by --effect is said to do nothing exactly when its knob stays at 0 through the
// render, and then its samples are those of the same render without what might have moved it.
// What moves it: a --set or automation point within the render, a message of the MIDI list
// through what the state learned (a controller, a note), the Vedorave along the slot's key
// frames, a knob the state left up.
TEST_F(HostKnobReach, AKnobIsSaidToDoNothingOnlyWhenNothingMovesItDuringTheRender)
{
    {
        // Controller 20 learned for slot 6's knob, note 60 for slot 5's, controller 123 (on
        // channel 2) for slot 8's, controller 21 for the Vedorave, and key frames raising slot 4's
        // knob along the Vedorave; every knob at 0.
        IsolatedSettings settings;
        OTUniClient plugin(TestHost::callback, false);
        plugin.setLearnTarget(5);
        sendMidiMessage(&plugin, 0xB0, 20, 0);
        plugin.setLearnTarget(7);
        sendMidiMessage(&plugin, 0xB1, 123, 0);
        plugin.setLearnTarget(4);
        sendMidiMessage(&plugin, 0x90, 60, 100);
        sendMidiMessage(&plugin, 0x80, 60, 0);
        plugin.setLearnTarget(OTUniClient::kVedorave);
        sendMidiMessage(&plugin, 0xB0, 21, 0);
        plugin.getKeyFrames(3).recordKey(16, 0.8f);
        ASSERT_EQ(plugin.getParameter(4), 0.0f);
        void* chunk = nullptr;
        VstInt32 size = plugin.getChunk(&chunk);
        ASSERT_GT(size, 0);
        write("learned.state", std::string(static_cast<const char*>(chunk), static_cast<size_t>(size)));
        // Slot 3's knob left up.
        OTUniClient raised(TestHost::callback, false);
        raised.setParameter(2, 0.45f);
        size = raised.getChunk(&chunk);
        ASSERT_GT(size, 0);
        write("raised.state", std::string(static_cast<const char*>(chunk), static_cast<size_t>(size)));
    }
    struct Case {
        const char* name;
        int slot;                          // 1..8, given Filter
        std::vector<std::string> options;  // besides the slot's --effect
        std::string midi;                  // the MIDI list, when any
        std::vector<std::string> still;    // the same render with the knob surely left at 0
        bool said;
    };
    const std::string learned = path("learned.state");
    const Case cases[] = {
        {"a learned controller", 6, {"--state", learned}, "0.125 B0 14 40\n", {"--state", learned}, false},
        {"a learned controller sent at 0", 6, {"--state", learned}, "0.125 B0 14 00\n", {"--state", learned}, true},
        {"a controller learned for nothing", 6, {"--state", learned}, "0.125 B0 16 40\n", {"--state", learned}, true},
        {"a learned controller past the end", 6, {"--state", learned}, "1.5 B0 14 40\n", {"--state", learned}, true},
        {"a learned note", 5, {"--state", learned}, "0.125 90 3C 64\n", {"--state", learned}, false},
        // On channel 1 controller 123 is all notes off, which moves nothing.
        {"all notes off", 8, {"--state", learned}, "0.125 B0 7B 40\n", {"--state", learned}, true},
        {"the Vedorave by a learned controller, along the slot's key frames", 4, {"--state", learned}, "0.125 B0 15 7F\n",
         {"--state", learned}, false},
        {"the Vedorave without key frames", 6, {"--set", "8=0.9"}, "", {}, true},
        {"an automation point", 6, {"--set", "5=0.5@0.5"}, "", {}, false},
        {"an automation point past the end", 6, {"--set", "5=0.5@1.5"}, "", {}, true},
        {"the state's knob", 3, {"--state", path("raised.state")}, "", {"--state", path("raised.state"), "--set", "2=0"}, false},
        {"nothing", 6, {}, "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string effect = std::to_string(c.slot) + "=Filter";
        auto render = [&](const std::vector<std::string>& options, bool withMidi) {
            std::vector<std::string> args = {"render", "--demo", path("out.wav"), "--seconds", "1", "--effect", effect};
            args.insert(args.end(), options.begin(), options.end());
            if (withMidi) {
                write("list.txt", c.midi);
                args.insert(args.end(), {"--midi", path("list.txt")});
            }
            const Outcome outcome = run(args);
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            return std::make_pair(outcome, stereoSamples("out.wav"));
        };
        const auto [outcome, samples] = render(c.options, !c.midi.empty());
        const std::string line = "plexima-host render: slot " + std::to_string(c.slot) +
                                 " (Filter): its knob is at 0 and does nothing; set it with --set " +
                                 std::to_string(c.slot - 1) + "=VALUE\n";
        EXPECT_EQ(outcome.err.find(line) != std::string::npos, c.said) << outcome.err;
        const std::vector<float> still = render(c.still, false).second;
        ASSERT_FALSE(samples.empty());
        EXPECT_EQ(samples == still, c.said);
    }
}

TEST_F(HostKnobReach, TheReactorStartsWhenItsInputsLevelPassesItsThresholdTransientOrNot)
{
    // Steady sines, no transient in them: one well above half of full scale starts it, one below
    // passes it as a slot whose knob is at 0 passes it (but for the rounding of the slot's mix).
    struct Case {
        float peak;
        bool starts;
    };
    for (const Case c : {Case{0.9f, true}, Case{0.3f, false}}) {
        SCOPED_TRACE(c.peak);
        writeSine("steady.wav", 1, c.peak);
        std::vector<std::vector<float>> outputs;
        for (const char* knob : {"0=1", "0=0"}) {
            const Outcome outcome =
                run({"render", path("steady.wav"), path("out.wav"), "--float", "--effect", "1=Reactor", "--set", knob});
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            outputs.push_back(stereoSamples("out.wav"));
        }
        ASSERT_EQ(outputs[0].size(), outputs[1].size());
        double sum = 0.0;
        for (size_t i = 0; i < outputs[0].size(); ++i)
            sum += (outputs[0][i] - outputs[1][i]) * (outputs[0][i] - outputs[1][i]);
        const double difference = std::sqrt(sum / static_cast<double>(outputs[0].size()));
        if (c.starts) {
            EXPECT_GT(difference, 0.1);
        } else {
            EXPECT_LT(difference, 1e-6);
        }
    }
}

}  // namespace
