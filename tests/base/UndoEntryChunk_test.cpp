#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTUndoEntry.h"

#include <gtest/gtest.h>

namespace {

// Every kind of undo entry starts with an empty chunk that only measures, carrying the library's
// default header: the empty type, 120 BPM and 44100 Hz.
TEST(UndoEntryChunk, EveryEntryStartsWithTheDefaultEmptyChunk)
{
    OTUndoEntry plain;
    OTUndoEntry ofObject(static_cast<OTChunkableClass*>(nullptr));
    OTUndoEntry ofParameter(7L);
    for (const OTUndoEntry* entry : {&plain, &ofObject, &ofParameter}) {
        ASSERT_NE(entry->undoChunk, nullptr);
        EXPECT_EQ(entry->undoChunk->type, 26453978u);
        EXPECT_EQ(entry->undoChunk->tempo, 120.0f);
        EXPECT_EQ(entry->undoChunk->sampleRate, 44100.0f);
        EXPECT_TRUE(entry->undoChunk->measureOnly);
        EXPECT_EQ(entry->undoChunk->getBuffer(), nullptr);
    }
}

} // namespace
