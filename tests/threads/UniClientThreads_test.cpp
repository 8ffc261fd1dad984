// The plug-in object under concurrent use: an audio thread processes and takes MIDI while
// another thread sets parameters, edits the learn tables and switches effects; while a thread
// loads states, then while three threads set parameters of a slot each (NaN and out-of-range
// values among them); while three threads set the parameters and modulation amounts of one
// slot that the knob keeps switching on and off, last bringing it back during a fade-out; while
// Randomize fades all slots out as another thread moves their knobs down and up; and
// while states load as other threads move the Vedorave fader, the knobs and the slots'
// parameters; and while knob moves record Vedorave keys and a lane is randomized as another
// thread morphs and a third saves states; and while the editor swaps two running slots, also
// as the host loads states on a thread of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "UniClient/OTUniClient.h"
#include "editor/OTUniClientEditor.h"
#include "engine/OTEnvFollower.h"
#include "engine/OTLfo.h"
#include "support/TempFolder.h"

namespace {

class ScopedSettings {
public:
    ScopedSettings()
    {
        root = testsupport::makeTempFolder("plexima-threads");
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved.push_back({name, value ? value : "", value != nullptr});
        }
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    }
    ~ScopedSettings()
    {
        for (const auto& entry : saved) {
            if (entry.present)
                setenv(entry.name.c_str(), entry.value.c_str(), 1);
            else
                unsetenv(entry.name.c_str());
        }
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

private:
    struct Saved {
        std::string name, value;
        bool present;
    };
    std::string root;
    std::vector<Saved> saved;
};

TEST(UniClientThreads, AudioAgainstParametersLearnTablesAndEffectSwitches)
{
    ScopedSettings settings;
    auto* plugin = new OTUniClient(nullptr, false);
    plugin->setSampleRate(48000.0f);
    std::atomic<bool> stop{false};
    std::atomic<long> buffers{0};

    std::thread audio([&] {
        float left[256], right[256];
        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = sizeof(VstMidiEvent);
        struct {
            VstInt32 numEvents;
            VstInt32 pad;
            VstIntPtr reserved;
            VstEvent* list[2];
        } events{1, 0, 0, {reinterpret_cast<VstEvent*>(&note), nullptr}};
        for (long n = 0; !stop.load() || n < 200; ++n) {
            note.deltaFrames = static_cast<VstInt32>(n % 200);
            note.midiData[0] = static_cast<char>(n % 2 ? 0xB0 : 0x90);
            note.midiData[1] = static_cast<char>(n % 128);
            note.midiData[2] = static_cast<char>(n % 100);
            plugin->processEvents(reinterpret_cast<VstEvents*>(&events));
            for (int k = 0; k < 256; ++k)
                left[k] = right[k] = static_cast<float>((n + k) % 17) * 0.05f - 0.4f;
            float* io[2] = {left, right};
            plugin->processReplacing(io, io, 256);
            buffers.fetch_add(1);
        }
    });

    for (int round = 0; round < 60; ++round) {
        for (int k = 0; k < 8; ++k)
            plugin->setParameter(k, static_cast<float>((round + k) % 10) * 0.1f);
        plugin->setParameter(9, round % 2 ? 0.3f : 1.0f);
        plugin->setParameter(244 + round % 8, 0.25f);
        plugin->setLearnTarget(round % 8);
        plugin->clearRemote(static_cast<unsigned int>((round + 3) % 8));
        plugin->setCustomVariableInt(static_cast<unsigned int>(round % 8), round % 2 ? 17 : 1);
    }
    plugin->setDynamicSignalFlow(false, true);
    stop = true;
    audio.join();
    EXPECT_GE(buffers.load(), 200);
    delete plugin;
}

TEST(UniClientThreads, AudioAgainstStateLoadsAndThreeParameterThreads)
{
    ScopedSettings settings;
    auto* plugin = new OTUniClient(nullptr, false);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(256);
    plugin->resume();
    plugin->setCustomVariableInt(0, 14);
    plugin->setParameter(0, 0.6f);
    std::vector<std::vector<char>> states;
    for (float knob : {0.3f, 0.8f}) {
        plugin->setParameter(OTUniClient::kDryWet, knob);
        void* data = nullptr;
        const VstInt32 size = plugin->getChunk(&data);
        states.emplace_back(static_cast<char*>(data), static_cast<char*>(data) + size);
    }
    std::atomic<bool> stop{false};
    std::atomic<long> nonFinite{0};
    std::thread audio([&] {
        float left[256], right[256];
        for (long n = 0; !stop.load() || n < 100; ++n) {
            for (int k = 0; k < 256; ++k)
                left[k] = right[k] = 0.5f * std::sin(0.03f * static_cast<float>(n * 256 + k));
            float* io[2] = {left, right};
            plugin->processReplacing(io, io, 256);
            for (int k = 0; k < 256; ++k)
                if (!std::isfinite(left[k]) || !std::isfinite(right[k]))
                    nonFinite.fetch_add(1);
        }
    });
    // States load on a thread of their own while audio runs.
    std::thread loader([&] {
        for (int i = 0; i < 10; ++i)
            plugin->setChunk(states[static_cast<size_t>(i % 2)].data(), static_cast<VstInt32>(states[static_cast<size_t>(i % 2)].size()));
    });
    loader.join();
    // The slots the states switched on start with the next blocks.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Then three threads set the parameters of a slot each.
    auto setter = [&](int slot) {
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f, 2.0f};
        unsigned int state = static_cast<unsigned int>(slot) + 1u;
        for (int i = 0; i < 1500; ++i) {
            state = state * 1664525u + 1013904223u;
            const int index = OTUniClient::kSlotParamBase + KnobEngine::kNumSlotParams * slot +
                              static_cast<int>((state >> 8) % KnobEngine::kNumSlotParams);
            const float value = i % 7 == 0 ? specials[(state >> 4) % 4] : static_cast<float>(state >> 16) / 65535.0f;
            plugin->setParameter(index, value);
        }
    };
    std::thread a(setter, 0), b(setter, 1), c(setter, 2);
    a.join();
    b.join();
    c.join();
    stop.store(true);
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);
    for (int i = 0; i < OTUniClient::kNumParams; ++i) {
        const float held = plugin->getParameter(i);
        EXPECT_TRUE(held >= 0.0f && held <= 1.0f) << "parameter " << i << " holds " << held;
    }
    delete plugin;
}

