// A session plays what its state holds: a random hand works the editor window (the history and
// the modulation switches more often than the rest) while the sound plays, and at its end the
// live instance and a fresh one that loads the state the session saves give the same level and
// hold the same settings, run states and slot order.
//
// The search that finds sessions ending apart from their state is run by hand:
//   PLEXIMA_WALK_SEEDS=FIRST-LAST [PLEXIMA_WALK_ACTIONS=N] [PLEXIMA_WALK_LOGS=FOLDER]
//   [PLEXIMA_WALK_RESTART=1] test_editor --gtest_filter='SessionWalkTest.SearchSeeds'
// and a log it wrote is replayed and shrunk to the fewest actions that still end apart with
//   PLEXIMA_WALK_REPLAY=FILE [PLEXIMA_WALK_SEED=SEED] [PLEXIMA_WALK_SHRINK=1] [PLEXIMA_WALK_DB=GAP]
//   [PLEXIMA_WALK_LEVEL_ONLY=1 | PLEXIMA_WALK_MATCH=TEXT]
//   test_editor --gtest_filter='SessionWalkTest.ReplayLog'
// PLEXIMA_WALK_RESTART=1 restarts the live instance's slots together in slot order before it is
// measured, as a load does: what then still differs is not the timing of the session's starts
// (looper captures, LFO phases, the dynamic order) but what its state does not keep.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "OTLib/base/OTLib.h"
#include "engine/KnobEngine.h"
#include "engine/UndoManager.h"
#include "OTLib/gui/OTFileChooser.h"
#include "corefoundation/CFNotice.h"
#include "editor/SessionWalk.h"
#include "vstgui/URLOpener.h"

namespace {

using session_walk::Action;

const char* walkOption(const char* name) { return std::getenv(name); }

// The seed of the landed walk, and of a replay unless PLEXIMA_WALK_SEED names the log's.
constexpr unsigned int kSeed = 40;

class SessionWalkTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        OTUniClientEditor::setOpener([](const std::string&) {});
        URLOpener::setLauncher([](const std::string&) { return true; });
        OTFileChooser::setPanel([](const OTFilePanelRequest&, std::string&) { return false; });
        CFNotice::setSink([](const CFNoticeRequest&) { return CFNoticeAnswer::OK; });
    }
    void TearDown() override
    {
        CFNotice::setSink({});
        OTFileChooser::setPanel(nullptr);
        URLOpener::setLauncher(nullptr);
        OTUniClientEditor::setOpener(nullptr);
        EditorFixture::TearDown();
    }

    struct Ending {
        double live = 0.0;      // dB of the live instance, after it played on
        double reopened = 0.0;  // the same of a fresh instance on the saved state
        std::vector<std::string> differences;
        std::string summary;  // the running slots' effects and modulation switches, the history
    };

    // Plays the actions given or, when count > 0, count actions drawn by the seed's hand (kept in
    // actions); saves the state as the editor's host does when its window closes; then the live
    // instance plays on, and a fresh one loads the state and plays the same input.
    Ending session(std::vector<Action>& actions, unsigned int seed, int count)
    {
        IsolatedSettings own;  // what a session leaves in the settings stays with it
        makePlugin(false);
        OTLIB::randStart = static_cast<int32_t>(seed);
        EXPECT_TRUE(openWindow());
        window.tick(2);
        session_walk::Walk walk(window, plugin);
        std::mt19937 random(seed);
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                actions.push_back(walk.next(random));  // drawn on what the window shows now
                walk.perform(actions.back());
            }
        } else {
            for (const Action& a : actions)
                walk.perform(a);
        }

        window.closeEditor();
        void* data = nullptr;
        const VstInt32 size = plugin->getChunk(&data);
        const std::vector<char> state(static_cast<char*>(data), static_cast<char*>(data) + size);
        if (walkOption("PLEXIMA_WALK_RESTART")) {
            plugin->setVedoravePanelShown(false);
            for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
                plugin->getSlot(s).runLevel = 0.0f;
                plugin->getDynamicOrderTable()[s] = -1;
                plugin->setParameter(s, plugin->getParameter(s));
            }
        }
        Ending ending;
        session_walk::Signal same = walk.signal;
        ending.live = session_walk::decibels(session_walk::play(plugin, walk.signal, kSettle + kMeasured, kMeasured));
        const session_walk::Picture live = session_walk::picture(plugin);
        for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
            KnobEngine& slot = plugin->getSlot(s);
            if (slot.runLevel.get() == 0.0f)
                continue;
            const float* m = slot.getModulationAmounts();
            ending.summary += "slot " + std::to_string(s + 1) + ": type " + std::to_string(slot.getEffect()->type) + ", " +
                              std::to_string(KnobEngine::kNumModAmounts - std::count(m, m + KnobEngine::kNumModAmounts, 0.0f)) +
                              " switches; ";
        }
        ending.summary += std::to_string(plugin->getUndoManager().getCount()) + " steps";

        makePlugin(false);  // the session's instance ends, as the editor's host ends it
        OTLIB::randStart = static_cast<int32_t>(seed);  // a new instance mixes the clock into it
        EXPECT_EQ(plugin->setChunk(const_cast<char*>(state.data()), size), 1);
        ending.reopened = session_walk::decibels(session_walk::play(plugin, same, kSettle + kMeasured, kMeasured));
        ending.differences = session_walk::differences(live, session_walk::picture(plugin));
        dropPlugin();
        return ending;
    }
    // Seconds both play before they are measured: the longest lines and loops (two bars at 120
    // beats a minute) of the reopened instance fill in that time.
    static constexpr double kSettle = 5.0;
    static constexpr double kMeasured = 3.0;
};

