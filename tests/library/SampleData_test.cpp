// The 16-bit sample buffer: its chunk block (golden words, old blocks, skipping, damaged
// blocks), WAV files in and out through libsndfile, loop snapping, level operations, cutting,
// the crossfade and the replacement protocol with an audio-side reader.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "OTLib/audiofile/OTSampleData.h"
#include "library/SampleTestSupport.h"

using namespace sampletest;

namespace {

// What a test asks to be told of this thread's sleeps, or nothing.
thread_local const std::function<void()>* sleepWatch = nullptr;

// Tells the given function of each sleep this thread takes while it lives.
class SleepWatch {
public:
    explicit SleepWatch(std::function<void()> told) : told(std::move(told)) { sleepWatch = &this->told; }
    ~SleepWatch() { sleepWatch = nullptr; }
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;

private:
    const std::function<void()> told;
};

}  // namespace

// The C library's sleep under its own name, which the waits of the code under test reach: the
// watch of the sleeping thread is told first.
extern "C" int nanosleep(const timespec* wanted, timespec* left)
{
    if (sleepWatch)
        (*sleepWatch)();
    const int error = clock_nanosleep(CLOCK_REALTIME, 0, wanted, left);
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}

namespace {

class SampleDataTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
    }
};

// A stereo sample of three frames with the loop 1..3 switched on.
void fillOddStereo(OTSampleData& s)
{
    short l[3] = {1, -2, 3};
    short r[3] = {-4, 5, -6};
    s.load(l, r, 3, 44100.0f);
    s.name = "ab";
    s.loopStart = 1;
    s.loopEnd = 3;
    s.loopOn = true;
    s.embedded = true;
}

TEST_F(SampleDataTest, EmbeddedBlockGoldenWordsAndGuardFrames)
{
    OTSampleData s;
    fillOddStereo(s);
    const Words words = blockWords(s);
    const Words expected = {0xE6D0324A, 1, 3, 1, 1, 3, 1, floatWord(44100.0f), 2,
                            0xFFFE0001, 0x00010003,   // left: 1, -2 | 3, guard copy of frame 0
                            0x0005FFFC, 0xFFFCFFFA,   // right: -4, 5 | -6, guard -4
                            2, 0x00006261};           // "ab"
    EXPECT_EQ(words, expected);

    OTSampleData back;
    const ReadResult r = readWords(back, words, false);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.consumed, words.size());
    ASSERT_NE(back.left, nullptr);
    ASSERT_NE(back.right, nullptr);
    EXPECT_EQ(back.length, 3);
    EXPECT_EQ(back.lengthFloat, 3.0f);
    EXPECT_EQ(back.name, "ab");
    EXPECT_EQ(back.sampleRate, 44100.0f);
    EXPECT_TRUE(back.loopOn);
    EXPECT_EQ(back.loopStart, 1);
    EXPECT_EQ(back.loopEnd, 3);
    EXPECT_FALSE(back.embedded);  // the owner decides how it writes the sample back
    EXPECT_TRUE(back.changed);
    // The looping guard frames continue at the loop start: 1 2 | 1 2 ...
    const short left[7] = {1, -2, 3, -2, 3, -2, 3};
    const short right[7] = {-4, 5, -6, 5, -6, 5, -6};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(back.left[i], left[i]) << i;
        EXPECT_EQ(back.right[i], right[i]) << i;
    }
}

// An empty stored name is a name like any other: it reads back empty, not as the empty
// sample's "empty".
TEST_F(SampleDataTest, AnEmptyStoredNameReadsBackEmpty)
{
    OTSampleData s;
    fillOddStereo(s);
    s.name.clear();
    const Words words = blockWords(s);
    ASSERT_EQ(words.size(), 14u);
    EXPECT_EQ(words.back(), 0u);  // the empty text is its length word alone
    OTSampleData back;
    EXPECT_EQ(readWords(back, words, false).result, 1);
    EXPECT_EQ(back.length, 3);
    EXPECT_EQ(back.name, "");
}

