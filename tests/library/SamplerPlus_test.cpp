// The sampler-plus over real WAV files in a temporary folder: the load threshold, the ".otaf"
// pitch cache beside the file (written once, reused, replaced when damaged), the block with its
// path relative to the sample folder and the search for a moved file; the voice's grains keep
// the pitch of the step at a fixed position and start one every 883 frames (at a low pitch too,
// where the grains need all sixteen of the voice's readers), and its process calls allocate
// nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "OTLib/audiofile/OTSamplerPlus.h"
#include "OTLib/audiofile/OTSamplerPlusData.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTSystemInfo.h"
#include "library/SampleTestSupport.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

using namespace sampletest;

namespace {

class SamplerPlusTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
        config = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", folder.c_str());
        info = std::make_unique<OTSystemInfo>(64, nullptr, nullptr, nullptr);
        info->setCRate(64);
    }
    void TearDown() override
    {
        config.reset();
        audiotest::TempFolderTest::TearDown();
    }

    // A mono 16-bit sine file (created with its folders).
    std::string sineFile(const std::string& name, int frames, double hz = 220.0, int rate = 44100)
    {
        const std::string file = path(name);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        EXPECT_TRUE(writeWav16(file, 1, sine16(frames, hz, 16000.0, rate), rate));
        return file;
    }

    static std::vector<int32_t> cacheWords(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::vector<int32_t> words;
        int32_t w = 0;
        while (in.read(reinterpret_cast<char*>(&w), 4))
            words.push_back(w);
        return words;
    }

    static void writeCache(const std::string& file, const std::vector<int32_t>& words)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
    }

    static timespec modified(const std::string& file)
    {
        struct stat st {};
        stat(file.c_str(), &st);
        return st.st_mtim;
    }

    std::unique_ptr<ScopedEnvironment> config;
    std::unique_ptr<OTSystemInfo> info;
};

}  // namespace

TEST_F(SamplerPlusTest, LoadThresholdInFramesAndAnalysisModeWithoutCache)
{
    const std::string tooShort = sineFile("short.wav", 3648);
    const std::string justLong = sineFile("long.wav", 3649);
    OTSamplerPlusData data;
    EXPECT_FALSE(data.loadFile(tooShort.c_str(), false));
    EXPECT_EQ(data.ready.load(), 0);
    EXPECT_EQ(data.left, nullptr);
    ASSERT_TRUE(data.loadFile(justLong.c_str(), true));
    EXPECT_EQ(data.ready.load(), 1);
    EXPECT_EQ(data.frames, 3649u);
    EXPECT_EQ(data.sampleRate, 44100u);
    EXPECT_EQ(data.name, "long");
    EXPECT_EQ(data.left16[100], short(data.left[100] * 32767.0f));
    EXPECT_EQ(std::filesystem::file_size(path("long.otaf")), 3650u * 4);
    EXPECT_FALSE(std::filesystem::exists(path("short.otaf")));
    // 96 kHz needs more than 7296 frames.
    const std::string high = sineFile("high.wav", 7296, 220.0, 96000);
    EXPECT_FALSE(data.loadFile(high.c_str(), false));

    OTSamplerPlusData plain;
    plain.analysisMode = 4;
    const std::string other = sineFile("plain/short.wav", 3648);
    EXPECT_TRUE(plain.loadFile(other.c_str(), false));
    EXPECT_EQ(plain.periodMap, nullptr);
    EXPECT_FALSE(std::filesystem::exists(path("plain/short.otaf")));
    EXPECT_FALSE(plain.loadFile(path("missing.wav").c_str(), false));
    EXPECT_FALSE(plain.loadFile("", false));
    EXPECT_FALSE(plain.loadFile(nullptr, false));
    OTSamplerPlusData five;  // mode 5 switches the analysis off as well
    five.analysisMode = 5;
    EXPECT_TRUE(five.loadFile(other.c_str(), false));
    EXPECT_EQ(five.periodMap, nullptr);

    // The 16-bit copies: x 32767 truncated, held at -32768 and 32767 beyond full scale.
    float inLeft[5] = {-1.5f, -1.0f, 0.5f, 1.0f, 1.5f};
    float inRight[5] = {0.25f, -0.5f, -0.99999f, 2.0f, -2.0f};
    short outLeft[5] = {}, outRight[5] = {};
    float* in[2] = {inLeft, inRight};
    short* out[2] = {outLeft, outRight};
    OTSamplerPlusData::Float32_To_Int16(out, in, 5);
    EXPECT_EQ(std::vector<short>(outLeft, outLeft + 5), (std::vector<short>{-32768, -32767, 16383, 32767, 32767}));
    EXPECT_EQ(std::vector<short>(outRight, outRight + 5), (std::vector<short>{8191, -16383, -32766, 32767, -32768}));
}