// Processes a sine in blocks of the given size until stopped; counts samples that are not
// finite.
class AudioLoop {
public:
    AudioLoop(OTUniClient& plugin, int block)
        : worker([this, &plugin, block] {
              std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
              for (long n = 0; !stop.load(); ++n) {
                  for (int k = 0; k < block; ++k)
                      left[static_cast<size_t>(k)] = right[static_cast<size_t>(k)] =
                          0.5f * std::sin(0.03f * static_cast<float>(n * block + k));
                  float* io[2] = {left.data(), right.data()};
                  plugin.processReplacing(io, io, block);
                  for (int k = 0; k < block; ++k)
                      if (!std::isfinite(left[static_cast<size_t>(k)]) || !std::isfinite(right[static_cast<size_t>(k)]))
                          nonFinite.fetch_add(1);
                  blocks.fetch_add(1);
              }
          })
    {
    }
    ~AudioLoop() { finish(); }
    void finish()
    {
        stop.store(true);
        if (worker.joinable())
            worker.join();
    }
    // Waits until the audio thread has processed count more blocks.
    void waitBlocks(long count)
    {
        const long until = blocks.load() + count;
        while (blocks.load() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<long> nonFinite{0};

private:
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread worker;
};

// Everything a slot derives from its settings while it is off: modulator settings, final
// values, the follower's coefficients and the LFOs' phase steps.
std::vector<double> derivedSettings(KnobEngine& slot)
{
    std::vector<double> out;
    for (int j = 0; j < KnobEngine::kNumDestinations; ++j)
        out.push_back(slot.finalValue[j].get());
    for (const OTRelaxed<float>* v : {&slot.lfo1Rate, &slot.lfo1Phase, &slot.lfo1Amount, &slot.envAttack, &slot.envRelease,
                                      &slot.envAmount, &slot.lfo2Rate, &slot.lfo2Phase, &slot.lfo2Amount})
        out.push_back(v->get());
    out.push_back(slot.getEnvFollower()->attackCoefficient.get());
    out.push_back(slot.getEnvFollower()->releaseCoefficient.get());
    for (OTLfo* lfo : {slot.getLfo1(), slot.getLfo2()}) {
        out.push_back(lfo->phaseOffset.get());
        out.push_back(lfo->lastRate.get());
        out.push_back(lfo->increment.get());
    }
    return out;
}

// Spins until the condition holds, at most for the time given; false when it never did.
template <typename Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition())
        if (std::chrono::steady_clock::now() > until)
            return false;
    return true;
}

