// Construction against a settings store, options with their defaults and edge cases, folders,
// the protocol answers, and what destruction writes back.

#include "UniClientFixture.h"

#include <cstdint>
#include <ctime>

#include "OTLib/base/OTLib.h"

namespace {

using ConstructionTest = UniClientTest;

// The fixture has already built the plug-in when the body starts, so these checks read what
// construction alone left in the store.
TEST_F(ConstructionTest, EmptyStoreGetsTheFolderKeys)
{
    const std::string content = settings.path() + "/home/Documents/Orvik Tone/Plexima/";
    EXPECT_EQ(IsolatedSettings::readText("installpath"), settings.path() + "/install/");
    // Starts at 0 so that the 1 checked below can only have come from the store.
    int firstUse = 0;
    ASSERT_TRUE(IsolatedSettings::readInt("firstuse", firstUse));
    EXPECT_EQ(firstUse, 1);
    EXPECT_EQ(IsolatedSettings::readText("contentpath"), content);
    EXPECT_EQ(plugin->getContentFolder(), content);
    // A folder key is its prefix with the effect's menu name joined straight on, spaces kept. The
    // global presets use the suffix "0" in place of a name.
    EXPECT_EQ(IsolatedSettings::readText("presetpathPattern Delay"), content + "Effect Presets/Pattern Delay/");
    EXPECT_EQ(IsolatedSettings::readText("presetsavepathSpectralizer"), content + "Effect Presets/Spectralizer/");
    EXPECT_EQ(IsolatedSettings::readText("presetpathTest"), "<absent>");  // not in the menu
    EXPECT_EQ(IsolatedSettings::readText("presetpath0"), content + "Global Presets/");
    EXPECT_EQ(IsolatedSettings::readText("presetsavepath0"), content + "Global Presets/User/");
    EXPECT_EQ(IsolatedSettings::readText("vedoravesavepath"), content + "Vedorave Presets/");
    EXPECT_FALSE(std::filesystem::exists(content));  // nothing is created on disk
}

TEST_F(ConstructionTest, OptionsTakeTheirDefaults)
{
    const auto& o = plugin->options;
    EXPECT_TRUE(o.CCRecallLock && o.dynamicsigflow && o.dynamicsigflowPP && o.ignorePrgChange);
    EXPECT_FALSE(o.CCRecallLockPP || o.resetafterload || o.resetafterloadPP || o.offontop || o.offontopPP ||
                 o.ThreshholdPP || o.bypasslock || o.syncedhoststop || o.syncedhoststopPP || o.midiOut ||
                 o.midiOutPP || o.globalwetmode || o.VedoraveIsolation || o.vedoraveLock);
    // The threshold is held as hundredths: the default setting 1 gives 0.01.
    EXPECT_FLOAT_EQ(plugin->getKnobThreshold(), 0.01f);
}

TEST_F(ConstructionTest, RecordAndIdentity)
{
    const AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 252);
    EXPECT_EQ(e->numPrograms, 128);
    EXPECT_EQ(e->uniqueID, 0x6F747078);
    EXPECT_EQ(e->flags, 0x231);
    char text[64];
    EXPECT_TRUE(plugin->getEffectName(text));
    EXPECT_STREQ(text, "Plexima");
    EXPECT_TRUE(plugin->getVendorString(text));
    EXPECT_STREQ(text, "Orvik Tone");
    EXPECT_EQ(plugin->getVendorVersion(), 1700);
    EXPECT_EQ(plugin->getPlugCategory(), 1);
    EXPECT_EQ(plugin->getNumMidiInputChannels(), 1);
    EXPECT_EQ(plugin->getNumMidiOutputChannels(), 16);
    // The two MIDI strings differ only in the final "s", so an answer of 1 for one and -1 for the
    // other needs the whole string compared, not a prefix.
    char yes[] = "sendVstMidiEvent", no[] = "sendVstMidiEvents", nks[] = "NKSCallbacks";
    EXPECT_EQ(plugin->canDo(yes), 1);
    EXPECT_EQ(plugin->canDo(no), -1);
    EXPECT_EQ(plugin->canDo(nks), 1);
    EXPECT_DOUBLE_EQ(plugin->getTimingContext()->tempo, 120.0);
    EXPECT_EQ(plugin->getTimingContext()->controlRateI, 64);
    EXPECT_EQ(static_cast<OTPluginBase*>(plugin)->getSysInfo(), nullptr);
    EXPECT_FALSE(plugin->grabsAllKeys());
    setOTConfiguration(true, false);  // does nothing
    EXPECT_EQ(plugin->getTimingContext()->controlRateI, 64);
}

