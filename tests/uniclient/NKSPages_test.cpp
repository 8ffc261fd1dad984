// NKS parameter pages: packing, the page set, publication by the page timer and the
// vendor-specific property answers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <type_traits>

#include "NKSTestSupport.h"
#include "OTLib/effects/FXType.h"
#include "UniClient/OTChunkNKS.h"
#include "UniClient/OTUniClientNKS.h"
#include "UniClientFixture.h"
#include "corefoundation/CFNotice.h"
#include "engine/OTLfo.h"
#include "support/TempFolder.h"

namespace {

// toBinary allocates the buffer and returns its length. The caller owns that buffer, so the bytes
// are copied into a vector and the original is released with delete[]. Tests can then return early
// without leaking it.
Bytes pack(const std::vector<otnks::ParameterAssignment>& list)
{
    unsigned char* out = nullptr;
    const int n = OTChunkNKS::toBinary(list, &out);
    Bytes bytes(out, out + n);
    delete[] out;
    return bytes;
}

// Builds the prefix of every image: a one-pair map, the key "ni8" and an array header. The page
// count sits in the low four bits of the array byte, so 2 gives 0x92, and this short form holds at
// most 15 pages.
ByteImage pagesHeader(int pages)
{
    ByteImage image;
    image.raw({0x81}).str("ni8").raw({0x90 | pages});
    return image;
}

} // namespace

TEST(NKSPacking, SmallListsMatchHandComputedImages)
{
    // An empty list still packs to a valid object: the "ni8" key with an array of zero pages, not
    // a single page of fillers.
    EXPECT_EQ(pack({}), pagesHeader(0).bytes);

    ByteImage one = pagesHeader(1);
    // 0x98 opens a page of eight entries and 0x84 a map of four pairs. The empty section is left
    // out of the map altogether, while an empty name is still written, as the next image shows.
    // Keys come in alphabetical order, and the byte comparison depends on that order.
    one.raw({0x98, 0x84}).str("autoname").raw({0xC2}).str("id").raw({0x00}).str("name").str("A");
    one.str("vflag").raw({0xC2});
    // A page holds eight entries whatever the list's length, so one assignment is followed by
    // seven fillers.
    for (int i = 0; i < 7; ++i)
        one.filler();
    EXPECT_EQ(pack({{0, "A", "", false, false}}), one.bytes);

    // A section adds the fifth pair; -1 is the 32-bit unsigned form, 300 the 16-bit one.
    ByteImage two = pagesHeader(1);
    two.raw({0x98, 0x85}).str("autoname").raw({0xC3}).str("id").raw({0xCE, 0xFF, 0xFF, 0xFF, 0xFF});
    two.str("name").str("").str("section").str("S").str("vflag").raw({0xC3});
    two.raw({0x84}).str("autoname").raw({0xC2}).str("id").raw({0xCD, 0x01, 0x2C}).str("name").str("Mix");
    two.str("vflag").raw({0xC2});
    for (int i = 0; i < 6; ++i)
        two.filler();
    EXPECT_EQ(pack({{-1, "", "S", true, true}, {300, "Mix", "", false, false}}), two.bytes);
}

TEST(NKSPacking, NineEntriesGiveTwoPagesWithSevenFillers)
{
    std::vector<otnks::ParameterAssignment> list(9);
    for (int i = 0; i < 9; ++i)
        list[i] = {i, "P" + std::to_string(i), "", false, false};
    const Bytes bytes = pack(list);
    // Seven bytes reach just past the first page's header: 0x81, four for the string "ni8", 0x92
    // for two pages and 0x98 for eight entries.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), (ByteImage().raw({0x81}).str("ni8").raw({0x92, 0x98}).bytes));

    const std::string folder = testsupport::makeTempFolder("plexima-nks");
    ASSERT_FALSE(folder.empty());
    const auto json = decodeWithPython(bytes, folder);
    // The folder is removed before the skip check because GTEST_SKIP returns from the test. Only a
    // missing msgpack module or interpreter skips; bytes that fail to decode come back as "error"
    // and fail the comparison below.
    std::filesystem::remove_all(folder);
    if (!json)
        GTEST_SKIP() << "no python3 with msgpack";
    std::string expected = "{\"ni8\":[[";
    for (int i = 0; i < 9; ++i) {
        // The ninth entry closes the first page's array and opens the second; the others are
        // separated by a comma.
        if (i == 8)
            expected += "],[";
        else if (i > 0)
            expected += ",";
        expected += "{\"autoname\":false,\"id\":" + std::to_string(i) + ",\"name\":\"P" + std::to_string(i) +
                    "\",\"vflag\":false}";
    }
    for (int i = 0; i < 7; ++i)
        expected += ",{\"autoname\":true,\"vflag\":false}";
    expected += "]]}";
    EXPECT_EQ(*json, expected);
}

