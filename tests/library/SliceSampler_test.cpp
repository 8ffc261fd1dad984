// The slice sampler over real WAV and AIFF files in a temporary folder: shared slots with their
// reference counts, the block (golden words, relative paths, moved files, damaged blocks), copy
// and paste through the clipboard, undo of a load; its voices' envelopes on a DC sample, reverse,
// choke, preview and audition; and the three slicing modes on generated signals.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "OTLib/audiofile/OTSliceSampler.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTUndoManager.h"
#include "OTLib/gui/OTFileChooser.h"
#include "library/SampleTestSupport.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

using namespace sampletest;

namespace {

// The words of a layer the block writes for an empty layer.
void appendEmptyLayer(Words& w)
{
    w.insert(w.end(), 20, 0u);
    w.insert(w.end(), {5u, word("empt"), word("y\0\0\0")});
}

class SliceSamplerTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
        config = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", folder.c_str());
        info = std::make_unique<OTSystemInfo>(64, nullptr, nullptr, &undo);
        info->setCRate(64);
        sampler = std::make_unique<OTSliceSampler>(*info, 0, false);
    }
    void TearDown() override
    {
        for (OTInitInterface* clone : s_slicerDimensionalCopyHelper.clones)
            delete clone;
        s_slicerDimensionalCopyHelper.clones.clear();
        sampler.reset();
        info.reset();
        config.reset();
        audiotest::TempFolderTest::TearDown();
    }

    // A stereo file of the given frames (interleaved as left, right per frame).
    std::string file(const std::string& name, const std::vector<float>& l, const std::vector<float>& r,
                     int rate = 44100)
    {
        const std::string p = path(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        SF_INFO sf{};
        sf.channels = 2;
        sf.samplerate = rate;
        const bool aiff = p.size() > 4 && p.substr(p.size() - 4) == "aiff";
        sf.format = (aiff ? SF_FORMAT_AIFF : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
        std::vector<float> frames;
        for (size_t i = 0; i < l.size(); ++i) {
            frames.push_back(l[i]);
            frames.push_back(r[i]);
        }
        SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &sf);
        EXPECT_NE(f, nullptr);
        sf_writef_float(f, frames.data(), sf_count_t(l.size()));
        sf_close(f);
        return p;
    }
    std::string dcFile(const std::string& name, size_t frames, float value = 0.5f)
    {
        const std::vector<float> v(frames, value);
        return file(name, v, v);
    }
    // A rising ramp 0 .. 0.9 (the frame's position shows in its value).
    std::string rampFile(const std::string& name, size_t frames)
    {
        std::vector<float> v(frames);
        for (size_t i = 0; i < frames; ++i)
            v[i] = 0.9f * float(i) / float(frames);
        return file(name, v, v);
    }

    // Renders periods until the play list is empty (or the limit); the left channel.
    std::vector<float> render(int periods)
    {
        std::vector<float> out;
        for (int p = 0; p < periods; ++p) {
            sampler->process();
            out.insert(out.end(), sampler->outLeft, sampler->outLeft + 64);
        }
        return out;
    }

    uint64_t slotOf(int layer) const { return sampler->layerAudio[layer]; }

    OTUndoManager undo;
    std::unique_ptr<ScopedEnvironment> config;
    std::unique_ptr<OTSystemInfo> info;
    std::unique_ptr<OTSliceSampler> sampler;
};

}  // namespace

TEST_F(SliceSamplerTest, LayersLoadingOneFileShareASlotAndTheFrameThresholdHolds)
{
    const std::string a = dcFile("a.wav", 5000);
    const std::string b = dcFile("b.wav", 6000);
    EXPECT_EQ(info->initInterfaceList.back(), static_cast<OTInitInterface*>(sampler.get()));
    const uint64_t changes = sampler->changeCount;
    ASSERT_TRUE(sampler->loadFile(a.c_str(), false, 0, false, nullptr, 0));
    ASSERT_TRUE(sampler->loadFile(a.c_str(), false, 1, false, nullptr, 0));
    EXPECT_EQ(slotOf(0), slotOf(1));
    EXPECT_EQ(sampler->audioData[slotOf(0)].refCount, 2u);
    EXPECT_GT(sampler->changeCount, changes);
    EXPECT_EQ(sampler->sampleFrames[1], 5000u);
    EXPECT_EQ(sampler->rangeEnd[1], 5000u);
    EXPECT_EQ(sampler->layerName[1], "a");
    const uint64_t shared = slotOf(0);

    ASSERT_TRUE(sampler->loadFile(b.c_str(), false, 1, false, nullptr, 0));
    EXPECT_NE(slotOf(1), shared);
    EXPECT_EQ(sampler->audioData[shared].refCount, 1u);
    // The same file again keeps its slot and its count.
    ASSERT_TRUE(sampler->loadFile(a.c_str(), false, 0, false, nullptr, 0));
    EXPECT_EQ(slotOf(0), shared);
    EXPECT_EQ(sampler->audioData[shared].refCount, 1u);
    // An empty path gives the slot back.
    EXPECT_FALSE(sampler->loadFile("", false, 0, false, nullptr, 0));
    EXPECT_EQ(slotOf(0), OTSliceSampler::kNoSlot);
    EXPECT_EQ(sampler->audioData[shared].left, nullptr);

    EXPECT_FALSE(sampler->loadFile(dcFile("short.wav", 3648).c_str(), false, 2, false, nullptr, 0));
    EXPECT_FALSE(sampler->layerLoaded[2]);
    EXPECT_TRUE(sampler->loadFile(dcFile("long.wav", 3649).c_str(), false, 2, false, nullptr, 0));
    EXPECT_FALSE(sampler->loadFile(path("missing.wav").c_str(), false, 3, false, nullptr, 0));
    EXPECT_FALSE(sampler->loadFile(a.c_str(), false, 16, false, nullptr, 0));
    EXPECT_EQ(sampler->loading.load(), 0);
    // A 48 kHz file in a 44.1 kHz context reads faster.
    ASSERT_TRUE(sampler->loadFile(dcFile("f48.wav", 5000).c_str(), true, 4, false, nullptr, 0));
    ASSERT_TRUE(sampler->loadFile(file("r48.wav", std::vector<float>(5000, 0.1f), std::vector<float>(5000, 0.1f), 48000).c_str(),
                                  true, 5, false, nullptr, 0));
    EXPECT_FLOAT_EQ(sampler->layerRatio[5], 48000.0f / 44100.0f);
}