TEST_F(ConstructionTest, SetCustomVariableIntChecksItsRanges)
{
    // The type is remembered rather than spelled out, since the point is only that the refused
    // calls below leave slot 0 as it was.
    const int before = plugin->getSlot(0).getEffect()->type;
    // Slots run from 0 to 7, so 8 is one past the end. Effect 17 is itself valid, as the last
    // check shows by putting it in slot 0, so the slot number alone causes this refusal.
    EXPECT_FALSE(plugin->setCustomVariableInt(8, 17));
    EXPECT_FALSE(plugin->setCustomVariableInt(0, 24));
    EXPECT_FALSE(plugin->setCustomVariableInt(0, -1));
    // 6 lies inside the accepted range of types, unlike 24 and -1 above. A false result therefore
    // covers both a bad index and a type that cannot be made, and callers cannot tell them apart.
    EXPECT_FALSE(plugin->setCustomVariableInt(0, 6));  // no engine: refused, reported as such
    EXPECT_EQ(plugin->getSlot(0).getEffect()->type, before);
    EXPECT_TRUE(plugin->setCustomVariableInt(0, 17));
}

TEST_F(ConstructionTest, SampleRateRangeAndScratchGrowth)
{
    // The two getters part here: the plug-in reports the rate it was given, while the timing
    // context shows 44100 for a rate as low as 8000. At 48000 the context follows.
    plugin->setSampleRate(8000.0f);
    EXPECT_EQ(plugin->getSampleRate(), 8000.0f);
    EXPECT_EQ(plugin->getTimingContext()->sampleRate, 44100.0f);
    plugin->setBlockSize(2048);
    plugin->setSampleRate(48000.0f);
    EXPECT_EQ(plugin->getTimingContext()->sampleRate, 48000.0f);
    // The scratch capacity is checked once both the block size and the rate have been set, and it
    // matches the larger block of 2048.
    EXPECT_EQ(plugin->getScratchCapacity(), 2048u);
    plugin->setBlockSize(512);
    EXPECT_EQ(plugin->getScratchCapacity(), 2048u);  // never shrinks
}

TEST_F(ConstructionTest, ResumeAsksForMidiAndSuspendChangesNothing)
{
    plugin->resume();
    // Asserted, not expected, because the next line indexes the first call. The exact count also
    // means resume makes a single host call.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterWantMidi);
    const float dc0 = plugin->getDCState()[0];
    plugin->suspend();
    EXPECT_EQ(plugin->getDCState()[0], dc0);
}

// A plain TEST, because the store must be filled before the plug-in is constructed. The settings
// are declared first, so they outlive each instance and still receive what its destructor writes.
TEST(ConstructionStore, OptionEdgeCasesReadAndWrittenBack)
{
    IsolatedSettings settings;
    TestHost host;
    // Stored values 1 to 4 are taken as hundredths, so 3 gives 0.03 and is written back as 3.
    // Values outside that range, here 0 and 5, fall back to 1: the threshold becomes 0.01 and the
    // store holds 1 after destruction.
    struct Case {
        int stored;
        float threshold;
        int written;
    } cases[] = {{3, 0.03f, 3}, {0, 0.01f, 1}, {5, 0.01f, 1}, {4, 0.04f, 4}, {1, 0.01f, 1}};
    for (const Case& c : cases) {
        // Each pass stores the keys again because the previous instance's destructor has replaced
        // some of them, such as "offontop" and "MIDI out".
        auto store = IsolatedSettings::store();
        store.setkeyvalue("Threshhold", c.stored);
        store.setkeyvalue("dynamicsigflow", 0);  // default true, stored 0: false
        // A flag is true for a positive integer only: -3 reads as false although it is not zero,
        // and the 2 below reads as true.
        store.setkeyvalue("ignorePrgChange", -3);
        store.setkeyvalue("offontop", 2);
        store.setkeyvalue("VedoraveIsolation", 1);
        store.setkeyvalue("MIDI out", "text");  // not an integer: default
        // Made with new so that the destructor, which writes the options back, runs before the
        // store is read below.
        auto* plugin = new OTUniClient(TestHost::callback, false);
        EXPECT_FLOAT_EQ(plugin->getKnobThreshold(), c.threshold);
        EXPECT_FALSE(plugin->options.dynamicsigflow);
        EXPECT_FALSE(plugin->options.ignorePrgChange);
        EXPECT_TRUE(plugin->options.offontop);
        EXPECT_TRUE(plugin->options.VedoraveIsolation);
        EXPECT_FALSE(plugin->options.midiOut);
        // Cleared in the object while the store holds 1, so that a write-back of this key would
        // show up as 0 below.
        plugin->options.VedoraveIsolation = false;
        plugin->options.bypasslock = true;
        delete plugin;
        int value = -1;
        ASSERT_TRUE(IsolatedSettings::readInt("Threshhold", value));
        EXPECT_EQ(value, c.written);
        ASSERT_TRUE(IsolatedSettings::readInt("bypasslock", value));
        EXPECT_EQ(value, 1);
        ASSERT_TRUE(IsolatedSettings::readInt("offontop", value));
        // The 2 stored above comes back as 1: a flag is written as 0 or 1, not as the number it
        // was read from. In the same way the text under "MIDI out" becomes the integer 0.
        EXPECT_EQ(value, 1);
        ASSERT_TRUE(IsolatedSettings::readInt("MIDI out", value));
        EXPECT_EQ(value, 0);
        ASSERT_TRUE(IsolatedSettings::readInt("VedoraveIsolation", value));
        EXPECT_EQ(value, 1);  // never written back
    }
}