TEST_F(SamplerPlusTest, PitchCacheIsWrittenOnceReusedAndReplacedWhenDamaged)
{
    const std::string file = sineFile("tone.wav", 20000);  // 220 Hz: periods of about 200 frames
    const std::string cache = path("tone.otaf");
    int listened = 0;
    OTSamplerPlusDataListener listener{[](void* n) { ++*static_cast<int*>(n); }, &listened};
    OTSamplerPlusData data;
    data.dataListener = &listener;
    ASSERT_TRUE(data.loadFile(file.c_str(), false));
    EXPECT_EQ(listened, 1);
    const std::vector<int32_t> words = cacheWords(cache);
    ASSERT_EQ(words.size(), 20001u);
    for (size_t i = 0; i < 20001; ++i)
        ASSERT_EQ(words[i], data.periodMap[i]);
    // Each entry is the start of its own run, at or before its frame, and the runs are whole
    // periods of 200.45 frames (the tracker may take two when they match better).
    int runs = 0;
    for (size_t i = 1; i < 18000; ++i) {
        ASSERT_LE(data.periodMap[i], int(i));
        ASSERT_EQ(data.periodMap[data.periodMap[i]], data.periodMap[i]);
        if (data.periodMap[i] == data.periodMap[i - 1] || i < 1000)
            continue;
        const double gap = data.periodMap[i] - data.periodMap[i - 1];
        EXPECT_NEAR(gap, std::round(gap / 200.45) * 200.45, 2.0) << "at " << i;
        ++runs;
    }
    EXPECT_GT(runs, 30);
    // The next load reads the cache and leaves it untouched: a cache of the right size with
    // other (valid) entries shows up in the map.
    std::vector<int32_t> marked(20001, 1234);
    writeCache(cache, marked);
    const timespec before = modified(cache);
    ASSERT_TRUE(data.loadFile(file.c_str(), false));
    EXPECT_EQ(data.periodMap[0], 1234);
    EXPECT_EQ(data.periodMap[19999], 1234);
    const timespec after = modified(cache);
    EXPECT_EQ(before.tv_sec, after.tv_sec);
    EXPECT_EQ(before.tv_nsec, after.tv_nsec);

    // Stale entries outside the buffer are held inside it.
    marked[10] = -50;
    marked[11] = 1 << 30;
    writeCache(cache, marked);
    ASSERT_TRUE(data.loadFile(file.c_str(), false));
    EXPECT_EQ(data.periodMap[10], 0);
    EXPECT_EQ(data.periodMap[11], 19999);

    // A short or over-long cache is analysed again and rewritten at the right size.
    for (size_t count : {size_t(10), size_t(20002)}) {
        writeCache(cache, std::vector<int32_t>(count, 7));
        ASSERT_TRUE(data.loadFile(file.c_str(), false));
        const std::vector<int32_t> again = cacheWords(cache);
        ASSERT_EQ(again.size(), 20001u);
        EXPECT_EQ(again, words);
    }
}