// The plug-in object on a host that supports NKS callbacks.
class NKSHostTest : public UniClientTest {
protected:
    // The flag must be set before the base set-up runs. On a host without it the page list stays
    // empty and the page timer does not run, as WithoutAnNKSHostNoPagesAreMade checks.
    void SetUp() override
    {
        host.nks = true;
        UniClientTest::SetUp();
    }
    // Counts the vendor-specific calls recorded since host.calls was last cleared, whatever their
    // index, so a test that also calls notifyNKSHost would see those included.
    size_t publications() const { return host.callsWith(audioMasterVendorSpecific).size(); }
};

TEST_F(NKSHostTest, PageSetNamesTheSlotsEffects)
{
    plugin->getSlot(0).allocNewFX(FX_LOOPER, false);
    plugin->getSlot(1).allocNewFX(FX_VOCODIZER, false);
    auto& pages = plugin->getNKSPages();
    ASSERT_EQ(pages.size(), 16u);
    plugin->updateAssignment(pages);
    EXPECT_EQ(pages[0].id, 0);
    EXPECT_EQ(pages[0].name, "Looper");
    EXPECT_EQ(pages[0].section, "Effects");
    EXPECT_EQ(pages[1].id, 1);
    EXPECT_EQ(pages[1].name, "Vocodizer");
    EXPECT_EQ(pages[1].section, "");
    // An entry's id is a parameter index, not its position in the list: entry 8 carries id 9.
    EXPECT_EQ(pages[8].id, 9);
    EXPECT_EQ(pages[8].name, "Mix");
    EXPECT_EQ(pages[8].section, "Dry/Wet");
    for (int i = 9; i < 16; ++i)
        EXPECT_EQ(pages[i].id, -1);

    const Bytes bytes = pack(pages);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), (ByteImage().raw({0x81}).str("ni8").raw({0x92, 0x98}).bytes));
    // Sixteen entries fill two pages exactly, so no filler may appear. The unassigned ones, with
    // id -1, are packed as ordinary entries with an empty name.
    const Bytes filler = ByteImage().filler().bytes;
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), filler.begin(), filler.end()), bytes.end());

    const auto json = decodeWithPython(bytes, settings.path());
    if (!json)
        GTEST_SKIP() << "no python3 with msgpack";
    const std::string start = "{\"ni8\":[[{\"autoname\":false,\"id\":0,\"name\":\"Looper\",\"section\":\"Effects\","
                              "\"vflag\":false},{\"autoname\":false,\"id\":1,\"name\":\"Vocodizer\",\"vflag\":false},";
    EXPECT_EQ(json->substr(0, start.size()), start);
    EXPECT_NE(json->find("{\"autoname\":false,\"id\":9,\"name\":\"Mix\",\"section\":\"Dry/Wet\",\"vflag\":false}"),
              std::string::npos);
    // The closing brackets in the pattern pin this to the last entry of the last page. Its id of
    // -1 is read back as unsigned, hence 4294967295.
    EXPECT_NE(json->find("{\"autoname\":false,\"id\":4294967295,\"name\":\"\",\"vflag\":false}]]}"), std::string::npos);
}

