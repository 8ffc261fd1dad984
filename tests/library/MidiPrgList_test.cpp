// The MIDI program list: golden words of list files worked out from the file table, read back
// by the list and by an independent python reader, and the slot operations.

#include <gtest/gtest.h>

#include "OTLib/presetdb/OTMidiPrgList.h"
#include "PresetDbTestSupport.h"

namespace {

using namespace presetdbtest;

class MidiPrgListTest : public ::testing::Test
{
protected:
    void SetUp() override { useApplicationIdentity(); }

    std::string path(const std::string& name) const { return folder.file(name); }

    TemporaryFolder folder;
    RecordedNotices notices;
};

TEST_F(MidiPrgListTest, EmptyListFileIsHeaderVersionNameAndZeros)
{
    OTMidiPrgList list;
    list.listName = "Live";
    ASSERT_TRUE(list.write(path("set.otmp").c_str()));
    EXPECT_EQ(list.listName, "set.otmp");

    Words expected = header(5 + 1 + 2 + 128);
    expected.push_back(1010101);
    text(expected, "Live");  // the file carries the name the list had before
    expected.insert(expected.end(), 128, 0);
    EXPECT_EQ(readWords(path("set.otmp")), expected);
    EXPECT_EQ(pythonRead(folder.path, "list", path("set.otmp")),
              (std::vector<std::string>{"header 136 16 120 44100 26101977 bytes 544", "version 1010101 name Live",
                                        "rest 0"}));

    OTMidiPrgList back;
    EXPECT_EQ(back.read(path("set.otmp").c_str()), 1);
    EXPECT_EQ(back.listName, "set.otmp");  // named after the file, not the stored name
    for (int k = 0; k < 128; ++k)  // every program number
        EXPECT_FALSE(back.isUsed(k));
}

TEST_F(MidiPrgListTest, SlotsHoldWholePresetsAndMove)
{
    const Words pad = presetFile({7, 8});
    const Words lead = presetFile({9}, {11003, 0, 0, 0, 0, 0, 2, 0});
    writeWords(path("Warm Pad.otpg"), pad);
    writeWords(path("Lead.otpg"), lead);
    OTMidiPrgList list;
    list.addChunk(path("Warm Pad.otpg").c_str(), 0);
    list.addChunk(path("Lead.otpg").c_str(), 3);
    list.addChunk(path("Lead.otpg").c_str(), 128);  // no such program
    list.addChunk(path("Lead.otpg").c_str(), -1);
    EXPECT_EQ(list.slots[0].name, "Warm Pad");
    EXPECT_EQ(list.slots[3].name, "Lead");
    EXPECT_EQ(list.slots[3].chunk.getBufferWords(), lead.size());

    list.move(3, 10);
    EXPECT_EQ(list.slots[3].name, "empty");
    EXPECT_FALSE(list.isUsed(3));
    EXPECT_EQ(list.slots[10].name, "Lead");
    list.move(10, 10);  // onto itself: nothing changes
    list.move(10, 200);
    list.move(-1, 10);
    EXPECT_TRUE(list.isUsed(10));
    // A buffer without words counts as empty.
    list.slots[20].chunk.setBuffer(new unsigned int[1], 0, false);
    list.slots[20].name = "hollow";
    EXPECT_FALSE(list.isUsed(20));

    list.listName = "";
    ASSERT_TRUE(list.write(path("two.otmp").c_str()));
    Words expected = header(0);
    expected.push_back(1010101);
    expected.push_back(0);  // empty name
    for (int k = 0; k < 128; ++k) {
        if (k == 0 || k == 10) {
            expected.push_back(1);
            text(expected, k == 0 ? "Warm Pad" : "Lead");
            const Words& data = k == 0 ? pad : lead;
            expected.push_back(static_cast<unsigned int>(data.size()));
            expected.insert(expected.end(), data.begin(), data.end());
        } else {
            expected.push_back(0);
        }
    }
    expected[0] = static_cast<unsigned int>(expected.size());
    EXPECT_EQ(readWords(path("two.otmp")), expected);
    const auto lines = pythonRead(folder.path, "list", path("two.otmp"));
    EXPECT_EQ(lines.size(), 5u);
    if (lines.size() == 5u) {
        EXPECT_EQ(lines[2], "slot 0 Warm Pad 7 7 16 1123024896 1194083328 26101977 7 8");
        EXPECT_EQ(lines[3], "slot 10 Lead 14 14 16 1123024896 1194083328 26101978 11003 0 0 0 0 0 2 0 9");
        EXPECT_EQ(lines[4], "rest 0");
    }

    OTMidiPrgList back;
    ASSERT_EQ(back.read(path("two.otmp").c_str()), 1);
    EXPECT_EQ(back.slots[10].name, "Lead");
    ASSERT_EQ(back.slots[10].chunk.getBufferWords(), lead.size());
    EXPECT_EQ(Words(back.slots[10].chunk.getBuffer(), back.slots[10].chunk.getBuffer() + lead.size()), lead);
    EXPECT_EQ(back.slots[0].name, "Warm Pad");
    EXPECT_FALSE(back.isUsed(3));
}

TEST_F(MidiPrgListTest, ForeignAndDamagedFilesChangeNothing)
{
    OTMidiPrgList list;
    writeWords(path("p.otpg"), presetFile({1, 2, 3}));
    list.addChunk(path("p.otpg").c_str(), 5);
    list.listName = "mine";

    // A foreign file shows the chunk's message and leaves the slot empty.
    writeWords(path("foreign.otpg"), {6, 16, 0, 0, 12345, 0});
    list.addChunk(path("foreign.otpg").c_str(), 6);
    EXPECT_FALSE(list.isUsed(6));
    EXPECT_EQ(list.slots[6].name, "empty");
    ASSERT_EQ(notices.requests.size(), 1u);
    list.addChunk(path("missing.otpg").c_str(), 6);
    EXPECT_FALSE(list.isUsed(6));

    // Slot 0 used with a word count that runs past the end, one below 0, a name running
    // past the end, and a list cut short: each read changes nothing.
    Words good = header(0);
    good.push_back(1010101);
    text(good, "x");
    const std::vector<Words> damaged = {
        {1, 1, 'a', 500, 1, 2},
        {1, 1, 'a', static_cast<unsigned int>(-3), 1, 2},
        {1, 900, 'a', 1, 1},
        {0, 0, 1, 0, 0},
    };
    for (const Words& tail : damaged) {
        Words w = good;
        w.insert(w.end(), tail.begin(), tail.end());
        w[0] = static_cast<unsigned int>(w.size());
        writeWords(path("bad.otmp"), w);
        EXPECT_EQ(list.read(path("bad.otmp").c_str()), 3);
        EXPECT_EQ(list.listName, "mine");
        EXPECT_TRUE(list.isUsed(5));
        EXPECT_EQ(list.slots[5].chunk.getBufferWords(), 8u);
    }
    // A negative name length.
    Words negativeName = header(7);
    negativeName.push_back(1010101);
    negativeName.push_back(static_cast<unsigned int>(-8));
    writeWords(path("bad.otmp"), negativeName);
    EXPECT_EQ(list.read(path("bad.otmp").c_str()), 3);
    EXPECT_EQ(list.read(path("missing.otmp").c_str()), 0);
    EXPECT_FALSE(list.write((folder.path + "/no/such/x.otmp").c_str()));
    EXPECT_FALSE(list.write("x"));
    EXPECT_EQ(list.listName, "mine");

    // A first word below the list version is the version alone: no name follows.
    Words unnamed = header(0);
    unnamed.push_back(5);
    unnamed.insert(unnamed.end(), 128, 0);
    unnamed[0] = static_cast<unsigned int>(unnamed.size());
    OTChunk chunk(unnamed.data(), static_cast<unsigned int>(unnamed.size()), true);
    chunk.position = 5;
    EXPECT_EQ(list.read(chunk, false), 1);
    EXPECT_EQ(list.listName, "mine");
    EXPECT_FALSE(list.isUsed(5));
}

}  // namespace