TEST(UniClientThreads, OneSlotSetFromThreeThreadsWhileTheKnobSwitchesItOnAndOff)
{
    ScopedSettings settings;
    auto* plugin = new OTUniClient(nullptr, false);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(64);
    plugin->resume();
    KnobEngine& slot = plugin->getSlot(0);
    AudioLoop audio(*plugin, 64);

    std::atomic<bool> knobDone{false};
    // Short up and down moves: the audio thread switches the slot on while the setters
    // recompute it, and fades it out again.
    std::thread knob([&] {
        for (int i = 0; i < 80; ++i) {
            plugin->setParameter(0, i % 2 ? 0.0f : 0.6f);
            std::this_thread::sleep_for(std::chrono::microseconds(700));
        }
        // Last, up, down, and up again as soon as the fade-out has begun, so that the knob
        // comes back before the slot is off (again from the start should this thread miss the
        // fade, which the audio thread runs through in microseconds).
        const std::chrono::milliseconds limit(200);
        spinUntil([&] { return slot.runLevel.get() == 0.0f; }, limit);
        for (int attempt = 0; attempt < 20; ++attempt) {
            plugin->setParameter(0, 0.6f);
            spinUntil([&] { return slot.runLevel.get() != 0.0f && slot.fadeStep.get() == 0.0f; }, limit);
            plugin->setParameter(0, 0.0f);
            if (spinUntil([&] { return slot.fadeStep.get() < 0.0f; }, limit))
                break;
        }
        plugin->setParameter(0, 0.6f);
        knobDone.store(true);
    });
    auto setter = [&](unsigned int seed, int atLeast) {
        unsigned int state = seed;
        for (int i = 0; !knobDone.load() || i < atLeast; ++i) {
            state = state * 1664525u + 1013904223u;
            const float value = static_cast<float>(state >> 16) / 65535.0f;
            // Now and then one of the slot's modulation amounts, which its control tick reads.
            if (i % 8 == 0)
                plugin->setParameter(OTUniClient::kModAmountBase + static_cast<int>((state >> 8) % KnobEngine::kNumModAmounts),
                                     value - 0.5f);
            else
                plugin->setParameter(OTUniClient::kSlotParamBase + static_cast<int>((state >> 8) % KnobEngine::kNumSlotParams),
                                     value);
        }
    };
    {
        std::thread a(setter, 1u, 300), b(setter, 2u, 300), c(setter, 3u, 300);
        a.join();
        b.join();
        c.join();
    }
    knob.join();
    // The knob is up: the slot runs.
    audio.waitBlocks(20);
    EXPECT_NE(slot.runLevel.get(), 0.0f);
    EXPECT_GE(slot.fadeStep.get(), 0.0f);
    // The knob is down: the slot fades out and stays off.
    plugin->setParameter(0, 0.0f);
    for (int i = 0; i < 2000 && slot.runLevel.get() != 0.0f; ++i)
        audio.waitBlocks(1);
    ASSERT_EQ(slot.runLevel.get(), 0.0f);

    // Three threads on the stopped slot: each change recomputes it at once, and whichever
    // thread computes last must have seen every value stored before.
    {
        std::thread a(setter, 4u, 400), b(setter, 5u, 400), c(setter, 6u, 400);
        a.join();
        b.join();
        c.join();
    }
    audio.finish();
    EXPECT_EQ(audio.nonFinite.load(), 0);
    const std::vector<double> held = derivedSettings(slot);
    slot.calcAndSetModulaterInputParameter();
    slot.calcAll();
    for (OTLfo* lfo : {slot.getLfo1(), slot.getLfo2()})
        lfo->updateRate(lfo->lastRate.get());
    EXPECT_EQ(held, derivedSettings(slot));
    delete plugin;
}