TEST_F(SliceSamplerTest, BlockGoldenWordsAndRoundTripWithRelativePaths)
{
    const std::string samples = path("Samples");
    ASSERT_TRUE(setkeyvalue("SamplesPath", samples.c_str()));
    const std::string a = dcFile("Samples/x/a.wav", 8000);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), true, 0, false, nullptr, 0));
    sampler->doMathSlice();
    sampler->rangeStart[0] = 160;
    sampler->rangeEnd[0] = 7000;

    Words expected = {0x7364636D, 4};
    for (int m = 0; m < 16; ++m)
        expected.push_back(uint32_t(m * 500));
    expected.insert(expected.end(), {7999, 17, 160, 7000, 7, word("x/a."), word("wav\0"), 0});
    for (int k = 1; k < 16; ++k)
        appendEmptyLayer(expected);
    EXPECT_EQ(blockWords(*sampler), expected);
    EXPECT_EQ(sampler->layerPath[0], "x/a.wav");

    OTSliceSampler back(*info, 0, false);
    EXPECT_EQ(readWords(back, expected, false).result, 1);
    EXPECT_TRUE(back.layerLoaded[0]);
    EXPECT_EQ(back.storedPath[0], "x/a.wav");
    EXPECT_EQ(back.layerPath[0], a);
    EXPECT_EQ(back.sliceCount[0], 17u);
    EXPECT_EQ(back.markers[0][16], 7999u);
    EXPECT_EQ(back.rangeStart[0], 160u);
    EXPECT_EQ(back.rangeEnd[0], 7000u);
    EXPECT_FALSE(back.layerLoaded[1]);
    EXPECT_EQ(back.storedPath[1], "empty");
    EXPECT_EQ(info->lastSliceIndex, 16.0f);

    // Without "SamplesPath" the path is written as it stands.
    setkeyvalue("SamplesPath", "");
    OTSliceSampler plain(*info, 0, false);
    ASSERT_TRUE(plain.loadFile(a.c_str(), true, 0, false, nullptr, 0));
    EXPECT_EQ(blockWords(plain)[2 + 20], uint32_t(a.size()));
}

TEST_F(SliceSamplerTest, MovedFileIsFoundByBaseNameAcrossTheUserPresetFolders)
{
    const std::string samples = path("Samples");
    ASSERT_TRUE(setkeyvalue("SamplesPath", samples.c_str()));
    const std::string a = dcFile("Samples/loop.wav", 6000);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), true, 3, false, nullptr, 0));
    const Words block = blockWords(*sampler);

    // The path a fresh sampler reading the block finds for layer 3 ("" when it finds none).
    const auto found = [&] {
        OTSliceSampler back(*info, 0, false);
        EXPECT_EQ(readWords(back, block, false).result, 1);
        if (back.layerLoaded[3])
            return back.layerPath[3];
        EXPECT_GT(back.layerAudio[3], 15u);
        return std::string();
    };

    // Gone from the samples folder, an AIFF of the same base name lies two user folders on.
    std::filesystem::remove(a);
    ASSERT_TRUE(setkeyvalue("presetuserpath100", path("user100").c_str()));
    std::filesystem::create_directories(path("user100/empty"));
    ASSERT_TRUE(setkeyvalue("presetuserpath102", path("user102").c_str()));
    const std::string moved = file("user102/deep/loop.aiff", std::vector<float>(6000, 0.25f), std::vector<float>(6000, 0.25f));
    EXPECT_EQ(found(), moved);

    // The last of the four user folders is tried too.
    std::filesystem::remove(moved);
    ASSERT_TRUE(setkeyvalue("presetuserpath103", path("user103").c_str()));
    const std::string last = dcFile("user103/loop.wav", 6000);
    EXPECT_EQ(found(), last);

    // Nowhere to be found (the folders just outside the four are not user folders): the layer
    // stays empty and the block still reads.
    std::filesystem::remove(last);
    ASSERT_TRUE(setkeyvalue("presetuserpath99", path("user99").c_str()));
    ASSERT_TRUE(setkeyvalue("presetuserpath104", path("user104").c_str()));
    dcFile("user99/loop.wav", 6000);
    dcFile("user104/loop.wav", 6000);
    EXPECT_EQ(found(), "");
}

