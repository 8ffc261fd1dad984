// The compressed-audio decoder on sine files the test encodes itself (FLAC, Ogg Vorbis and MP3
// through libsndfile, multichannel and video through the ffmpeg tool): level, length,
// channel handling, rates, titles and refusals.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "AudioTestFiles.h"
#include "OTLib/audiofile/OTAudioFileDecoder.h"
#include "OTLib/audiofile/OTAudioFiles.h"
#include "avfoundation/OTAudioDecoderMacPlexima.h"
#include "support/TempFolder.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace audiotest;

namespace {

constexpr double kSeconds = 0.5;

struct Codec {
    const char* extension;
    int sfFormat;
    int frameSize;  // samples of one codec frame at the source rate
};

const Codec kCodecs[] = {
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 4608},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2048},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1152},
};

double rmsDb(const float* x, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += double(x[i]) * x[i];
    return 10.0 * std::log10(sum / double(n));
}

// The encoded files are made once for the suite: the ffmpeg tool takes a while to start.
class AudioDecoderTest : public TempFolderTest {
protected:
    static void SetUpTestSuite()
    {
        av_log_set_level(AV_LOG_ERROR);  // the fixtures' codec notes are not the test's news
        suiteFolder = testsupport::makeTempFolder("plexima-decoder");
        // 44.1 kHz stereo carries a title; mono has none and is also written as "Intro".
        for (const Codec& codec : kCodecs) {
            const std::string ext = std::string(".") + codec.extension;
            encode(suiteFolder + "/s44100" + ext, codec, 44100, 2, "Sine Test");
            encode(suiteFolder + "/s48000" + ext, codec, 48000, 2);
            encode(suiteFolder + "/mono" + ext, codec, 44100, 1);
            encode(suiteFolder + "/Intro" + ext, codec, 44100, 1);
            encode(suiteFolder + "/onset" + ext, codec, 44100, 2, nullptr, 0.25);
        }
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        std::filesystem::remove_all(suiteFolder, ignored);
    }

    static std::string encoded(const std::string& name, const Codec& codec)
    {
        return suiteFolder + "/" + name + "." + codec.extension;
    }
    // False, with the reason noted, when this libsndfile cannot write the codec.
    static bool writable(const Codec& codec)
    {
        if (std::filesystem::exists(encoded("s44100", codec)))
            return true;
        std::printf("skipped %s: the installed libsndfile does not write it\n", codec.extension);
        return false;
    }

    // Half a second of 1 kHz at 0.5 on the left, 1.5 kHz at 0.25 on the right (mono: the
    // left), silent for its first `silence` seconds.
    static void encode(const std::string& file, const Codec& codec, int rate, int channels,
                       const char* title = nullptr, double silence = 0.0)
    {
        SF_INFO info{};
        info.channels = channels;
        info.samplerate = rate;
        info.format = codec.sfFormat;
        SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
        if (!f)
            return;
        if (title)
            sf_set_string(f, SF_STR_TITLE, title);
        double bestQuality = 0.0;
        sf_command(f, SFC_SET_COMPRESSION_LEVEL, &bestQuality, sizeof(bestQuality));
        std::vector<double> frames;
        const int n = int(kSeconds * rate);
        for (int i = 0; i < n; ++i) {
            const double gain = i < int(silence * rate) ? 0.0 : 1.0;
            frames.push_back(gain * 0.5 * std::sin(2.0 * M_PI * 1000.0 * i / rate));
            if (channels == 2)
                frames.push_back(gain * 0.25 * std::sin(2.0 * M_PI * 1500.0 * i / rate));
        }
        sf_writef_double(f, frames.data(), n);
        sf_close(f);
    }

    static std::string suiteFolder;
};

std::string AudioDecoderTest::suiteFolder;

struct Delivered {
    uint32_t frames = 0;
    size_t written = 0;
    bool ok = false;
    std::vector<float> left, right;
};

// Decodes through the factory into buffers with room beyond the frame count, pre-set to NaN.
Delivered decode(const std::string& file, float rate, std::string* title = nullptr)
{
    Delivered d;
    OTAudioFiles files;
    d.frames = files.openFile(file.c_str(), title, rate);
    if (!d.frames)
        return d;
    EXPECT_EQ(files.getAudioFile()->sampleRate, uint32_t(rate));
    d.left.assign(d.frames + 10000, std::numeric_limits<float>::quiet_NaN());
    d.right = d.left;
    float* buffers[] = {d.left.data(), d.right.data()};
    d.ok = files.getAudioFile()->getData(buffers);
    while (d.written < d.left.size() && !std::isnan(d.left[d.written]))
        ++d.written;
    EXPECT_FALSE(files.getAudioFile()->getData(buffers));  // the reader is gone
    return d;
}

