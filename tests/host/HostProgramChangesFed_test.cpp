// The program changes the edit command's audio thread hands to the editor's thread: each take
// answers the first and the last fed since the one before, in whatever turns the two threads
// happened to run (the same feeds with and without a take between them).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HostProgramChangesFed.h"

namespace {

// Frames by the end of the 512-frame blocks that give changes listed at 0.5 s, 0.6 s and 1.0 s.
constexpr uint64_t kAt05 = 22528, kAt06 = 26624, kAt10 = 44544;

TEST(ProgramChangesFed, EachTakeAnswersTheFirstAndTheLastFedSinceTheOneBefore)
{
    // A feed is a frame count; 0 stands for a take, whose answer is listed in its order.
    const struct {
        const char* what;
        std::vector<uint64_t> steps;
        std::vector<host::ProgramChangesFed::Span> takes;
    } cases[] = {
        {"one change", {kAt05, 0}, {{kAt05, kAt05}}},
        {"two before a take", {kAt05, kAt06, 0}, {{kAt05, kAt06}}},
        {"three before a take", {kAt05, kAt06, kAt10, 0}, {{kAt05, kAt10}}},
        {"a take between", {kAt05, 0, kAt06, 0}, {{kAt05, kAt05}, {kAt06, kAt06}}},
        {"a take after two, then one", {kAt05, kAt06, 0, kAt10, 0}, {{kAt05, kAt06}, {kAt10, kAt10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::ProgramChangesFed fed;
        EXPECT_FALSE(fed.anyNew());
        std::vector<host::ProgramChangesFed::Span> takes;
        for (const uint64_t step : c.steps) {
            if (step != 0) {
                fed.fed(step);
                EXPECT_TRUE(fed.anyNew());
                continue;
            }
            takes.push_back(fed.take());
            EXPECT_FALSE(fed.anyNew());
        }
        ASSERT_EQ(takes.size(), c.takes.size());
        for (size_t t = 0; t < takes.size(); ++t) {
            EXPECT_EQ(takes[t].first, c.takes[t].first) << "take " << t;
            EXPECT_EQ(takes[t].last, c.takes[t].last) << "take " << t;
        }
    }
}

// More changes than are kept before one take (20 of 16): the last is exact; the first is the
// oldest whose slot the audio thread's next change does not write over, the sixth.
TEST(ProgramChangesFed, OfMoreThanAreKeptTheOldestKeptStandsForTheFirst)
{
    host::ProgramChangesFed fed;
    const uint64_t changes = host::ProgramChangesFed::kKept + 4;
    for (uint64_t k = 1; k <= changes; ++k)
        fed.fed(512 * k);
    const host::ProgramChangesFed::Span span = fed.take();
    EXPECT_EQ(span.first, 512 * 6);
    EXPECT_EQ(span.last, 512 * changes);
}

}  // namespace
