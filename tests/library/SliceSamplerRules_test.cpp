// The slice sampler's block from hand-written words: the data block that follows a layer's path
// is passed over whole, so the layers after it read where they stand, up to a block that ends
// with an empty data block.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "OTLib/audiofile/OTSliceSampler.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTUndoManager.h"
#include "library/SampleTestSupport.h"

using namespace sampletest;

namespace {

constexpr uint32_t kMagic = 0x7364636D;
constexpr int kLayerCount = 16;

// A layer's 20 words of markers, count and range, then its path as a length and its text.
void appendLayer(Words& w, const char* path, const Words& pathWords)
{
    w.insert(w.end(), 20, 0u);
    w.push_back(uint32_t(std::strlen(path)));
    w.insert(w.end(), pathWords.begin(), pathWords.end());
}

class SliceSamplerRulesTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
        config = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", folder.c_str());
        info = std::make_unique<OTSystemInfo>(64, nullptr, nullptr, &undo);
    }
    OTUndoManager undo;
    std::unique_ptr<ScopedEnvironment> config;
    std::unique_ptr<OTSystemInfo> info;
};

TEST_F(SliceSamplerRulesTest, TheDataBlockAfterAPathIsPassedOverWhole)
{
    Words w = {kMagic, 4};
    // Layer 0: "a.wav" and a data block of 6 bytes in two words.
    appendLayer(w, "a.wav", {word("a.wa"), word("v\0\0\0")});
    w.insert(w.end(), {6u, 0x44434241u, 0x00004645u});
    // Layer 1: "b.wav" with an empty data block.
    appendLayer(w, "b.wav", {word("b.wa"), word("v\0\0\0")});
    w.push_back(0u);
    for (int k = 2; k < kLayerCount - 1; ++k)
        appendLayer(w, "empty", {word("empt"), word("y\0\0\0")});
    // The last layer's empty data block is the block's last word.
    appendLayer(w, "c.wav", {word("c.wa"), word("v\0\0\0")});
    w.push_back(0u);

    OTSliceSampler sampler(*info, 0, false);
    EXPECT_EQ(readWords(sampler, w, false).result, 1);
    const char* const expected[kLayerCount] = {"a.wav", "b.wav", "empty", "empty", "empty", "empty",
                                               "empty", "empty", "empty", "empty", "empty", "empty",
                                               "empty", "empty", "empty", "c.wav"};
    for (int k = 0; k < kLayerCount; ++k)
        EXPECT_EQ(sampler.storedPath[k], expected[k]) << "layer " << k;
}

}  // namespace
