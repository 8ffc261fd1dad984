// The render's file layer: the sample format a render writes back, pieces read and written
// without loss, clipping instead of wrap-around, and a target that changes only when the whole
// file has been written (so a file can be rendered onto itself).

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "HostAudioFile.h"
#include "HostProgramTest.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class HostAudioFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::makeTempFolder("plexima-host-audio");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const char* name) const { return (dir / name).string(); }

  // A new stereo 44.1 kHz WAV of the sample format, written by libsndfile alone.
  static SNDFILE* createStereo(const std::string& file, int sampleFormat) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | sampleFormat;
    return sf_open(file.c_str(), SFM_WRITE, &info);
  }

  // A stereo WAV of the sample format: a 997 Hz sine left, its negative right.
  void writeSine(const std::string& file, int sampleFormat, int frames, double level) const {
    SNDFILE* f = createStereo(file, sampleFormat);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<double> samples(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      samples[2 * static_cast<size_t>(i)] = level * std::sin(2.0 * M_PI * 997.0 * i / 44100.0);
      samples[2 * static_cast<size_t>(i) + 1] = -samples[2 * static_cast<size_t>(i)];
    }
    EXPECT_EQ(sf_writef_double(f, samples.data(), frames), frames);
    sf_close(f);
  }

  // The file's format and its samples as 32-bit integers (full scale = 2^31).
  static std::vector<int> readInts(const std::string& file, int& format) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (f == nullptr) return {};
    format = info.format;
    std::vector<int> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_int(f, samples.data(), info.frames);
    sf_close(f);
    return samples;
  }

  // Reads the whole input in pieces of the given frames and writes them in the same pieces.
  static void copyInPieces(const std::string& from, const std::string& to, size_t piece, bool forceFloat) {
    host::AudioReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(from, error)) << error;
    host::AudioWriter writer;
    ASSERT_TRUE(writer.open(to, reader.sampleRate(), reader.channels(), host::outputSampleFormat(reader.format(), forceFloat),
                            reader.frames(), error))
        << error;
    std::vector<float> buffer(piece * static_cast<size_t>(reader.channels()));
    for (size_t got; (got = reader.read(buffer.data(), piece)) > 0;) ASSERT_TRUE(writer.write(buffer.data(), got));
    ASSERT_TRUE(writer.finish(error)) << error;
  }

  size_t filesInDir() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++n;
    return n;
  }

  fs::path dir;
};

TEST_F(HostAudioFileTest, OutputKeepsTheInputsSampleFormatUnlessFloatIsAsked) {
  struct Case {
    int input;
    int written;
  };
  const Case cases[] = {{SF_FORMAT_PCM_16, SF_FORMAT_PCM_16}, {SF_FORMAT_PCM_24, SF_FORMAT_PCM_24},
                        {SF_FORMAT_PCM_32, SF_FORMAT_PCM_32}, {SF_FORMAT_FLOAT, SF_FORMAT_FLOAT},
                        {SF_FORMAT_DOUBLE, SF_FORMAT_FLOAT},  {SF_FORMAT_PCM_U8, SF_FORMAT_FLOAT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string in = path("in.wav"), out = path("out.wav"), forced = path("forced.wav");
    writeSine(in, c.input, 4410, 0.5);
    copyInPieces(in, out, 1000, false);
    copyInPieces(in, forced, 1000, true);
    int format = 0;
    readInts(out, format);
    EXPECT_EQ(format, SF_FORMAT_WAV | c.written);
    readInts(forced, format);
    EXPECT_EQ(format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  }
  EXPECT_EQ(host::outputSampleFormat(0, false), SF_FORMAT_FLOAT) << "generated audio";
}

TEST_F(HostAudioFileTest, PiecesReadAndWrittenGiveTheSamplesBack) {
  for (int sampleFormat : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24}) {
    SCOPED_TRACE(sampleFormat);
    const std::string in = path("in.wav"), out = path("out.wav");
    writeSine(in, sampleFormat, 10007, 0.9);  // not a multiple of the piece
    copyInPieces(in, out, 512, false);
    int inFormat = 0, outFormat = 0;
    const std::vector<int> original = readInts(in, inFormat), copied = readInts(out, outFormat);
    ASSERT_EQ(copied.size(), original.size());
    EXPECT_EQ(copied, original);
  }
}

TEST_F(HostAudioFileTest, IntegerOutputClipsAtFullScale) {
  host::AudioWriter writer;
  std::string error;
  const std::string out = path("clip.wav");
  ASSERT_TRUE(writer.open(out, 44100, 1, SF_FORMAT_PCM_16, 4, error)) << error;
  const float samples[] = {1.5f, -1.5f, 0.5f, 40.0f};
  ASSERT_TRUE(writer.write(samples, 4));
  ASSERT_TRUE(writer.finish(error)) << error;
  int format = 0;
  const std::vector<int> got = readInts(out, format);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0] >> 16, 32767);
  EXPECT_EQ(got[1] >> 16, -32768);
  EXPECT_EQ(got[2] >> 16, 16384);
  EXPECT_EQ(got[3] >> 16, 32767);
}