TEST_F(SamplerPlusTest, BlockStoresThePathRelativeToTheSampleFolderAndFindsAMovedFile)
{
    const std::string content = path("content");
    ASSERT_TRUE(setkeyvalue("contentpath", content.c_str()));
    const std::string file = sineFile("content/Samples/Drums/loop.wav", 5000);
    OTSamplerPlusData data;
    data.analysisMode = 4;
    ASSERT_TRUE(data.loadFile(file.c_str(), false));
    const Words block = blockWords(data);
    EXPECT_EQ(data.path, "Drums/loop.wav");
    const Words expected = {0x736D7070, 2, 14, word("Drum"), word("s/lo"), word("op.w"), word("av\0\0")};
    EXPECT_EQ(block, expected);

    // The relative text alone does not open: the sample folder is put in front.
    OTSamplerPlusData back;
    back.analysisMode = 4;
    EXPECT_EQ(readWords(back, block, false).result, 1);
    EXPECT_EQ(back.path, file);

    // The whole content folder moved: the reference follows the setting.
    const std::string movedContent = path("content-moved");
    std::filesystem::rename(content, movedContent);
    ASSERT_TRUE(setkeyvalue("contentpath", movedContent.c_str()));
    OTSamplerPlusData follows;
    follows.analysisMode = 4;
    EXPECT_EQ(readWords(follows, block, false).result, 1);
    EXPECT_EQ(follows.path, movedContent + "/Samples/Drums/loop.wav");
    std::filesystem::rename(movedContent, content);
    ASSERT_TRUE(setkeyvalue("contentpath", content.c_str()));

    // Moved below the sample folder: found by name.
    std::filesystem::create_directories(content + "/Samples/Moved/Deeper");
    std::filesystem::rename(file, content + "/Samples/Moved/Deeper/loop.wav");
    OTSamplerPlusData moved;
    moved.analysisMode = 4;
    EXPECT_EQ(readWords(moved, block, false).result, 1);
    EXPECT_EQ(moved.path, content + "/Samples/Moved/Deeper/loop.wav");

    // Moved out of it: the "SamplesPath" folder is searched by name without extension.
    const std::string elsewhere = path("elsewhere");
    std::filesystem::create_directories(elsewhere + "/x");
    std::filesystem::rename(content + "/Samples/Moved/Deeper/loop.wav", elsewhere + "/x/loop.wav");
    OTSamplerPlusData lost;
    lost.analysisMode = 4;
    EXPECT_EQ(readWords(lost, block, false).result, 0);
    ASSERT_TRUE(setkeyvalue("SamplesPath", elsewhere.c_str()));
    EXPECT_EQ(readWords(lost, block, false).result, 1);
    EXPECT_EQ(lost.path, elsewhere + "/x/loop.wav");
}

TEST_F(SamplerPlusTest, ForeignNewerOrCutBlocksAreRefused)
{
    OTSamplerPlusData data;
    data.analysisMode = 4;
    ASSERT_TRUE(data.loadFile(sineFile("a.wav", 4000).c_str(), false));
    const std::string kept = data.path;
    struct Case {
        Words words;
        int result;
    };
    const Case cases[] = {
        {{0x736D7070, 3, 5, word("empt"), word("y\0\0\0")}, 2},
        {{0x736D7071, 2, 5, word("empt"), word("y\0\0\0")}, 3},
        {{0x736D7070, 2}, 3},
        {{0x736D7070, 2, 40, word("abcd")}, 3},
        {{0x736D7070}, 3},
        {{}, 3},
        {{0x736D7070, 2, 5, word("empt"), word("y\0\0\0")}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readWords(data, c.words, false).result, c.result);
        EXPECT_EQ(data.path, kept);
        EXPECT_EQ(data.ready.load(), 1);
    }
    OTSamplerPlusData empty;
    EXPECT_EQ(blockWords(empty), (Words{0x736D7070, 2, 5, word("empt"), word("y\0\0\0")}));
}

TEST_F(SamplerPlusTest, VoiceAtAFixedPositionPlaysThePitchOfItsStep)
{
    OTSamplerPlusData data;
    data.init(2);
    ASSERT_TRUE(data.loadFile(sineFile("tone220.wav", 44100).c_str(), false));
    OTSamplerPlus voice;
    voice.init(1, info.get(), &data);
    voice.position = 20000;
    voice.setPitch(2.0);
    EXPECT_EQ(voice.pitch, 2.0);

    constexpr size_t kFrames = 8820;  // DFT bins of 5 Hz
    std::vector<float> left(kFrames + 4410), right(kFrames + 4410);
    {
        alloc_guard::Scope guard;
        for (size_t i = 0; i < left.size(); i += 64)
            voice.process(left.data() + i, right.data() + i, int(std::min<size_t>(64, left.size() - i)));
        EXPECT_EQ(alloc_guard::count(), 0u);
    }
    // Past the first grains' build-up: a steady tone at twice the file's frequency.
    const std::vector<float> steady(left.begin() + 4410, left.end());
    const std::vector<double> bins = signals::dftMagnitudes(steady, 200);
    size_t loudest = 1;
    for (size_t k = 1; k < bins.size(); ++k)
        if (bins[k] > bins[loudest])
            loudest = k;
    EXPECT_EQ(loudest, 88u);  // 440 Hz
    EXPECT_GT(signals::toDb(bins[88]) - signals::toDb(bins[44]), 20.0);
    EXPECT_GT(signals::rms(steady), 0.2);
    EXPECT_EQ(left, right);
}

