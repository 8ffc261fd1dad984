// The library's writers of whole files, each saving over an earlier file while no file may grow
// past 16 bytes: the earlier file stays whole, the failure is reported where the writer reports
// one, and no temporary file is left; a save that can finish then replaces the earlier file with
// the bytes a save into an empty folder gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OTLib/audiofile/OTAudioFileAIFF.h"
#include "OTLib/audiofile/OTAudioFileWAV.h"
#include "OTLib/audiofile/OTSampleData.h"
#include "OTLib/audiofile/OTSamplerPlusData.h"
#include "OTLib/midi/OTMidiFile.h"
#include "OTLib/models/OTFlexEnvelope.h"
#include "base/ChunkTestSupport.h"
#include "library/ModelTestSupport.h"
#include "library/SampleTestSupport.h"

namespace {

// Frames of the audio writers: more than their stdio buffers hold, so that a write fails
// before the close.
constexpr int kSavedFrames = 20000;

std::vector<float> savedRamp()
{
    std::vector<float> ramp(kSavedFrames);
    for (int i = 0; i < kSavedFrames; ++i)
        ramp[size_t(i)] = float(i % 200) / 200.0f - 0.5f;
    return ramp;
}

template <class Writer>
bool saveWithFamilyWriter(const std::string& path)
{
    std::vector<float> ramp = savedRamp();
    float* buffers[2] = {ramp.data(), ramp.data()};
    Writer writer;
    return writer.writeFile(path.c_str(), kSavedFrames, 44100, 0) && writer.setData(buffers, kSavedFrames, true);
}

// The older writer picks AIFF for a path ending in 'f', else WAV.
bool saveWithLegacyWriter(const std::string& path)
{
    return sampletest::writeToneWav(path, kSavedFrames, 220.0);
}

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

// The export is named after the sample and goes into the path's folder; it reports nothing.
bool exportSample(const std::string& path)
{
    std::vector<short> frames = sampletest::sine16(kSavedFrames, 220.0, 16000.0);
    OTSampleData data;
    data.load(frames.data(), nullptr, kSavedFrames, 44100.0f);
    data.name = "take";
    data.save(std::filesystem::path(path).parent_path().string().c_str());
    return true;
}

// The pitch cache beside "tone.wav" (written by prepare), made by loading the sample; the
// load reports the sample, not the cache.
bool cachePitches(const std::string& path)
{
    OTSamplerPlusData data;
    const std::string sample = std::filesystem::path(path).replace_extension(".wav").string();
    return data.loadFile(sample.c_str(), false);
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
    {"WAV of the file family", "family.wav", true, saveWithFamilyWriter<OTAudioFileWAV>},
    {"AIFF of the file family", "family.aif", true, saveWithFamilyWriter<OTAudioFileAIFF>},
    {"WAV of the older writer", "legacy.wav", true, saveWithLegacyWriter},
    {"AIFF of the older writer", "legacy.aif", true, saveWithLegacyWriter},
    {"exported sample", "take.wav", false, exportSample},
    {"pitch cache", "tone.otaf", false, cachePitches},
};

}  // namespace

TEST(LibrarySaves, AFailedSaveLeavesTheEarlierFileWholeAndAFinishedOneReplacesIt)
{
    TemporaryFolder folder;
    ASSERT_TRUE(sampletest::writeWav16(folder.file("tone.wav"), 1, sampletest::sine16(kSavedFrames, 220.0, 16000.0)));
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
