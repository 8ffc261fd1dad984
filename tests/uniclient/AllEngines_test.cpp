// Every engine of the effect menu in all eight slots of one plug-in instance, driven the way a
// host drives it: buffers of 1 to 4096 samples, automation of every parameter, tempo jumps,
// stops, loops and locates of the host transport, and sample-rate changes between runs. The
// output stays finite and free of subnormals, processing allocates nothing, and the chain is
// audible at wet settings. Types the factory does not create yet are skipped.

#include "UniClientFixture.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "support/AllocationGuard.h"
#include "support/EngineBench.h"
#include "support/EngineConformance.h"
#include "support/Signals.h"

namespace {

// A host that answers the time-info opcode from a transport the test moves, and counts the
// opcodes it is called with (fixed storage: the audio thread calls it).
class TransportHost {
public:
    static constexpr int kOpcodes = 64;

    TransportHost() { current = this; }
    ~TransportHost() { current = nullptr; }

    VstTimeInfo time{};
    bool answers = true;
    std::array<long, kOpcodes> calls{};

    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
    {
        TransportHost* host = current;
        if (!host)
            return 0;
        if (opcode >= 0 && opcode < kOpcodes)
            ++host->calls[static_cast<size_t>(opcode)];
        if (opcode == audioMasterGetTime)
            return host->answers ? reinterpret_cast<VstIntPtr>(&host->time) : 0;
        return 0;
    }

private:
    static inline TransportHost* current = nullptr;
};

// Deterministic generator for buffer sizes, automation and transport moves.
class Dice {
public:
    explicit Dice(uint32_t seed) : state(seed ? seed : 1u) {}
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    float unit() { return static_cast<float>(next() >> 8) / 16777215.0f; }

private:
    uint32_t state;
};

struct RunReport {
    long samples = 0;
    long nonFinite = 0;
    long subnormal = 0;
    size_t allocations = 0;           // inside processReplacing at a steady tempo
    size_t tempoAllocations = 0;      // inside processReplacing calls that change the tempo
    size_t parameterAllocations = 0;  // inside setParameter
    double rmsTail = 0.0;  // over the last quarter of the run
};

class AllEngines : public ::testing::TestWithParam<unsigned int> {
protected:
    void SetUp() override
    {
        // The factory decides which types exist; a type without an engine joins once it has one.
        EngineBench probe;
        if (!probe.create(GetParam()))
            GTEST_SKIP() << "no engine for type " << GetParam();
        plugin = std::make_unique<OTUniClient>(TransportHost::callback, false);
        changeRate(44100.0f);
    }

    void TearDown() override { plugin.reset(); }

    // What a host does for a new rate: suspend, rate and block size, resume.
    void changeRate(float rate, VstInt32 blockSize = 4096)
    {
        plugin->suspend();
        plugin->setSampleRate(rate);
        plugin->setBlockSize(blockSize);
        plugin->resume();
        host.time.sampleRate = rate;
        sampleRate = rate;
    }

    // The user's path for a menu type: the plug-in's slot switch, which takes types up to 23;
    // the later menu types go through the slot itself, as the editor's menu does.
    bool switchSlot(int slot, unsigned int type)
    {
        if (type <= 23)
            return plugin->setCustomVariableInt(static_cast<unsigned int>(slot), static_cast<int>(type));
        return plugin->getSlot(slot).allocNewFX(type, false);
    }

    // Fully wet, and the knobs of slots 0 .. count - 1 up, as a host would set them.
    void wetSettings(int count)
    {
        for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
            const int base = OTUniClient::kSlotParamBase + KnobEngine::kNumSlotParams * s;
            plugin->setParameter(base + KnobEngine::kDryWet, 1.0f);
            plugin->setParameter(base + KnobEngine::kBypass, 0.0f);
            plugin->setParameter(OTUniClient::kFxGainBase + s, 0.5f);
            plugin->setParameter(s, s < count ? 0.6f : 0.0f);
        }
        plugin->setParameter(OTUniClient::kDryWet, 1.0f);
    }