// A sample silent but for one click 100 frames past the held position: every grain plays the
// click once, 100 source frames after it starts, so the clicks in the output are the grain
// starts. The countdown starts at 0 after a load and is lowered before it is looked at, so the
// second grain comes 882 frames after the first; from then on one grain every 883 frames. At a
// pitch of 0.258 a grain lasts 3528 / 0.258 = 13674 frames, more than fifteen starts (13245
// frames) and less than sixteen (14128): each of the voice's sixteen readers is free again just
// when its turn comes round, so no start is skipped.
TEST_F(SamplerPlusTest, AGrainStartsEvery883Frames)
{
    std::vector<short> samples(10000, 0);
    samples[2100] = 16000;
    const std::string file = path("click.wav");
    ASSERT_TRUE(writeWav16(file, 1, samples));
    const struct {
        double pitch;
        int frames;
        size_t grains;
    } cases[] = {{1.0, 20000, 23}, {0.258, 44000, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        OTSamplerPlusData data;
        data.analysisMode = 4;  // no period map: grains start at the position itself
        ASSERT_TRUE(data.loadFile(file.c_str(), false));
        OTSamplerPlus voice;
        voice.init(0, info.get(), &data);
        voice.position = 2000;
        voice.setPitch(c.pitch);
        // Below pitch 1 a click is read over several frames: each one counts from its first.
        std::vector<int> clicks;
        float before = 0.0f;
        for (int t = 0; t < c.frames; ++t) {
            float l = 0.0f, r = 0.0f;
            voice.processSampleNoReadyCheck(&l, &r);
            if (l != 0.0f && before == 0.0f)
                clicks.push_back(t);
            before = l;
        }
        ASSERT_EQ(clicks.size(), c.grains);
        // The first frame whose read position lies past frame 99 of the grain hears the click.
        EXPECT_EQ(clicks[0], static_cast<int>(99.0 / c.pitch) + 1);
        EXPECT_EQ(clicks[1] - clicks[0], 882);
        for (size_t j = 2; j < clicks.size(); ++j)
            EXPECT_EQ(clicks[j] - clicks[j - 1], 883) << j;
    }
}

TEST_F(SamplerPlusTest, PitchBoundsAndTheRateRatioOfA48kFile)
{
    OTSamplerPlusData data;
    data.analysisMode = 4;
    ASSERT_TRUE(data.loadFile(sineFile("f48.wav", 8000, 220.0, 48000).c_str(), false));
    OTSamplerPlus voice;
    voice.init(0, info.get(), &data);
    voice.setPitch(1.0);
    EXPECT_NEAR(voice.pitch, 48000.0 / 44100.0, 1e-6);
    voice.setPitch(0.05);
    EXPECT_NEAR(voice.pitch, 0.1 * 48000.0 / 44100.0, 1e-6);
    info->setSampleRate(48000.0f);
    voice.setPitch(0.05);
    EXPECT_EQ(voice.pitch, 0.1);
    // A sample without data keeps the plain ratio instead of a step of 0.
    OTSamplerPlusData none;
    OTSamplerPlus idle;
    idle.init(0, info.get(), &none);
    idle.setPitch(1.5);
    EXPECT_EQ(idle.pitch, 1.5);
}

TEST_F(SamplerPlusTest, ProcessLeavesOutputsOfAnUnreadySampleAndSilencesAVoiceWithoutGrains)
{
    OTSamplerPlusData data;
    OTSamplerPlus voice;
    voice.init(0, info.get(), &data);
    std::vector<float> left(64, 0.5f), right(64, 0.5f);
    voice.process(left.data(), right.data(), 64);
    EXPECT_EQ(left[10], 0.5f);
    float l = 0.5f, r = 0.5f;
    voice.processSampleNoReadyCheck(&l, &r);
    EXPECT_EQ(l, 0.0f);

    // The first call after a load starts a grain in the first frame (the window's first
    // point is 0, so the grain sounds from the second frame on).
    const std::string file = sineFile("t.wav", 10000);
    ASSERT_TRUE(data.loadFile(file.c_str(), false));
    voice.position = 3000;
    voice.process(left.data(), right.data(), 64);
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_NE(left[1], 0.0f);
    EXPECT_GT(std::fabs(left[63]), std::fabs(left[1]));

    ASSERT_TRUE(data.loadFile(file.c_str(), false));
    voice.position = 9990;  // its period lies within the last grain length: no grain starts
    voice.process(left.data(), right.data(), 64);
    for (float v : left)
        ASSERT_EQ(v, 0.0f);
}

TEST_F(SamplerPlusTest, LongBlocksRenderInPiecesLikeControlPeriodsAndFramesAgreeWithBlocks)
{
    const std::string file = sineFile("p.wav", 30000, 331.0);
    OTSamplerPlusData a, b, c;
    ASSERT_TRUE(a.loadFile(file.c_str(), false));
    ASSERT_TRUE(b.loadFile(file.c_str(), false));
    ASSERT_TRUE(c.loadFile(file.c_str(), false));
    OTSamplerPlus va, vb, vc;
    va.init(0, info.get(), &a);
    vb.init(0, info.get(), &b);
    vc.init(0, info.get(), &c);
    for (OTSamplerPlus* v : {&va, &vb, &vc}) {
        v->position = 12000;
        v->setPitch(0.75);
    }
    std::vector<float> la(3000), ra(3000), lb(3000), rb(3000), lc(3000), rc(3000);
    {
        alloc_guard::Scope guard;
        va.process(la.data(), ra.data(), 3000);
        for (int i = 0; i < 3000; i += 64)
            vb.process(lb.data() + i, rb.data() + i, std::min(64, 3000 - i));
        for (int i = 0; i < 3000; ++i)
            vc.processSampleNoReadyCheck(&lc[size_t(i)], &rc[size_t(i)]);
        EXPECT_EQ(alloc_guard::count(), 0u);
    }
    EXPECT_EQ(la, lb);
    EXPECT_GT(signals::rms(la), 0.1);
    // Frame by frame, grains start at other moments (so they overlap in other phases); the
    // pitch is the same: 331 Hz read at 0.75.
    for (const std::vector<float>* out : {&la, &lc}) {
        EXPECT_GT(signals::rms(*out), 0.1);
        EXPECT_GT(signals::goertzel(*out, 248.25, 44100.0), 5.0 * signals::goertzel(*out, 331.0, 44100.0));
    }
}

// Overlapping grains of a steady sample sum to a smooth output at every frame of a block, the
// first included.
TEST_F(SamplerPlusTest, OverlappingGrainsOfASteadySampleSumSmoothlyAcrossBlockStarts)
{
    const std::string file = path("dc.wav");
    ASSERT_TRUE(writeWav16(file, 1, std::vector<short>(20000, 16384)));
    OTSamplerPlusData data;
    data.analysisMode = 4;  // grains start at the held position itself
    ASSERT_TRUE(data.loadFile(file.c_str(), false));
    OTSamplerPlus voice;
    voice.init(0, info.get(), &data);
    voice.position = 8000;

    constexpr int kBlock = 64;
    std::vector<float> left(8192), right(8192);
    for (size_t i = 0; i < left.size(); i += kBlock)
        voice.process(left.data() + i, right.data() + i, kBlock);
    // Past the first grains' build-up the windows overlap; between two neighbours a frame
    // moves by a small part of the level, at a block's first frame as anywhere else.
    double largestJump = 0.0, largestAtBlockStart = 0.0;
    for (size_t i = 3000; i + 1 < left.size(); ++i) {
        const double jump = std::fabs(double(left[i]) - 0.5 * (double(left[i - 1]) + double(left[i + 1])));
        largestJump = std::max(largestJump, jump);
        if (i % kBlock == 0)
            largestAtBlockStart = std::max(largestAtBlockStart, jump);
    }
    EXPECT_GT(*std::max_element(left.begin() + 3000, left.end()), 0.3f);
    EXPECT_LT(largestAtBlockStart, 0.01);
    EXPECT_LT(largestJump, 0.01);
}

// A failed load leaves no frames to play.
TEST_F(SamplerPlusTest, AFailedLoadLeavesNoFrames)
{
    const std::string good = path("good.wav");
    ASSERT_TRUE(writeWav16(good, 1, std::vector<short>(5000, 1000)));
    OTSamplerPlusData data;
    data.analysisMode = 4;
    ASSERT_TRUE(data.loadFile(good.c_str(), false));
    ASSERT_EQ(data.frames, 5000u);
    audiotest::writeBytes(path("broken.wav"), audiotest::Bytes{'R', 'I', 'F', 'F', 0, 0});
    for (const char* name : {"missing.wav", "broken.wav"}) {
        EXPECT_FALSE(data.loadFile(path(name).c_str(), false)) << name;
        EXPECT_EQ(data.frames, 0u) << name;
        EXPECT_EQ(data.ready.load(), 0) << name;
    }
}
