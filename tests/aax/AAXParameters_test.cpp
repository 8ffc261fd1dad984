// The parameters object: the host parameter list, automation both ways, state chunks and the
// instance registry.

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "AudioUnitWrapper/StaticHandler2.h"
#include "aax/AAXFixture.h"
#include "aax/AAX_IParameter.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTWaveTables.h"

// Drives the adapter's parameters object through a simulated host and compares each result with
// the plug-in behind it. Host index 0 is the bypass and plug-in parameter i sits at host index i +
// 1, under the decimal text of i as its identifier. Changes travel from host to plug-in by that
// identifier and back as automation events, while the whole state travels as a chunk that is
// fetched on the thread that asked for its size. The last tests cover the registry shared by all
// instances and the behaviour after Uninitialize.
TEST_F(AAXTest, HostSeesMasterBypassThenTheTwoHundredFiftyTwoParameters)
{
    auto instance = makeInstance();
    AAX_CEffectParameters* p = instance->parameters();
    ASSERT_EQ(p->NumberOfParameters(), 253);
    EXPECT_STREQ(p->GetParameter(0)->Identifier(), "");
    EXPECT_STREQ(p->GetParameter(0)->Name(), "Master Bypass");
    EXPECT_TRUE(p->GetParameter(0)->IsBinary());
    std::string text;
    p->GetParameter(0)->GetValueString(&text);
    EXPECT_EQ(text, "bypass");
    OTUniClient* plugin = adapterOf(*instance)->getPlugin();
    // The two-state parameters, spaced 29 apart from 17 on (17, 46, ... 220). Only these report 2
    // steps; the rest report 2147483647, the largest 32-bit signed value.
    const int switches[] = {17, 46, 75, 104, 133, 162, 191, 220};
    for (int i = 0; i < 252; ++i) {
        const AAX_IParameter* parameter = p->GetParameter(i + 1);
        EXPECT_EQ(std::string(parameter->Identifier()), std::to_string(i));
        const bool isSwitch = std::find(std::begin(switches), std::end(switches), i) != std::end(switches);
        EXPECT_EQ(parameter->IsBinary(), isSwitch) << i;
        EXPECT_EQ(parameter->GetNumberOfSteps(), isSwitch ? 2u : 2147483647u) << i;
        EXPECT_DOUBLE_EQ(parameter->GetNormalizedDefaultValue(), plugin->getParameter(i)) << i;
        // The current value is the plug-in's, not the construction default.
        EXPECT_DOUBLE_EQ(parameter->GetNormalizedValue(), plugin->getParameter(i)) << i;
        char name[128] = {};
        plugin->getParameterName(i, name);
        EXPECT_STREQ(parameter->Name(), name);
    }
    // The 1 + keeps the plug-in's index readable: parameter 9 is found at host index 10, after the
    // bypass.
    EXPECT_STREQ(p->GetParameter(1 + 9)->Name(), "Dry/Wet");
    EXPECT_STREQ(p->GetParameter(1 + 18)->Name(), "FX1 Param1 Knob Amt");
    p->GetParameter(1 + 9)->GetValueString(&text);
    EXPECT_EQ(text, "100.00%");
}

TEST_F(AAXTest, EveryInstanceSetsTheLibraryIdentityAndReseedsTheGenerator)
{
    auto first = makeInstance();
    const float square = pureSquare[700];
    // Overwrites the identity that the first instance set, so the checks below can pass only if
    // the second instance sets it again.
    OTLIB::setApplicationName("Other");
    OTLIB::setPresetVersion(3);
    OTLIB::setVersion("9");
    auto second = makeInstance();
    EXPECT_STREQ(OTLIB::getApplicationName(), "Plexima");
    EXPECT_EQ(OTLIB::getPresetVersion(), 16);
    EXPECT_STREQ(OTLIB::getVersion(), "1.0.0.000");
    EXPECT_EQ(pureSquare[700], square);
    EXPECT_EQ(pureSquare[100], 1.0f);

    // What each of those calls does to the generator: a fresh seed from the C library.
    std::srand(99);
    // Notes the first number drawn after seeding with 99. Seeding again with 99 makes the next
    // draw the same, so init must store exactly this number.
    const std::int32_t seed = std::rand();
    std::srand(99);
    // A marker value, so that a number left by an earlier init is not taken for the new seed.
    OTLIB::randStart = 12345;
    OTAppData data{"1.0.0.000", 16, "Plexima"};
    OTLIB::init(data, 1, true);
    EXPECT_EQ(OTLIB::randStart.load(), seed);
}