// Randomize, triggered on this thread (the editor's here) while another thread moves the knobs
// and the audio thread starts slots and turns their fades around: every randomize completes,
// and the slots whose knobs are up run again after it.
TEST(UniClientThreads, RandomizeCompletesWhileTheKnobsTurnFadesAround)
{
    ScopedSettings settings;
    auto* plugin = new OTUniClient(nullptr, false);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(64);
    plugin->resume();
    constexpr int kSlots = OTUniClient::kNumSlots;
    for (int s = 0; s < kSlots; ++s)
        plugin->setParameter(s, 0.6f);
    AudioLoop audio(*plugin, 64);

    // The knobs go down and come back up while their slots fade out, and are set up again and
    // again meanwhile: a running slot nearly always has a start request waiting, the turn-around
    // of a fade-out. They rest while the editor's duty gives the slots new effects and their
    // defaults (knob moves during that are not this test's matter): the duty raises rest, then
    // waits while a move is under way; a move is announced before rest is looked at.
    std::atomic<bool> randomizing{true}, rest{false}, moving{false};
    std::thread knobs([&] {
        for (int i = 0; randomizing.load(); ++i) {
            moving.store(true);
            if (rest.load()) {
                moving.store(false);
                while (rest.load())
                    std::this_thread::yield();
                continue;
            }
            plugin->setParameter(i % kSlots, (i / kSlots) % 4 == 0 ? 0.0f : 0.6f);
            moving.store(false);
        }
        for (int s = 0; s < kSlots; ++s)
            plugin->setParameter(s, 0.6f);
    });
    // Some slots run and others do not yet: the audio thread is starting slots.
    const auto slotsStarting = [&] {
        int running = 0;
        for (int s = 0; s < kSlots; ++s)
            running += plugin->getSlot(s).runLevel.get() != 0.0f ? 1 : 0;
        return running > 0 && running < kSlots;
    };
    // Once every slot has ended, the audio thread hands the randomize to the editor, whose duty
    // carries it out and clears pending. False when the slots never ended.
    const auto randomizeDone = [&] {
        if (!spinUntil([&] { return plugin->getUniEditor()->isRandomizeRequested(); }, std::chrono::seconds(2)))
            return false;
        rest.store(true);
        while (moving.load())
            std::this_thread::yield();
        plugin->getUniEditor()->runDeferredDuties();
        rest.store(false);
        return !plugin->isRandomizePending();
    };
    constexpr int kRounds = 20;
    int completed = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Randomize fades out the slots the knobs keep running, best while others start.
        spinUntil(slotsStarting, std::chrono::milliseconds(50));
        plugin->setParameter(OTUniClient::kRandomize, 1.0f);
        plugin->setParameter(OTUniClient::kRandomize, 0.0f);
        if (!randomizeDone())
            break;
        ++completed;
    }
    randomizing.store(false);
    knobs.join();
    EXPECT_EQ(completed, kRounds) << "a randomize never completed: pending holds every start back";

    // The knobs are up and no randomize waits any more: every slot runs.
    audio.waitBlocks(64);
    EXPECT_FALSE(plugin->isRandomizePending());
    for (int s = 0; s < kSlots; ++s)
        EXPECT_NE(plugin->getSlot(s).runLevel.get(), 0.0f) << "slot " << s + 1;
    audio.finish();
    EXPECT_EQ(audio.nonFinite.load(), 0);
    delete plugin;
}

TEST(UniClientThreads, StatesLoadWhileOtherThreadsMoveTheVedoraveTheKnobsAndTheSlots)
{
    ScopedSettings settings;
    auto* plugin = new OTUniClient(nullptr, false);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(256);
    plugin->resume();
    plugin->setCustomVariableInt(1, 14);
    // Two states whose Vedorave lanes and knobs differ.
    std::vector<std::vector<char>> states;
    for (int variant = 0; variant < 2; ++variant) {
        for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
            KeyFrameHandler& lane = plugin->getKeyFrames(s);
            lane.clear();
            lane.recordKey(2 + variant * 5 + s % 3, 0.2f + 0.1f * static_cast<float>(s % 4));
            lane.recordKey(12 + variant, 0.9f - 0.05f * static_cast<float>(s));
            plugin->setParameter(s, 0.1f * static_cast<float>(s + variant));
        }
        void* data = nullptr;
        const VstInt32 size = plugin->getChunk(&data);
        states.emplace_back(static_cast<char*>(data), static_cast<char*>(data) + size);
    }
    AudioLoop audio(*plugin, 256);

    std::atomic<bool> loading{true};
    std::thread fader([&] {
        for (int i = 0; loading.load() || i < 200; ++i)
            plugin->setParameter(OTUniClient::kVedorave, static_cast<float>(i % 101) / 100.0f);
    });
    std::thread knobs([&] {
        for (int i = 0; loading.load() || i < 200; ++i) {
            plugin->setParameter(i % OTUniClient::kNumSlots, static_cast<float>(i % 37) / 36.0f);
            plugin->setParameter(OTUniClient::kSlotParamBase + i % (OTUniClient::kNumSlots * KnobEngine::kNumSlotParams),
                                 static_cast<float>(i % 11) / 10.0f);
        }
    });
    std::thread loader([&] {
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(plugin->setChunk(states[static_cast<size_t>(i % 2)].data(),
                                       static_cast<VstInt32>(states[static_cast<size_t>(i % 2)].size())),
                      1);
        loading.store(false);
    });
    loader.join();
    fader.join();
    knobs.join();

    // Nothing a setter did during the loads is left behind: one more load gives its state back
    // exactly.
    ASSERT_EQ(plugin->setChunk(states[1].data(), static_cast<VstInt32>(states[1].size())), 1);
    void* data = nullptr;
    const VstInt32 size = plugin->getChunk(&data);
    EXPECT_EQ(std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + size), states[1]);
    audio.finish();
    EXPECT_EQ(audio.nonFinite.load(), 0);
    for (int i = 0; i < OTUniClient::kNumParams; ++i) {
        const float held = plugin->getParameter(i);
        EXPECT_TRUE(held >= 0.0f && held <= 1.0f) << "parameter " << i << " holds " << held;
    }
    delete plugin;
}