TEST_F(SampleDataTest, SkippingConsumesExactlyTheBlockAndStoresNothing)
{
    OTSampleData mono;
    short frames[5] = {10, -10, 20, -20, 30};
    mono.load(frames, nullptr, 5, 22050.0f);
    mono.embedded = true;
    OTSampleData pathBlock;
    pathBlock.load(frames, nullptr, 5, 22050.0f);
    pathBlock.path = "/nowhere/x.wav";
    OTSampleData emptyBlock;
    OTSampleData stereo;
    fillOddStereo(stereo);
    const Words old = {5, 1, 0, 5, 0, 1, 0x0000FFF6 | (uint32_t(uint16_t(-10)) << 16), 0, 0, 0};

    for (const Words& block : {blockWords(mono), blockWords(pathBlock), blockWords(emptyBlock), blockWords(stereo), old}) {
        Words words = block;
        words.push_back(0x5EED);
        OTSampleData target;
        target.name = "kept";
        target.loopStart = 7;
        const ReadResult skipped = readWords(target, words, true);
        EXPECT_EQ(skipped.consumed, block.size());
        EXPECT_EQ(target.name, "kept");
        EXPECT_EQ(target.loopStart, 7);
        EXPECT_EQ(target.left, nullptr);

        OTSampleData reader;
        const ReadResult read = readWords(reader, words, false);
        EXPECT_EQ(read.consumed, block.size());
    }
    EXPECT_EQ(blockWords(mono)[8], 1u);  // a mono sample writes one channel
}