    // Host automation of random parameters of the 252, now and then of a modulation amount
    // too. Returns the allocations the calls made (set-parameter is real-time code as well).
    size_t automate(Dice& dice, int count)
    {
        alloc_guard::reset();
        alloc_guard::Scope guard;
        for (int i = 0; i < count; ++i) {
            const int index = dice.below(8) == 0 ? OTUniClient::kModAmountBase + dice.below(OTUniClient::kNumModAmounts)
                                                 : dice.below(OTUniClient::kNumParams);
            plugin->setParameter(index, dice.unit());
        }
        return alloc_guard::count();
    }

    // The editor's part of a randomize, once every slot has faded out: the pending flag is
    // cleared and the knobs are sent again so the slots switch on. The effects themselves stay,
    // so the run keeps testing its own engine.
    void editorDuties()
    {
        if (!plugin->isRandomizePending())
            return;
        for (int s = 0; s < OTUniClient::kNumSlots; ++s)
            if (plugin->getSlot(s).runLevel.get() != 0.0f)
                return;
        plugin->clearRandomizePending();
        for (int s = 0; s < OTUniClient::kNumSlots; ++s)
            plugin->setParameter(s, plugin->getParameter(s));
    }

    // Moves the host transport: tempo jumps (also below 45 and from 500 on), stops, locates
    // and an active loop now and then.
    void moveTransport(Dice& dice)
    {
        static constexpr double kTempi[] = {30.0, 45.0, 60.0, 87.5, 120.0, 140.0, 174.0, 240.0, 499.0, 500.0, 720.0};
        const int roll = dice.below(16);
        if (roll == 0)
            host.time.tempo = kTempi[dice.below(static_cast<int>(std::size(kTempi)))];
        else if (roll == 1)
            host.time.flags &= ~kVstTransportPlaying;
        else if (roll == 2)
            host.time.flags |= kVstTransportPlaying;
        else if (roll == 3)
            host.time.ppqPos = dice.below(64) * 0.25 - 1.0;  // a locate, once before the song start
        else if (roll == 4) {
            host.time.cycleStartPos = dice.below(8);
            host.time.cycleEndPos = host.time.cycleStartPos + 1.0 + dice.below(4);
            host.time.flags ^= kVstTransportCycleActive | kVstCyclePosValid;
        } else if (roll == 5)
            host.answers = !host.answers;
    }

    void advanceTransport(int frames)
    {
        if (!(host.time.flags & kVstTransportPlaying))
            return;
        host.time.ppqPos += frames * std::fmax(host.time.tempo, 1.0) / (60.0 * sampleRate);
        if ((host.time.flags & kVstTransportCycleActive) && host.time.ppqPos >= host.time.cycleEndPos)
            host.time.ppqPos = host.time.cycleStartPos + (host.time.ppqPos - host.time.cycleEndPos);
        host.time.samplePos += frames;
    }

