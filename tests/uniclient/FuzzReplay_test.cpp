// The fuzz targets' seed corpora, made by the plug-in's own writers, replayed through the same
// input functions the targets call, together with truncated and bit-flipped copies of every
// seed (fast and deterministic). The seeds are also left in fuzz-corpus/<target>/ beside the
// test, as the starting corpora of longer fuzzing runs.

#include "StateFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "../fuzz/FileFuzzInputs.h"
#include "../fuzz/PresetDbFuzzInput.h"
#include "../fuzz/StateFuzzInput.h"
#include "OTLib/base/OTRegistry.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using fuzzfiles::readFile;

Bytes withSelector(uint8_t selector, const Bytes& body)
{
    Bytes out(body.size() + 1);
    out[0] = selector;
    std::copy(body.begin(), body.end(), out.begin() + 1);
    return out;
}

// The seed, its cuts at every eighth of its length and copies with one bit flipped at spread
// positions.
std::vector<Bytes> variants(const Bytes& seed)
{
    std::vector<Bytes> out{seed};
    for (size_t k = 0; k < 8; ++k)
        out.emplace_back(seed.begin(), seed.begin() + static_cast<long>(seed.size() * k / 8));
    for (size_t k = 0; k < 16 && !seed.empty(); ++k) {
        Bytes flipped = seed;
        const size_t at = (k * 7919 + 13) % seed.size();
        flipped[at] ^= static_cast<uint8_t>(1u << (k % 8));
        out.push_back(flipped);
    }
    return out;
}

class FuzzReplay : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        plugin->suspend();
        plugin->setSampleRate(44100.0f);
        plugin->setBlockSize(64);
        plugin->resume();
        folder = settings.path() + "/fuzz";
        fs::create_directories(folder);
    }

    std::string presetRoot() const
    {
        std::string root = IsolatedSettings::readText("presetpath0");
        while (!root.empty() && root.back() == '/')
            root.pop_back();
        return root;
    }

    // Keeps the seeds as a corpus and replays every variant of each; false inputs are reported.
    void replay(const std::string& target, const std::vector<Bytes>& seeds,
                const std::function<bool(const uint8_t*, size_t)>& run)
    {
        const fs::path corpus = fs::path("fuzz-corpus") / target;
        std::error_code error;
        fs::create_directories(corpus, error);
        int inputs = 0;
        for (size_t s = 0; s < seeds.size(); ++s) {
            ASSERT_FALSE(seeds[s].empty()) << target << " seed " << s << " is empty";
            std::ofstream(corpus / ("seed-" + std::to_string(s)), std::ios::binary)
                .write(reinterpret_cast<const char*>(seeds[s].data()), static_cast<std::streamsize>(seeds[s].size()));
            for (const Bytes& input : variants(seeds[s])) {
                EXPECT_TRUE(run(input.data(), input.size())) << target << " seed " << s << ", " << input.size() << " bytes";
                ++inputs;
            }
        }
        EXPECT_GT(inputs, 0);
    }

    std::string folder;
};

