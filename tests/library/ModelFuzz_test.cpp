// Replays the model fuzz target's seed corpus (blocks written by the models' own writers) with
// every truncation and with bit-flipped copies through every block reader; the readers must
// keep their promises, and the sanitizer tree checks their memory. With PLEXIMA_MODEL_SEED_DIR
// set, the seeds are also written there as the fuzz target's corpus.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "../fuzz/ModelFuzzInput.h"
#include "base/ChunkTestSupport.h"

namespace {

TEST(ModelFuzzTest, SeedsTruncationsAndBitFlipsKeepTheReadersPromises)
{
    useApplicationIdentity();
    RecordedNotices notices;
    const auto seeds = modelfuzz::seeds();
    ASSERT_EQ(seeds.size(), 12u);
    if (const char* folder = std::getenv("PLEXIMA_MODEL_SEED_DIR"))
        for (std::size_t i = 0; i < seeds.size(); ++i)
        {
            std::ofstream out(std::string(folder) + "/seed" + std::to_string(i), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
        }

    std::mt19937 random(20261214);
    int inputs = 0;
    for (const auto& seed : seeds)
    {
        EXPECT_TRUE(modelfuzz::runInput(seed.data(), seed.size())) << "seed " << int(seed[0]);
        for (std::size_t cut = 1; cut < seed.size(); cut += 4)
        {
            EXPECT_TRUE(modelfuzz::runInput(seed.data(), cut)) << "seed " << int(seed[0]) << " cut " << cut;
            ++inputs;
        }
        for (int flip = 0; flip < 40; ++flip)
        {
            std::vector<std::uint8_t> copy = seed;
            const int flips = 1 + static_cast<int>(random() % 3);
            for (int f = 0; f < flips; ++f)
                copy[1 + random() % (copy.size() - 1)] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            EXPECT_TRUE(modelfuzz::runInput(copy.data(), copy.size())) << "seed " << int(seed[0]) << " flip " << flip;
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 500);
}

}  // namespace