    // Runs seconds of noise plus a sine through the plug-in, in buffers of mixed sizes.
    RunReport run(double seconds, Dice& dice, bool automation)
    {
        static constexpr int kSizes[] = {1, 64, 333, 4096};
        const auto total = static_cast<size_t>(seconds * sampleRate);
        const std::vector<float> tone = signals::sine(440.0, sampleRate, total, 0.4);
        const std::vector<float> hiss = signals::noise(total, 0.2, 777u);
        std::vector<float> inLeft(4096), inRight(4096), outLeft(4096), outRight(4096);
        RunReport report;
        double tailSum = 0.0;
        long tailCount = 0;
        const size_t tailFrom = total - total / 4;
        size_t done = 0;
        int buffer = 0;
        while (done < total) {
            const int size = static_cast<int>(std::min<size_t>(kSizes[dice.below(4)], total - done));
            for (int i = 0; i < size; ++i) {
                inLeft[static_cast<size_t>(i)] = tone[done + static_cast<size_t>(i)] + hiss[done + static_cast<size_t>(i)];
                inRight[static_cast<size_t>(i)] = tone[done + static_cast<size_t>(i)] - hiss[done + static_cast<size_t>(i)];
            }
            if (automation) {
                report.parameterAllocations += automate(dice, 1 + dice.below(6));
                moveTransport(dice);
            }
            // In place now and then, as many hosts process, and now and then a mono buffer.
            const int kind = buffer++ % 5;
            const bool inPlace = kind == 0 || kind == 3;
            const bool mono = kind == 4;
            if (inPlace) {
                std::copy(inLeft.begin(), inLeft.begin() + size, outLeft.begin());
                std::copy(inRight.begin(), inRight.begin() + size, outRight.begin());
            }
            float* in[2] = {inPlace ? outLeft.data() : inLeft.data(),
                            mono ? nullptr : inPlace ? outRight.data() : inRight.data()};
            float* out[2] = {outLeft.data(), mono ? nullptr : outRight.data()};
            const bool tempoMoves =
                host.answers && std::fmax(host.time.tempo, 45.0) != plugin->getTimingContext()->tempo;
            alloc_guard::reset();
            {
                alloc_guard::Scope guard;
                plugin->processReplacing(in, out, size);
            }
            (tempoMoves ? report.tempoAllocations : report.allocations) += alloc_guard::count();
            if (mono)  // one channel came back; both meters read it
                std::copy(outLeft.begin(), outLeft.begin() + size, outRight.begin());
            editorDuties();
            advanceTransport(size);
            for (int i = 0; i < size; ++i) {
                for (const float x : {outLeft[static_cast<size_t>(i)], outRight[static_cast<size_t>(i)]}) {
                    if (!std::isfinite(x))
                        ++report.nonFinite;
                    else if (std::fpclassify(x) == FP_SUBNORMAL)
                        ++report.subnormal;
                }
                if (done + static_cast<size_t>(i) >= tailFrom) {
                    tailSum += static_cast<double>(outLeft[static_cast<size_t>(i)]) * outLeft[static_cast<size_t>(i)];
                    ++tailCount;
                }
            }
            done += static_cast<size_t>(size);
        }
        report.samples = static_cast<long>(total);
        report.rmsTail = tailCount > 0 ? std::sqrt(tailSum / static_cast<double>(tailCount)) : 0.0;
        return report;
    }

    static void expectClean(const RunReport& r, const char* what)
    {
        EXPECT_EQ(r.nonFinite, 0) << what;
        EXPECT_EQ(r.subnormal, 0) << what;
        EXPECT_EQ(r.allocations, 0u) << what;
        EXPECT_EQ(r.parameterAllocations, 0u) << what;
    }

    IsolatedSettings settings;
    TransportHost host;
    std::unique_ptr<OTUniClient> plugin;
    float sampleRate = 44100.0f;
};