TEST_F(HostAudioFileTest, SamplesBeyondFullScaleAndThePeakAreCountedAtEveryPlace) {
  // The values at the edges of full scale, NaN and the infinities, at every place of a buffer
  // whose length is no multiple of the writer's steps, written in pieces of odd sizes.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float specials[] = {1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f), -1.0f,
                            std::nextafter(-1.0f, -2.0f), nan, inf, -inf, 3.5f, -7.25f};
  for (int sampleFormat : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT}) {
    SCOPED_TRACE(sampleFormat);
    const bool integer = sampleFormat != SF_FORMAT_FLOAT;
    std::vector<float> samples(1003);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
    size_t expectedOver = 0;
    float expectedPeak = 0.0f;
    for (size_t i = 0; i < samples.size(); i += 7) samples[i] = specials[(i / 7) % std::size(specials)];
    for (float x : samples) {
      expectedOver += (integer ? x >= 1.0f : x > 1.0f) || x < -1.0f ? 1 : 0;
      if (std::fabs(x) > expectedPeak) expectedPeak = std::fabs(x);
    }
    host::AudioWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path("measured.wav"), 44100, 1, sampleFormat, samples.size(), error)) << error;
    for (size_t done = 0, piece = 1; done < samples.size(); done += piece, piece = piece * 3 + 1) {
      piece = std::min(piece, samples.size() - done);
      ASSERT_TRUE(writer.write(samples.data() + done, piece));
    }
    EXPECT_EQ(writer.samplesOverFullScale(), expectedOver);
    EXPECT_EQ(writer.peak(), expectedPeak);
    EXPECT_TRUE(std::isinf(writer.peak()));
    ASSERT_TRUE(writer.finish(error)) << error;
  }
}

TEST_F(HostAudioFileTest, TargetChangesOnlyWhenTheWholeFileIsWritten) {
  const std::string file = path("song.wav");
  writeSine(file, SF_FORMAT_PCM_24, 30000, 0.5);
  int format = 0;
  const std::vector<int> before = readInts(file, format);

  // Rendered onto itself: every piece is read before the file takes the new content.
  {
    host::AudioReader reader;
    host::AudioWriter writer;
    std::string error;
    ASSERT_TRUE(reader.open(file, error)) << error;
    ASSERT_TRUE(writer.open(file, reader.sampleRate(), 2, host::outputSampleFormat(reader.format(), false), reader.frames(), error)) << error;
    std::vector<float> buffer(2 * 4096);
    for (size_t got; (got = reader.read(buffer.data(), 4096)) > 0;) {
      for (float& v : buffer) v *= 0.5f;
      ASSERT_TRUE(writer.write(buffer.data(), got));
      EXPECT_EQ(readInts(file, format), before) << "the target changed while writing";
    }
    ASSERT_TRUE(writer.finish(error)) << error;
  }
  const std::vector<int> after = readInts(file, format);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); i += 997) EXPECT_NEAR(after[i], before[i] / 2, 256) << i;
  EXPECT_EQ(filesInDir(), 1u) << "a partial file was left behind";

  // Given up (a failed render): the target keeps its content and nothing is left beside it.
  {
    host::AudioWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(file, 44100, 2, SF_FORMAT_PCM_16, 100, error)) << error;
    const std::vector<float> silence(2 * 100, 0.0f);
    ASSERT_TRUE(writer.write(silence.data(), 100));
  }
  EXPECT_EQ(readInts(file, format), after);
  EXPECT_EQ(filesInDir(), 1u);
}

