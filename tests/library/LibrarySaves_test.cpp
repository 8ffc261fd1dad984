// The library's writers of whole files, each saving over an earlier file while no file may grow
// past 16 bytes: the earlier file stays whole, the failure is reported where the writer reports
// one, and no temporary file is left; a save that can finish then replaces the earlier file with
// the bytes a save into an empty folder gives.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OTLib/midi/OTMidiFile.h"
#include "OTLib/models/OTFlexEnvelope.h"
#include "base/ChunkTestSupport.h"
#include "library/ModelTestSupport.h"

namespace {

bool saveEnvelope(const std::string& path)
{
    ModelContext context;
    OTFlexEnvelope envelope(context.sys);
    return envelope.saveToFile(path.c_str());
}

bool saveMidiFile(const std::string& path)
{
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof(VstMidiEvent);
    note.midiData[0] = char(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    OTMidiFile file(120, 4.0, 480);
    file.addEvent(&note, 1.0);
    return file.writeFile(path.c_str());
}

struct SaveCase {
    const char* name;
    const char* file;
    bool reportsFailure;
    std::function<bool(const std::string& path)> save;
};

const SaveCase kSaveCases[] = {
    {"envelope file", "shape.ote", true, saveEnvelope},
    {"standard MIDI file", "take.mid", true, saveMidiFile},
};

}  // namespace

TEST(LibrarySaves, AFailedSaveLeavesTheEarlierFileWholeAndAFinishedOneReplacesIt)
{
    TemporaryFolder folder;
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.file);
        ASSERT_TRUE(c.save(path));
        const std::vector<unsigned char> fresh = readFileBytes(path);
        ASSERT_GT(fresh.size(), 16u);

        const LimitedSave cut = saveOverUnderLimit(path, [&] { return c.save(path); });
        ASSERT_TRUE(cut.limited);
        if (c.reportsFailure) {
            EXPECT_FALSE(cut.result);
        }
        EXPECT_TRUE(cut.fileKept);
        EXPECT_TRUE(cut.folderKept);

        const std::vector<std::string> entries = folderEntries(folder.path);
        EXPECT_TRUE(c.save(path));
        EXPECT_EQ(readFileBytes(path), fresh);
        EXPECT_EQ(folderEntries(folder.path), entries);
    }
}