TEST_F(SliceSamplerTest, ForeignNewerOrCutBlocksChangeNoLayerAndBadFieldsAreHeldInRange)
{
    const std::string a = dcFile("a.wav", 5000);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), true, 0, false, nullptr, 0));
    sampler->doMathSlice();
    const Words good = blockWords(*sampler);

    Words newer = good;
    newer[1] = 5;
    Words foreign = good;
    foreign[0] ^= 1;
    const Words cut(good.begin(), good.end() - 3);
    Words longString = good;
    longString[2 + 20] = 4000;
    for (const Words* w : std::initializer_list<const Words*>{&newer, &foreign, &cut, &longString}) {
        const int expected = w == &newer ? 2 : 3;
        EXPECT_EQ(readWords(*sampler, *w, false).result, expected);
        EXPECT_TRUE(sampler->layerLoaded[0]);
        EXPECT_EQ(sampler->sliceCount[0], 17u);
        EXPECT_NE(sampler->layerAudio[0], OTSliceSampler::kNoSlot);
    }

    // Counts of 1 or beyond 17, markers beyond the file or negative, a reversed range.
    Words bad = good;
    bad[2 + 3] = uint32_t(-40);
    bad[2 + 5] = 900000;
    bad[2 + 17] = 40;
    bad[2 + 18] = 4000;
    bad[2 + 19] = 100;
    EXPECT_EQ(readWords(*sampler, bad, false).result, 1);
    EXPECT_EQ(sampler->sliceCount[0], 17u);
    EXPECT_EQ(sampler->markers[0][3], 0u);
    EXPECT_EQ(sampler->markers[0][5], 5000u);
    EXPECT_EQ(sampler->rangeStart[0], 100u);
    EXPECT_EQ(sampler->rangeEnd[0], 4000u);
    bad[2 + 17] = 1;
    EXPECT_EQ(readWords(*sampler, bad, false).result, 1);
    EXPECT_EQ(sampler->sliceCount[0], 0u);
    EXPECT_EQ(info->lastSliceIndex, -1.0f);
    // A start marker at the file's end plays nothing, whatever the count says.
    bad[2 + 17] = 17;
    bad[2] = 5000;
    EXPECT_EQ(readWords(*sampler, bad, false).result, 1);
    sampler->trigger(0, 0, 0, 0, 1, 1, false, -1);
    sampler->auditionSlice = 0;
    sampler->process();
    EXPECT_EQ(sampler->playListCount, 0u);
    EXPECT_EQ(sampler->auditionSlice.load(), -1.0f);
}

TEST_F(SliceSamplerTest, CopyAndPasteOfALayerThroughTheClipboard)
{
    const std::string a = rampFile("a.wav", 9000);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), true, 0, false, nullptr, 0));
    sampler->doMathSlice();
    sampler->doDimensionalCopy(0, 16);
    EXPECT_TRUE(s_slicerDimensionalCopyHelper.clones.empty());  // copy group -1: no part

    sampler->copyGroup = 7;
    sampler->doDimensionalCopy(0, 16);
    sampler->doDimensionalCopy(0, 16);  // the second replaces the first
    ASSERT_EQ(s_slicerDimensionalCopyHelper.clones.size(), 1u);

    OTSliceSampler target(*info, 0, false);
    target.copyGroup = 8;
    target.doDimensionalPaste(0, 16);
    EXPECT_FALSE(target.layerLoaded[0]);
    target.copyGroup = 7;
    target.setYLayer(5);
    target.doDimensionalPaste(0, 16);
    EXPECT_TRUE(target.layerLoaded[5]);
    EXPECT_EQ(target.layerPath[5], a);
    EXPECT_EQ(target.sliceCount[5], 17u);
    for (int m = 0; m < 17; ++m)
        EXPECT_EQ(target.markers[5][m], sampler->markers[0][m]);
    EXPECT_EQ(target.rangeEnd[5], 9000u);
    EXPECT_EQ(info->lastSliceIndex, 16.0f);
}

TEST_F(SliceSamplerTest, UndoRestoresTheLayerBeforeALoad)
{
    const std::string samples = path("Samples");
    ASSERT_TRUE(setkeyvalue("SamplesPath", samples.c_str()));
    const std::string a = dcFile("Samples/a.wav", 5000);
    const std::string b = dcFile("Samples/b.wav", 7000);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), false, -1, false, nullptr, 0));
    const size_t entries = undo.getEntryCount();
    EXPECT_GE(entries, 1u);
    ASSERT_TRUE(sampler->loadFile(b.c_str(), false, -1, false, nullptr, 0));
    EXPECT_GT(undo.getEntryCount(), entries);
    EXPECT_EQ(sampler->sampleFrames[0], 7000u);
    // The slicing after the load recorded a step of its own; undo both.
    ASSERT_TRUE(undo.doUndo());
    ASSERT_TRUE(undo.doUndo());
    EXPECT_TRUE(sampler->layerLoaded[0]);
    EXPECT_EQ(sampler->sampleFrames[0], 5000u);
    EXPECT_EQ(sampler->layerName[0], "a");
}