TEST_F(FuzzReplay, EveryReaderTakesItsSeedsAndTheirDamagedCopies)
{
    // The writers' output of a setting with engines, a learnt controller and Vedorave keys.
    plugin->setCustomVariableInt(0, 20);
    plugin->setCustomVariableInt(3, 14);
    plugin->setParameter(0, 0.6f);
    plugin->getKeyFrames(3).recordKey(7, 0.6f);
    learnController(9, 7);
    const std::string whole = folder + "/seed.otpg", effect = folder + "/seed.otp", map = folder + "/seed.otm",
                      vedorave = folder + "/seed.dic", nks = folder + "/seed.nksf";
    plugin->save(whole.c_str(), -1, "otpg", nullptr, nullptr);
    plugin->save(effect.c_str(), 3, "otp", nullptr, nullptr);
    plugin->exportMidiCCMap(map.c_str(), true);
    plugin->saveVedorave(vedorave.c_str(), nullptr);
    void* stateData = nullptr;
    const VstInt32 stateSize = plugin->getChunk(&stateData);
    ASSERT_GT(stateSize, 0);
    const Bytes stateBytes(static_cast<uint8_t*>(stateData), static_cast<uint8_t*>(stateData) + stateSize);
    OTChunkNKS(const_cast<uint8_t*>(stateBytes.data()), static_cast<unsigned int>(stateBytes.size()),
               static_cast<unsigned int>(plugin->getAeffect()->uniqueID))
        .writeNKS(nks.c_str());

    const Bytes wholeBytes = readFile(whole), effectBytes = readFile(effect);
    Bytes bank;
    for (const Bytes* file : {&wholeBytes, &wholeBytes, &effectBytes, &wholeBytes}) {
        bank.push_back(static_cast<uint8_t>(file->size() & 0xFF));
        bank.push_back(static_cast<uint8_t>(file->size() >> 8));
        bank.insert(bank.end(), file->begin(), file->end());
    }

    replay("state", {withSelector(0, stateBytes), withSelector(1, stateBytes)},
           [&](const uint8_t* d, size_t n) { return statefuzz::runInput(*plugin, d, n); });
    replay("preset_file", {withSelector(0, wholeBytes), withSelector(1 | 3 << 1, effectBytes)},
           [&](const uint8_t* d, size_t n) { return filefuzz::runPresetFile(*plugin, folder, d, n); });
    const std::string root = presetRoot();
    ASSERT_FALSE(root.empty());
    replay("bank", {bank}, [&](const uint8_t* d, size_t n) { return filefuzz::runBankFolder(*plugin, root, d, n); });
    replay("controller_map", {readFile(map)},
           [&](const uint8_t* d, size_t n) { return filefuzz::runControllerMapFile(*plugin, folder, d, n); });
    replay("vedorave", {readFile(vedorave)},
           [&](const uint8_t* d, size_t n) { return filefuzz::runVedoraveFile(*plugin, folder, d, n); });
    replay("nks", {readFile(nks)}, [&](const uint8_t* d, size_t n) { return filefuzz::runNksFile(*plugin, folder, d, n); });
}

TEST_F(FuzzReplay, PresetDatabaseReadersTakeTheirSeedsAndTheirDamagedCopies)
{
    // Seeds from the writers: the plug-in's presets with and without a description block, the
    // database written over a bank of them, and a program list holding them.
    const std::string root = folder + "/presetdb";
    fs::create_directories(root + "/Bank");
    OTPresetDescription description;
    description.author = "Seed";
    description.tag1 = "soft";
    description.tag4 = "pad";
    description.rating = 3;
    description.folder = "Bank";
    const std::string plain = root + "/Bank/plain.otpg", described = root + "/Bank/described.otpg";
    plugin->save(plain.c_str(), -1, "otpg", nullptr, nullptr);
    plugin->save(described.c_str(), -1, "otpg", nullptr, &description);
    const std::string previousRoot = IsolatedSettings::readText("presetpath0");
    ASSERT_TRUE(setkeyvalue("presetpath0", root.c_str()));
    OTPresetStorage storage;
    ASSERT_TRUE(storage.createDatabaseFile());
    OTMidiPrgList list;
    list.addChunk(plain.c_str(), 0);
    list.addChunk(described.c_str(), 64);
    list.listName = "Seeds";
    ASSERT_TRUE(list.write((folder + "/seed.otmp").c_str()));
    const Bytes database = readFile(root + "/db.ot"), programs = readFile(folder + "/seed.otmp");
    const Bytes plainBytes = readFile(plain), describedBytes = readFile(described);
    ASSERT_EQ(describedBytes[16], 0xDA);  // type 26101978: a description block follows

    replay("presetdb",
           {withSelector(0, database), withSelector(1, programs), withSelector(2, plainBytes),
            withSelector(2, describedBytes)},
           [&](const uint8_t* d, size_t n) { return presetdbfuzz::runInput(root, d, n); });
    setkeyvalue("presetpath0", previousRoot.c_str());
}

}  // namespace