// Every option key read at construction and written back at destruction: stored against its
// default, the option follows the store; set back to the default in the object, the store
// follows the object, but for "VedoraveIsolation", which is read only.
TEST(ConstructionStore, EveryOptionIsReadAndAllButIsolationWrittenBack)
{
    IsolatedSettings settings;
    TestHost host;
    using Flag = std::atomic<bool> OTUniClient::Options::*;
    // One row ties a store key to its member through a pointer to member, so a single loop can
    // drive all the options. A new option that is read and written back needs a row here.
    struct Option {
        const char* key;
        bool byDefault;
        Flag flag;
        bool writtenBack;
    };
    using O = OTUniClient::Options;
    // Keys and member names agree except for "MIDI out" and "MIDI outPP", whose members are
    // midiOut and midiOutPP.
    const Option options[] = {
        {"CCRecallLock", true, &O::CCRecallLock, true},       {"CCRecallLockPP", false, &O::CCRecallLockPP, true},
        {"dynamicsigflow", true, &O::dynamicsigflow, true},   {"dynamicsigflowPP", true, &O::dynamicsigflowPP, true},
        {"resetafterload", false, &O::resetafterload, true},  {"resetafterloadPP", false, &O::resetafterloadPP, true},
        {"offontop", false, &O::offontop, true},              {"offontopPP", false, &O::offontopPP, true},
        {"ThreshholdPP", false, &O::ThreshholdPP, true},      {"ignorePrgChange", true, &O::ignorePrgChange, true},
        {"bypasslock", false, &O::bypasslock, true},          {"syncedhoststop", false, &O::syncedhoststop, true},
        {"syncedhoststopPP", false, &O::syncedhoststopPP, true}, {"MIDI out", false, &O::midiOut, true},
        {"MIDI outPP", false, &O::midiOutPP, true},           {"VedoraveIsolation", false, &O::VedoraveIsolation, false},
        {"globalwetmode", false, &O::globalwetmode, true},
    };
    auto store = IsolatedSettings::store();
    // The opposite of each default is stored, since a key that was never read would otherwise pass
    // unnoticed.
    for (const Option& o : options)
        ASSERT_TRUE(store.setkeyvalue(o.key, o.byDefault ? 0 : 1));
    auto* plugin = new OTUniClient(TestHost::callback, false);
    for (const Option& o : options) {
        // The parentheses are needed because a member call binds tighter than the
        // pointer-to-member operator.
        EXPECT_EQ((plugin->options.*o.flag).load(), !o.byDefault) << o.key;
        plugin->options.*o.flag = o.byDefault;
    }
    delete plugin;
    for (const Option& o : options) {
        int value = -1;
        ASSERT_TRUE(IsolatedSettings::readInt(o.key, value)) << o.key;
        // Expects 1 when the two flags agree. A written-back option gives its default: true and
        // true make 1, true and false make 0. VedoraveIsolation has false and false, which makes
        // 1, the opposite value stored at the start and left alone.
        EXPECT_EQ(value, o.writtenBack == o.byDefault ? 1 : 0) << o.key;
    }
}