TEST_F(SliceSamplerTest, AskingForAFileGoesThroughTheChooser)
{
    const std::string a = dcFile("a.wav", 5000);
    OTFileChooser::setPanel([&](const OTFilePanelRequest&, std::string& chosen) {
        chosen = a;
        return true;
    });
    EXPECT_TRUE(sampler->loadFile(nullptr, false, 2, true, nullptr, 0));
    EXPECT_EQ(sampler->layerPath[2], a);
    OTFileChooser::setPanel([](const OTFilePanelRequest&, std::string&) { return false; });
    EXPECT_FALSE(sampler->loadFile(nullptr, false, 3, true, nullptr, 0));
    OTFileChooser::setPanel(nullptr);
    // Without an undo manager no panel is shown: the request ends as an empty path.
    OTSystemInfo bare(64, nullptr, nullptr, nullptr);
    OTSliceSampler quiet(bare, 0, false);
    EXPECT_FALSE(quiet.loadFile(a.c_str(), false, 0, true, nullptr, 0));
    EXPECT_FALSE(quiet.layerLoaded[0]);
}

TEST_F(SliceSamplerTest, VoiceEnvelopeRampsOnADcSample)
{
    ASSERT_TRUE(sampler->loadFile(dcFile("dc.wav", 16000).c_str(), true, 0, false, nullptr, 0));
    sampler->doMathSlice();  // markers every 1000 frames
    const uint64_t plays = sampler->playCount;
    sampler->trigger(0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);  // 999 frames
    ASSERT_EQ(sampler->playListCount, 1u);
    EXPECT_EQ(sampler->playCount, plays + 1);
    const std::vector<float> out = render(20);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[20], 0.25f, 1e-4f);  // 40-sample attack: half way
    EXPECT_NEAR(out[40], 0.5f, 1e-4f);
    EXPECT_NEAR(out[500], 0.5f, 1e-4f);
    // Hold ends after 920 samples, a 40-sample release (level 0.55 at 979) meets the fades
    // over the last 40 source frames and output samples (each at half); the voice ends after
    // 999 samples.
    EXPECT_NEAR(out[900], 0.5f, 1e-4f);
    EXPECT_NEAR(out[979], 0.5f * 0.55f * 0.5f * 0.5f, 1e-3f);
    // Frame 965 lies 6 into the last 40 source frames and 34 output samples before the end.
    EXPECT_NEAR(out[965], 0.5f * 0.9f * 0.85f * 0.85f, 1e-3f);
    EXPECT_EQ(out[999], 0.0f);
    EXPECT_EQ(sampler->playListCount, 0u);
    EXPECT_EQ(sampler->playCount, plays + 2);

    // Attack over half the voice, release over all that is left after a quarter hold.
    sampler->trigger(1, 0.0f, 0.5f, 1.0f, 2.0f, 0.25f, false, -1.0f);
    const std::vector<float> shaped = render(20);
    EXPECT_NEAR(shaped[100], 2.0f * 0.5f * 100.0f / (919.0f * 0.5f + 40.0f), 0.01f);
    EXPECT_GT(shaped[499], 0.95f);
    EXPECT_LT(shaped[900], shaped[800]);
    EXPECT_LT(shaped[800], shaped[750]);
    // In detail: a = (999 - 80) x 0.5 + 40 = 499.5 samples of attack (full level from sample
    // 500), hold h = trunc((999 - 499 - 40) x 0.25) = 115, so the level stays 1 up to sample 616;
    // release r = trunc((999 - 499 - 115 - 1) x 1.0) = 384 samples, 1/384 a sample.
    EXPECT_NEAR(shaped[100], 100.0f / 499.5f, 1e-4f);
    EXPECT_NEAR(shaped[500], 1.0f, 1e-4f);
    EXPECT_NEAR(shaped[616], 1.0f, 1e-4f);
    EXPECT_NEAR(shaped[617], 1.0f - 1.0f / 384.0f, 1e-4f);
    EXPECT_NEAR(shaped[800], 1.0f - 184.0f / 384.0f, 1e-4f);
}