// 16-bit files are converted by the host itself: what it reads and the bytes it writes must be
// what libsndfile's own float calls give.
TEST_F(HostAudioFileTest, SixteenBitFilesConvertAsLibsndfileDoes) {
  // Reading: every 16-bit word, as a stereo file.
  const std::string words = path("words.wav");
  {
    SNDFILE* f = createStereo(words, SF_FORMAT_PCM_16);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<int16_t> all(65536);
    for (int v = -32768; v < 32768; ++v) all[static_cast<size_t>(v + 32768)] = static_cast<int16_t>(v);
    ASSERT_EQ(sf_write_short(f, all.data(), 65536), 65536);
    sf_close(f);
  }
  std::vector<float> expected(65536);
  {
    SF_INFO info{};
    SNDFILE* f = sf_open(words.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(sf_read_float(f, expected.data(), 65536), 65536);
    sf_close(f);
  }
  host::AudioReader reader;
  std::string error;
  ASSERT_TRUE(reader.open(words, error)) << error;
  std::vector<float> got(65536);
  for (size_t done = 0, n; (n = reader.read(got.data() + 2 * done, std::min<size_t>(5003, 32768 - done))) > 0;) done += n;
  EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)), 0);
  EXPECT_EQ(got[0], -1.0f);
  EXPECT_EQ(got[65535], 32767.0f / 32768.0f);

  // Writing: the edges of rounding and clipping, values that are not numbers, and a sweep
  // over more than full scale, long enough to pass through the writer in several parts.
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> samples = {0.0f, -0.0f, 1.0f, -1.0f, 0.99999f, -0.99999f, 1.0000001f, -1.0000001f,
                                0.5f / 32768, 1.5f / 32768, -0.5f / 32768, -1.5f / 32768, 1e-30f, -1e-30f, 1e-42f,
                                40.0f, -40.0f, 3e38f, -3e38f, inf, -inf, std::nanf(""), -std::nanf("")};
  const std::vector<float> edges = samples;
  for (int k = -70000; k <= 70000; ++k) samples.push_back(static_cast<float>(k) / 65536.0f + 1.0f / 262144.0f * (k % 3));
  samples.insert(samples.end(), edges.begin(), edges.end());
  uint32_t seed = 12345;
  while (samples.size() % 2 != 0 || samples.size() < 200001) {
    seed = seed * 1664525u + 1013904223u;
    samples.push_back((static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 2.4f);
  }
  const size_t frames = samples.size() / 2;
  const std::string ours = path("ours.wav"), theirs = path("theirs.wav");
  {
    host::AudioWriter writer;
    ASSERT_TRUE(writer.open(ours, 44100, 2, SF_FORMAT_PCM_16, frames, error)) << error;
    // Short calls first, so that the edges pass both the one-by-one and the bulk conversion.
    const size_t pieces[] = {1, 2, 3, 1, 2, 3, 4099};
    for (size_t done = 0, k = 0; done < frames; done += pieces[k++ % 7])
      ASSERT_TRUE(writer.write(samples.data() + 2 * done, std::min(pieces[k % 7], frames - done)));
    ASSERT_TRUE(writer.finish(error)) << error;
    SNDFILE* f = createStereo(theirs, SF_FORMAT_PCM_16);
    ASSERT_NE(f, nullptr);
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    ASSERT_EQ(sf_writef_float(f, samples.data(), static_cast<sf_count_t>(frames)), static_cast<sf_count_t>(frames));
    sf_close(f);
  }
  auto bytesOf = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string ourBytes = bytesOf(ours), theirBytes = bytesOf(theirs);
  ASSERT_EQ(ourBytes.size(), theirBytes.size());
  EXPECT_TRUE(ourBytes == theirBytes);
  for (size_t i = 0; i < ourBytes.size(); ++i)
    if (ourBytes[i] != theirBytes[i]) {
      const size_t sample = (i - (ourBytes.size() - 2 * samples.size())) / 2;
      ADD_FAILURE() << "first difference at byte " << i << ", sample " << sample << " = " << samples[sample];
      break;
    }
}