TEST_F(AudioDecoderTest, SinesDecodeAtTheirLevelAndLengthAtBothRates)
{
    for (int sourceRate : {44100, 48000}) {
        for (const Codec& codec : kCodecs) {
            if (!writable(codec))
                continue;
            const std::string file = encoded("s" + std::to_string(sourceRate), codec);
            for (float rate : {44100.0f, 48000.0f}) {
                SCOPED_TRACE(file + " at " + std::to_string(int(rate)));
                const Delivered d = decode(file, rate);
                const double expected = kSeconds * rate;
                const double tolerance = codec.frameSize * rate / sourceRate;
                EXPECT_NEAR(double(d.frames), expected, tolerance);
                ASSERT_TRUE(d.ok);
                EXPECT_NEAR(double(d.written), expected, tolerance);
                EXPECT_LE(d.written, size_t(d.frames));
                // Level over the middle, away from the codec's edges.
                const size_t from = size_t(0.1 * rate), count = size_t(0.3 * rate);
                EXPECT_NEAR(rmsDb(d.left.data() + from, count), 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.5);
                EXPECT_NEAR(rmsDb(d.right.data() + from, count), 20.0 * std::log10(0.25 / std::sqrt(2.0)), 0.5);
            }
        }
    }
}

// The encoder's priming (stamped before time 0) is dropped: the tone starts where it does in
// the source, at both rates.
TEST_F(AudioDecoderTest, TheToneStartsWhereItStartsInTheSource)
{
    for (const Codec& codec : kCodecs) {
        if (!writable(codec))
            continue;
        for (float rate : {44100.0f, 48000.0f}) {
            SCOPED_TRACE(std::string(codec.extension) + " at " + std::to_string(int(rate)));
            const Delivered d = decode(encoded("onset", codec), rate);
            ASSERT_TRUE(d.ok);
            size_t onset = 0;
            while (onset < d.written && std::fabs(d.left[onset]) < 0.2f)
                ++onset;
            EXPECT_NEAR(double(onset), 0.25 * rate, 32.0);
        }
    }
}

TEST_F(AudioDecoderTest, MonoBecomesTwoEqualChannelsAtFullLevel)
{
    for (const Codec& codec : kCodecs) {
        if (!writable(codec))
            continue;
        const std::string file = encoded("mono", codec);
        SCOPED_TRACE(file);
        const Delivered d = decode(file, 44100.0f);
        ASSERT_TRUE(d.ok);
        for (size_t i = 0; i < d.written; ++i)
            ASSERT_EQ(d.left[i], d.right[i]) << i;
        EXPECT_NEAR(rmsDb(d.left.data() + 4410, 13230), 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.5);
    }
}

TEST_F(AudioDecoderTest, MoreThanTwoChannelsAreMixedDownToTwo)
{
    if (!haveTool("ffmpeg"))
        GTEST_SKIP() << "the ffmpeg tool is not installed";
    const std::string file = path("six.flac");
    ASSERT_EQ(runTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                       "sine=frequency=1000:sample_rate=44100:duration=0.3", "-af",
                       "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0", "-c:a", "flac", file}),
              0);
    const Delivered d = decode(file, 44100.0f);
    ASSERT_TRUE(d.ok);
    EXPECT_NEAR(double(d.written), 0.3 * 44100, 4608);
    EXPECT_GT(rmsDb(d.left.data() + 2000, 8000), -40.0);
    EXPECT_GT(rmsDb(d.right.data() + 2000, 8000), -40.0);
}

// The frame count is the duration at the asked rate, rounded to the nearest frame: 24001
// frames at 48 kHz are 22050.92 at 44.1 kHz and 24001 at 48 kHz.
TEST_F(AudioDecoderTest, TheFrameCountRoundsTheDurationAtTheAskedRate)
{
    if (!writable(kCodecs[0]))
        GTEST_SKIP();
    const std::string file = path("odd.flac");
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = 48000;
    info.format = kCodecs[0].sfFormat;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    const std::vector<double> silence(24001, 0.0);
    sf_writef_double(f, silence.data(), 24001);
    sf_close(f);
    OTAudioFileDecoder decoder;
    EXPECT_EQ(decoder.openFile(file.c_str(), nullptr, 44100.0f), 22051u);
    EXPECT_EQ(decoder.openFile(file.c_str(), nullptr, 48000.0f), 24001u);
}

