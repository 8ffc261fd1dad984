// The host adapter under concurrent use: state saves from two host threads while the audio
// thread processes, instances coming and going while others process, and plug-in automation
// from the audio thread while the host reads it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "AAXWrapper/OTAAXWrapper.h"
#include "AudioUnitWrapper/StaticHandler2.h"
#include "UniClient/OTUniClient.h"
#include "aax/AAXHostInstance.h"
#include "aax/AAXHostTransport.h"
#include "aax/AAXRecordingCollection.h"
#include "uniclient/UniClientFixture.h"

namespace {

// Drives plug-in instances through a simulated host from several threads at once. The fixture
// looks up one effect description per test, and the instances made from it share the transport
// held here. In two tests, worker threads push a sine through an instance until a stop flag is
// raised, while state saves or short-lived instances overlap with them; the third sends automation
// callbacks instead. Workers report through atomic counters or the host's event list, and the
// exact checks come after the joins.
class HostAdapterThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
        // Every test uses the first registered effect; front() requires the collection to hold at
        // least one.
        effect = collection.effects().front().second;
    }
    std::unique_ptr<AAXHostInstance> make(bool mono)
    {
        // Mono and stereo are two components of the same effect, told apart by their plug-in ID.
        const auto* component = effect->componentWithPlugInID(
            static_cast<AAX_CPropertyValue>(mono ? kOTAAXMonoPlugInID : kOTAAXStereoPlugInID));
        auto instance = std::make_unique<AAXHostInstance>(*effect, *component, &transport, 44100.0f, 512);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_EQ(instance->initialize(), AAX_SUCCESS);
        return instance;
    }
    static OTUniClient* plugin(AAXHostInstance& instance)
    {
        return dynamic_cast<OTAAXWrapperParameters*>(instance.parameters())->getPlugin();
    }
    // Processes blocks until stop; counts samples that are not finite.
    static void processUntil(AAXHostInstance& instance, std::atomic<bool>& stop, std::atomic<int>& bad, int block)
    {
        std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
        long n = 0;
        // At least 20 blocks run even when stop is already set. Callers use this: passing a flag
        // that starts out true gives exactly 20 blocks.
        while (!stop.load() || n < 20) {
            // The phase counts on from block to block, so the sine has no jump at a boundary: with
            // 256 samples, block 1 starts at sample 256.
            for (int i = 0; i < block; ++i)
                left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                    0.5f * std::sin(0.02f * static_cast<float>(n * block + i));
            // The same buffers serve as input and output, so left holds the processed samples
            // afterwards.
            float* io[2] = {left.data(), right.data()};
            instance.process(io, io, block);
            for (float v : left)
                if (!std::isfinite(v))
                    bad.fetch_add(1);
            ++n;
        }
    }

    // Members are built in this order and destroyed in reverse, so the settings are in place
    // before the collection and outlast it.
    IsolatedSettings settings;
    AAXRecordingCollection collection;
    const AAXRecordingEffectDescriptor* effect = nullptr;
    AAXHostTransport transport;
};

TEST_F(HostAdapterThreads, TwoThreadsSaveTheStateWhileAudioRuns)
{
    auto instance = make(false);
    ASSERT_TRUE(plugin(*instance)->setCustomVariableInt(0, FX_VOWEL_FILTER));
    instance->setParameter("0", 0.6);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    // These 20 blocks finish before the reference is saved, so anything the first blocks change in
    // the state is already in it.
    std::thread warm([&] {
        std::atomic<bool> now{true};
        processUntil(*instance, now, bad, 256);
    });
    warm.join();
    std::vector<char> reference;
    ASSERT_EQ(instance->saveState(reference), AAX_SUCCESS);

    std::thread audio([&] { processUntil(*instance, stop, bad, 256); });
    std::atomic<int> different{0};
    auto saver = [&] {
        for (int i = 0; i < 15; ++i) {
            std::vector<char> bytes;
            // Each of the 30 saves, 15 per thread, must match the reference byte for byte.
            if (instance->saveState(bytes) != AAX_SUCCESS || bytes != reference)
                different.fetch_add(1);
        }
    };
    std::thread a(saver), b(saver);
    a.join();
    b.join();
    // Audio stops only after both savers are done, so that no save runs without it.
    stop.store(true);
    audio.join();
    EXPECT_EQ(different.load(), 0);
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(HostAdapterThreads, InstancesComeAndGoWhileOthersProcess)
{
    auto steady = make(false);
    auto steadyMono = make(true);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    // The steady instances keep asking the host for time through the callback while the
    // registry changes under them.
    std::thread audio([&] { processUntil(*steady, stop, bad, 128); });
    std::thread audioMono([&] { processUntil(*steadyMono, stop, bad, 64); });
    for (int round = 0; round < 4; ++round) {
        auto transient = make(round % 2 == 1);
        // Two steady instances and the transient one make three. The transient is destroyed at the
        // end of each round, which brings the count back to two.
        EXPECT_EQ(StaticHandler2::count(), 3);
        std::atomic<bool> now{true};
        processUntil(*transient, now, bad, 256);
    }
    stop.store(true);
    audio.join();
    audioMono.join();
    EXPECT_EQ(StaticHandler2::count(), 2);
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(HostAdapterThreads, AutomationFromTheAudioThreadReachesTheHost)
{
    auto instance = make(false);
    AEffect* record = dynamic_cast<OTAAXWrapperParameters*>(instance->parameters())->getAeffect();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        for (int i = 0; i < 200; ++i) {
            // Each pass sends begin, value, end for parameter 5, so 200 passes make 600 events,
            // the values rising from 0 to 0.995.
            OTAAXWrapperParameters::UniClientCallback(record, audioMasterBeginEdit, 5, 0, nullptr, 0.0f);
            OTAAXWrapperParameters::UniClientCallback(record, audioMasterAutomate, 5, 0, nullptr, static_cast<float>(i) / 200.0f);
            OTAAXWrapperParameters::UniClientCallback(record, audioMasterEndEdit, 5, 0, nullptr, 0.0f);
        }
        stop.store(true);
    });
    size_t seen = 0;
    // Reads the event list over and over while the other thread adds to it; its contents are
    // checked after the join.
    while (!stop.load())
        seen = std::max(seen, instance->automation().events().size());
    audio.join();
    const auto events = instance->automation().events();
    ASSERT_EQ(events.size(), 600u);
    for (size_t i = 0; i < events.size(); i += 3) {
        EXPECT_EQ(events[i].kind, AAXHostAutomation::Kind::Touch);
        EXPECT_EQ(events[i + 1].kind, AAXHostAutomation::Kind::Value);
        EXPECT_EQ(events[i + 2].kind, AAXHostAutomation::Kind::Release);
    }
    // Only the value events count here: one per pass, 200 of the 600.
    EXPECT_EQ(instance->applyAutomation(), 200);
    // The last value applied wins: i = 199 gives 0.995.
    EXPECT_NEAR(instance->parameters()->GetParameterByID("5")->GetNormalizedValue(), 199.0 / 200.0, 1e-6);
}

}  // namespace
