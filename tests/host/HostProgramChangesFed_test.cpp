// The program changes the edit command's audio thread hands to the editor's thread: each take
// answers the first and the last fed since the one before, and the program and time of each
// before the last, in whatever turns the two threads happened to run (the same feeds with and
// without a take between them).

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
    using Change = host::ProgramChangesFed::Change;
    // What a take answers: the first's and the last's frames, and the changes before the last.
    struct Take {
        uint64_t first, last;
        std::vector<Change> earlier;
    };
    // A feed is a change; one of 0 frames stands for a take, whose answer is listed in its order.
    const struct {
        const char* what;
        std::vector<Change> steps;
        std::vector<Take> takes;
    } cases[] = {
        {"one change", {{kAt05, 3}, {}}, {{kAt05, kAt05, {}}}},
        {"two before a take", {{kAt05, 3}, {kAt06, 127}, {}}, {{kAt05, kAt06, {{kAt05, 3}}}}},
        {"three before a take", {{kAt05, 0}, {kAt06, 5}, {kAt10, 1}, {}}, {{kAt05, kAt10, {{kAt05, 0}, {kAt06, 5}}}}},
        {"a take between", {{kAt05, 3}, {}, {kAt06, 4}, {}}, {{kAt05, kAt05, {}}, {kAt06, kAt06, {}}}},
        {"a take after two, then one",
         {{kAt05, 3}, {kAt06, 4}, {}, {kAt10, 5}, {}},
         {{kAt05, kAt06, {{kAt05, 3}}}, {kAt10, kAt10, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::ProgramChangesFed fed;
        EXPECT_FALSE(fed.anyNew());
        std::vector<host::ProgramChangesFed::Span> takes;
        for (const Change& step : c.steps) {
            if (step.frames != 0) {
                fed.fed(step.frames, step.program);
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
            EXPECT_EQ(takes[t].unkept, 0u) << "take " << t;
            ASSERT_EQ(takes[t].earlier.size(), c.takes[t].earlier.size()) << "take " << t;
            for (size_t k = 0; k < takes[t].earlier.size(); ++k) {
                EXPECT_EQ(takes[t].earlier[k].frames, c.takes[t].earlier[k].frames) << "take " << t << ", change " << k;
                EXPECT_EQ(takes[t].earlier[k].program, c.takes[t].earlier[k].program) << "take " << t << ", change " << k;
            }
        }
    }
}

// More changes than are kept before one take (20 of 16): the last is exact; the first is the
// oldest whose slot the audio thread's next change does not write over, the sixth, from which on
// the changes before the last are kept, after the five that are not.
TEST(ProgramChangesFed, OfMoreThanAreKeptTheOldestKeptStandsForTheFirst)
{
    host::ProgramChangesFed fed;
    constexpr uint64_t changes = 20;
    for (uint64_t k = 1; k <= changes; ++k)
        fed.fed(512 * k, static_cast<int>(100 + k));
    const host::ProgramChangesFed::Span span = fed.take();
    EXPECT_EQ(span.first, 512 * 6);
    EXPECT_EQ(span.last, 512 * changes);
    EXPECT_EQ(span.unkept, 5u);
    ASSERT_EQ(span.earlier.size(), changes - 6);
    for (uint64_t k = 6; k < changes; ++k) {
        EXPECT_EQ(span.earlier[k - 6].frames, 512 * k);
        EXPECT_EQ(span.earlier[k - 6].program, static_cast<int>(100 + k));
    }
}

}  // namespace
