// A seeded mutator over valid state, preset, controller-map and Vedorave chunks: a bounded
// number of mutated inputs through every reader; a refusal must change nothing.

#include "StateFixture.h"

#include <random>

#include "../fuzz/StateFuzzInput.h"

namespace {

// Builds live seeds from one plug-in object, damages a copy of one seed per round and hands it to
// the shared fuzz entry point as bytes, with a selector in front. The plug-in is not reset between
// rounds, so an accepted input becomes the starting state of the next one. The fixed random seed
// makes a failing round repeatable by its index.
class StateFuzzTest : public StateTest {
protected:
    std::vector<uint8_t> input(uint8_t selector, const Words& words)
    {
        std::vector<uint8_t> bytes(1 + words.size() * 4);
        bytes[0] = selector;
        std::memcpy(bytes.data() + 1, words.data(), words.size() * 4);
        return bytes;
    }

    // One mutation: words set to section marks and edge values, bit flips, cuts, copies.
    static void mutate(Words& w, std::mt19937& random)
    {
        static const uint32_t specials[] = {0, 1, 5, 16, 17, 127, 128, 251, 252, 0x7FFFFFFF, 0xFFFFFFFF,
                                            intWord(-2), intWord(-3), intWord(-4), intWord(-23), 6675,
                                            0x21A824C5, 0x7FC00000, 26101978, 18467};
        // An earlier cut can leave no words, and pick would then divide by zero.
        if (w.empty())
            return;
        auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
        switch (random() % 5) {
        case 0:
            w[pick(w.size())] = specials[pick(std::size(specials))];
            break;
        case 1:
            w[pick(w.size())] ^= 1u << (random() % 32);
            break;
        case 2:
            // The new length runs from 0 to one below the old. Word 0 is not patched as finish
            // does, so the size it holds can disagree with the real length.
            w.resize(pick(w.size()));
            break;
        case 3: {
            const size_t at = pick(w.size());
            w.insert(w.begin() + static_cast<long>(at), specials[pick(std::size(specials))]);
            break;
        }
        default:
            w.erase(w.begin() + static_cast<long>(pick(w.size())));
            break;
        }
    }
};

TEST_F(StateFuzzTest, MutatedChunksNeverChangeStateOnRefusal)
{
    plugin->getKeyFrames(3).recordKey(7, 0.6f);
    learnController(9, 7);
    const Words stateSeed = state();
    OTChunk vedorave;
    plugin->saveVedorave(nullptr, &vedorave);
    const Words vedoraveSeed(vedorave.getBuffer(), vedorave.getBuffer() + vedorave.getBufferWords());
    // A first export into a plain chunk yields the body length through its position; the second
    // starts at word 5 to leave room for the header written last.
    OTChunk measure;
    plugin->exportMidiCCMap(measure);
    OTDynamicWriteChunk map;
    map.position = 5;
    plugin->exportMidiCCMap(map);
    map.writeHeader(OTChunk::kTypePlain);
    const Words mapSeed(map.getBuffer(), map.getBuffer() + measure.position + 5);

    // State fills three of five places: selector 13 gives 13 % 5 = 3, the map.
    const Words seeds[5] = {stateSeed, stateSeed, stateSeed, mapSeed, vedoraveSeed};
    std::mt19937 random(20260101);
    int refused = 0;
    constexpr int kIterations = 1500;
    for (int i = 0; i < kIterations; ++i) {
        const uint8_t selector = static_cast<uint8_t>(random());
        Words words = seeds[selector % 5];
        const int mutations = 1 + static_cast<int>(random() % 3);
        for (int m = 0; m < mutations; ++m)
            mutate(words, random);
        const std::vector<uint8_t> bytes = input(selector, words);
        // Taken anew each round, because earlier accepted inputs may have changed the state.
        const Words before = state();
        ASSERT_TRUE(statefuzz::runInput(*plugin, bytes.data(), bytes.size())) << "input " << i;
        // Also counts accepted inputs that leave the state equal.
        if (state() == before)
            ++refused;
    }
    // The mutations are not all harmless: a good share of the inputs is refused.
    EXPECT_GT(refused, kIterations / 10);
}

}  // namespace