// A list too short for the page set is left alone, with a message; one of exactly 16 is filled.
TEST_F(NKSHostTest, PageListShorterThanSixteenIsRefusedWithAMessage)
{
    std::vector<std::string> shown;
    // The sink holds a reference to the local vector, so it has to be cleared before the test
    // returns. Only EXPECT checks stand in between, since a failing ASSERT would return with the
    // sink still set.
    CFNotice::setSink([&shown](const CFNoticeRequest& request) {
        shown.push_back(request.text);
        return CFNoticeAnswer::OK;
    });
    std::vector<otnks::ParameterAssignment> list(15);
    // 77 is a marker: it must survive the refused call, and since resize keeps it, the 0 found
    // later proves that the second call wrote the entry.
    list[0].id = 77;
    plugin->updateAssignment(list);
    EXPECT_EQ(list[0].id, 77);
    list.resize(16);
    plugin->updateAssignment(list);
    CFNotice::setSink({});
    EXPECT_EQ(list[0].id, 0);
    EXPECT_EQ(list[8].id, 9);
    // One message; the line break reaches the notice in the platform's own escaped form.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(" OTUniClient::updateAssignment() ", 0), 0u) << shown[0];
    const std::string end = "parameter page not properly created";
    // Guards the subtraction below, which would wrap around for a text shorter than the expected
    // ending.
    ASSERT_GE(shown[0].size(), end.size());
    EXPECT_EQ(shown[0].substr(shown[0].size() - end.size()), end) << shown[0];
}

// A message to an NKS host goes out as vendor-specific index 0x4B49xxxx; it counts as taken only
// when the host answers 1.
TEST_F(NKSHostTest, HostMessagesAreTakenOnlyWhenTheHostAnswersOne)
{
    unsigned char data[3] = {1, 2, 3};
    // The answer 2 is there to show that the result is compared with exactly 1 and not merely with
    // zero.
    for (const auto& [answer, taken] : {std::pair<VstIntPtr, bool>{0, false}, {1, true}, {2, false}}) {
        host.vendorSpecificAnswer = answer;
        host.calls.clear();
        EXPECT_EQ(plugin->notifyNKSHost(0x22, data, 3), taken) << answer;
        const auto sent = host.callsWith(audioMasterVendorSpecific);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].index, 0x4B490022);
        EXPECT_EQ(sent[0].value, 3);
    }
    host.nks = false;  // a host without NKS callbacks is not asked
    host.vendorSpecificAnswer = 1;
    host.calls.clear();
    EXPECT_FALSE(plugin->notifyNKSHost(0x22, data, 3));
    EXPECT_TRUE(host.callsWith(audioMasterVendorSpecific).empty());
}

TEST_F(NKSHostTest, FirstTickPublishesThenOnlyEffectChanges)
{
    int automatic = -1;
    // The key can be read after set-up although the test never stored it; its value of 1 means
    // automatic assignment is on by default.
    EXPECT_TRUE(IsolatedSettings::readInt("NKS Auto Assignment", automatic));
    EXPECT_EQ(automatic, 1);
    EXPECT_TRUE(plugin->isNKSTimerRunning());
    EXPECT_EQ(publications(), 0u);

    plugin->onNKSTimer();
    ASSERT_EQ(publications(), 1u);
    const RecordedHostCall call = host.callsWith(audioMasterVendorSpecific)[0];
    EXPECT_EQ(call.index, 0x4B490022);
    // The call's value is the length in bytes of the packed page set, so it must match packing the
    // current pages again.
    EXPECT_EQ(static_cast<size_t>(call.value), pack(plugin->getNKSPages()).size());
    EXPECT_EQ(call.opt, 0.0f);

    plugin->onNKSTimer();
    EXPECT_EQ(publications(), 1u);

    plugin->getSlot(3).allocNewFX(FX_REVERB, false);
    plugin->getSlot(4).allocNewFX(FX_PHASER, false);
    plugin->onNKSTimer();
    EXPECT_EQ(publications(), 2u);  // several slots in one tick: one publication
    EXPECT_EQ(plugin->getNKSPages()[3].name, "Reverb");
    plugin->onNKSTimer();
    EXPECT_EQ(publications(), 2u);
    EXPECT_TRUE(plugin->isNKSTimerRunning());
}