// Construction mixes the clock's seconds (low 8 bits) into the library generator: state =
// ((state + t) x 16807) as a wrapping 32-bit product, then its remainder by 2^31 - 1. The
// second may turn during construction, so either side of it is accepted.
TEST(ConstructionStore, GeneratorIsMixedWithTheClocksSeconds)
{
    IsolatedSettings settings;
    TestHost host;
    const auto mixed = [](int32_t state, std::time_t now) {
        const uint32_t t = static_cast<uint32_t>(now) & 0xFFu;
        // Multiplied as unsigned because signed overflow is undefined. With t = 0, state 2000000
        // gives 33614000000, which wraps to 3549228928 and reads as -745738368 once signed.
        const auto product = static_cast<int32_t>((static_cast<uint32_t>(state) + t) * 16807u);
        // The remainder takes the sign of the product, so the generator's state may be negative.
        return static_cast<int32_t>(product % 2147483647);
    };
    for (const int32_t state : {1000, 2000000, -5}) {
        // The state is shared by the whole library, so it is set afresh before each construction.
        OTLIB::randStart = state;
        const std::time_t before = std::time(nullptr);
        auto* plugin = new OTUniClient(TestHost::callback, false);
        // Read before the instance is deleted, so that nothing done in destruction can affect the
        // value compared.
        const int32_t after = OTLIB::randStart.load();
        const std::time_t later = std::time(nullptr);
        delete plugin;
        // A busy machine may take more than a second to construct: any second it spanned will do.
        bool matched = false;
        for (std::time_t now = before; now <= later; ++now)
            matched = matched || after == mixed(state, now);
        EXPECT_TRUE(matched) << state << " gave " << after;
    }
}

TEST(ConstructionStore, MakersOwnHostIsRecognisedExactly)
{
    IsolatedSettings settings;
    // The near misses are one letter short, different in case only, and empty: the vendor must
    // match in full and in case.
    for (const auto& [vendor, own] : std::vector<std::pair<std::string, bool>>{
             {"Orvik Tone", true}, {"Orvik Ton", false}, {"orvik tone", false}, {"", false}}) {
        TestHost host;
        host.vendor = vendor;
        auto* plugin = new OTUniClient(TestHost::callback, false);
        EXPECT_EQ(plugin->isHostMakersOwn(), own) << vendor;
        delete plugin;
    }
}

// Folder keys a first use stopped part-way never wrote are added below the content folder it set.
TEST(ConstructionStore, LaterInstancesKeepExistingFoldersAndAddMissingOnes)
{
    IsolatedSettings settings;
    TestHost host;
    auto store = IsolatedSettings::store();
    // Marks the store as already used. The content and install folders are set but no preset
    // folder is, so the preset keys checked below must come from construction.
    store.setkeyvalue("firstuse", 1);
    store.setkeyvalue("contentpath", "/somewhere/else/");
    store.setkeyvalue("installpath", "/opt/plexima/");
    auto* plugin = new OTUniClient(TestHost::callback, false);
    EXPECT_EQ(plugin->getContentFolder(), "/somewhere/else/");
    EXPECT_EQ(IsolatedSettings::readText("installpath"), "/opt/plexima/");
    EXPECT_EQ(IsolatedSettings::readText("presetpath0"), "/somewhere/else/Global Presets/");
    EXPECT_EQ(IsolatedSettings::readText("presetsavepathReverb"), "/somewhere/else/Effect Presets/Reverb/");
    delete plugin;
}

TEST(ConstructionStore, WorksWithoutHostCallback)
{
    IsolatedSettings settings;
    auto* plugin = new OTUniClient(nullptr, false);
    // With a host, resume calls it to ask for MIDI, so this takes that path with a null callback.
    plugin->resume();
    plugin->setParameterAutomated(3, 0.5f);
    // With no host to tell, beginEdit reports false, while the automated parameter change above
    // returns nothing to check.
    EXPECT_FALSE(plugin->beginEdit(3));
    float left[64] = {}, right[64] = {};
    float* io[2] = {left, right};
    // Input and output are the same buffers, so the block is processed in place, and its 64
    // samples fill each array exactly.
    plugin->processReplacing(io, io, 64);
    delete plugin;
}

}  // namespace