TEST_F(SampleDataTest, OldBlocksEmptyBlocksAndWriteEmpty)
{
    // No magic: the first word is the length and there is no rate word.
    const Words old = {3, 1, 0, 3, 0, 1, 0xFFFF0007, 0x00000005, 1, 0x7A};
    OTSampleData s;
    s.sampleRate = 32000.0f;
    EXPECT_EQ(readWords(s, old, false).result, 1);
    ASSERT_EQ(s.length, 3);
    EXPECT_EQ(s.left[0], 7);
    EXPECT_EQ(s.left[1], -1);
    EXPECT_EQ(s.left[2], 5);
    EXPECT_EQ(s.right, nullptr);
    EXPECT_EQ(s.sampleRate, 32000.0f);
    EXPECT_EQ(s.name, "z");

    OTSampleData empty;
    const Words emptyWords = blockWords(empty);
    EXPECT_EQ(emptyWords, (Words{0xE6D0324A, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(readWords(s, emptyWords, false).result, 1);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.left, nullptr);
    EXPECT_EQ(s.name, "empty");

    OTSampleData full;
    fillOddStereo(full);
    full.writeEmpty = true;
    EXPECT_EQ(blockWords(full), emptyWords);
}

TEST_F(SampleDataTest, DamagedBlocksAreRefusedWithoutReadingPastTheChunk)
{
    OTSampleData good;
    fillOddStereo(good);
    const Words words = blockWords(good);
    struct Case {
        const char* what;
        Words block;
    };
    std::vector<Case> cases;
    Words huge = words;
    huge[2] = 0x7FFFFFFF;
    cases.push_back({"length far beyond the chunk", huge});
    Words negative = words;
    negative[2] = uint32_t(-8);
    cases.push_back({"negative length", negative});
    Words oneChannel = words;
    oneChannel.resize(11);  // the second channel is missing
    cases.push_back({"second channel cut off", oneChannel});
    for (const Case& c : cases) {
        OTSampleData s;
        EXPECT_EQ(readWords(s, c.block, false).result, 3) << c.what;
        EXPECT_EQ(s.left, nullptr) << c.what;
        EXPECT_EQ(s.right, nullptr) << c.what;
        EXPECT_EQ(s.length, 0) << c.what;
        EXPECT_FALSE(s.loading.load()) << c.what;
    }
    // A loop start outside the frames: the guard copy stays inside the buffer.
    for (uint32_t start : {0x7FFFFFF0u, 2u, uint32_t(-5)}) {
        Words looped = words;
        looped[4] = start;
        OTSampleData s;
        EXPECT_EQ(readWords(s, looped, false).result, 1);
        EXPECT_EQ(s.length, 3);
    }
}

TEST_F(SampleDataTest, WavFilesKeepTheirSixteenBitValuesInAndOut)
{
    std::vector<short> interleaved;
    const short values[] = {0, 1, -1, 1000, -1000, 32767, -32768, 12345, -23456};
    for (short v : values) {
        interleaved.push_back(v);
        interleaved.push_back(short(-v / 2));
    }
    const std::string file = path("Kick 01.wav");
    ASSERT_TRUE(writeWav16(file, 2, interleaved, 48000));

    OTSampleData s;
    std::vector<float> progress;
    auto report = [](float p, void* user) { static_cast<std::vector<float>*>(user)->push_back(p); };
    s.loopStart = 2;
    std::string name = file;
    ASSERT_TRUE(s.load(name.data(), report, &progress));
    EXPECT_FALSE(progress.empty());
    for (float p : progress) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
    ASSERT_EQ(s.length, 9);
    ASSERT_NE(s.right, nullptr);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(s.left[i], interleaved[size_t(2 * i)]) << i;
        EXPECT_EQ(s.right[i], interleaved[size_t(2 * i + 1)]) << i;
    }
    EXPECT_EQ(s.left[9], s.left[0]);
    EXPECT_EQ(s.sampleRate, 48000.0f);
    EXPECT_EQ(s.name, "Kick 01");
    EXPECT_EQ(s.path, file);
    EXPECT_EQ(s.loopEnd, 9);
    EXPECT_EQ(s.loopStart, 2);
    EXPECT_EQ(s.firstZeroCross, 3);  // -1 then 1000
    EXPECT_TRUE(s.changed);

    // Export: a 16-bit stereo WAV at 44.1 kHz carrying the first channel twice.
    const std::string out = folder + "/out";
    std::filesystem::create_directory(out);
    EXPECT_EQ(s.save(out.c_str()), 0);
    int channels = 0, rate = 0;
    const std::vector<short> back = readWav16(out + "/Kick 01.wav", channels, rate);
    ASSERT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    ASSERT_EQ(back.size(), 18u);
    for (int i = 0; i < 9; ++i) {
        const short expected = s.left[i] == -32768 ? -32767 : s.left[i];
        EXPECT_EQ(back[size_t(2 * i)], expected) << i;
        EXPECT_EQ(back[size_t(2 * i + 1)], expected) << i;
    }

    // A mono file gives no second channel; a file that is not audio changes nothing.
    ASSERT_TRUE(writeWav16(path("mono.wav"), 1, {5, 6, 7}));
    std::string monoName = path("mono.wav");
    ASSERT_TRUE(s.load(monoName.data(), nullptr, nullptr));
    EXPECT_EQ(s.right, nullptr);
    EXPECT_EQ(s.length, 3);
    audiotest::writeBytes(path("junk.wav"), audiotest::Bytes(64, 0x41));
    std::string junk = path("junk.wav");
    EXPECT_FALSE(s.load(junk.data(), nullptr, nullptr));
    EXPECT_EQ(s.length, 3);
    EXPECT_EQ(s.name, "mono");
}

TEST_F(SampleDataTest, ExportNamesStayInsideTheFolder)
{
    OTSampleData s;
    short frames[2] = {100, -100};
    s.load(frames, nullptr, 2, 44100.0f);
    s.name = "../escape\\x";
    const std::string out = folder + "/inner";
    std::filesystem::create_directory(out);
    s.save(out.c_str());
    EXPECT_TRUE(std::filesystem::exists(out + "/.._escape_x.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/escape"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    // A folder that does not exist writes nothing.
    s.name = "x";
    EXPECT_EQ(s.save((folder + "/missing").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
}

TEST_F(SampleDataTest, PathBlocksReloadTheirFileOrKeepThePath)
{
    ASSERT_TRUE(writeWav16(path("snare.wav"), 1, {3, -3, 9, -9}));
    OTSampleData s;
    std::string file = path("snare.wav");
    ASSERT_TRUE(s.load(file.data(), nullptr, nullptr));
    s.loopEnd = 2;
    const Words words = blockWords(s);
    ASSERT_EQ(words.size(), 8 + (file.size() + 3) / 4);

    OTSampleData back;
    EXPECT_EQ(readWords(back, words, false).result, 1);
    ASSERT_EQ(back.length, 4);
    EXPECT_EQ(back.left[2], 9);
    EXPECT_EQ(back.loopEnd, 4);  // the file's frame count replaces the stored loop end
    EXPECT_EQ(back.path, file);

    std::filesystem::remove(file);
    OTSampleData missing;
    EXPECT_EQ(readWords(missing, words, false).result, 0);
    EXPECT_EQ(missing.path, file);
    EXPECT_EQ(missing.length, 0);
    EXPECT_EQ(blockWords(missing), (Words{0xE6D0324A, 1, 0, 0, 0, 2, 0}));

    OTSampleData named;
    named.load(nullptr, nullptr, 0, 44100.0f);
    Words emptyPath = {0xE6D0324A, 1, 4, 0, 0, 4, 0, 5, 0x74706D65, 0x79};
    EXPECT_EQ(readWords(named, emptyPath, false).result, 1);
    EXPECT_EQ(named.left, nullptr);
}

// A signal with rising zero crossings at 3 and 7 (frame 2 and 6 negative, 3 and 7 positive).
void fillCrossings(OTSampleData& s)
{
    short frames[10] = {5, 4, -3, 2, 1, 0, -1, 6, 7, 8};
    s.load(frames, nullptr, 10, 44100.0f);
}

TEST_F(SampleDataTest, LoopPointsSnapToRisingZeroCrossings)
{
    OTSampleData s;
    fillCrossings(s);
    EXPECT_EQ(s.firstZeroCross, 3);
    s.loopStart = 0;
    s.loopEnd = 9;
    s.nextZero(true, -1);
    EXPECT_EQ(s.loopStart, 3);
    s.nextZero(true, -1);
    EXPECT_EQ(s.loopStart, 7);
    s.nextZero(true, -1);  // no crossing after 7
    EXPECT_EQ(s.loopStart, 7);

    s.loopStart = 4;
    s.loopEnd = 6;
    s.nextZero(true, 3);  // 7 would pass the loop end
    EXPECT_EQ(s.loopStart, 4);
    s.nextZero(false, -1);
    EXPECT_EQ(s.loopEnd, 7);

    s.loopStart = 0;
    s.loopEnd = 9;
    s.prevZero(false, -1);  // down to the last negative frame before the crossing at 7
    EXPECT_EQ(s.loopEnd, 6);
    s.prevZero(false, 5);
    EXPECT_EQ(s.loopEnd, 2);
    s.loopStart = 2;
    s.loopEnd = 9;
    s.prevZero(false, 3);  // would reach the loop start
    EXPECT_EQ(s.loopEnd, 9);
    s.prevZero(true, 100);
    EXPECT_EQ(s.loopStart, 6);

    s.setLoop(0, 4);
    EXPECT_EQ(s.loopStart, 3);
    EXPECT_EQ(s.loopEnd, 7);

    // The limits themselves: a start may not reach the end, an end may sit one past the start,
    // a start found at the end's own crossing takes the frame before it.
    struct Step
    {
        const char* what;
        int start, end;
        bool movesStart, next;
        int origin;
        int wantStart, wantEnd;
    };
    const Step steps[] = {
        {"next start onto the end", 4, 7, true, true, 3, 4, 7},
        {"next end one past the start", 2, 5, false, true, 1, 2, 3},
        {"previous start at the end's crossing", 0, 7, true, false, 8, 6, 7},
    };
    for (const Step& step : steps) {
        s.loopStart = step.start;
        s.loopEnd = step.end;
        if (step.next)
            s.nextZero(step.movesStart, step.origin);
        else
            s.prevZero(step.movesStart, step.origin);
        EXPECT_EQ(s.loopStart, step.wantStart) << step.what;
        EXPECT_EQ(s.loopEnd, step.wantEnd) << step.what;
    }
    // A crossing at frame 2 is the lowest a backward search reaches.
    OTSampleData early;
    short frames[4] = {3, -1, 2, 5};
    early.load(frames, nullptr, 4, 44100.0f);
    early.loopStart = 0;
    early.loopEnd = 3;
    early.prevZero(true, 2);
    EXPECT_EQ(early.loopStart, 1);
    // And the last frame is the highest a forward search reaches.
    short late[4] = {-1, -1, -1, 2};
    early.load(late, nullptr, 4, 44100.0f);
    early.loopStart = 0;
    early.loopEnd = 4;
    early.nextZero(true, 2);
    EXPECT_EQ(early.loopStart, 3);
}

TEST_F(SampleDataTest, LevelOperations)
{
    OTSampleData s;
    short l[4] = {16384, -8192, 100, 0};
    short r[4] = {-16384, 4096, 0, 1};
    s.load(l, r, 4, 44100.0f);
    EXPECT_EQ(s.getMax(), 16384.0f);
    s.normalize(1.0f);  // about 1.98
    EXPECT_EQ(s.left[0], 32439);
    EXPECT_EQ(s.right[0], -32439);
    EXPECT_EQ(s.left[1], short(-8192 * (32439.33f / 16384.0f)));
    EXPECT_EQ(s.left[4], 16384);  // the guard is not normalised

    s.mult(2.0f);  // clips instead of wrapping, the first guard element included
    EXPECT_EQ(s.left[0], 32767);
    EXPECT_EQ(s.right[0], -32767);
    EXPECT_EQ(s.left[4], 32767);

    // The peak is the louder channel's, whichever it is: a right channel louder than the left
    // is scaled to full scale, not clipped by a factor taken from the left alone.
    OTSampleData rightLouder;
    short quietL[2] = {1000, -500};
    short loudR[2] = {200, -8000};
    rightLouder.load(quietL, loudR, 2, 44100.0f);
    EXPECT_EQ(rightLouder.getMax(), 8000.0f);
    rightLouder.normalize(1.0f);
    EXPECT_EQ(rightLouder.right[1], -32439);
    EXPECT_EQ(rightLouder.left[0], short(1000 * (32439.33f / 8000.0f)));

    OTSampleData silent;
    short zeros[3] = {0, 0, 0};
    silent.load(zeros, nullptr, 3, 44100.0f);
    silent.normalize(1.0f);
    EXPECT_EQ(silent.left[0], 0);
    OTSampleData none;
    EXPECT_EQ(none.getMax(), 0.0f);
    none.normalize(1.0f);
    none.mult(3.0f);
}

TEST_F(SampleDataTest, CrossfadeLeadsTheLoopEndIntoTheLoopStart)
{
    std::vector<short> ramp(20);
    for (int i = 0; i < 20; ++i)
        ramp[size_t(i)] = short(100 * i);
    OTSampleData s;
    s.load(ramp.data(), ramp.data(), 20, 44100.0f);
    s.name = "pad";
    s.loopStart = 8;
    s.loopEnd = 16;
    RecordedNotices notices;
    s.xfade(4, 0);
    EXPECT_TRUE(notices.requests.empty());
    // Frames 12..15 (1200..1500) fade by 0, 1/4, 1/2 and 3/4 into frames 4..7 (400..700):
    // 1200, 1300 x 3/4 + 500 / 4, 1400 / 2 + 600 / 2, 1500 / 4 + 700 x 3/4.
    const short faded[4] = {1200, 1100, 1000, 900};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.left[12 + i], faded[i]) << i;
        EXPECT_EQ(s.right[12 + i], faded[i]) << i;
    }
    EXPECT_EQ(s.left[11], 1100);
    EXPECT_EQ(s.left[16], 1600);

    // Loops too short to fade are reported with their numbers and left alone.
    s.loopStart = 2;
    s.xfade(4, 0);
    s.loopStart = 14;
    s.xfade(4, 0);
    s.loopStart = 8;
    s.loopEnd = 21;
    s.xfade(4, 0);
    const auto texts = noticeTexts(notices);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "xfade problem: loops: 2, loope :16 xfadesize 4 samplesize:20 name:pad");
    EXPECT_EQ(texts[2], "xfade problem: loops: 8, loope :21 xfadesize 4 samplesize:20 name:pad");
    EXPECT_EQ(s.left[4], 400);

    // A loop that just allows the size: start = size, loop length = size, end = the last frame
    // + 1. Frames 4..7 (400..700) fade into frames 0..3 (0..300): each becomes 400.
    OTSampleData tight;
    tight.load(ramp.data(), nullptr, 8, 44100.0f);
    tight.loopStart = 4;
    tight.loopEnd = 8;
    tight.xfade(4, 0);
    EXPECT_EQ(noticeTexts(notices).size(), 3u);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(tight.left[i], 400) << i;
}

TEST_F(SampleDataTest, CuttingKeepsTheLoopInsideAndNeverGoesNegative)
{
    std::vector<short> ramp(10);
    for (int i = 0; i < 10; ++i)
        ramp[size_t(i)] = short(i + 1);
    OTSampleData s;
    s.load(ramp.data(), ramp.data(), 10, 32000.0f);
    s.name = "cut";
    s.loopStart = 2;
    s.loopEnd = 9;
    s.cutEnd(3);
    EXPECT_EQ(s.length, 7);
    EXPECT_EQ(s.lengthFloat, 7.0f);
    EXPECT_EQ(s.loopEnd, 7);
    s.cutStart(2);
    ASSERT_EQ(s.length, 5);
    EXPECT_EQ(s.left[0], 3);
    EXPECT_EQ(s.right[4], 7);
    EXPECT_EQ(s.left[5], 3);  // the guard copy of the new first frame
    EXPECT_EQ(s.sampleRate, 32000.0f);
    EXPECT_EQ(s.name, "cut");
    EXPECT_EQ(s.loopStart, 2);

    s.cutEnd(50);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.loopEnd, 0);
    s.load(ramp.data(), nullptr, 10, 44100.0f);
    s.cutStart(10);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.getMax(), 0.0f);
    s.load(ramp.data(), nullptr, 10, 44100.0f);
    s.cutStart(99);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.name, "cut");
}

