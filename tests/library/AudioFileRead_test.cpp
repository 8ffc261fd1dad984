// The newer readers: all fourteen format codes from files libsndfile writes (and hand-built
// 64-bit integer files), the chunk walks, the factory, and refused or damaged headers.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

#include "AudioTestFiles.h"
#include "OTLib/audiofile/OTAudioFileAIFF.h"
#include "OTLib/audiofile/OTAudioFileDecoder.h"
#include "OTLib/audiofile/OTAudioFileWAV.h"
#include "OTLib/audiofile/OTAudioFiles.h"

using namespace audiotest;

namespace {

// No sample in these tests has this value (the largest magnitude is 1.5), so a slot that still
// holds it was not written by the reader.
constexpr float kUntouched = -7.0f;

// With 0 frames, ok stays false because getData is not called; a test that cares about the
// difference has to look at frames first.
struct Decoded {
    uint32_t frames = 0;
    bool ok = false;
    std::vector<float> left, right;
};

// Opens through the factory and reads the data into buffers pre-set to kUntouched.
Decoded readThroughFactory(OTAudioFiles& files, const std::string& path, size_t room = 0)
{
    // The room argument asks for buffers longer than the file needs. The extra slots keep
    // kUntouched, which lets a caller see a write past the last frame: 1621 slots for 1620 frames
    // leave one to check.
    Decoded d;
    d.frames = files.openFile(path.c_str(), nullptr, 44100.0f);
    d.left.assign(std::max<size_t>(room, d.frames), kUntouched);
    d.right.assign(d.left.size(), kUntouched);
    float* buffers[] = {d.left.data(), d.right.data()};
    if (d.frames)
        d.ok = files.getAudioFile()->getData(buffers);
    return d;
}

enum class Values { Int8, Int16, Int24, Int32, Float, Double };

// The code and bigEndian members are what the reader must report after opening. sfFormat is used
// only to write the file through libsndfile.
struct FormatCase {
    const char* name;
    int sfFormat;
    int channels;
    uint32_t code;
    Values values;
    uint32_t bigEndian;
};

// Sample values at the sign boundaries of each width, as the file holds them, and what a
// reader must deliver for them.
void boundaryValues(Values kind, std::vector<int>& ints, std::vector<double>& reals, std::vector<float>& expected)
{
    // libsndfile takes integers of any width in the top bits of a 32-bit int, hence the factor
    // 2^(32 - bits). The reader must deliver v / 2^(bits - 1): for 16 bits, -32768 is passed as
    // -32768 * 65536 = INT32_MIN and expected as -1.0, while 32767 becomes 32767/32768.
    auto fromInts = [&](std::initializer_list<int64_t> raw, int bits) {
        for (int64_t v : raw) {
            ints.push_back(int(v * (int64_t(1) << (32 - bits))));
            expected.push_back(float(double(v) / double(int64_t(1) << (bits - 1))));
        }
    };
    switch (kind) {
    case Values::Int8: fromInts({127, -128, 1, -1, 0, 64}, 8); break;
    case Values::Int16: fromInts({32767, -32768, 1, -1, 0, 16384}, 16); break;
    case Values::Int24: fromInts({0x7FFFFF, -0x800000, 1, -1, 0, 0x400000}, 24); break;
    // INT32_MAX / 2^31 lies closer to 1 than float can resolve, so the expected value rounds to
    // exactly 1.0.
    case Values::Int32: fromInts({INT32_MAX, INT32_MIN, 1, -1, 0, 1 << 30}, 32); break;
    case Values::Float:
    case Values::Double:
        // 1.5 shows that float files are not clipped on reading, and 0.1 that a double is rounded
        // to the nearest float.
        for (double v : {1.0, -1.0, 0.5, -0.25, 0.1, 1.5}) {
            reals.push_back(v);
            expected.push_back(float(v));
        }
        break;
    }
}

class AudioFileReadTest : public TempFolderTest {};

TEST_F(AudioFileReadTest, EveryFormatLibsndfileWritesReadsWithExactBoundaryValues)
{
    // Mono codes run from 1 and stereo codes from 8 in the same order of sample types. Codes 6 and
    // 13, the 64-bit integers, are absent here and have their own test below. The last row is an
    // AIFF file with little-endian samples, so its bigEndian is 0 despite the format.
    const FormatCase cases[] = {
        {"u8m.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 1, Values::Int8, 0},
        {"16m.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 2, Values::Int16, 0},
        {"24m.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 3, Values::Int24, 0},
        {"32m.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 4, Values::Int32, 0},
        {"fm.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 5, Values::Float, 0},
        {"dm.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 7, Values::Double, 0},
        {"u8s.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 8, Values::Int8, 0},
        {"16s.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 9, Values::Int16, 0},
        {"24s.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 10, Values::Int24, 0},
        {"32s.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 11, Values::Int32, 0},
        {"fs.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 12, Values::Float, 0},
        {"ds.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 14, Values::Double, 0},
        {"s8m.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 1, Values::Int8, 1},
        {"16m.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 2, Values::Int16, 1},
        {"24m.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 3, Values::Int24, 1},
        {"32m.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 1, 4, Values::Int32, 1},
        {"fm.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1, 5, Values::Float, 1},
        {"dm.aif", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE, 1, 7, Values::Double, 1},
        {"s8s.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 2, 8, Values::Int8, 1},
        {"16s.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 9, Values::Int16, 1},
        {"24s.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 10, Values::Int24, 1},
        {"32s.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 2, 11, Values::Int32, 1},
        {"fs.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 12, Values::Float, 1},
        {"ds.aif", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE, 2, 14, Values::Double, 1},
        {"sowt.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, 9, Values::Int16, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> ints;
        std::vector<double> reals;
        std::vector<float> expected;
        boundaryValues(c.values, ints, reals, expected);
        const size_t frames = expected.size();
        // Stereo files carry the values forwards on the left and backwards on the right.
        std::vector<int> interleavedInts;
        std::vector<double> interleavedReals;
        for (size_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch) {
                // Opposite directions make swapped channels or a shift by one frame visible, for
                // example 32767 on the left against 16384 on the right in the first 16-bit frame.
                const size_t at = ch == 0 ? i : frames - 1 - i;
                // boundaryValues fills just one of the two vectors, so an empty ints means that
                // the case holds real numbers.
                if (ints.empty())
                    interleavedReals.push_back(reals[at]);
                else
                    interleavedInts.push_back(ints[at]);
            }
        const std::string file = path(c.name);
        ASSERT_TRUE(ints.empty() ? sndWrite(file, c.sfFormat, c.channels, 48000, interleavedReals)
                                 : sndWrite(file, c.sfFormat, c.channels, 48000, interleavedInts));

        OTAudioFiles files;
        const Decoded d = readThroughFactory(files, file);
        ASSERT_EQ(d.frames, frames);
        ASSERT_TRUE(d.ok);
        const OTAudioFileBase& f = *files.getAudioFile();
        EXPECT_EQ(f.formatCode, c.code);
        EXPECT_EQ(f.numChannels, uint32_t(c.channels));
        EXPECT_EQ(f.sampleRate, 48000u);
        EXPECT_EQ(f.bigEndian, c.bigEndian);
        const SndRead reference = sndRead(file);
        ASSERT_TRUE(reference.ok);
        for (size_t i = 0; i < frames; ++i) {
            // A mono file must fill both buffers with the same samples.
            const float right = c.channels == 1 ? expected[i] : expected[frames - 1 - i];
            EXPECT_EQ(d.left[i], expected[i]) << i;
            EXPECT_EQ(d.right[i], right) << i;
            // Our values are held to exact equality above; this second check is against
            // libsndfile's own reading and allows float rounding.
            EXPECT_FLOAT_EQ(d.left[i], reference.samples[i * size_t(c.channels)]) << i;
            EXPECT_FLOAT_EQ(d.right[i], reference.samples[i * size_t(c.channels) + size_t(c.channels) - 1]) << i;
        }
    }
}

// 64-bit integer samples: no common writer makes them, so the files are built here.
TEST_F(AudioFileReadTest, SixtyFourBitIntegerCodesConvertAsSignedFullScale)
{
    // INT64_MAX / 2^63 rounds to 1.0 in float. The -1 gives -2^-63, which float holds exactly, so
    // a reader that drops the low bits of the sample would return 0 here and fail.
    const int64_t values[] = {INT64_MAX, INT64_MIN, int64_t(1) << 62, -(int64_t(1) << 62), -1, 0};
    const float expected[] = {1.0f, -1.0f, 0.5f, -0.5f, -0x1p-63f, 0.0f};
    for (int channels : {1, 2}) {
        Bytes le, be;
        for (size_t i = 0; i < 6; ++i)
            for (int ch = 0; ch < channels; ++ch) {
                const auto v = uint64_t(values[ch == 0 ? i : 5 - i]);
                putLE(le, v, 8);
                putBE(be, v, 8);
            }
        const std::string wav = path("i64-" + std::to_string(channels) + ".wav");
        const std::string aif = path("i64-" + std::to_string(channels) + ".aif");
        // After the format tag come channels, rate, bytes per frame, bits and the samples. A
        // 64-bit frame takes 8 bytes per channel.
        writeBytes(wav, wavFile(1, uint16_t(channels), 44100, uint16_t(8 * channels), 64, le));
        writeBytes(aif, aiffFile(uint16_t(channels), 6, 64, be));
        for (const std::string& file : {wav, aif}) {
            SCOPED_TRACE(file);
            OTAudioFiles files;
            const Decoded d = readThroughFactory(files, file);
            ASSERT_EQ(d.frames, 6u);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(files.getAudioFile()->formatCode, channels == 1 ? 6u : 13u);
            for (size_t i = 0; i < 6; ++i) {
                EXPECT_EQ(d.left[i], expected[i]);
                EXPECT_EQ(d.right[i], expected[channels == 1 ? i : 5 - i]);
            }
        }
    }
}

TEST_F(AudioFileReadTest, FactoryChoosesByTheLastCharacter)
{
    struct Row {
        const char* name;
        uint32_t kind;  // file kind of the made object
    };
    const Row rows[] = {{"a.aif", 2}, {"a.AIFF", 2}, {"a.aiff", 2}, {"a.wav", 1},
                        {"a.WAV", 1}, {"a.aifc", 0}, {"a.mp3", 0}, {"a.m4a", 0}};
    OTAudioFiles files;
    for (const Row& row : rows) {
        // None of these files exists, so openFile returns 0 each time, yet the factory must still
        // have made the object that fits the name.
        EXPECT_EQ(files.openFile(path(row.name).c_str(), nullptr, 44100.0f), 0u);
        ASSERT_NE(files.getAudioFile(), nullptr);
        EXPECT_EQ(files.getAudioFile()->fileKind, row.kind) << row.name;
        EXPECT_EQ(files.getAudioFile()->file, nullptr);
    }
    // The decoder object takes the asked rate, truncated.
    files.openFile(path("x.ogg").c_str(), nullptr, 22050.7f);
    EXPECT_EQ(files.getAudioFile()->sampleRate, 22050u);
    // Code 12 is 32-bit float stereo: the decoder object presents its output that way whatever the
    // name it was given.
    EXPECT_EQ(files.getAudioFile()->formatCode, 12u);
    // Null and empty paths keep the object held before.
    OTAudioFileBase* held = files.getAudioFile();
    EXPECT_EQ(files.openFile(nullptr, nullptr, 44100.0f), 0u);
    EXPECT_EQ(files.openFile("", nullptr, 44100.0f), 0u);
    EXPECT_EQ(files.getAudioFile(), held);
    // Writers of the decoder refuse.
    EXPECT_FALSE(held->writeFile(path("w.ogg").c_str(), 1, 44100, 0));
    EXPECT_FALSE(held->writeHeader(1, 44100, 0));
}

// Makes a 16-bit little-endian ramp where the left rises by 7 per frame and the right lies 3000
// lower. Frame 3 holds 21 and -2979. The subtraction wraps in size_t, and the cast to int16_t
// brings the negative value back.
Bytes ramp16(size_t frames, int channels)
{
    Bytes b;
    for (size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            putLE(b, uint16_t(int16_t(i * 7 - ch * 3000)), 2);
    return b;
}

// Inserts at `at` a chunk of odd body size: 5 body bytes and a pad byte, its size in the
// file's byte order.
void insertOddChunk(Bytes& file, size_t at, const char* id, bool bigEndian)
{
    // The size field says 5 while the body takes 6 bytes with its pad, so the file grows by 4 + 4
    // + 6 = 14 bytes. The size in the outer RIFF or FORM header is left as it was.
    Bytes chunk;
    putText(chunk, id);
    if (bigEndian)
        putBE(chunk, 5, 4);
    else
        putLE(chunk, 5, 4);
    putText(chunk, "abcde");
    chunk.push_back(0);
    file.insert(file.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
}

TEST_F(AudioFileReadTest, WavChunkWalk)
{
    // A "LIST" chunk of odd body size between fmt and data.
    Bytes file = wavFile(1, 1, 44100, 2, 16, ramp16(10, 1));
    // Offset 36 is the end of the 12-byte RIFF header and the 24-byte fmt chunk, the place where
    // "data" begins in the file as built.
    insertOddChunk(file, 36, "LIST", false);
    writeBytes(path("list.wav"), file);
    OTAudioFiles files;
    const Decoded d = readThroughFactory(files, path("list.wav"));
    ASSERT_EQ(d.frames, 10u);
    EXPECT_TRUE(d.ok);
    // 14 bytes of chunk and 8 of data header follow offset 36. A walk that ignored the pad byte
    // would look for the next chunk at 49 instead of 50 and miss "data".
    EXPECT_EQ(files.getAudioFile()->dataOffset, 36u + 14u + 8u);
    EXPECT_EQ(d.left[3], 21.0f / 32768.0f);
    EXPECT_EQ(d.right[3], d.left[3]);

    // 16-bit mono, one second; 8-bit mono of 1000 bytes.
    writeBytes(path("second.wav"), wavFile(1, 1, 44100, 2, 16, Bytes(88200, 0)));
    OTAudioFileWAV wav;
    // The rate argument is 0 here, and the reader must still report the 44100 of the header. 88200
    // bytes at 2 per frame give 44100 frames.
    EXPECT_EQ(wav.openFile(path("second.wav").c_str(), nullptr, 0.0f), 44100u);
    EXPECT_EQ(wav.formatCode, 2u);
    EXPECT_EQ(wav.sampleRate, 44100u);
    Bytes bytes8(1000);
    for (size_t i = 0; i < bytes8.size(); ++i)
        bytes8[i] = uint8_t(i);
    writeBytes(path("eight.wav"), wavFile(1, 1, 8000, 1, 8, bytes8));
    const Decoded eight = readThroughFactory(files, path("eight.wav"));
    ASSERT_EQ(eight.frames, 1000u);
    // Unsigned around 128: 0 is -1, 128 is 0, 255 is 127/128.
    EXPECT_EQ(eight.left[0], -1.0f);
    EXPECT_EQ(eight.left[128], 0.0f);
    EXPECT_EQ(eight.left[255], 127.0f / 128.0f);
}

// Headers the WAV reader refuses: 0 frames, and the file closed except where the reader keeps it open.
TEST_F(AudioFileReadTest, WavRefusals)
{
    // Returning 0 frames does not imply a closed file: the rows with format tags 2 and 7 keep the
    // handle, and staysOpen records that.
    struct Row {
        const char* name;
        Bytes bytes;
        bool staysOpen;
    };
    Bytes dataFirst = wavFile(1, 1, 44100, 2, 16, ramp16(4, 1));
    {
        // Move "fmt " (24 bytes at 12) behind the data chunk.
        Bytes fmt(dataFirst.begin() + 12, dataFirst.begin() + 36);
        // The chunk is copied out before the erase and then appended. The data chunk has 8 bytes,
        // an even size, so no pad is needed in front of the moved one.
        dataFirst.erase(dataFirst.begin() + 12, dataFirst.begin() + 36);
        dataFirst.insert(dataFirst.end(), fmt.begin(), fmt.end());
    }
    Bytes truncated = wavFile(1, 2, 44100, 4, 16, ramp16(100, 2));
    // The header still promises 400 data bytes but 397 are left. The reader must refuse the file,
    // not return the frames that are complete.
    truncated.resize(truncated.size() - 3);
    // A chunk whose size wraps a 32-bit walk back to its own start.
    Bytes looping = wavFile(1, 1, 44100, 2, 16, ramp16(4, 1));
    {
        Bytes junk;
        putText(junk, "junk");
        // 0xFFFFFFF4 is 12 below 2^32, so adding it in 32 bits moves a position 12 bytes back. The
        // test can only finish if the walk ends by itself.
        putLE(junk, 0xFFFFFFF4u, 4);
        looping.insert(looping.begin() + 12, junk.begin(), junk.end());
    }
    Bytes oversized = wavFile(1, 1, 44100, 2, 16, ramp16(4, 1));
    // Bytes 40 to 43 are the data size, here raised to 0xFFFFFFFF over 8 real bytes.
    oversized[40] = oversized[41] = oversized[42] = oversized[43] = 0xFF;
    Bytes noData = wavFile(1, 1, 44100, 2, 16, {});
    // Cutting at 36 removes the data chunk with its header. This differs from a data chunk of size
    // 0, which GetDataEdgeCases expects to stay open.
    noData.resize(36);
    // The alignment rows give frame sizes that fit no supported sample: 12 bytes in stereo are 6
    // per sample, 5 in mono are 5, and 0 cannot divide the data size at all.
    const Row rows[] = {
        {"three.wav", wavFile(1, 3, 44100, 6, 16, ramp16(6, 3)), false},
        {"align12.wav", wavFile(1, 2, 44100, 12, 48, Bytes(24)), false},
        {"align5.wav", wavFile(1, 1, 44100, 5, 40, Bytes(10)), false},
        {"align0.wav", wavFile(1, 1, 44100, 0, 16, Bytes(10)), false},
        {"datafirst.wav", dataFirst, false},
        {"truncated.wav", truncated, false},
        {"looping.wav", looping, false},
        {"oversized.wav", oversized, false},
        {"nodata.wav", noData, false},
        {"short.wav", Bytes{'R', 'I', 'F'}, false},
        {"tag2.wav", wavFile(2, 1, 44100, 4, 32, Bytes(8)), true},
        {"tag7.wav", wavFile(7, 2, 44100, 16, 64, Bytes(32)), true},
    };
    for (const Row& row : rows) {
        writeBytes(path(row.name), row.bytes);
        OTAudioFileWAV wav;
        EXPECT_EQ(wav.openFile(path(row.name).c_str(), nullptr, 44100.0f), 0u) << row.name;
        EXPECT_EQ(wav.file != nullptr, row.staysOpen) << row.name;
    }
    OTAudioFileWAV wav;
    EXPECT_EQ(wav.openFile(path("missing.wav").c_str(), nullptr, 44100.0f), 0u);
    EXPECT_EQ(wav.openFile(nullptr, nullptr, 44100.0f), 0u);
    // After the failed opens there is no file, and readHeader called directly must answer 0 as
    // well.
    EXPECT_EQ(wav.readHeader(), 0u);
}

TEST_F(AudioFileReadTest, AiffHeaders)
{
    // "sowt" 16-bit stereo: little-endian samples.
    Bytes sowt;
    // Read in the wrong order, 0x4000 would be 0x0040, which is 64/32768 instead of 0.5, so the
    // values below prove the byte order as well as the flag.
    putLE(sowt, 0x4000, 2);
    putLE(sowt, 0xC000, 2);
    writeBytes(path("sowt.aif"), aiffFile(2, 1, 16, sowt, "sowt"));
    OTAudioFiles files;
    Decoded d = readThroughFactory(files, path("sowt.aif"));
    ASSERT_EQ(d.frames, 1u);
    EXPECT_EQ(files.getAudioFile()->formatCode, 9u);
    EXPECT_EQ(files.getAudioFile()->bigEndian, 0u);
    EXPECT_EQ(d.left[0], 0.5f);
    EXPECT_EQ(d.right[0], -0.5f);

    // "fl32" mono; "NONE" 8-bit signed stereo.
    Bytes fl32;
    putBE(fl32, 0x3F400000, 4);  // 0.75
    writeBytes(path("fl32.aif"), aiffFile(1, 1, 32, fl32, "fl32"));
    d = readThroughFactory(files, path("fl32.aif"));
    ASSERT_EQ(d.frames, 1u);
    EXPECT_EQ(files.getAudioFile()->formatCode, 5u);
    EXPECT_EQ(d.left[0], 0.75f);
    // 8-bit samples are signed in AIFF: 0x80 is -128 and reads as -1.0, while the same byte in a
    // WAV file is silence.
    writeBytes(path("none8.aif"), aiffFile(2, 2, 8, Bytes{0x7F, 0x80, 0xFF, 0x00}, "NONE"));
    d = readThroughFactory(files, path("none8.aif"));
    ASSERT_EQ(d.frames, 2u);
    EXPECT_EQ(files.getAudioFile()->formatCode, 8u);
    EXPECT_EQ(d.left[0], 127.0f / 128.0f);
    EXPECT_EQ(d.right[0], -1.0f);
    EXPECT_EQ(d.left[1], -1.0f / 128.0f);
    EXPECT_EQ(d.right[1], 0.0f);

    // An offset in SSND: the data sits at the chunk's end.
    Bytes withOffset = aiffFile(1, 2, 16, Bytes{0xAA, 0xBB, 0x40, 0x00, 0xC0, 0x00});
    withOffset[withOffset.size() - 6 - 8 + 3] = 2;  // offset field: 2 bytes before the data
    writeBytes(path("offset.aif"), withOffset);
    d = readThroughFactory(files, path("offset.aif"));
    ASSERT_EQ(d.frames, 2u);
    EXPECT_EQ(d.left[0], 0.5f);
    EXPECT_EQ(d.left[1], -0.5f);

    // An "ANNO" chunk of odd body size before COMM.
    Bytes annotated = aiffFile(1, 2, 16, Bytes{0x40, 0x00, 0xC0, 0x00});
    // Offset 12 is the first byte after the FORM header, so the reader has to pass the odd chunk
    // and its pad to reach COMM at 26.
    insertOddChunk(annotated, 12, "ANNO", true);
    writeBytes(path("anno.aif"), annotated);
    d = readThroughFactory(files, path("anno.aif"));
    ASSERT_EQ(d.frames, 2u);
    EXPECT_EQ(d.left[0], 0.5f);
    EXPECT_EQ(d.left[1], -0.5f);

    // This is the encoding of 1.0, which decodes to rate 0, and a header without a usable rate is
    // refused.
    const uint8_t oddRate[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    Bytes ssndFirst = aiffFile(1, 1, 16, Bytes(2));
    {
        // COMM is 8 bytes of chunk header and 18 of body, bytes 12 to 37. Moved to the end, it
        // leaves SSND to be met before the sample format is known.
        Bytes comm(ssndFirst.begin() + 12, ssndFirst.begin() + 38);
        ssndFirst.erase(ssndFirst.begin() + 12, ssndFirst.begin() + 38);
        ssndFirst.insert(ssndFirst.end(), comm.begin(), comm.end());
    }
    Bytes truncated = aiffFile(2, 100, 16, Bytes(400));
    truncated.resize(truncated.size() - 1);
    Bytes looping = aiffFile(1, 1, 16, Bytes(2));
    {
        Bytes junk;
        putText(junk, "junk");
        putBE(junk, 0xFFFFFFF4u, 4);
        looping.insert(looping.begin() + 12, junk.begin(), junk.end());
    }
    Bytes hugeFrames = aiffFile(2, 1, 16, Bytes(4));
    // The frame count follows the two channel bytes at 20. 0xFFFFFFFF frames of 4 bytes would wrap
    // in 32-bit arithmetic, and SSND holds just one frame.
    hugeFrames[22] = hugeFrames[23] = hugeFrames[24] = hugeFrames[25] = 0xFF;
    struct Row {
        const char* name;
        Bytes bytes;
    };
    const Row refused[] = {
        {"ulaw.aif", aiffFile(1, 1, 16, Bytes(2), "ulaw")},
        {"four.aif", aiffFile(4, 1, 16, Bytes(8))},
        {"zero.aif", aiffFile(0, 1, 16, Bytes(2))},
        {"bits12.aif", aiffFile(1, 1, 12, Bytes(2))},
        {"rate.aif", aiffFile(1, 1, 16, Bytes(2), nullptr, oddRate)},
        {"ssndfirst.aif", ssndFirst},
        {"truncated.aif", truncated},
        {"looping.aif", looping},
        {"hugeframes.aif", hugeFrames},
        {"short.aif", Bytes{'F', 'O', 'R', 'M', 0, 0}},
    };
    // Unlike the WAV reader with its two exceptions, the AIFF reader must have closed the file for
    // each of these rows.
    for (const Row& row : refused) {
        writeBytes(path(row.name), row.bytes);
        OTAudioFileAIFF aiff;
        EXPECT_EQ(aiff.openFile(path(row.name).c_str(), nullptr, 44100.0f), 0u) << row.name;
        EXPECT_EQ(aiff.file, nullptr) << row.name;
    }
}

TEST_F(AudioFileReadTest, GetDataEdgeCases)
{
    float l = kUntouched, r = kUntouched;
    float* buffers[] = {&l, &r};
    float* noRight[] = {&l, nullptr};
    OTAudioFileWAV closed;
    EXPECT_FALSE(closed.getData(buffers));

    // Zero data bytes: nothing to read, and no failure.
    writeBytes(path("empty.wav"), wavFile(1, 2, 44100, 4, 16, {}));
    OTAudioFileWAV empty;
    // A valid header with no samples also returns 0 frames, so the open handle is what sets this
    // case apart from most refusals.
    EXPECT_EQ(empty.openFile(path("empty.wav").c_str(), nullptr, 44100.0f), 0u);
    ASSERT_NE(empty.file, nullptr);
    // The buffers are checked before the size: a null right buffer fails even though there is
    // nothing to write into it.
    EXPECT_FALSE(empty.getData(noRight));
    EXPECT_TRUE(empty.getData(buffers));
    EXPECT_EQ(l, kUntouched);

    // Data that ends before its stated size (the file shrank after opening): the complete
    // blocks before the end are converted.
    writeBytes(path("cut.wav"), wavFile(1, 2, 44100, 4, 16, ramp16(1250, 2)));
    OTAudioFiles files;
    ASSERT_EQ(files.openFile(path("cut.wav").c_str(), nullptr, 44100.0f), 1250u);
    // The file has 1250 * 4 = 5000 data bytes, and the reader is now told 8000, which is 2000
    // frames. The buffers below have room for all 2000, the number getData may try to fill.
    files.getAudioFile()->dataSize = 8000;
    std::vector<float> left(2000, kUntouched), right(2000, kUntouched);
    float* cut[] = {left.data(), right.data()};
    EXPECT_FALSE(files.getAudioFile()->getData(cut));
    // Blocks of 1024 bytes hold 256 frames. Four whole blocks fit in 5000 bytes, so frames 0 to
    // 1023 are converted; the 904 bytes after them form no full block, and frame 1024 stays
    // untouched.
    EXPECT_EQ(left[1023], float(int16_t(1023 * 7)) / 32768.0f);
    EXPECT_EQ(right[1023], float(int16_t(1023 * 7 - 3000)) / 32768.0f);
    EXPECT_EQ(left[1024], kUntouched);
}

TEST_F(AudioFileReadTest, BlocksHoldWholeFrames)
{
    struct Row {
        uint16_t channels, blockAlign, bits;
        uint32_t block;
    };
    // 24-bit samples in 8-byte stereo frames (32-bit containers): 121 frames per block.
    const Row rows[] = {{2, 4, 16, 1024}, {1, 3, 24, 972}, {2, 6, 24, 972}, {2, 8, 24, 968}, {1, 1, 8, 1024},
                        {2, 16, 64, 1024}};
    for (const Row& row : rows) {
        const size_t frames = 500;
        Bytes samples;
        for (size_t i = 0; i < frames * row.channels; ++i)
            putLE(samples, uint64_t(int64_t(i) << 20) | 0x1234, row.blockAlign / row.channels);
        writeBytes(path("b.wav"), wavFile(1, row.channels, 44100, row.blockAlign, row.bits, samples));
        OTAudioFiles files;
        const Decoded d = readThroughFactory(files, path("b.wav"));
        ASSERT_EQ(d.frames, frames);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(files.getAudioFile()->blockSize(), row.block) << row.blockAlign;
        // The converted frames follow each other with no gap or shift at block borders.
        const size_t last = frames - 1;
        EXPECT_NE(d.left[last], kUntouched);
        // The other rows check only that the last frame was written; this one also checks its
        // value, since its container is wider than its stated bits.
        if (row.channels == 2 && row.blockAlign == 8) {
            // The last left sample has index 998, so its word is 0x3E601234. Dividing by 2^31
            // expects all four bytes of the container to count as a 32-bit sample, although the
            // header says 24 bits.
            const auto raw = int32_t(uint32_t(((int64_t(2 * last) << 20) | 0x1234) & 0xFFFFFFFF));
            EXPECT_EQ(d.left[last], float(double(raw) / 2147483648.0));
        }
    }

    // 24-bit stereo data of exactly 10 blocks: 1620 frames.
    Bytes samples;
    // 1620 frames of 6 bytes are 9720 bytes, exactly ten blocks of 972, so the loop must stop at
    // the block border without reading or writing an eleventh.
    for (int i = 0; i < 1620 * 2; ++i)
        putLE(samples, uint32_t(i * 4099) & 0xFFFFFF, 3);
    writeBytes(path("b24.wav"), wavFile(1, 2, 44100, 6, 24, samples));
    OTAudioFiles files;
    const Decoded d = readThroughFactory(files, path("b24.wav"), 1621);
    ASSERT_EQ(d.frames, 1620u);
    EXPECT_TRUE(d.ok);
    // Sample 3239 is the right one of frame 1619. 3239 * 4099 = 13276661 is above 2^23, so it
    // stands for a negative number.
    const uint32_t lastRight = uint32_t(3239 * 4099) & 0xFFFFFF;
    // Shifting up and back by 8 copies bit 23 into the top byte: 13276661 becomes -3500555, and
    // divided by 2^23 about -0.417.
    EXPECT_EQ(d.right[1619], float(double(int32_t(lastRight << 8) >> 8) / 8388608.0));
    // This is the extra slot asked for with room 1621, and it must not have been touched.
    EXPECT_EQ(d.left[1620], kUntouched);
}

// Both spellings of each AIFF-C float mark read as floats: libsndfile writes capitals, other
// writers lower case.
TEST_F(AudioFileReadTest, AifcFloatMarksInEitherCaseReadAsFloat)
{
    struct Row {
        const char* mark;
        uint16_t bits;
        uint64_t word;  // the sample as the file holds it, big-endian
        uint32_t code;
        float value;
    };
    // All values are exact in binary, so equality can be tested directly. The mark makes the
    // difference: 32-bit AIFF samples without it are integers with code 4, not floats with code 5.
    const Row rows[] = {
        {"fl32", 32, 0x3F400000u, 5, 0.75f},
        {"FL32", 32, 0xBE800000u, 5, -0.25f},
        {"fl64", 64, 0x3FE8000000000000ull, 7, 0.75f},
        {"FL64", 64, 0xBFD0000000000000ull, 7, -0.25f},
    };
    for (const Row& row : rows) {
        Bytes sample;
        putBE(sample, row.word, row.bits / 8);
        const std::string name = path(std::string(row.mark) + ".aif");
        writeBytes(name, aiffFile(1, 1, row.bits, sample, row.mark));
        OTAudioFiles files;
        ASSERT_EQ(files.openFile(name.c_str(), nullptr, 44100.0f), 1u) << row.mark;
        OTAudioFileBase* file = files.getAudioFile();
        EXPECT_EQ(file->formatCode, row.code) << row.mark;
        // Both start at a value that no row expects. The files are mono, so the right one changes
        // only if the reader copies the sample to both sides.
        float left = 9.0f, right = 9.0f;
        float* buffers[] = {&left, &right};
        ASSERT_TRUE(file->getData(buffers)) << row.mark;
        EXPECT_EQ(left, row.value) << row.mark;
        EXPECT_EQ(right, row.value) << row.mark;
    }
}

}  // namespace