TEST_P(AllEngines, EightSlotsUnderHostAutomationTempoAndRateChanges)
{
    const unsigned int type = GetParam();
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        ASSERT_TRUE(switchSlot(s, type)) << "slot " << s;
        ASSERT_NE(plugin->getSlot(s).getEffect(), nullptr);
        EXPECT_EQ(plugin->getSlot(s).getEffect()->type, static_cast<int>(type));
    }

    // Transport stopped, so the slots start at once when their knobs rise. One slot first, so
    // that the engine alone is heard, then the chain of eight (delays add up their latency).
    host.time.tempo = 120.0;
    host.time.flags = kVstTempoValid | kVstPpqPosValid;
    Dice dice(0xC0FFEEu + type);
    wetSettings(1);
    const RunReport single = run(1.25, dice, false);
    expectClean(single, "one slot");
    // Noise plus a sine in (about 0.35 RMS); a wet engine is not simply silent.
    EXPECT_GT(single.rmsTail, 1e-3) << "one slot silent at wet settings";
    wetSettings(OTUniClient::kNumSlots);
    const RunReport chain = run(0.3, dice, false);
    expectClean(chain, "eight slots");
    for (int s = 0; s < OTUniClient::kNumSlots; ++s)
        EXPECT_EQ(plugin->getSlot(s).runLevel.get(), 1.0f) << "slot " << s;

    // Playing, with automation of every parameter and the transport moving; the Vedorave
    // panel is shown, so knob moves also record key frames.
    host.time.flags |= kVstTransportPlaying;
    plugin->setVedoravePanelShown(true);
    plugin->setParameter(OTUniClient::kVedorave, 0.5f);
    wetSettings(OTUniClient::kNumSlots);
    size_t tempoAllocations = 0;
    for (const auto& [rate, seconds] : {std::pair{44100.0f, 0.6}, {96000.0f, 0.3}, {22050.0f, 0.3}}) {
        if (rate != sampleRate)
            changeRate(rate);
        const RunReport r = run(seconds, dice, true);
        expectClean(r, ("automation at " + std::to_string(static_cast<int>(rate)) + " Hz").c_str());
        tempoAllocations += r.tempoAllocations;
    }
    bool keys = false;
    for (int s = 0; s < OTUniClient::kNumSlots; ++s)
        keys = keys || plugin->getKeyFrames(s).hasKeys();
    EXPECT_TRUE(keys) << "the automation recorded no key frame";
    // Tempo-bound buffers are sized for the slowest host tempo when an engine is made and when
    // the rate changes, so tempo changes inside processing allocate nothing either.
    EXPECT_EQ(tempoAllocations, 0u) << "allocations in processing calls that changed the tempo";
    EXPECT_GT(host.calls[audioMasterGetTime], 0);
}

// The host state of eight slots of the engine, after automation has moved every parameter,
// loads into a fresh instance that then saves the same words and processes finite audio.
TEST_P(AllEngines, AutomatedStateLoadsIntoAFreshInstance)
{
    const unsigned int type = GetParam();
    for (int s = 0; s < OTUniClient::kNumSlots; ++s)
        ASSERT_TRUE(switchSlot(s, type));
    host.time.tempo = 132.0;
    host.time.flags = kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;
    wetSettings(OTUniClient::kNumSlots);
    Dice dice(0xBEEFu + type);
    expectClean(run(0.25, dice, true), "automation");

    auto words = [](OTUniClient& from) {
        void* data = nullptr;
        const VstInt32 bytes = from.getChunk(&data);
        std::vector<uint32_t> out(bytes > 0 ? static_cast<size_t>(bytes) / 4 : 0);
        if (!out.empty())
            std::memcpy(out.data(), data, out.size() * 4);
        return out;
    };
    const std::vector<uint32_t> saved = words(*plugin);
    ASSERT_GT(saved.size(), 48u);

    // This host announces 256 frames and then sends buffers of up to 4096.
    plugin = std::make_unique<OTUniClient>(TransportHost::callback, false);
    changeRate(44100.0f, 256);
    std::vector<uint32_t> copy = saved;
    ASSERT_EQ(plugin->setChunk(copy.data(), static_cast<VstInt32>(copy.size() * 4)), 1);
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        ASSERT_NE(plugin->getSlot(s).getEffect(), nullptr);
        EXPECT_EQ(plugin->getSlot(s).getEffect()->type, static_cast<int>(type)) << "slot " << s;
    }
    EXPECT_EQ(words(*plugin), saved);
    ASSERT_LT(plugin->getScratchCapacity(), 4096u);  // longer buffers go through in pieces
    expectClean(run(0.25, dice, false), "after loading");
}

INSTANTIATE_TEST_SUITE_P(MenuEngines, AllEngines, ::testing::ValuesIn(conformance::menuTypes()),
                         [](const ::testing::TestParamInfo<unsigned int>& info) {
                             return conformance::typeName(info.param);
                         });

}  // namespace