TEST_F(SampleDataTest, MemoryLoaderCallsBackAndReplacementWaitsForTheReader)
{
    OTSampleData s;
    int calls = 0;
    s.changedCallbackData = &calls;
    s.changedCallback = [](OTSampleData* data, void* user) {
        ++*static_cast<int*>(user);
        EXPECT_TRUE(data->loading.load());
        EXPECT_EQ(data->length, 2);
    };
    short frames[2] = {-1, 1};
    s.load(frames, nullptr, 2, 44100.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.loading.load());
    EXPECT_EQ(s.firstZeroCross, 1);
    EXPECT_EQ(s.position, -1.0f);

    // An audio-side reader holds the buffers until the replacing side has waited three times, and
    // notes at each wait what that side had done by then.
    s.inUse = true;
    struct Wait {
        bool loading;
        bool buffers;
    };
    std::vector<Wait> waits;
    const SleepWatch watch([&] {
        waits.push_back({s.loading.load(), s.left != nullptr});
        if (waits.size() == 3)
            s.inUse = false;
    });
    // A wait that no longer goes through nanosleep is seen by no watch: the reader then lets go
    // after a minute, far past the few milliseconds three waits take, and the test fails rather
    // than hangs.
    std::mutex guarding;
    std::condition_variable cleared;
    bool done = false;
    std::atomic<bool> letGo{false};
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(guarding);
        if (!cleared.wait_for(lock, std::chrono::minutes(1), [&done] { return done; })) {
            letGo = true;
            s.inUse = false;
        }
    });
    s.clear();
    {
        const std::lock_guard<std::mutex> lock(guarding);
        done = true;
    }
    cleared.notify_one();
    guard.join();
    EXPECT_FALSE(letGo.load()) << "the replacing side waited without nanosleep";
    // It raised the flag first and kept the buffers for as long as the reader held them.
    ASSERT_EQ(waits.size(), 3u);
    for (const Wait& wait : waits) {
        EXPECT_TRUE(wait.loading);
        EXPECT_TRUE(wait.buffers);
    }
    EXPECT_EQ(s.left, nullptr);
    EXPECT_FALSE(s.loading.load());

    // Loading a file installs its buffers the same way: the flag up, waiting for the reader.
    std::string file = path("held.wav");
    ASSERT_TRUE(writeWav16(file, 1, {-5, 7, 9}));
    waits.clear();
    s.inUse = true;
    const bool loaded = s.load(file.data(), nullptr, nullptr);
    s.inUse = false;  // let go even when the load did not wait
    ASSERT_TRUE(loaded);
    ASSERT_EQ(waits.size(), 3u);
    for (const Wait& wait : waits)
        EXPECT_TRUE(wait.loading);
    EXPECT_FALSE(s.loading.load());
    EXPECT_EQ(s.length, 3);
}

}  // namespace