TEST_F(AudioDecoderTest, TitleFromMetadataElseFromTheFileName)
{
    for (const Codec& codec : kCodecs) {
        if (!writable(codec))
            continue;
        SCOPED_TRACE(codec.extension);
        const std::string titled = encoded("s44100", codec);
        const std::string plain = encoded("Intro", codec);
        std::string title;
        OTAudioDecoderMacPlexima decoder;
        EXPECT_GT(decoder.openFromFile(titled.c_str(), &title, 44100.0f), 0u);
        EXPECT_EQ(title, "Sine Test");
        title.clear();
        EXPECT_GT(decoder.openFromFile(plain.c_str(), &title, 44100.0f), 0u);
        EXPECT_EQ(title, "Intro");
        // A title the caller already holds stays when the file has none; without a string
        // nothing is read.
        title = "kept";
        EXPECT_GT(decoder.openFromFile(plain.c_str(), &title, 44100.0f), 0u);
        EXPECT_EQ(title, "kept");
        EXPECT_GT(decoder.openFromFile(titled.c_str(), nullptr, 44100.0f), 0u);
        EXPECT_EQ(decoder.numChannels(), 2);
        EXPECT_GT(decoder.openFromFile(encoded("mono", codec).c_str(), &title, 44100.0f), 0u);
        EXPECT_EQ(title, "kept");
    }
}

TEST_F(AudioDecoderTest, OnlyLocalFilesWithAudioOpen)
{
    if (!writable(kCodecs[0]))
        GTEST_SKIP();
    const std::string flac = encoded("s44100", kCodecs[0]);
    Bytes text;
    putText(text, "no audio in here at all");
    writeBytes(path("text.ogg"), text);
    const bool haveVideo = haveTool("ffmpeg") && runTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "color=c=black:s=16x16:d=0.2", "-c:v", "mpeg4", path("video.mkv")}) == 0;
    OTAudioFileDecoder decoder;
    const std::string urls[] = {path("missing.mp3"), "not a file", "http://127.0.0.1:9/a.mp3",
                                "https://example.invalid/a.ogg", path("text.ogg"), "file:" + path("missing.flac"),
                                folder};
    for (const std::string& url : urls)
        EXPECT_EQ(decoder.openFile(url.c_str(), nullptr, 44100.0f), 0u) << url;
    if (haveVideo) {
        EXPECT_EQ(decoder.openFile(path("video.mkv").c_str(), nullptr, 44100.0f), 0u);
    }
    EXPECT_EQ(decoder.openFile(nullptr, nullptr, 44100.0f), 0u);
    EXPECT_EQ(decoder.openFile(flac.c_str(), nullptr, 0.0f), 0u);
    EXPECT_EQ(decoder.openFile(flac.c_str(), nullptr, std::numeric_limits<float>::quiet_NaN()), 0u);
    float l = 0, r = 0;
    float* buffers[] = {&l, &r};
    EXPECT_FALSE(decoder.getData(buffers));
    // A "file:" text names a local file.
    EXPECT_NEAR(double(decoder.openFile(("file:" + flac).c_str(), nullptr, 44100.0f)), 22050.0, 4608.0);
    float* none[] = {nullptr, nullptr};
    EXPECT_FALSE(decoder.getData(none));
}

// Whatever the stack held before an opening is not taken for a channel layout: here it holds
// words that read as a custom layout whose map is a wild pointer, the worst it can hold.
[[gnu::noinline]] void fillTheStackWith(std::uint32_t word)
{
    volatile std::uint32_t words[16384];
    for (volatile std::uint32_t& w : words)
        w = word;
}

TEST_F(AudioDecoderTest, AnOpeningReadsNothingTheStackHeldBefore)
{
    for (const Codec& codec : kCodecs) {
        if (!writable(codec))
            continue;
        const std::string file = encoded("s44100", codec);
        for (std::uint32_t word : {2u, 0x02020202u}) {
            SCOPED_TRACE(file);
            fillTheStackWith(word);
            OTAudioFileDecoder decoder;
            EXPECT_NEAR(double(decoder.openFile(file.c_str(), nullptr, 44100.0f)), kSeconds * 44100.0,
                        double(codec.frameSize));
        }
    }
}

// The callers read a compressed file's fields as they read a WAV's: two channels of 32-bit
// floats, format code 12, at 44100 Hz until a file is opened.
TEST(AudioFileDecoderFields, AFreshDecoderObjectDescribesStereoFloat)
{
    const OTAudioFileDecoder decoder;
    EXPECT_EQ(decoder.sampleRate, 44100u);
    EXPECT_EQ(decoder.numChannels, 2u);
    EXPECT_EQ(decoder.formatCode, 12u);
    EXPECT_EQ(decoder.bitsPerSample, 32u);
    EXPECT_EQ(decoder.fileKind, 0u);
    EXPECT_EQ(decoder.bigEndian, 0u);
    EXPECT_EQ(decoder.numFrames, 0u);
    EXPECT_EQ(decoder.file, nullptr);
}

}  // namespace