TEST_F(NKSHostTest, TheTimerReceiverRunsTheObjectsTick)
{
    static_assert(std::is_base_of<OTTimerReceiver, OTTimerReceiverNKS>::value, "a receiver of the GUI timer");
    // The receiver is driven by calling onTimer directly, so no GUI timer has to run. It returns
    // true whether or not an owner is bound.
    OTTimerReceiverNKS receiver;
    EXPECT_TRUE(receiver.onTimer());  // unbound: nothing to run
    receiver.owner = plugin;
    EXPECT_TRUE(receiver.onTimer());
    EXPECT_EQ(publications(), 1u);  // the pending first publication
    plugin->getSlot(5).allocNewFX(FX_REVERB, false);
    EXPECT_TRUE(receiver.onTimer());
    EXPECT_EQ(publications(), 2u);
}

// AvoidOneTimeInit drops the pending first publication and makes the current effects the baseline
// for later comparisons. Replacing the reverb in slot 2 by a phaser then counts as a change.
TEST_F(NKSHostTest, AvoidOneTimeInitTakesThePresentEffectsAsPublished)
{
    for (int s : {0, 2, 7})
        plugin->getSlot(s).allocNewFX(FX_REVERB, false);
    plugin->AvoidOneTimeInit();
    plugin->onNKSTimer();
    EXPECT_EQ(publications(), 0u);
    plugin->getSlot(2).allocNewFX(FX_PHASER, false);
    plugin->onNKSTimer();
    EXPECT_EQ(publications(), 1u);
}

TEST(NKSAutoAssignmentOff, OnePublicationAndTheTimerStops)
{
    IsolatedSettings settings;
    // The setting has to be stored before the plug-in is constructed, which is why this test
    // builds its own objects instead of using the fixture. Being declared last, the plug-in is
    // also destroyed first, while the host and settings still exist.
    IsolatedSettings::store().setkeyvalue("NKS Auto Assignment", 0);
    TestHost host;
    host.nks = true;
    auto plugin = std::make_unique<OTUniClient>(TestHost::callback, false);
    host.calls.clear();
    EXPECT_TRUE(plugin->areNKSUpdatesOff());

    plugin->onNKSTimer();
    EXPECT_EQ(host.callsWith(audioMasterVendorSpecific).size(), 1u);
    EXPECT_FALSE(plugin->isNKSTimerRunning());
    // With the timer stopped, the tick is called by hand after an effect change to show that the
    // object itself holds back further publications.
    plugin->getSlot(2).allocNewFX(FX_REVERB, false);
    plugin->onNKSTimer();
    EXPECT_EQ(host.callsWith(audioMasterVendorSpecific).size(), 1u);
}

TEST_F(UniClientTest, WithoutAnNKSHostNoPagesAreMade)
{
    EXPECT_TRUE(plugin->getNKSPages().empty());
    EXPECT_FALSE(plugin->isNKSTimerRunning());
    int value = 0;
    // On such a host the setting is not even created, in contrast to the default of 1 found with
    // an NKS host.
    EXPECT_FALSE(IsolatedSettings::readInt("NKS Auto Assignment", value));
}

namespace {

// Memory layout the plug-in fills through ptr for 0x4E69xxxx queries: the parameter's size in
// bytes, then whether it can be set.
struct InfoRecord {
    int64_t size;
    uint8_t settable;
};

struct VendorCase {
    int32_t index;
    VstIntPtr value;
    bool withPtr;
    VstIntPtr answer;
    int32_t written;  // the 32-bit word at ptr afterwards (it starts as 7)
};

// The upper half of the index selects the kind of request, the lower half the parameter id.
// 0x6E69xxxx succeeds only with a pointer, a settable id and a value equal to its size: id 13
// takes 4 and refuses 8, id 32 the reverse. Ids 12 and 28 are refused because they are not
// settable.
const VendorCase kVendorCases[] = {
    {0x4E49000C, 0, true, 1, 1},  {0x4E49000D, 0, true, 1, 0},  {0x4E49000C, 0, false, 0, 7},
    {0x4E49001C, 0, false, 1, 7}, {0x4E49001C, 0, true, 1, 7},  {0x4E490020, 0, true, 1, 7},
    {0x4E490020, 0, false, 0, 7}, {0x4E490021, 0, true, 0, 7},  {0x4E49000B, 0, true, 0, 7},
    {0x6E69000D, 4, true, 1, 7},  {0x6E69000D, 8, true, 0, 7},  {0x6E69000D, 4, false, 0, 7},
    {0x6E690020, 8, true, 1, 7},  {0x6E690020, 4, true, 0, 7},  {0x6E69000C, 4, true, 0, 7},
    {0x6E69001C, 1, true, 0, 7},  {0x4E69000D, 0, false, 1, 7}, {0x4E690021, 0, true, 0, 7},
    {0x12345678, 0, true, 0, 7},  {420, 911, true, 0, 7},
};

} // namespace