// A RIFF counts its sizes in 32-bit words. While they count the frames to come the output is
// the plain WAV libsndfile writes of the same samples, byte for byte; one frame more and the
// writer asks libsndfile for RF64, which reserves room for its 64-bit sizes in a JUNK chunk at
// the front and, with so few frames actually written, keeps the file a WAV readers take.
TEST_F(HostAudioFileTest, APlainWavWhileItsSizesCountTheFramesAndRf64Beyond) {
  auto bytesOf = hosttest::wavBytesButPeakTime;
  struct Case {
    int sampleFormat;
    int channels;
    size_t sampleBytes;
  };
  const Case cases[] = {{SF_FORMAT_PCM_16, 2, 2}, {SF_FORMAT_PCM_24, 1, 3}, {SF_FORMAT_PCM_24, 2, 3},
                        {SF_FORMAT_PCM_32, 2, 4}, {SF_FORMAT_FLOAT, 1, 4},  {SF_FORMAT_FLOAT, 2, 4}};
  constexpr size_t kFrames = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << std::hex << c.sampleFormat << std::dec << ", " << c.channels
                                      << " channels");
    const size_t channels = static_cast<size_t>(c.channels), frameBytes = channels * c.sampleBytes;
    std::vector<float> samples(kFrames * channels);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 1.2f * std::sin(0.01f * static_cast<float>(i));
    const std::string reference = path("reference.wav");
    {
      SF_INFO info{};
      info.samplerate = 44100;
      info.channels = c.channels;
      info.format = SF_FORMAT_WAV | c.sampleFormat;
      SNDFILE* f = sf_open(reference.c_str(), SFM_WRITE, &info);
      ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
      sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
      ASSERT_EQ(sf_writef_float(f, samples.data(), kFrames), static_cast<sf_count_t>(kFrames));
      sf_close(f);
    }
    const std::string plain = bytesOf(reference);
    const size_t header = plain.size() - kFrames * frameBytes;
    // The most frames whose file, less its first 8 bytes and with the data padded to an even
    // length, still has a size that fits 32 bits.
    const size_t most = ((size_t{0xFFFFFFFF} + 8 - header) & ~size_t{1}) / frameBytes;
    for (const size_t announced : {kFrames, most, most + 1}) {
      SCOPED_TRACE(::testing::Message() << announced << " frames announced");
      const std::string out = path("out.wav");
      host::AudioWriter writer;
      std::string error;
      ASSERT_TRUE(writer.open(out, 44100, c.channels, c.sampleFormat, announced, error)) << error;
      ASSERT_TRUE(writer.write(samples.data(), kFrames));
      ASSERT_TRUE(writer.finish(error)) << error;
      const std::string written = bytesOf(out);
      if (announced <= most) {
        EXPECT_TRUE(written == plain) << written.size() << " bytes against " << plain.size();
        continue;
      }
      ASSERT_GE(written.size(), 16u);
      EXPECT_EQ(written.substr(0, 4), "RIFF");
      EXPECT_EQ(written.substr(8, 8), "WAVEJUNK");
      int format = 0, plainFormat = 0;
      EXPECT_EQ(readInts(out, format), readInts(reference, plainFormat));
      EXPECT_EQ(format & SF_FORMAT_SUBMASK, c.sampleFormat);
    }
  }
}

TEST_F(HostAudioFileTest, MissingOrEmptyInputIsAnError) {
  host::AudioReader reader;
  std::string error;
  EXPECT_FALSE(reader.open(path("missing.wav"), error));
  EXPECT_NE(error.find("missing.wav"), std::string::npos);
  const std::string empty = path("empty.wav");
  writeSine(empty, SF_FORMAT_PCM_16, 0, 0.5);
  host::AudioReader emptyReader;
  EXPECT_FALSE(emptyReader.open(empty, error));
  EXPECT_NE(error.find("no audio"), std::string::npos);
  host::AudioWriter writer;
  EXPECT_FALSE(writer.open(path("no-such-folder/out.wav"), 44100, 2, SF_FORMAT_PCM_16, 1, error));
}

}  // namespace
