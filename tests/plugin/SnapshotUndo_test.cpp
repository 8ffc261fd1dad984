// The library's snapshot undo history over a small plug-in base and a storable object.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTUndoEntry.h"
#include "OTLib/base/OTUndoManager.h"
#include "OTLib/plugin/OTPluginBase.h"

namespace {

// A plug-in base whose whole state is a run of words and four parameters.
class WordsPlugin : public OTPluginBase {
public:
    WordsPlugin() : OTPluginBase(nullptr, 1, 4, false) {}
    void processReplacing(float**, float**, VstInt32) override {}

    // Writes the state in two passes. The first only measures, leaving the needed size in
    // position; the second fills a buffer of exactly that size. Both passes must write the same
    // header and words, or the size no longer fits.
    void save(OTChunk& chunk, int, OTPresetDescription*) override
    {
        chunk.position = 0;
        chunk.measureOnly = true;
        chunk.writeHeader(OTChunk::kTypePlain);
        for (uint32_t w : state)
            chunk.addInt(static_cast<int>(w));
        const unsigned int total = chunk.position;
        chunk.measureOnly = false;
        // On failure ASSERT_TRUE returns from save alone, and the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(chunk.allocateBuffer(total));
        chunk.clearOverrun();
        chunk.writeHeader(OTChunk::kTypePlain);
        for (uint32_t w : state)
            chunk.addInt(static_cast<int>(w));
    }
    bool loadWithFadeInOut(OTChunk& chunk, int flag) override
    {
        // Counted before the header check, so even a refused load is counted. A count of 0
        // therefore means that the manager never called this method.
        ++loads;
        loadFlags.push_back(flag);
        if (!chunk.readHeader(true))
            return false;
        // Collected separately so that state is replaced only after all words have been read.
        std::vector<uint32_t> read;
        // After readHeader, size is used as a count of words that includes the header, so the loop
        // starts behind the header words.
        for (unsigned int i = OTChunk::kHeaderWords; i < chunk.size; ++i)
            read.push_back(static_cast<uint32_t>(chunk.getInt()));
        state = read;
        return true;
    }
    int OT_notify(OT_Notify_Event event) override
    {
        notices.push_back(static_cast<int>(event));
        return 0;
    }
    void setParameter(VstInt32 index, float value) override { params[index] = value; }
    float getParameter(VstInt32 index) override { return params[index]; }

    std::vector<uint32_t> state;
    float params[4] = {};
    int loads = 0;
    std::vector<int> loadFlags;
    std::vector<int> notices;
};

// A storable object of one value; it can try to record undo while it is being read.
class Box : public OTChunkableClass {
public:
    int read(OTChunk& chunk, bool) override
    {
        value = chunk.getInt();
        // Recording from inside a read imitates an object whose setters create undo entries. It is
        // off while manager is null.
        if (manager)
            manager->createUndo(this);
        return 1;
    }
    void write(OTChunk& chunk) override { chunk.addInt(value); }
    int value = 0;
    OTUndoManager* manager = nullptr;
};

// The steps between words grow, so a lost or shifted word shows up: start 3 gives 3, 4, 7, 12.
std::vector<uint32_t> sequence(uint32_t start, std::size_t n)
{
    std::vector<uint32_t> words(n);
    for (std::size_t i = 0; i < n; ++i)
        words[i] = start + static_cast<uint32_t>(i * i);
    return words;
}

class SnapshotUndo : public ::testing::Test {
protected:
    // The manager must know the plug-in before it can take or restore its snapshots.
    void SetUp() override { manager.setPluginBase(&plugin); }
    // Declared before the manager, so it is destroyed after it and the manager's pointer stays
    // valid for its whole life.
    WordsPlugin plugin;
    OTUndoManager manager;
};

} // namespace

TEST_F(SnapshotUndo, HundredRecordingsKeepTheNewestNinetyNine)
{
    float values[100];
    for (int i = 0; i < 100; ++i) {
        values[i] = static_cast<float>(i);
        manager.createUndo(i, &values[i]);
    }
    EXPECT_EQ(manager.getEntryCount(), 99u);
    // Position counts the entries that can still be undone, so with nothing undone it equals the
    // entry count.
    EXPECT_EQ(manager.getPosition(), 99u);
    EXPECT_EQ(manager.getEntry(0)->parameterIndex, 1);  // the first one recorded is gone
    EXPECT_EQ(manager.getEntry(98)->parameterIndex, 99);
    EXPECT_EQ(manager.getCanUndoLevel(), 1.0f);
}

TEST_F(SnapshotUndo, ObjectEntryUndoesAndRedoesAndIgnoresRecordingWhileBusy)
{
    Box box;
    box.value = 5;
    // Recorded before the change, so the entry holds 5. The 9 is never recorded by the test; redo
    // can restore it only because undo saves the current value first.
    manager.createUndo(&box);
    box.value = 9;

    box.manager = &manager;  // its read records again: ignored while undo runs
    ASSERT_TRUE(manager.doUndo());
    EXPECT_EQ(box.value, 5);
    // Undo moves the position back but keeps the entry for redo. A recording accepted during the
    // read would have changed this count or position.
    EXPECT_EQ(manager.getEntryCount(), 1u);
    EXPECT_EQ(manager.getPosition(), 0u);
    EXPECT_EQ(manager.getCanUndoLevel(), 0.0f);
    EXPECT_EQ(manager.getCanRedoLevel(), 1.0f);
    EXPECT_FALSE(manager.isBusy());

    ASSERT_TRUE(manager.doRedo());
    EXPECT_EQ(box.value, 9);
    EXPECT_EQ(manager.getEntryCount(), 1u);
    EXPECT_EQ(manager.getPosition(), 1u);
    EXPECT_EQ(manager.getCanRedoLevel(), 0.0f);
    EXPECT_EQ(manager.getCanUndoLevel(), 1.0f);
}