// 300 actions (128 of them left a history step): effects dropped on slots and chosen on the page,
// knobs, curves, attributes, modulation switches and key frames set, undone and redone; seven slots
// end running, one of them modulated, and the state the session saves plays as the session does.
TEST_F(SessionWalkTest, ALoggedWalkEndsWithTheSoundItsSavedStateRenders)
{
    std::vector<Action> actions;
    const Ending e = session(actions, kSeed, 300);
    EXPECT_NEAR(e.live, e.reopened, 1.0);
    EXPECT_EQ(e.differences, std::vector<std::string>{});
    if (HasFailure())
        for (const Action& a : actions)
            std::printf("%s\n", a.line().c_str());
}

TEST_F(SessionWalkTest, SearchSeeds)
{
    const char* seeds = walkOption("PLEXIMA_WALK_SEEDS");
    if (!seeds)
        GTEST_SKIP() << "PLEXIMA_WALK_SEEDS not set";
    unsigned int first = 0, last = 0;
    ASSERT_EQ(std::sscanf(seeds, "%u-%u", &first, &last), 2);
    const int count = walkOption("PLEXIMA_WALK_ACTIONS") ? std::atoi(walkOption("PLEXIMA_WALK_ACTIONS")) : 300;
    const char* logs = walkOption("PLEXIMA_WALK_LOGS");
    for (unsigned int seed = first; seed <= last; ++seed) {
        std::vector<Action> actions;
        const Ending e = session(actions, seed, count);
        std::printf("seed %u: live %.2f dB, reopened %.2f dB, %zu differences%s (%s)\n", seed, e.live, e.reopened,
                    e.differences.size(), std::abs(e.live - e.reopened) > 1.0 ? "  APART" : "", e.summary.c_str());
        for (size_t i = 0; i < e.differences.size() && i < 8; ++i)
            std::printf("    %s\n", e.differences[i].c_str());
        if (logs) {
            std::ofstream out(std::string(logs) + "/walk-" + std::to_string(seed) + ".log");
            for (const Action& a : actions)
                out << a.line() << "\n";
        }
        std::fflush(stdout);
    }
}

TEST_F(SessionWalkTest, ReplayLog)
{
    const char* path = walkOption("PLEXIMA_WALK_REPLAY");
    if (!path)
        GTEST_SKIP() << "PLEXIMA_WALK_REPLAY not set";
    std::vector<Action> actions;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (Action a; Action::parse(line, a))
            actions.push_back(a);
    const unsigned int seed =
        walkOption("PLEXIMA_WALK_SEED") ? static_cast<unsigned int>(std::atoi(walkOption("PLEXIMA_WALK_SEED"))) : kSeed;
    const double gap = walkOption("PLEXIMA_WALK_DB") ? std::atof(walkOption("PLEXIMA_WALK_DB")) : 1.0;
    auto report = [&](const char* what, std::vector<Action> list) {
        const Ending e = session(list, seed, 0);
        std::printf("%s %zu actions: live %.2f dB, reopened %.2f dB\n", what, list.size(), e.live, e.reopened);
        for (const std::string& d : e.differences)
            std::printf("    %s\n", d.c_str());
        std::fflush(stdout);
        // PLEXIMA_WALK_MATCH=TEXT: only a difference naming TEXT counts.
        const char* match = walkOption("PLEXIMA_WALK_MATCH");
        const bool differs = std::any_of(e.differences.begin(), e.differences.end(), [&](const std::string& d) {
            return !match || d.find(match) != std::string::npos;
        });
        return std::abs(e.live - e.reopened) > gap || (!walkOption("PLEXIMA_WALK_LEVEL_ONLY") && differs);
    };
    const bool apart = report("replay", actions);
    if (!walkOption("PLEXIMA_WALK_SHRINK"))
        return;
    ASSERT_TRUE(apart);
    // Drops runs of actions, halving the run, while the session still ends apart.
    for (size_t run = actions.size() / 2; run >= 1;) {
        bool dropped = false;
        for (size_t start = 0; start < actions.size();) {
            std::vector<Action> without(actions.begin(), actions.begin() + static_cast<long>(start));
            without.insert(without.end(), actions.begin() + static_cast<long>(std::min(start + run, actions.size())),
                           actions.end());
            if (!without.empty() && report("try", without)) {
                actions = without;
                dropped = true;
            } else {
                start += run;
            }
        }
        if (!dropped)
            run /= 2;
    }
    std::ofstream out(std::string(path) + ".min");
    for (const Action& a : actions)
        out << a.line() << "\n";
    report("shrunk to", actions);
}

}  // namespace
