// The older reader and writer: result codes, refused rates and depths, block reads with
// progress reports, streaming reads, and the sample count limited by the file.

#include <cmath>
#include <cstring>
#include <utility>

#include "AudioTestFiles.h"
#include "OTLib/audiofile/OTAudiofile.h"

using namespace audiotest;

namespace {

class AudioLegacyFileTest : public TempFolderTest {
protected:
    int open(OTAudiofile& file, const std::string& name)
    {
        std::string p = path(name);
        return file.openafread(p.data());
    }
    int openBytes(OTAudiofile& file, const std::string& name, const Bytes& bytes)
    {
        writeBytes(path(name), bytes);
        return open(file, name);
    }
};

const uint8_t kRate48000[10] = {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
const uint8_t kRate32000[10] = {0x40, 0x0D, 0xFA, 0x00, 0, 0, 0, 0, 0, 0};

TEST_F(AudioLegacyFileTest, OpenResultCodes)
{
    OTAudiofile file(44100);
    EXPECT_EQ(file.openafread(nullptr), 3);
    char empty[] = "";
    char one[] = "a";
    EXPECT_EQ(file.openafread(empty), 3);
    EXPECT_EQ(file.openafread(one), 3);
    EXPECT_EQ(open(file, "missing.wav"), 3);

    Bytes text;
    putText(text, "just some text, no audio");
    Bytes aifc = aiffFile(2, 1, 16, Bytes(4), "NONE");
    Bytes notComm = aiffFile(1, 1, 16, Bytes(2));
    {
        Bytes chunk;
        putText(chunk, "NAME");
        putBE(chunk, 2, 4);
        putText(chunk, "ab");
        notComm.insert(notComm.begin() + 12, chunk.begin(), chunk.end());
    }
    Bytes noData = wavFile(1, 1, 44100, 2, 16, {});
    noData.resize(36);
    struct Row {
        const char* name;
        Bytes bytes;
        int result;
    };
    const Row rows[] = {
        {"text.wav", text, 2},
        {"float.wav", wavFile(3, 1, 44100, 4, 32, Bytes(8)), 2},
        {"eight.wav", wavFile(1, 1, 44100, 1, 8, Bytes(8)), 2},
        {"three.wav", wavFile(1, 3, 44100, 6, 16, Bytes(12)), 2},
        {"mismatch.wav", wavFile(1, 1, 44100, 4, 16, Bytes(8)), 2},
        {"nodata.wav", noData, 0},
        {"aifc.aif", aifc, 0},
        {"notcomm.aif", notComm, 0},
        {"rate32000.aif", aiffFile(1, 1, 16, Bytes(2), nullptr, kRate32000), 2},
        {"bits8.aif", aiffFile(1, 1, 8, Bytes(2)), 2},
        {"four.aif", aiffFile(4, 1, 16, Bytes(8)), 0},
        {"stereo48k.aif", aiffFile(2, 1, 16, Bytes{0x40, 0x00, 0xC0, 0x00}, nullptr, kRate48000), 1},
        {"mono.wav", wavFile(1, 1, 22050, 2, 16, Bytes(8)), 1},
        {"stereo24.wav", wavFile(1, 2, 96000, 6, 24, Bytes(12)), 1},
    };
    for (const Row& row : rows) {
        OTAudiofile f(44100);
        EXPECT_EQ(openBytes(f, row.name, row.bytes), row.result) << row.name;
        if (row.result != 1) {
            EXPECT_EQ(f.getformat(), OTAudiofile::kNoFormat) << row.name;
            EXPECT_EQ(f.getnumsamples(), 0) << row.name;
        }
    }
    OTAudiofile aiff(44100);
    ASSERT_EQ(open(aiff, "stereo48k.aif"), 1);
    EXPECT_EQ(aiff.getsrate(), 48000);
    EXPECT_EQ(aiff.getnumchan(), 2);
    EXPECT_EQ(aiff.getformat(), OTAudiofile::kAiff);
    float left = 0, right = 0;
    ASSERT_EQ(aiff.readfloat(&left, &right), 1);
    EXPECT_EQ(left, 0.5f);
    EXPECT_EQ(right, -0.5f);

    OTAudiofile wav(44100);
    ASSERT_EQ(open(wav, "stereo24.wav"), 1);
    EXPECT_EQ(wav.getsrate(), 96000);
    EXPECT_EQ(wav.getbitrate(), 24);
    EXPECT_EQ(wav.getnumsamples(), 2);
    EXPECT_EQ(wav.setreadfunction(), 6);
}

// The five rates the older reader knows, by their extended-float bytes 1 to 3; a byte off in
// either place is refused.
TEST_F(AudioLegacyFileTest, AiffRatesFromTheirExtendedBytes)
{
    const struct
    {
        uint8_t exponent, high, low;
        int rate;
    } rows[] = {
        {0x0E, 0xAC, 0x44, 44100}, {0x0E, 0xBB, 0x80, 48000}, {0x0D, 0xAC, 0x44, 22050},
        {0x0F, 0xAC, 0x44, 88200}, {0x0F, 0xBB, 0x80, 96000}, {0x0D, 0xBB, 0x80, 0},
        {0x0E, 0xAC, 0x45, 0},     {0x0F, 0xAB, 0x44, 0},
    };
    for (const auto& row : rows) {
        const uint8_t rate[10] = {0x40, row.exponent, row.high, row.low, 0, 0, 0, 0, 0, 0};
        OTAudiofile f(44100);
        const int result = openBytes(f, "rate.aif", aiffFile(1, 1, 16, Bytes(2), nullptr, rate));
        EXPECT_EQ(result, row.rate ? 1 : 2) << row.rate;
        if (row.rate) {
            EXPECT_EQ(f.getsrate(), row.rate);
        }
    }
    // The field's first byte is not looked at.
    const uint8_t firstByteOff[10] = {0x3F, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
    OTAudiofile f(44100);
    EXPECT_EQ(openBytes(f, "first.aif", aiffFile(1, 1, 16, Bytes(2), nullptr, firstByteOff)), 1);
    EXPECT_EQ(f.getsrate(), 48000);
}

// The older reader finds its chunks by searching the bytes for their identifiers. After a byte
// that breaks a partial match the search goes on with the next byte, so a match that starts on
// the breaking byte is not seen: each file below hides a false identifier that starts that way
// in a chunk of its own ahead of the real one, and is read from the real one.
TEST_F(AudioLegacyFileTest, ChunkSearchResumesAfterTheByteThatBrokeAMatch)
{
    auto chunk = [](const char* id, const Bytes& body) {
        Bytes c;
        putText(c, id);
        putLE(c, body.size(), 4);
        c.insert(c.end(), body.begin(), body.end());
        return c;
    };
    // "f" then a whole fmt chunk of a mono 16-bit file at 8000 Hz.
    Bytes falseFmt;
    putText(falseFmt, "ffmt ");
    for (const auto& [value, size] : {std::pair{16, 4}, {1, 2}, {1, 2}, {8000, 4}, {16000, 4}, {2, 2}, {16, 2}})
        putLE(falseFmt, uint64_t(value), size);
    // "d" then a data chunk of one frame.
    Bytes falseData;
    putText(falseData, "ddata");
    putLE(falseData, 2, 4);
    falseData.push_back(0);
    // "SS" (breaking the match at its third byte) then a sound chunk of no samples.
    Bytes falseSound;
    putText(falseSound, "SSSSND");
    putBE(falseSound, 8, 4);
    putBE(falseSound, 0, 8);

    const Bytes wavSamples{0x00, 0x40, 0x00, 0xC0, 0x00, 0x20, 0x00, 0xE0};
    const Bytes aiffSamples{0x40, 0x00, 0xC0, 0x00, 0x20, 0x00, 0xE0, 0x00};
    Bytes wavFmt = wavFile(1, 1, 22050, 2, 16, wavSamples), wavData = wavFmt;
    const Bytes list1 = chunk("LIST", falseFmt), list2 = chunk("LIST", falseData);
    wavFmt.insert(wavFmt.begin() + 12, list1.begin(), list1.end());  // before "fmt "
    wavData.insert(wavData.begin() + 36, list2.begin(), list2.end());  // before "data"
    Bytes aiff = aiffFile(1, 4, 16, aiffSamples);
    Bytes anno;
    putText(anno, "ANNO");
    putBE(anno, falseSound.size(), 4);
    anno.insert(anno.end(), falseSound.begin(), falseSound.end());
    aiff.insert(aiff.begin() + 38, anno.begin(), anno.end());  // after COMM, before "SSND"

    struct Row {
        const char* name;
        const Bytes& bytes;
        int rate;
    };
    for (const Row& row : {Row{"fmt.wav", wavFmt, 22050}, Row{"data.wav", wavData, 22050}, Row{"ssnd.aif", aiff, 44100}}) {
        SCOPED_TRACE(row.name);
        [&] {
            OTAudiofile file(48000);
            ASSERT_EQ(openBytes(file, row.name, row.bytes), 1);
            EXPECT_EQ(file.getsrate(), row.rate);
            ASSERT_EQ(file.getnumsamples(), 4);
            float l[4] = {}, r[4] = {};
            ASSERT_EQ(file.readfloat(l, r), 1);
            EXPECT_EQ(l[0], 0.5f);
            EXPECT_EQ(l[1], -0.5f);
            EXPECT_EQ(l[3], -0.25f);
        }();
    }
}

// The sound chunk's offset field counts bytes to pass before the first sample: passed 16 at a
// time while more than 16 remain, then one at a time.
TEST_F(AudioLegacyFileTest, SamplesStartAfterTheSoundChunksOffset)
{
    for (const uint32_t offset : {3u, 16u, 17u, 40u}) {
        SCOPED_TRACE(offset);
        Bytes samples(offset, 0x7F);
        samples.insert(samples.end(), {0x40, 0x00, 0xC0, 0x00});
        Bytes aiff = aiffFile(1, 2, 16, samples);
        for (int i = 0; i < 4; ++i)
            aiff[46 + i] = uint8_t(offset >> (24 - 8 * i));  // after "SSND" and its size
        OTAudiofile file(44100);
        ASSERT_EQ(openBytes(file, "offset.aif", aiff), 1);
        ASSERT_EQ(file.getnumsamples(), 2);
        float l[2] = {}, r[2] = {};
        ASSERT_EQ(file.readfloat(l, r), 1);
        EXPECT_EQ(l[0], 0.5f);
        EXPECT_EQ(l[1], -0.5f);
    }
}

// Of the AIFF channel count and sample size only the low byte counts.
TEST_F(AudioLegacyFileTest, AiffCountsAndSizesByTheirLowByte)
{
    struct Row {
        uint16_t channels, bits;
        int result, wantChannels, wantBits;
    };
    const Row rows[] = {{0x0101, 16, 1, 1, 16}, {0x0302, 16, 1, 2, 16}, {1, 0x0118, 1, 1, 24},
                        {0x0100, 16, 0, 0, 0},  {1, 0x1000, 2, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.channels << " " << row.bits);
        OTAudiofile file(44100);
        const int result = openBytes(file, "low.aif", aiffFile(row.channels, 1, row.bits, Bytes(6)));
        EXPECT_EQ(result, row.result);
        if (result == 1) {
            EXPECT_EQ(file.getnumchan(), row.wantChannels);
            EXPECT_EQ(file.getbitrate(), row.wantBits);
        }
    }
}

TEST_F(AudioLegacyFileTest, SampleConversionAtTheSignBoundaries)
{
    // Mono 16-bit big-endian 7F FF; 24-bit little-endian FF FF 7F and 00 00 80.
    OTAudiofile file(44100);
    ASSERT_EQ(openBytes(file, "m16.aif", aiffFile(1, 2, 16, Bytes{0x7F, 0xFF, 0x80, 0x00})), 1);
    float l[3] = {}, r[3] = {};
    ASSERT_EQ(file.readfloat(l, r), 1);
    EXPECT_EQ(l[0], 32767.0f / 32768.0f);
    EXPECT_EQ(r[0], l[0]);
    EXPECT_EQ(l[1], -1.0f);
    ASSERT_EQ(openBytes(file, "m24.wav", wavFile(1, 1, 44100, 3, 24, Bytes{0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80,
                                                                           0xFF, 0xFF, 0xFF})),
              1);
    ASSERT_EQ(file.readfloat(l, r), 1);
    EXPECT_EQ(l[0], float((8388608.0 - 1.0) / 8388608.0));
    EXPECT_EQ(l[1], -1.0f);
    EXPECT_EQ(l[2], -1.0f / 8388608.0f);
    ASSERT_EQ(openBytes(file, "s24.aif", aiffFile(2, 1, 24, Bytes{0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x01})), 1);
    ASSERT_EQ(file.readfloat(l, r), 1);
    EXPECT_EQ(l[0], float((8388608.0 - 1.0) / 8388608.0));
    EXPECT_EQ(r[0], float(-8388607.0 / 8388608.0));

    // readshort: times 32767, truncated.
    ASSERT_EQ(openBytes(file, "s16.wav", wavFile(1, 2, 44100, 4, 16, Bytes{0x00, 0x40, 0x00, 0xC0})), 1);
    short sl = 0, sr = 0;
    ASSERT_EQ(file.readshort(&sl, &sr), 1);
    EXPECT_EQ(sl, 16383);
    EXPECT_EQ(sr, -16383);
}

struct Progress {
    std::vector<float> calls;
    static void report(float progress, void* user) { static_cast<Progress*>(user)->calls.push_back(progress); }
};

TEST_F(AudioLegacyFileTest, WholeFileReadsInBlocksWithProgress)
{
    // 16-bit stereo of 2.5 blocks: progress 0, 0.4, 0.8.
    Bytes samples;
    for (int i = 0; i < 640 * 2; ++i)
        putLE(samples, uint16_t(i * 11), 2);
    OTAudiofile file(44100);
    ASSERT_EQ(openBytes(file, "p.wav", wavFile(1, 2, 44100, 4, 16, samples)), 1);
    Progress progress;
    file.progressCallback = &Progress::report;
    file.callbackUser = &progress;
    std::vector<float> l(640, 9.0f), r(640, 9.0f);
    ASSERT_EQ(file.readfloat(l.data(), r.data()), 1);
    EXPECT_EQ(progress.calls, (std::vector<float>{0.0f, 0.4f, 0.8f}));
    EXPECT_EQ(file.blockSize(), 1024);
    EXPECT_EQ(r[639], float(int16_t(1279 * 11)) / 32768.0f);

    // 24-bit stereo of 16200 bytes: 16 blocks of 972 and one read of 648, 2700 frames.
    Bytes samples24;
    for (int i = 0; i < 2700 * 2; ++i)
        putLE(samples24, uint32_t(i * 1553) & 0xFFFFFF, 3);
    ASSERT_EQ(openBytes(file, "p24.wav", wavFile(1, 2, 44100, 6, 24, samples24)), 1);
    progress.calls.clear();
    std::vector<float> l24(2700), r24(2700);
    ASSERT_EQ(file.readfloat(l24.data(), r24.data()), 1);
    EXPECT_EQ(file.blockSize(), 972);
    ASSERT_EQ(progress.calls.size(), 17u);
    EXPECT_FLOAT_EQ(progress.calls[16], 16.0f * 972.0f / 16200.0f);
    const uint32_t last = uint32_t(5399 * 1553) & 0xFFFFFF;
    EXPECT_EQ(r24[2699], float(double(int32_t(last << 8) >> 8) / 8388608.0));

    // Without user data no reports are made.
    ASSERT_EQ(open(file, "p.wav"), 1);
    file.callbackUser = nullptr;
    progress.calls.clear();
    ASSERT_EQ(file.readfloat(l.data(), r.data()), 1);
    EXPECT_TRUE(progress.calls.empty());
}

TEST_F(AudioLegacyFileTest, StreamingReadsAndEmptyFiles)
{
    Bytes samples;
    for (int i = 0; i < 300; ++i)
        putBE(samples, uint16_t(i * 100), 2);
    OTAudiofile file(44100);
    ASSERT_EQ(openBytes(file, "stream.aif", aiffFile(1, 300, 16, samples)), 1);
    float l[200], r[200];
    ASSERT_EQ(file.readfloat(l, r, 200), 1);
    EXPECT_EQ(l[199], float(int16_t(199 * 100)) / 32768.0f);
    ASSERT_EQ(file.readfloat(l, r, 100), 1);
    EXPECT_EQ(l[0], float(int16_t(200 * 100)) / 32768.0f);
    EXPECT_EQ(l[99], float(int16_t(299 * 100)) / 32768.0f);
    EXPECT_EQ(file.readfloat(l, r, 1), 0);  // past the end

    // A sample count of 0 opens but reads nothing; a closed object reads nothing.
    ASSERT_EQ(openBytes(file, "zero.wav", wavFile(1, 1, 44100, 2, 16, {})), 1);
    EXPECT_EQ(file.readfloat(l, r), 0);
    file.close();
    EXPECT_EQ(file.readfloat(l, r), 0);
    EXPECT_EQ(file.getformat(), OTAudiofile::kNoFormat);
    EXPECT_EQ(file.getsrate(), 44100);
}

// A header that claims more samples than the file holds: the count shrinks to the frames
// present, so a caller sizing buffers by it allocates nothing beyond the file.
TEST_F(AudioLegacyFileTest, SampleCountIsLimitedByTheFile)
{
    Bytes wav = wavFile(1, 2, 44100, 4, 16, Bytes(40));
    wav[40] = wav[41] = wav[42] = 0xFF;
    wav[43] = 0x7F;
    OTAudiofile file(44100);
    ASSERT_EQ(openBytes(file, "big.wav", wav), 1);
    EXPECT_EQ(file.getnumsamples(), 10);
    Bytes aif = aiffFile(2, 0xFFFFFFF0u, 24, Bytes(60));
    ASSERT_EQ(openBytes(file, "big.aif", aif), 1);
    EXPECT_EQ(file.getnumsamples(), 10);
    float l[10], r[10];
    EXPECT_EQ(file.readfloat(l, r), 1);
    // An odd byte over whole frames is not a frame.
    Bytes odd = wavFile(1, 1, 44100, 2, 16, Bytes(5));
    ASSERT_EQ(openBytes(file, "odd.wav", odd), 1);
    EXPECT_EQ(file.getnumsamples(), 2);
}

TEST_F(AudioLegacyFileTest, WriterChoosesFormatByLowerCaseF)
{
    float l[] = {0.5f, 1.5f}, r[] = {-0.5f, -1.0f};
    struct Row {
        const char* name;
        int format;
    };
    for (const Row& row : {Row{"a.aif", OTAudiofile::kAiff}, Row{"a.AIF", OTAudiofile::kWave},
                           Row{"a.wav", OTAudiofile::kWave}}) {
        OTAudiofile file(48000);
        ASSERT_EQ(file.openafwrite(path(row.name).c_str()), 1);
        EXPECT_EQ(file.getformat(), row.format);
        ASSERT_EQ(file.writefloat(l, r, 2), 1);
        file.close();
        OTAudiofile back(44100);
        ASSERT_EQ(open(back, row.name), 1) << row.name;
        EXPECT_EQ(back.getformat(), row.format);
        EXPECT_EQ(back.getsrate(), 48000);
        float bl[2], br[2];
        ASSERT_EQ(back.readfloat(bl, br), 1);
        EXPECT_EQ(bl[0], 16383.0f / 32768.0f);
        EXPECT_EQ(br[0], -16383.0f / 32768.0f);
        EXPECT_EQ(bl[1], 32767.0f / 32768.0f);
        EXPECT_EQ(br[1], -32767.0f / 32768.0f);
    }
    // Byte rate at 48000 Hz.
    const Bytes wav = readBytes(path("a.wav"));
    ASSERT_GE(wav.size(), 32u);
    EXPECT_EQ(wav[28] | wav[29] << 8 | wav[30] << 16 | wav[31] << 24, 192000);
    OTAudiofile file(44100);
    EXPECT_EQ(file.openafwrite(path("no/such/folder.wav").c_str()), 0);
}

TEST(AudioLegacyFileRaw, SwapsAndSelectors)
{
    EXPECT_EQ(OTAudiofile::swap4bytes(0x11223344), 0x44332211);
    OTAudiofile file(44100);
    EXPECT_EQ(file.rawreadswapped(nullptr, 3), 0);
    EXPECT_EQ(file.rawwriteswapped(nullptr, 5), 0);
    EXPECT_EQ(file.rawwritedata("abcd", 4), 0);  // no format, no file
    file.setaiffformat();
    EXPECT_EQ(file.setreadfunction(), 1);
    file.setwaveformat();
    EXPECT_EQ(file.setreadfunction(), 0);
}

}  // namespace