TEST_F(UniClientTest, VendorSpecificAnswers)
{
    for (const VendorCase& c : kVendorCases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.index << " value " << std::dec << c.value);
        // 7 differs from both values a request writes here, 0 and 1, so an untouched word can be
        // told from a written one.
        int32_t word = 7;
        EXPECT_EQ(plugin->vendorSpecific(c.index, c.value, c.withPtr ? &word : nullptr, 0.0f), c.answer);
        EXPECT_EQ(word, c.written);
    }
    const struct {
        int id;
        int64_t size;
        uint8_t settable;
    } infos[] = {{12, 4, 0}, {13, 4, 1}, {28, 1, 0}, {32, 8, 1}};
    for (const auto& info : infos) {
        // The starting values match no expected result, so a passing check means both fields were
        // really written.
        InfoRecord record{-1, 9};
        EXPECT_EQ(plugin->vendorSpecific(0x4E690000 | info.id, 0, &record, 0.0f), 1);
        EXPECT_EQ(record.size, info.size);
        EXPECT_EQ(record.settable, info.settable);
    }
}

TEST_F(UniClientTest, VendorIndex420Value911ResetsEveryLfoPhase)
{
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        // Both phases are exact binary fractions, which allows the exact comparison below.
        plugin->getSlot(s).getLfo1()->phase = 0.375;
        plugin->getSlot(s).getLfo2()->phase = 0.625;
    }
    // 910 and 911 both answer 0, so the return value says nothing about a reset; only the phases
    // show it.
    EXPECT_EQ(plugin->vendorSpecific(420, 910, nullptr, 0.0f), 0);
    EXPECT_EQ(plugin->getSlot(7).getLfo2()->phase.get(), 0.625);
    EXPECT_EQ(plugin->vendorSpecific(420, 911, nullptr, 0.0f), 0);
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        EXPECT_EQ(plugin->getSlot(s).getLfo1()->phase.get(), 0.0);
        EXPECT_EQ(plugin->getSlot(s).getLfo2()->phase.get(), 0.0);
    }
}

// The expected values fit scaling, truncation and a cap at the top index: 0.5 * 18 gives colour 9,
// and 1.0 * 18 is held at 17. Negative input lands on the top index too, not on 0.
TEST(NKSConversions, ColourNoteAndUpscale)
{
    EXPECT_EQ(OTUniClient::getColorID(0.0f), 0u);
    EXPECT_EQ(OTUniClient::getColorID(0.5f), 9u);
    EXPECT_EQ(OTUniClient::getColorID(1.0f), 17u);
    EXPECT_EQ(OTUniClient::getColorID(-0.1f), 17u);
    EXPECT_EQ(OTUniClient::getNote(0.0f), 0u);
    EXPECT_EQ(OTUniClient::getNote(0.5f), 64u);
    EXPECT_EQ(OTUniClient::getNote(0.99f), 126u);  // 126.72 truncated
    EXPECT_EQ(OTUniClient::getNote(2.0f), 127u);
    EXPECT_EQ(OTUniClient::getNote(-1.0f), 127u);
    EXPECT_EQ(ot_nks_upscale(0.5f, 10.0f), 5);
    // The result stays below the scale: 1.0 * 10 would be 10 and is held at 9. A NaN value also
    // gives that top index, whereas a NaN scale gives 0.
    EXPECT_EQ(ot_nks_upscale(1.0f, 10.0f), 9);
    EXPECT_EQ(ot_nks_upscale(std::nanf(""), 10.0f), 9);
    EXPECT_EQ(ot_nks_upscale(0.5f, std::nanf("")), 0);
    EXPECT_EQ(OT_NKS_Thread(nullptr), nullptr);
}