TEST_F(SnapshotUndo, EndsChangeNothingAndANewEntryDropsTheUndoneOnes)
{
    EXPECT_FALSE(manager.doUndo());
    EXPECT_FALSE(manager.doRedo());
    EXPECT_EQ(manager.getCanUndoLevel(), 0.0f);
    EXPECT_EQ(manager.getCanRedoLevel(), 0.0f);

    // Registers index 2 as a single parameter, so createUndo(2L) stores that parameter and not the
    // whole state.
    manager.addSingleParameterIndex(2);
    for (float v : {0.1f, 0.2f, 0.3f}) {
        // Each entry is taken before its change, so the three entries hold 0, 0.1 and 0.2, and the
        // first undo returns to 0.2.
        manager.createUndo(2L);
        plugin.setParameter(2, v);
    }
    ASSERT_TRUE(manager.doUndo());
    EXPECT_FLOAT_EQ(plugin.params[2], 0.2f);
    ASSERT_TRUE(manager.doUndo());
    EXPECT_FLOAT_EQ(plugin.params[2], 0.1f);
    EXPECT_EQ(manager.getPosition(), 1u);

    // At position 1 of 3 the two undone entries are dropped and the new one is added, which makes
    // two entries and leaves nothing to redo.
    manager.createUndo(2L);
    EXPECT_EQ(manager.getEntryCount(), 2u);
    EXPECT_EQ(manager.getPosition(), 2u);
    EXPECT_FALSE(manager.doRedo());
    EXPECT_EQ(manager.getPosition(), 2u);

    ASSERT_TRUE(manager.doUndo());
    ASSERT_TRUE(manager.doUndo());
    // The two entries restore 0.1 and then 0. A third undo finds position 0 and must leave the
    // value as it is.
    ASSERT_TRUE(manager.doUndo() == false);
    EXPECT_FLOAT_EQ(plugin.params[2], 0.0f);
    EXPECT_EQ(manager.getCanUndoLevel(), 0.0f);
    EXPECT_EQ(manager.getCanRedoLevel(), 1.0f);
}

// The parameter switches compression on or off; the round trip must behave the same either way.
class WholeState : public SnapshotUndo, public ::testing::WithParamInterface<bool> {};

TEST_P(WholeState, RoundTripRestoresTheStateWordForWord)
{
    manager.setCompression(GetParam());
    // The two states differ in length, 5000 words against 700, so restoring one must also restore
    // its size.
    const std::vector<uint32_t> before = sequence(3, 5000);
    const std::vector<uint32_t> after = sequence(11, 700);
    plugin.state = before;
    manager.createUndo(7L);  // not a single parameter: the whole state
    plugin.state = after;

    if (GetParam()) {
        const OTUndoEntry* entry = manager.getEntry(0);
        // The plain size is 5000 words of state plus 5 more, at 4 bytes each: 20020 bytes. The
        // stored data itself has to be smaller.
        EXPECT_EQ(entry->undoData.size, (5000u + 5u) * 4u);  // the bytes it inflates to
        EXPECT_LT(entry->undoData.data.size(), entry->undoData.size);
        EXPECT_EQ(manager.getExpectedSnapshotSize(), entry->undoData.data.size());
    }

    ASSERT_TRUE(manager.doUndo());
    EXPECT_EQ(plugin.state, before);
    EXPECT_EQ(plugin.notices, std::vector<int>{0});
    ASSERT_TRUE(manager.doRedo());
    EXPECT_EQ(plugin.state, after);
    ASSERT_TRUE(manager.doUndo());
    EXPECT_EQ(plugin.state, before);
    // Undo, redo and undo again load the plug-in once each, every time with flag 0.
    EXPECT_EQ(plugin.loads, 3);
    EXPECT_EQ(plugin.loadFlags, (std::vector<int>{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, WholeState, ::testing::Bool());

TEST_F(SnapshotUndo, CorruptCompressedEntryIsRefused)
{
    manager.setCompression(true);
    plugin.state = sequence(1, 300);
    manager.createUndo();
    plugin.state = sequence(2, 10);
    OTUndoEntry* entry = manager.getEntry(0);
    // Makes sure that there is enough data to damage in the middle and that cutting it to 6 bytes
    // below really shortens it.
    ASSERT_GT(entry->undoData.data.size(), 12u);

    // Changes one byte but not the length, so the damage can be noticed only from the content.
    entry->undoData.data[entry->undoData.data.size() / 2] ^= 0xA5;
    EXPECT_FALSE(manager.doUndo());
    // A refused undo does not use up the entry: the position stays at 1, the plug-in keeps its
    // current state and no load is attempted.
    EXPECT_EQ(manager.getPosition(), 1u);
    EXPECT_EQ(plugin.state, sequence(2, 10));
    EXPECT_EQ(plugin.loads, 0);
    // The busy mark must be cleared on the failure path too, because recordings are ignored while
    // it is set.
    EXPECT_FALSE(manager.isBusy());

    entry->undoData.data.resize(6);  // truncated
    EXPECT_FALSE(manager.doUndo());
    EXPECT_EQ(manager.getPosition(), 1u);
    EXPECT_EQ(plugin.loads, 0);
}
