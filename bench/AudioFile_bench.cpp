// Read throughput of WAV files from the page cache: the audio-file family through its
// factory, the legacy reader, and libsndfile on the same file for comparison. Bytes are the
// file's sample data; 10 s of stereo at 44.1 kHz per read.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "OTLib/audiofile/OTAudioFiles.h"
#include "OTLib/audiofile/OTAudiofile.h"

namespace {

// Every benchmark asks the shared BenchFiles object for a path; it writes the file on the first
// request for a sample width and hands back the same one afterwards, so all readers of a width
// decode identical data. Path lookup and output buffers are set up before the timed loop, while
// creating the reader, opening and decoding fall inside it. A failed read ends the run with an
// error instead of a rate.
constexpr int kFileFrames = 441000;

// range(0): 16 or 24 for integer samples, 32 for float.
int sfSubtype(int64_t bits)
{
    return bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
}

// The test files, written on first use and removed at exit.
class BenchFiles {
public:
    ~BenchFiles()
    {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor. The folder name stays empty when no benchmark asked for a file.
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& path(int64_t bits)
    {
        // Widths other than 16 and 24 share the last entry, matching the float fallback in
        // sfSubtype.
        std::string& p = paths_[bits == 16 ? 0 : bits == 24 ? 1 : 2];
        if (!p.empty())
            return p;
        if (folder_.empty()) {
            // mkdtemp replaces the X characters in place, so the pattern has to be a writable
            // array.
            char pattern[] = "/tmp/plexima-bench-audio-XXXXXX";
            folder_ = mkdtemp(pattern);
        }
        p = folder_ + "/sine" + std::to_string(bits) + ".wav";
        SF_INFO info{};
        info.channels = 2;
        info.samplerate = 44100;
        info.format = SF_FORMAT_WAV | sfSubtype(bits);
        SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
        std::vector<float> frames(2 * size_t(kFileFrames));
        for (int i = 0; i < kFileFrames; ++i) {
            // Samples are interleaved: frame i has its left sample at 2i and its right one at 2i +
            // 1.
            frames[2 * size_t(i)] = 0.7f * std::sin(0.0625f * float(i));
            frames[2 * size_t(i) + 1] = 0.3f * std::sin(0.03f * float(i));
        }
        if (f) {
            // The count is in frames, not samples: 441000 frames consume all 882000 floats.
            sf_writef_float(f, frames.data(), kFileFrames);
            sf_close(f);
        }
        return p;
    }

private:
    std::string folder_;
    std::string paths_[3];
};

BenchFiles files;

int64_t dataBytes(int64_t bits)
{
    // For 16 bits this gives 441000 * 2 * 2 = 1764000 bytes, for 32 bits 3528000.
    return int64_t(kFileFrames) * 2 * (bits / 8);
}

void BM_ReadWav_OTAudioFiles(benchmark::State& state)
{
    const std::string& path = files.path(state.range(0));
    std::vector<float> left(kFileFrames), right(kFileFrames);
    float* buffers[] = {left.data(), right.data()};
    for (auto _ : state) {
        OTAudioFiles reader;
        if (reader.openFile(path.c_str(), nullptr, 44100.0f) != kFileFrames || !reader.getAudioFile()->getData(buffers)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.SetBytesProcessed(state.iterations() * dataBytes(state.range(0)));
}
BENCHMARK(BM_ReadWav_OTAudioFiles)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_ReadWav_OTAudiofile(benchmark::State& state)
{
    // A copy, because path() returns a const string and data() yields a writable char* only on a
    // non-const one.
    std::string path = files.path(state.range(0));
    std::vector<float> left(kFileFrames), right(kFileFrames);
    for (auto _ : state) {
        OTAudiofile reader(44100);
        if (reader.openafread(path.data()) != 1 || !reader.readfloat(left.data(), right.data())) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.SetBytesProcessed(state.iterations() * dataBytes(state.range(0)));
}
// The legacy reader takes 16- and 24-bit integer samples only.
BENCHMARK(BM_ReadWav_OTAudiofile)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_ReadWav_Libsndfile(benchmark::State& state)
{
    const std::string& path = files.path(state.range(0));
    std::vector<float> frames(2 * size_t(kFileFrames));
    for (auto _ : state) {
        // libsndfile expects the format field to be zero when opening a WAV file for reading, so
        // the struct is cleared on each pass.
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f || sf_readf_float(f, frames.data(), kFileFrames) != kFileFrames) {
            // A short read leaves an open handle that the break would otherwise carry past the
            // sf_close below.
            if (f)
                sf_close(f);
            state.SkipWithError("read failed");
            break;
        }
        sf_close(f);
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetBytesProcessed(state.iterations() * dataBytes(state.range(0)));
}
BENCHMARK(BM_ReadWav_Libsndfile)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