TEST_F(AAXTest, HostChangesReachThePluginByStrictIdentifier)
{
    auto instance = makeInstance();
    OTUniClient* plugin = adapterOf(*instance)->getPlugin();
    const float before = plugin->getParameter(9);
    EXPECT_EQ(instance->setParameter("9", 0.25), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(plugin->getParameter(9), 0.25f);
    // The host's own copy of the value must follow too, not just the plug-in's.
    EXPECT_DOUBLE_EQ(instance->parameters()->GetParameterByID("9")->GetNormalizedValue(), 0.25);

    // Identifiers that are not plain indexes change nothing in the plug-in.
    std::vector<float> values(252);
    for (int i = 0; i < 252; ++i)
        values[static_cast<size_t>(i)] = plugin->getParameter(i);
    // Near misses for a lenient parser: "9x", " 9" and "+9" would read as 9, "252" is one past the
    // last index, and "99999999999" does not fit in 32 bits. Since parameter 9 holds 0.25, a
    // wrongly accepted 0.75 would show.
    for (const char* bad : {"9x", "-1", "252", " 9", "+9", "", "99999999999", "0x9"})
        instance->setParameter(bad, 0.75);
    for (int i = 0; i < 252; ++i)
        EXPECT_EQ(plugin->getParameter(i), values[static_cast<size_t>(i)]) << i;
    (void)before;
}

TEST_F(AAXTest, MasterBypassNeverReachesThePluginButReachesPortZero)
{
    auto instance = makeInstance();
    OTUniClient* plugin = adapterOf(*instance)->getPlugin();
    std::vector<float> values(252);
    for (int i = 0; i < 252; ++i)
        values[static_cast<size_t>(i)] = plugin->getParameter(i);
    EXPECT_EQ(instance->setBypass(true), AAX_SUCCESS);
    for (int i = 0; i < 252; ++i)
        EXPECT_EQ(plugin->getParameter(i), values[static_cast<size_t>(i)]);
    float left[4] = {}, right[4] = {};
    float* io[2] = {left, right};
    // The ports are read only after prepare, which sets up the block without the test running the
    // audio procedure.
    instance->prepare(io, io, 4);
    int32_t port0 = 0;
    std::memcpy(&port0, instance->port(0), 4);
    EXPECT_EQ(port0, 1);
    OTAAXWrapperParameters* address = nullptr;
    // Port 6 holds the adapter's address as raw bytes, hence the copy of 8 bytes into a pointer.
    std::memcpy(&address, instance->port(6), 8);
    EXPECT_EQ(address, adapterOf(*instance));
}

TEST_F(AAXTest, PluginAutomationBecomesAHostChangeBetweenTouchAndRelease)
{
    auto instance = makeInstance();
    OTUniClient* plugin = adapterOf(*instance)->getPlugin();
    plugin->beginEdit(3);
    plugin->setParameterAutomated(3, 0.7f);
    plugin->endEdit(3);
    // Takes a copy of the recorded events before applyAutomation works on them.
    const auto events = instance->automation().events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, AAXHostAutomation::Kind::Touch);
    EXPECT_EQ(events[1].kind, AAXHostAutomation::Kind::Value);
    EXPECT_EQ(events[2].kind, AAXHostAutomation::Kind::Release);
    for (const auto& e : events)
        EXPECT_EQ(e.identifier, "3");
    // The host side carries doubles and the plug-in floats, so the value is narrowed before it is
    // compared with 0.7f.
    EXPECT_FLOAT_EQ(static_cast<float>(events[1].value), 0.7f);
    // Three events were recorded but 1 is expected, as there is a single value among them. Only
    // after this step is the host's parameter checked for 0.7.
    EXPECT_EQ(instance->applyAutomation(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(instance->parameters()->GetParameterByID("3")->GetNormalizedValue()), 0.7f);
}

TEST_F(AAXTest, ChunkOfOneThreadGoesToThatThreadOnce)
{
    auto instance = makeInstance();
    AAX_CEffectParameters* p = instance->parameters();
    int32_t count = 0;
    AAX_CTypeID id = 0;
    EXPECT_EQ(p->GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(p->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, AAX_FourCC('o', 't', 'p', 'x'));

    void* direct = nullptr;
    const auto size = static_cast<uint32_t>(adapterOf(*instance)->getPlugin()->getChunk(&direct));
    // Copied at once, because the pointer refers to memory the plug-in provides and the calls
    // below ask for the state again.
    std::vector<char> expected(static_cast<char*>(direct), static_cast<char*>(direct) + size);

    uint32_t reported = 0;
    // Asking for the size also keeps the bytes for this thread. GetChunk then hands them over
    // once, so a second fetch needs a new size request.
    EXPECT_EQ(p->GetChunkSize(id, &reported), AAX_SUCCESS);
    EXPECT_EQ(reported, size);
    // 56 bytes of chunk header come before fData; the 8 at the end are spare room.
    std::vector<char> storage(56 + reported + 8, 'x');
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
    EXPECT_EQ(p->GetChunk(id, chunk), AAX_SUCCESS);
    EXPECT_EQ(chunk->fSize, static_cast<int32_t>(size));
    EXPECT_EQ(std::vector<char>(chunk->fData, chunk->fData + size), expected);
    // A marker no real size can equal, to show that the failing fetch leaves the chunk alone.
    chunk->fSize = -5;
    EXPECT_EQ(p->GetChunk(id, chunk), 20700); // nothing fetched on this thread
    EXPECT_EQ(chunk->fSize, -5);  // untouched

    uint32_t other = 7;
    EXPECT_EQ(p->GetChunkSize(AAX_FourCC('a', 'b', 'c', 'd'), &other), AAX_ERROR_INVALID_CHUNK_ID);
    // The 7 set above must become 0, so a caller that ignores the error does not allocate by a
    // stale size.
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(p->GetChunk(AAX_FourCC('a', 'b', 'c', 'd'), chunk), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(p->SetChunk(AAX_FourCC('a', 'b', 'c', 'd'), chunk), AAX_ERROR_INVALID_CHUNK_ID);
}

TEST_F(AAXTest, TwoThreadsEachGetTheirOwnBytes)
{
    auto instance = makeInstance();
    AAX_CEffectParameters* p = instance->parameters();
    const AAX_CTypeID id = AAX_FourCC('o', 't', 'p', 'x');
    std::vector<char> first, second;
    uint32_t firstSize = 0, secondSize = 0;
    // Thread one asks for the size, the state changes, thread two asks, then both fetch.
    std::thread([&] { p->GetChunkSize(id, &firstSize); }).join();
    // Changes the state after the first size request. The bytes compared later come from saveOn,
    // which asks again on its own thread.
    instance->setParameter("9", 0.125);
    std::thread a, b;
    std::vector<char> storageA, storageB;
    // The map is keyed by thread, so each fetch must come from the thread that asked.
    auto saveOn = [&](uint32_t& size, std::vector<char>& bytes) {
        // Size and fetch run on the same thread, as the pairing by thread requires.
        p->GetChunkSize(id, &size);
        std::vector<char> storage(56 + size);
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
        // A failed assertion leaves only this lambda; bytes then stays empty and the test goes on.
        ASSERT_EQ(p->GetChunk(id, chunk), AAX_SUCCESS);
        bytes.assign(chunk->fData, chunk->fData + chunk->fSize);
    };
    a = std::thread([&] { saveOn(firstSize, first); });
    // Joined before the next change, so the first chunk is sure to hold 0.125 and the second 0.5.
    // Both are exact in binary.
    a.join();
    instance->setParameter("9", 0.5);
    b = std::thread([&] { saveOn(secondSize, second); });
    b.join();
    EXPECT_NE(first, second);
    // Each restores its own value.
    ASSERT_EQ(instance->loadState(first), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(adapterOf(*instance)->getPlugin()->getParameter(9), 0.125f);
    ASSERT_EQ(instance->loadState(second), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(adapterOf(*instance)->getPlugin()->getParameter(9), 0.5f);
}

TEST_F(AAXTest, RefusedStateIsAnErrorAndChangesNothing)
{
    auto instance = makeInstance();
    std::vector<char> good;
    const float saved = adapterOf(*instance)->getPlugin()->getParameter(9);
    ASSERT_EQ(instance->saveState(good), AAX_SUCCESS);
    // Moves away from the saved state, so a refused load that still restored something would show
    // as a value other than 0.3.
    instance->setParameter("9", 0.3);
    std::vector<char> corrupt = good;
    // Overwrites 24 bytes, 16 to 39, near the start and leaves the length as it was; the next case
    // keeps the bytes but cuts the length to a third.
    for (size_t i = 16; i < 40 && i < corrupt.size(); ++i)
        corrupt[i] = static_cast<char>(0xA5);
    EXPECT_EQ(instance->loadState(corrupt), OTAAXWrapperParameters::kChunkRefused);
    std::vector<char> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 3));
    EXPECT_EQ(instance->loadState(truncated), OTAAXWrapperParameters::kChunkRefused);
    EXPECT_EQ(instance->loadState(std::vector<char>()), OTAAXWrapperParameters::kChunkRefused);
    EXPECT_FLOAT_EQ(adapterOf(*instance)->getPlugin()->getParameter(9), 0.3f);
    // The untouched chunk still loads, which ties the refusals to the damage and shows that they
    // do not block later loads.
    EXPECT_EQ(instance->loadState(good), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(adapterOf(*instance)->getPlugin()->getParameter(9), saved);
}

TEST_F(AAXTest, RegistryKeepsLiveInstancesInOrder)
{
    // The registry is static and outlives each test, so an instance left over from an earlier one
    // would upset the counts below.
    ASSERT_TRUE(StaticHandler2::arraysFreed());
    auto first = makeInstance();
    auto second = makeInstance(true);
    ASSERT_EQ(StaticHandler2::count(), 2);
    EXPECT_EQ(StaticHandler2::adapterAt(0), adapterOf(*first));
    EXPECT_EQ(StaticHandler2::recordAt(1), adapterOf(*second)->getAeffect());
    // Fetched while the adapter still exists; after destroy the pointer serves only as a key to
    // look up.
    AEffect* firstRecord = adapterOf(*first)->getAeffect();
    first->destroy();
    ASSERT_EQ(StaticHandler2::count(), 1);
    // Removal closes the gap: the second instance moves from index 1 to 0. The arrays themselves
    // are freed when the last instance goes.
    EXPECT_EQ(StaticHandler2::adapterAt(0), adapterOf(*second));
    EXPECT_EQ(StaticHandler2::find(firstRecord), nullptr);
    second->destroy();
    EXPECT_TRUE(StaticHandler2::arraysFreed());
}

TEST_F(AAXTest, AfterUninitializeAudioPassesAndChunksFail)
{
    auto instance = makeInstance();
    AAX_CEffectParameters* p = instance->parameters();
    ASSERT_EQ(p->Uninitialize(), AAX_SUCCESS);
    // Starts at 9 so that the 0 checked below must have been written by the failing call.
    uint32_t size = 9;
    EXPECT_NE(p->GetChunkSize(AAX_FourCC('o', 't', 'p', 'x'), &size), AAX_SUCCESS);
    EXPECT_EQ(size, 0u);
    std::vector<float> left = testSignal(128, 0), right = testSignal(128, 1);
    std::vector<float> outLeft(128), outRight(128);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    // Input and output are separate buffers and the outputs start as zeros, so exact equality
    // proves that the samples were copied across unchanged.
    instance->process(in, out, 128);
    EXPECT_EQ(outLeft, left);
    EXPECT_EQ(outRight, right);
}