TEST(UniClientThreads, KeysRecordAndLanesRandomizeWhileAnotherThreadMorphsAndStatesSave)
{
    ScopedSettings settings;
    auto* plugin = new OTUniClient(nullptr, false);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(256);
    plugin->resume();
    plugin->setVedoravePanelShown(true);
    // All lanes but the last run from one key at step 0 to one at step 16, and every key
    // recorded below lies in [low, high]: each step of those lanes, and so every morph through
    // them, stays inside that range whatever order the recordings land in. The last lane is
    // randomized.
    constexpr float low = 0.4f, high = 0.8f;
    constexpr int checked = OTUniClient::kNumSlots - 1;
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        KeyFrameHandler& lane = plugin->getKeyFrames(s);
        lane.clear();
        lane.recordKey(0, low);
        lane.recordKey(KeyFrameHandler::kNumSteps - 1, high);
    }
    plugin->setParameter(OTUniClient::kVedorave, 0.5f);
    AudioLoop audio(*plugin, 256);

    std::atomic<bool> writing{true};
    std::atomic<int> outside{0}, morphs{0};
    // The morph thread moves the fader (always above the knob threshold, so the gate is open)
    // and reads back what the morph stored and every step of the checked lanes.
    std::thread morph([&] {
        for (int i = 0; writing.load() || i < 200; ++i) {
            plugin->setParameter(OTUniClient::kVedorave, 0.05f + 0.9f * static_cast<float>(i % 97) / 96.0f);
            for (int s = 0; s < checked; ++s) {
                const float v = plugin->getParameter(s);
                if (!(v >= low && v <= high))
                    outside.fetch_add(1);
                for (const KeyFrameStep& step : plugin->getKeyFrames(s).steps) {
                    const float value = step.value.get();
                    if (!(value >= low && value <= high))
                        outside.fetch_add(1);
                }
            }
            morphs.fetch_add(1);
        }
    });
    // Knob moves record keys at the fader's step; every 16th pass randomizes the last lane.
    std::thread recorder([&] {
        for (int i = 0; i < 1500; ++i) {
            const int s = i % checked;
            plugin->setParameter(s, low + (high - low) * static_cast<float>((i * 7) % 23) / 22.0f);
            if (i % 16 == 0) {
                plugin->setParameter(OTUniClient::kVedoraveTriggerBase + OTUniClient::kNumSlots, 1.0f);
                plugin->setParameter(OTUniClient::kVedoraveTriggerBase + OTUniClient::kNumSlots, 0.0f);
            }
        }
        writing.store(false);
    });
    std::thread saver([&] {
        while (writing.load()) {
            void* data = nullptr;
            EXPECT_GT(plugin->getChunk(&data), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    recorder.join();
    morph.join();
    saver.join();
    audio.finish();

    EXPECT_GE(morphs.load(), 200);
    EXPECT_EQ(outside.load(), 0) << "a morph or a step read left the lanes' range";
    EXPECT_EQ(audio.nonFinite.load(), 0);
    // The recordings landed: some lane holds more keys than its two ends.
    int keys = 0;
    for (int s = 0; s < checked; ++s)
        for (const KeyFrameStep& step : plugin->getKeyFrames(s).steps)
            keys += step.key.get() ? 1 : 0;
    EXPECT_GT(keys, 2 * checked);
    delete plugin;
}

// The records of slots 1 and 2 as the editor's drag writes them to exchange the two.
void writeSwapRecords(OTUniClient& plugin, OTDynamicWriteChunk& fromA, OTDynamicWriteChunk& fromB)
{
    for (auto [chunk, slot] : {std::pair<OTDynamicWriteChunk*, int>{&fromA, 0}, {&fromB, 1}}) {
        chunk->measureOnly = false;
        chunk->position = OTChunk::kHeaderWords;
        plugin.getSlot(slot).write(*chunk);
        chunk->writeHeader(OTUniClientEditor::kSwapChunkType);
    }
}

TEST(UniClientThreads, SlotsSwapWhileAudioRunsThem)
{
    ScopedSettings settings;
    auto* plugin = new OTUniClient(nullptr, false);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(64);
    plugin->resume();
    // Two running slots of different engines, each with buffers of its own: a swap reads a new
    // effect into each while the audio thread would otherwise be inside it.
    ASSERT_TRUE(plugin->getSlot(0).allocNewFX(GUILIST[0]));
    ASSERT_TRUE(plugin->getSlot(1).allocNewFX(GUILIST[9]));
    plugin->setParameter(0, 0.7f);
    plugin->setParameter(1, 0.4f);
    AudioLoop audio(*plugin, 64);
    audio.waitBlocks(32);
    OTUniClientEditor* editor = plugin->getUniEditor();
    ASSERT_NE(editor, nullptr);
    constexpr int kSwaps = 20;
    for (int i = 0; i < kSwaps; ++i) {
        // The records the editor's drag exchanges, as it writes them.
        OTDynamicWriteChunk fromA, fromB;
        writeSwapRecords(*plugin, fromA, fromB);
        ASSERT_TRUE(editor->exchangeSlotRecords(fromA, fromB, 0, 1));
        audio.waitBlocks(2);
    }
    audio.waitBlocks(16);
    audio.finish();
    EXPECT_EQ(audio.nonFinite.load(), 0);
    // An even count of swaps gives each slot its own effect back.
    EXPECT_EQ(static_cast<unsigned int>(plugin->getSlot(0).getEffect()->type), GUILIST[0]);
    EXPECT_EQ(static_cast<unsigned int>(plugin->getSlot(1).getEffect()->type), GUILIST[9]);
    delete plugin;
}


// The editor's swaps and the host's state loads overlap while audio runs: each rebuilds slots
// with audio blocked, and neither may let audio run again while the other still rebuilds.
TEST(UniClientThreads, SlotSwapsAndHostStateLoadsTakeTurnsWhileAudioRuns)
{
    ScopedSettings settings;
    auto* plugin = new OTUniClient(nullptr, false);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(64);
    plugin->resume();
    // Two states whose running slots hold different engines.
    std::vector<std::vector<char>> states;
    for (int variant = 0; variant < 2; ++variant) {
        for (int s = 0; s < 2; ++s) {
            ASSERT_TRUE(plugin->getSlot(s).allocNewFX(GUILIST[static_cast<unsigned int>(variant * 9 + s * 4)]));
            plugin->setParameter(s, 0.4f + 0.3f * static_cast<float>(s));
        }
        void* data = nullptr;
        const VstInt32 size = plugin->getChunk(&data);
        states.emplace_back(static_cast<char*>(data), static_cast<char*>(data) + size);
    }
    // The records the editor's drag exchanges, as it writes them (from the last state).
    OTDynamicWriteChunk fromA, fromB;
    writeSwapRecords(*plugin, fromA, fromB);
    AudioLoop audio(*plugin, 64);
    audio.waitBlocks(16);
    OTUniClientEditor* editor = plugin->getUniEditor();
    ASSERT_NE(editor, nullptr);
    std::atomic<bool> loading{true};
    std::thread loader([&] {
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(plugin->setChunk(states[static_cast<size_t>(i % 2)].data(),
                                       static_cast<VstInt32>(states[static_cast<size_t>(i % 2)].size())),
                      1);
        loading.store(false);
    });
    int swaps = 0;
    while (loading.load() || swaps < 8) {
        EXPECT_TRUE(editor->exchangeSlotRecords(fromA, fromB, 0, 1));
        ++swaps;
    }
    loader.join();
    audio.waitBlocks(16);
    audio.finish();
    EXPECT_EQ(audio.nonFinite.load(), 0);
    EXPECT_FALSE(plugin->isAudioBlocked());
    delete plugin;
}

}  // namespace
