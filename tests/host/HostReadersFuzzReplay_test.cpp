// The seeds of the host-reader fuzz targets, written by plexima-host's own writers, replayed
// through the targets' input functions with truncated and bit-flipped copies of each. The
// seeds are left in fuzz-corpus/<target>/ beside the test for longer fuzzing runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/HostFuzzInput.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using fuzzfiles::readFile;

// Writes a short WAV file and spells out a small MIDI list, then feeds each to its target's input
// function, whole, cut short and with single bits flipped. One table pairs each seed with its
// function, so both formats go through the same loop. The WAV has to be finished before the table
// is built, because the table reads it back from disk.
TEST(HostReadersFuzzReplay, SeedsAndTheirDamagedCopies)
{
    const std::string folder = testsupport::makeTempFolder("plexima-host-readers");

    std::vector<float> interleaved(600);
    // Left rises from 0 to 0.299 while right stays at -0.5, so the two channels hold different
    // data.
    for (size_t i = 0; i < 300; ++i) {
        interleaved[2 * i] = 0.001f * static_cast<float>(i);
        interleaved[2 * i + 1] = -0.5f;
    }
    std::string error;
    host::AudioWriter writer;
    ASSERT_TRUE(writer.open(folder + "/seed.wav", 48000, 2, host::outputSampleFormat(0, true), 300, error)) << error;
    ASSERT_TRUE(writer.write(interleaved.data(), 300));
    ASSERT_TRUE(writer.finish(error)) << error;
    const std::string list = "# a kick and a controller\n0 90 24 64\n0.25 80 24 00\n0.5 B0 07 7F\n1.5 C0 02\n";

    struct Target {
        const char* name;
        Bytes seed;
        bool (*run)(const std::string&, const uint8_t*, size_t);
    };
    const Target targets[] = {
        {"host_wav", readFile(folder + "/seed.wav"), hostfuzz::runWav},
        {"host_midi_list", Bytes(list.begin(), list.end()), hostfuzz::runMidiList},
    };
    for (const Target& target : targets) {
        // An empty seed would make the modulo below divide by zero.
        ASSERT_FALSE(target.seed.empty());
        const fs::path corpus = fs::path("fuzz-corpus") / target.name;
        fs::create_directories(corpus);
        std::ofstream(corpus / "seed-0", std::ios::binary)
            .write(reinterpret_cast<const char*>(target.seed.data()), static_cast<std::streamsize>(target.seed.size()));
        std::vector<Bytes> inputs{target.seed};
        // Prefixes of 0/8 to 7/8 of the seed: the 74-byte list gives lengths 0, 9, 18 and so on to
        // 64, so empty input is covered too.
        for (size_t k = 0; k < 8; ++k)
            inputs.emplace_back(target.seed.begin(), target.seed.begin() + static_cast<long>(target.seed.size() * k / 8));
        for (size_t k = 0; k < 24; ++k) {
            Bytes flipped = target.seed;
            // The position depends only on k and the size, so a failure repeats on the next run.
            // For the 74-byte list, k = 1 flips bit 1 of byte 7924 % 74 = 6.
            flipped[(k * 7919 + 5) % flipped.size()] ^= static_cast<uint8_t>(1u << (k % 8));
            inputs.push_back(flipped);
        }
        // Damaged input must also return true; the size in the message helps tell a truncated copy
        // from a flipped one.
        for (const Bytes& input : inputs)
            EXPECT_TRUE(target.run(folder, input.data(), input.size())) << target.name << ", " << input.size() << " bytes";
    }
    fs::remove_all(folder);
}

}  // namespace
