// The host-call wrappers: what each sends, what it makes of the answer, and its neutral answer
// when no host callback was given.

#include <gtest/gtest.h>

#include <functional>

#include "PluginTestDoubles.h"

namespace {

// One wrapper call, used by two tests: once with a host that gives a prepared answer and once
// without a host callback. The index, value and opt fields are what the host must receive, so they
// have to be kept in step with the arguments written inside the lambda.
struct WrapperCase {
    // Turned into the test's name, so it must stay unique even after spaces are replaced by
    // underscores.
    const char* name;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    VstIntPtr answer;
    // Converting bool, float and pointer results to one integer type lets a single table cover
    // wrappers with different return types.
    std::function<VstIntPtr(RecordingEffect&)> call;  // returns the wrapper's result as an integer
    VstIntPtr resultWithHost;
    VstIntPtr resultWithoutHost;
};

char gText[64];
VstFileSelect* const gSelect = reinterpret_cast<VstFileSelect*>(gText);

// Several rows pin down how an answer is read. The connection queries are inverted: 0 from the
// host means connected and 1 means not. sendVstEventsToHost accepts only 1, so 2 gives false,
// while ioChanged takes 5 as true. A zero answer makes getMasterVersion return 1 and
// updateSampleRate keep 44100, the same results as without a host.
std::vector<WrapperCase> wrapperCases()
{
    // Argument order is checked as well: offlineStart is called with 2 and then 3, but the host
    // must see index 3 and value 2. The answer of 1 << 33 to hostVendorSpecific would be lost if
    // the result passed through 32 bits.
    return {
        {"getMasterVersion", 1, 0, 0, 0, 0, [](RecordingEffect& e) { return e.getMasterVersion(); }, 1, 1},
        {"getMasterVersion answered", 1, 0, 0, 0, 2400, [](RecordingEffect& e) { return e.getMasterVersion(); },
         2400, 1},
        {"getCurrentUniqueId", 2, 0, 0, 0, 77, [](RecordingEffect& e) { return e.getCurrentUniqueId(); }, 77, 0},
        {"isInputConnected", 4, 3, 0, 0, 0, [](RecordingEffect& e) { return e.isInputConnected(3) ? 1 : 0; }, 1, 1},
        {"isOutputConnected", 4, 1, 1, 0, 1, [](RecordingEffect& e) { return e.isOutputConnected(1) ? 1 : 0; }, 0,
         1},
        {"getTimeInfo", 7, 0, 0x1E02, 0, 0, [](RecordingEffect& e) { return VstIntPtr(e.getTimeInfo(0x1E02) != nullptr); },
         0, 0},
        {"sendVstEventsToHost", 8, 0, 0, 0, 1,
         [](RecordingEffect& e) { return e.sendVstEventsToHost(reinterpret_cast<VstEvents*>(gText)) ? 1 : 0; }, 1, 0},
        {"sendVstEventsToHost other answer", 8, 0, 0, 0, 2,
         [](RecordingEffect& e) { return e.sendVstEventsToHost(reinterpret_cast<VstEvents*>(gText)) ? 1 : 0; }, 0, 0},
        {"ioChanged", 13, 0, 0, 0, 5, [](RecordingEffect& e) { return e.ioChanged() ? 1 : 0; }, 1, 0},
        {"sizeWindow", 15, 739, 511, 0, 1, [](RecordingEffect& e) { return e.sizeWindow(739, 511) ? 1 : 0; }, 1, 0},
        {"updateSampleRate", 16, 0, 0, 0, 96000, [](RecordingEffect& e) { return VstIntPtr(e.updateSampleRate()); },
         96000, 44100},
        {"updateSampleRate zero answer", 16, 0, 0, 0, 0,
         [](RecordingEffect& e) { return VstIntPtr(e.updateSampleRate()); }, 44100, 44100},
        {"updateBlockSize", 17, 0, 0, 0, 256, [](RecordingEffect& e) { return VstIntPtr(e.updateBlockSize()); }, 256,
         1024},
        {"getInputLatency", 18, 0, 0, 0, 12, [](RecordingEffect& e) { return e.getInputLatency(); }, 12, 0},
        {"getCurrentProcessLevel", 23, 0, 0, 0, 2, [](RecordingEffect& e) { return e.getCurrentProcessLevel(); }, 2, 0},
        {"getHostVendorString", 32, 0, 0, 0, 1, [](RecordingEffect& e) { return e.getHostVendorString(gText) ? 1 : 0; },
         1, 0},
        {"getHostVendorVersion", 34, 0, 0, 0, 9, [](RecordingEffect& e) { return e.getHostVendorVersion(); }, 9, 0},
        {"hostVendorSpecific", 35, 4, 5, 1.5f, VstIntPtr(1) << 33,
         [](RecordingEffect& e) { return e.hostVendorSpecific(4, 5, nullptr, 1.5f); }, VstIntPtr(1) << 33, 0},
        {"canHostDo", 37, 0, 0, 0, 1, [](RecordingEffect& e) { return e.canHostDo(gText) ? 1 : 0; }, 1, 0},
        {"updateDisplay", 42, 0, 0, 0, 1, [](RecordingEffect& e) { return e.updateDisplay() ? 1 : 0; }, 1, 0},
        {"beginEdit", 43, 17, 0, 0, 1, [](RecordingEffect& e) { return e.beginEdit(17) ? 1 : 0; }, 1, 0},
        {"endEdit", 44, 17, 0, 0, 0, [](RecordingEffect& e) { return e.endEdit(17) ? 1 : 0; }, 0, 0},
        {"openFileSelector", 45, 0, 0, 0, 1, [](RecordingEffect& e) { return e.openFileSelector(gSelect) ? 1 : 0; }, 1,
         0},
        {"offlineStart", 25, 3, 2, 0, 1,
         [](RecordingEffect& e) { return e.offlineStart(nullptr, 2, 3) ? 1 : 0; }, 1, 0},
        {"tempoAt", 10, 0, 4410, 0, 120000, [](RecordingEffect& e) { return e.__tempoAtDeprecated(4410); }, 120000, 0},
        {"closeWindow", 40, 0, 0, 0, 1, [](RecordingEffect& e) { return e.__closeWindowDeprecated(gText) ? 1 : 0; }, 1,
         0},
    };
}

class HostWrappers : public ::testing::TestWithParam<WrapperCase> {};

TEST_P(HostWrappers, SendTheirOpcodeAndInterpretTheAnswer)
{
    const WrapperCase& c = GetParam();
    RecordingHost host;
    // Stored under the opcode the row expects. A wrapper sending another opcode would get 0 from
    // the host double, and the opcode check below would fail too.
    host.answers[c.opcode] = c.answer;
    RecordingEffect effect(RecordingHost::callback);
    EXPECT_EQ(c.call(effect), c.resultWithHost);
    // One wrapper call must cause one host call. This is an ASSERT because calls[0] is read next.
    ASSERT_EQ(host.calls.size(), 1u);
    const HostCall& call = host.calls[0];
    EXPECT_EQ(call.opcode, c.opcode);
    EXPECT_EQ(call.index, c.index);
    EXPECT_EQ(call.value, c.value);
    EXPECT_EQ(call.opt, c.opt);
    // The host has to receive the effect's own AEffect record, since that is how it can tell which
    // effect is calling.
    EXPECT_EQ(call.effect, effect.getAeffect());
}

TEST_P(HostWrappers, WithoutHostCallbackGiveTheirNeutralAnswer)
{
    const WrapperCase& c = GetParam();
    // No RecordingHost exists in this test either, so a wrapper that skipped its null check would
    // crash instead of returning a wrong value.
    RecordingEffect effect(nullptr);
    EXPECT_EQ(c.call(effect), c.resultWithoutHost);
}

// The last argument builds each test's name from its row, which makes a failing wrapper
// recognisable in the output.
INSTANTIATE_TEST_SUITE_P(Wrappers, HostWrappers, ::testing::ValuesIn(wrapperCases()),
                         [](const ::testing::TestParamInfo<WrapperCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest does not accept spaces in parameter names, so
                             // "updateSampleRate zero answer" becomes
                             // "updateSampleRate_zero_answer". The cast is needed because isalnum
                             // is undefined for negative char values.
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(HostCallback, SetParameterAutomatedSetsThenReports)
{
    struct Effect : RecordingEffect {
        using RecordingEffect::RecordingEffect;
        // Logs the call but stores nothing, so the 0.75 that the host receives below cannot have
        // been read back from this override.
        void setParameter(VstInt32 i, float v) override { note("setParameter " + std::to_string(i)); }
    };
    RecordingHost host;
    Effect effect(RecordingHost::callback);
    effect.setParameterAutomated(3, 0.75f);
    ASSERT_EQ(effect.log.size(), 1u);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(host.calls[0].index, 3);
    EXPECT_EQ(host.calls[0].opt, 0.75f);
}

// A null request must be refused before the host is contacted; all three calls return false and
// the host's call list stays empty.
TEST(HostCallback, FileSelectorWithoutRequestSendsNothing)
{
    RecordingHost host;
    RecordingEffect effect(RecordingHost::callback);
    EXPECT_FALSE(effect.openFileSelector(nullptr));
    EXPECT_FALSE(effect.closeFileSelector(nullptr));
    EXPECT_FALSE(effect.__getChunkFileDeprecated(nullptr));
    EXPECT_TRUE(host.calls.empty());
}

TEST(HostCallback, ParameterNamesOpcodeOnlyWithTheEditorTimer)
{
    RecordingHost host;
    // Derives from OTPluginBase directly because RecordingEffect always passes false for the timer
    // argument, and this test needs both settings.
    struct Timed : OTPluginBase {
        explicit Timed(bool timer) : OTPluginBase(RecordingHost::callback, 1, 1, timer) {}
        void processReplacing(float**, float**, VstInt32) override {}
    };
    Timed without(false);
    without.updateParameterNames();
    EXPECT_TRUE(host.calls.empty());
    Timed with(true);
    // Both objects share one host, so a total of one call means that only the object with the
    // timer sent something.
    with.updateParameterNames();
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, 1234567);
}

}  // namespace