TEST_F(SliceSamplerTest, AStretchOfFewerThan201FramesIsNotPlayed)
{
    ASSERT_TRUE(sampler->loadFile(dcFile("dc.wav", 16000).c_str(), true, 0, false, nullptr, 0));
    sampler->doMathSlice();
    for (const float frames : {200.0f, 201.0f}) {
        sampler->trigger(0, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, false, frames);
        const std::vector<float> out = render(5);
        EXPECT_EQ(signals::peak(out) > 0.4, frames >= 201.0f) << frames;
    }
    // A length reaching the end of the sample is cut to the frames after the slice's marker
    // but the last: slice 15 starts at 15000 of 16000 frames.
    for (const auto& [asked, played] : {std::pair{999.0f, 999u}, std::pair{1000.0f, 999u}, std::pair{5000.0f, 999u}}) {
        sampler->trigger(15, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, false, asked);
        ASSERT_GT(sampler->playListCount, 0u);
        EXPECT_EQ(sampler->playList[sampler->playListCount - 1]->length, played) << asked;
    }
}

TEST_F(SliceSamplerTest, ReversedSlicesPitchAndTheSeventeenthTrigger)
{
    ASSERT_TRUE(sampler->loadFile(rampFile("ramp.wav", 16000).c_str(), true, 0, false, nullptr, 0));
    sampler->doMathSlice();
    sampler->trigger(3, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, true, -1.0f);
    const std::vector<float> reversed = render(16);
    // Slice 3 runs over frames 3000 .. 3998, read from its end down.
    EXPECT_NEAR(reversed[100], 0.9f * float(3998 - 100) / 16000.0f, 1e-3f);
    EXPECT_GT(reversed[200], reversed[600]);
    EXPECT_EQ(sampler->playListCount, 0u);

    // An octave up ends by its source length after about half its frames.
    sampler->trigger(0, 12.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
    const std::vector<float> up = render(16);
    EXPECT_NE(up[498], 0.0f);
    EXPECT_EQ(up[500], 0.0f);
    // Pitches beyond the table are held at its ends.
    for (float pitch : {1.0e9f, -1.0e9f, std::nanf("")}) {
        sampler->trigger(0, pitch, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
        render(20);
        ASSERT_TRUE(signals::allFinite(sampler->outLeft, 64));
    }

    for (unsigned long s = 0; s < 16; ++s)
        sampler->trigger(s, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
    EXPECT_EQ(sampler->playListCount, 16u);
    const uint64_t plays = sampler->playCount;
    sampler->trigger(0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
    EXPECT_EQ(sampler->playListCount, 16u);
    EXPECT_EQ(sampler->playCount, plays);
    {
        alloc_guard::Scope guard;
        sampler->process();
        sampler->trigger(OTSliceSampler::kReleaseAll, 0, 0, 0, 1, 1, false, -1);
        EXPECT_EQ(alloc_guard::count(), 0u);
    }
}

TEST_F(SliceSamplerTest, ReleaseAllFadesEachVoiceOverFortySamples)
{
    ASSERT_TRUE(sampler->loadFile(dcFile("dc.wav", 16000).c_str(), true, 0, false, nullptr, 0));
    sampler->doMathSlice();
    sampler->trigger(0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
    render(2);  // past the 40-sample attack, holding at the DC level 0.5
    sampler->trigger(OTSliceSampler::kReleaseAll, 0, 0, 0, 1, 1, false, -1);
    const std::vector<float> out = render(1);
    // The level falls by 1/40 of where it was each sample: 0.5 x (1 - n / 40).
    for (const auto& [n, level] : std::vector<std::pair<int, float>>{
             {0, 0.5f}, {10, 0.375f}, {20, 0.25f}, {30, 0.125f}, {39, 0.0125f}, {40, 0.0f}, {63, 0.0f}})
        EXPECT_NEAR(out[n], level, 1e-4f) << n;
    EXPECT_EQ(sampler->playListCount, 0u);
}

TEST_F(SliceSamplerTest, ChokePreviewAndAudition)
{
    ASSERT_TRUE(sampler->loadFile(dcFile("dc.wav", 16000).c_str(), true, 0, false, nullptr, 0));
    sampler->doMathSlice();
    sampler->chokeOnTrigger = 1;
    sampler->trigger(0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
    render(2);
    sampler->trigger(1, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
    EXPECT_EQ(sampler->playListCount, 2u);
    EXPECT_EQ(sampler->voices[0].stage, 2u);
    render(1);  // voice 0 fades over 40 samples and ends
    EXPECT_EQ(sampler->playListCount, 1u);
    EXPECT_FALSE(sampler->voices[0].active);
    EXPECT_EQ(sampler->voices[1].slice, 1u);

    // Preview: the whole range on voice 0, slice triggers refused, a second toggle stops it.
    sampler->trigger(17, 0, 0, 0, 1, 1, false, -1);
    EXPECT_EQ(sampler->previewActive, 1.0f);
    EXPECT_EQ(sampler->voices[0].slice, 17u);
    EXPECT_EQ(sampler->voices[0].length, 16000u);
    EXPECT_FALSE(sampler->voices[1].active);
    sampler->trigger(2, 0, 0, 0, 1, 1, false, -1);
    EXPECT_EQ(sampler->playListCount, 1u);
    const std::vector<float> preview = render(2);
    EXPECT_NEAR(preview[100], 0.5f, 1e-4f);
    EXPECT_NEAR(preview[20], 0.5f * 20.0f * 0.025f, 1e-4f);  // a 40-sample attack
    sampler->trigger(17, 0, 0, 0, 1, 1, false, -1);
    EXPECT_EQ(sampler->previewActive, 0.0f);
    EXPECT_EQ(sampler->playListCount, 0u);

    // Audition: slice 4 alone on voice 0, then the request is consumed; the index of the last
    // marker names no slice and only resets the request.
    sampler->auditionSlice = 4.6f;
    sampler->process();
    EXPECT_EQ(sampler->auditionSlice.load(), -1.0f);
    EXPECT_EQ(sampler->voices[0].slice, 4u);
    EXPECT_EQ(sampler->voices[0].length, 999u);
    EXPECT_EQ(sampler->playListCount, 1u);
    sampler->auditionSlice = 16.0f;
    sampler->process();
    EXPECT_EQ(sampler->auditionSlice.load(), -1.0f);
    EXPECT_EQ(sampler->voices[0].slice, 4u);
}

TEST_F(SliceSamplerTest, ThePreviewHoldsUntilItsLastFortySamplesAndFadesThere)
{
    ASSERT_TRUE(sampler->loadFile(dcFile("dc.wav", 16000).c_str(), true, 0, false, nullptr, 0));
    sampler->doMathSlice();
    sampler->trigger(17, 0, 0, 0, 1, 1, false, -1);
    const std::vector<float> out = render(251);
    // 16000 output samples of DC 0.5. Forty steps of 0.025 in single precision stay just below
    // 1, so the level is 1 from sample 41; the hold of 16000 - 79 samples then ends after
    // sample 15961 and the release takes 0.025 a sample from sample 15963 on. From sample 15961
    // the last 40 source frames and the last 40 output samples fade as well.
    for (const auto& [n, level] : std::vector<std::pair<int, float>>{
             {10, 0.25f},
             {8000, 1.0f},
             {15950, 1.0f},
             {15962, 1.0f * 0.95f * 0.95f},
             {15970, 0.8f * 0.75f * 0.75f},
             {15990, 0.3f * 0.25f * 0.25f},
             {16000, 0.0f}})
        EXPECT_NEAR(out[size_t(n)], 0.5f * level, 1e-4f) << n;
}

TEST_F(SliceSamplerTest, OnsetSlicingFindsEachClickOfATrain)
{
    constexpr size_t kFrames = 44100;
    const size_t clicks[] = {4000, 11000, 19000, 26500, 33000};
    // Over a faint noise floor: from digital silence the level ratio has nothing to compare to.
    std::vector<float> l = signals::noise(kFrames, 0.01);
    for (size_t c : clicks)
        for (size_t i = 0; i < 400; ++i)
            l[c + i] = 0.9f * std::exp(-float(i) / 80.0f);
    ASSERT_TRUE(sampler->loadFile(file("clicks.wav", l, l).c_str(), true, 0, false, nullptr, 0));
    sampler->doSensSlice(0.5f);
    ASSERT_EQ(sampler->sliceCount[0], 6u);
    for (size_t k = 0; k < 5; ++k) {
        // Found at the first decision after the click, less the pre-roll of 132 frames.
        EXPECT_GE(sampler->markers[0][k], clicks[k] - 132) << k;
        EXPECT_LE(sampler->markers[0][k], clicks[k] - 132 + 64) << k;
    }
    EXPECT_EQ(sampler->markers[0][5], kFrames);
    EXPECT_EQ(info->lastSliceIndex, 5.0f);
    // The slices play: a click is heard at the start of its slice.
    sampler->trigger(1, 0, 0, 0, 1, 1, false, -1);
    const std::vector<float> heard = render(8);
    EXPECT_GT(signals::peak(heard), 0.5);

    // Negative-going clicks are not followed; silence gives no slice; out-of-range
    // sensitivities are held to the table.
    std::vector<float> negative(kFrames, 0.0f);
    for (size_t c : clicks)
        for (size_t i = 0; i < 400; ++i)
            negative[c + i] = -0.9f * std::exp(-float(i) / 80.0f);
    ASSERT_TRUE(sampler->loadFile(file("neg.wav", negative, negative).c_str(), true, 0, false, nullptr, 0));
    for (float s : {0.5f, 7.0f, -3.0f, std::nanf("")}) {
        sampler->doSensSlice(s);
        EXPECT_EQ(sampler->sliceCount[0], 0u);
        EXPECT_EQ(info->lastSliceIndex, -1.0f);
    }
}

TEST_F(SliceSamplerTest, OnsetSlicingClosesWithATailOfAtLeast1001FramesAndStopsAtTheSeventeenth)
{
    // Clicks 6000 frames apart over a faint floor; the first is found at the decision 32 frames
    // after it, less the pre-roll of 132 frames.
    auto clicks = [](size_t count, size_t frames) {
        std::vector<float> l = signals::noise(frames, 0.01);
        for (size_t k = 0; k < count; ++k)
            for (size_t i = 0; i < 400 && 4000 + 6000 * k + i < frames; ++i)
                l[4000 + 6000 * k + i] = 0.9f * std::exp(-float(i) / 80.0f);
        return l;
    };
    const uint64_t firstMarker = 4032 - 132;
    struct Row {
        size_t clicks;
        size_t frames;
        uint64_t sliceCount;
        bool closedAtTheEnd;
    } rows[] = {
        {1, firstMarker + 1001, 2, true},     // a tail of 1001 frames closes the slice
        {1, firstMarker + 1000, 0, false},    // 1000 frames are too short: no slice
        {16, 4000 + 6000 * 16, 17, true},     // sixteen onsets and the closing marker
        {20, 4000 + 6000 * 20, 17, false},    // the scan ends at the seventeenth onset
    };
    int n = 0;
    for (const Row& row : rows) {
        const std::vector<float> l = clicks(row.clicks, row.frames);
        const std::string name = "train" + std::to_string(n++) + ".wav";
        ASSERT_TRUE(sampler->loadFile(file(name, l, l).c_str(), true, 0, false, nullptr, 0));
        sampler->doSensSlice(0.5f);
        EXPECT_EQ(sampler->sliceCount[0], row.sliceCount) << row.clicks << " clicks in " << row.frames;
        EXPECT_EQ(sampler->markers[0][0], firstMarker) << row.clicks << " clicks in " << row.frames;
        if (row.sliceCount == 0)
            continue;
        const uint64_t last = sampler->markers[0][row.sliceCount - 1];
        if (row.closedAtTheEnd) {
            EXPECT_EQ(last, row.frames) << row.clicks;
        } else {
            // The seventeenth click's own marker, at the same place in its period as the first.
            EXPECT_EQ(last, firstMarker + 6000 * 16) << row.clicks;
        }
    }
}

TEST_F(SliceSamplerTest, OnsetSensitivityFollowsItsTable)
{
    // Sensitivity 0 reads between the table's first two rows, 0.5 between the second and third,
    // 1 the third alone. Over a near-silent floor a click is an onset only when it rises more than
    // the rise threshold (0.36, 0.181, 0.01). A second click 0.9 high is one only once the first
    // has been seen to fall: at 0 when the first peak has fallen below the new one over the ratio
    // threshold of 3.4, at 0.5 after the hold of 82.8 ms and one more decision, at 1 when the
    // first peak has fallen to nothing over twice the 36 ms hold.
    struct Row {
        float sensitivity;
        float click;
        size_t secondAfter;  // frames; 0 for none
        uint64_t sliceCount;
    } rows[] = {
        {0.0f, 0.34f, 0, 0},    {0.0f, 0.38f, 0, 2},    {0.5f, 0.17f, 0, 0},    {0.5f, 0.19f, 0, 2},
        {1.0f, 0.006f, 0, 0},   {1.0f, 0.02f, 0, 2},    {0.0f, 0.9f, 7200, 2},  {0.0f, 0.9f, 7550, 3},
        {0.5f, 0.9f, 3700, 2},  {0.5f, 0.9f, 3920, 3},  {1.0f, 0.9f, 3080, 2},  {1.0f, 0.9f, 3260, 3},
    };
    int n = 0;
    for (const Row& row : rows) {
        std::vector<float> l = signals::noise(20000, 0.0005);
        for (size_t i = 0; i < 400; ++i) {
            l[4000 + i] = row.click * std::exp(-float(i) / 80.0f);
            if (row.secondAfter)
                l[4000 + row.secondAfter + i] = 0.9f * std::exp(-float(i) / 80.0f);
        }
        const std::string name = "click" + std::to_string(n++) + ".wav";
        ASSERT_TRUE(sampler->loadFile(file(name, l, l).c_str(), true, 0, false, nullptr, 0));
        sampler->doSensSlice(row.sensitivity);
        EXPECT_EQ(sampler->sliceCount[0], row.sliceCount)
            << row.sensitivity << " " << row.click << " then after " << row.secondAfter;
    }
}

TEST_F(SliceSamplerTest, OnsetOutOfDigitalSilenceNeedsHalfItsLevelOverTheRatio)
{
    // Sensitivity 1 (ratio threshold 0.05): with nothing behind it the level is divided by 2, so
    // a click above 0.1 is an onset at the first decision after it; one below is found only
    // once its fall shows against the look-back, 12 ms later.
    struct Row {
        float click;
        bool early;
    } rows[] = {{0.11f, true}, {0.09f, false}};
    int n = 0;
    for (const Row& row : rows) {
        std::vector<float> l(20000, 0.0f);
        for (size_t i = 0; i < 400; ++i)
            l[4000 + i] = row.click * std::exp(-float(i) / 80.0f);
        const std::string name = "silence" + std::to_string(n++) + ".wav";
        ASSERT_TRUE(sampler->loadFile(file(name, l, l).c_str(), true, 0, false, nullptr, 0));
        sampler->doSensSlice(1.0f);
        ASSERT_EQ(sampler->sliceCount[0], 2u) << row.click;
        EXPECT_GE(sampler->markers[0][0], 4000u - 132) << row.click;
        if (row.early)
            EXPECT_LE(sampler->markers[0][0], 4000u - 132 + 64) << row.click;
        else
            EXPECT_GT(sampler->markers[0][0], 4000u + 529 - 132 - 64) << row.click;
    }
}

TEST_F(SliceSamplerTest, EqualAndRandomDivision)
{
    ASSERT_TRUE(sampler->loadFile(dcFile("dc.wav", 5000).c_str(), true, 0, false, nullptr, 0));
    // Sixteen slices of 100 frames from the range start; the last marker one frame before its end.
    for (uint64_t start : {0u, 400u}) {
        sampler->rangeStart[0] = start;
        sampler->rangeEnd[0] = start + 1600;
        sampler->doMathSlice();
        for (int m = 0; m < 16; ++m)
            EXPECT_EQ(sampler->markers[0][m], start + uint64_t(m * 100)) << start;
        EXPECT_EQ(sampler->markers[0][16], start + 1599) << start;
        EXPECT_EQ(sampler->sliceCount[0], 17u);
    }

    sampler->rangeStart[0] = 1000;
    sampler->rangeEnd[0] = 4000;
    OTLIB::randStart = 12345;
    sampler->doRandSlice();
    const std::vector<uint64_t> first(std::begin(sampler->markers[0]), std::end(sampler->markers[0]));
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    for (uint64_t m : first) {
        EXPECT_GE(m, 1000u);
        EXPECT_LT(m, 4000u);
    }
    EXPECT_GT(first.back() - first.front(), 1500u);
    sampler->doRandSlice();  // the generator goes on
    EXPECT_NE(first, std::vector<uint64_t>(std::begin(sampler->markers[0]), std::end(sampler->markers[0])));
    OTLIB::randStart = 12345;
    sampler->doRandSlice();
    EXPECT_EQ(first, std::vector<uint64_t>(std::begin(sampler->markers[0]), std::end(sampler->markers[0])));

    sampler->markers[0][3] = 4500;
    sampler->fixMarker();
    EXPECT_EQ(sampler->markers[0][16], 4500u);
}

TEST_F(SliceSamplerTest, LayerSelectionAndAControlRateAboveTheBuffers)
{
    const uint64_t changes = sampler->changeCount;
    sampler->setYLayer(0);
    EXPECT_EQ(sampler->changeCount, changes);
    sampler->setYLayer(3);
    EXPECT_EQ(sampler->currentLayer, 3);
    EXPECT_EQ(sampler->changeCount, changes + 1);
    EXPECT_EQ(info->lastSliceIndex, -1.0f);
    sampler->setYLayer(99);
    EXPECT_EQ(sampler->currentLayer, 3);
    sampler->setPresetName("kick");
    EXPECT_EQ(sampler->layerName[3], "kick");

    ASSERT_TRUE(sampler->loadFile(dcFile("dc.wav", 16000).c_str(), true, 3, false, nullptr, 0));
    sampler->doMathSlice();
    sampler->trigger(0, 0, 0, 0, 1, 1, false, -1);
    // The buffers keep the period they were built with; a longer one renders what fits, and
    // a rate change between blocks plays on.
    info->setCRate(512);
    info->setSampleRate(96000.0f);
    sampler->process();
    info->setCRate(32);
    sampler->process();
    EXPECT_NEAR(sampler->outLeft[10], 0.5f, 1e-4f);
    EXPECT_EQ(sampler->viewCounter, 0u);
}

// The data block that follows a layer's path is passed over whole, so the layers after it read
// where they stand, up to a block that ends with an empty data block.
TEST_F(SliceSamplerTest, TheDataBlockAfterAPathIsPassedOverWhole)
{
    constexpr int kLayerCount = 16;
    // A layer's 20 words of markers, count and range, then its path as a length and its text.
    const auto appendLayer = [](Words& w, const char* path, const Words& pathWords) {
        w.insert(w.end(), 20, 0u);
        w.push_back(uint32_t(std::strlen(path)));
        w.insert(w.end(), pathWords.begin(), pathWords.end());
    };
    Words w = {0x7364636D, 4};
    // Layer 0: "a.wav" and a data block of 6 bytes in two words.
    appendLayer(w, "a.wav", {word("a.wa"), word("v\0\0\0")});
    w.insert(w.end(), {6u, 0x44434241u, 0x00004645u});
    // Layer 1: "b.wav" with an empty data block.
    appendLayer(w, "b.wav", {word("b.wa"), word("v\0\0\0")});
    w.push_back(0u);
    for (int k = 2; k < kLayerCount - 1; ++k)
        appendLayer(w, "empty", {word("empt"), word("y\0\0\0")});
    // The last layer's empty data block is the block's last word.
    appendLayer(w, "c.wav", {word("c.wa"), word("v\0\0\0")});
    w.push_back(0u);

    EXPECT_EQ(readWords(*sampler, w, false).result, 1);
    const char* const expected[kLayerCount] = {"a.wav", "b.wav", "empty", "empty", "empty", "empty",
                                               "empty", "empty", "empty", "empty", "empty", "empty",
                                               "empty", "empty", "empty", "c.wav"};
    for (int k = 0; k < kLayerCount; ++k)
        EXPECT_EQ(sampler->storedPath[k], expected[k]) << "layer " << k;
}
