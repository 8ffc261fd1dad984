// The slot record: golden words of version 4307, hand-built records of every version read to
// their fields, round trips, the per-type defaults of loadDefault, and corrupt records.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTDynamicWriteChunk.h"
#include "engine/KnobEngine.h"
#include "engine/OTLfo.h"
#include "SlotTestSupport.h"

namespace {

using slot_test::SlotFixture;

// Section mark between the parts of a record. buildRecord puts it after the attribute pairs, after
// LFO 1, after the envelope and after LFO 2, so four times in each record.
constexpr unsigned int kMark = 0x21A824C5u;
// Pushed behind a record by the tests. If the next getInt after a read gives this word, the read
// took exactly the record's words, neither stopping early nor running on.
constexpr unsigned int kSentinel = 0x5EEDu;

// Gives the bit pattern of a float as one word, so that floats and integers lie in the same word
// list and the golden comparison is exact to the bit. The copy of 4 bytes relies on both types
// being 32 bits wide.
unsigned int floatBits(float f)
{
    unsigned int u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Words of a record, appended in the documented order.
struct Words
{
    // Negative values keep their two's complement pattern, so -5 is stored as 0xFFFFFFFB and comes
    // back as -5.
    void i(int v) { w.push_back(static_cast<unsigned int>(v)); }
    void f(float v) { w.push_back(floatBits(v)); }
    // A text is its length in bytes, then its bytes packed four to a word. "My Preset" has 9 bytes
    // and takes 1 + 3 words; an empty text is the length word alone.
    void s(const std::string& text)
    {
        i(static_cast<int>(text.size()));
        for (size_t k = 0; k < text.size(); k += 4)
        {
            // Starts at zero so that the unused bytes of the last word are defined: for "My
            // Preset" that word holds the final "t" and three zero bytes.
            unsigned int word = 0;
            std::memcpy(&word, text.data() + k, std::min<size_t>(4, text.size() - k));
            w.push_back(word);
        }
    }
    std::vector<unsigned int> w;
};

// Expected content of one LFO section. The members are not in a form that can be copied as a
// block, since lfoWords writes some of them for certain versions only.
struct Lfo
{
    // The first three and the last three go to separate places in the slot's parameters, for LFO 1
    // to 11 to 13 and 20 to 22.
    float settings[6];
    int behaviors[3];
    int rateMode, syncMode, quantise, shape;
    float multiplier;
    float steps[16];
};

// One set of settings used on both sides of the tests: buildRecord turns it into words, and the
// tests compare the slot with it. Neighbouring values differ, so two fields read in swapped order
// show up as a failure.
struct RecordFields
{
    int type = 21;
    // Entry 5 is Bypass, which has a word in the record from version 4305 on.
    float p[11] = {0.11f, 0.12f, 0.13f, 0.14f, 0.15f, 0.9f, 0.61f, 0.62f, 0.63f, 0.64f, 0.65f};
    int destBehaviors[5] = {1, 2, 3, 4, 5};
    float mods[15]; // m[j], m[5 + j], m[10 + j] at 3 j, 3 j + 1, 3 j + 2
    int mixMode = 3;
    // Pairs of attribute index and value. Attributes 0 and 2 are the ones for which the test
    // effect offers options.
    std::vector<std::pair<int, int>> attributes = {{0, 1}, {2, 2}};
    // False leaves out the end mark, which is the form a list of five pairs takes.
    bool attributesEnd = true;
    Lfo lfo1{{0.21f, 0.22f, 0.23f, 0.71f, 0.72f, 0.73f}, {6, 7, 8}, 1, 2, 3, 4, 0.5f, {}};
    float env[6] = {0.24f, 0.25f, 0.26f, 0.74f, 0.75f, 0.76f};
    int envBehaviors[3] = {9, 10, 11};
    Lfo lfo2{{0.27f, 0.28f, 0.29f, 0.77f, 0.78f, 0.79f}, {12, 13, 14}, 2, 1, 5, 11, 0.75f, {}};
    int startQuantisation = 4;
    std::string name = "My Preset";
    float gain = 0.25f;
    // Layers times steps is the number of value pairs in the glide block of versions 4302 and
    // 4303; the defaults give 1 * 2 = 2 pairs.
    int glideLayers = 1;
    int glideSteps = 2;

    RecordFields()
    {
        // The amounts are interleaved here as in the record but stored in three runs of five in
        // the slot. For j = 1, entries 3, 4 and 5 (0.21, 0.31, 0.41) belong to m[1], m[6] and
        // m[11].
        for (int j = 0; j < 5; ++j)
        {
            mods[3 * j] = 0.2f + 0.01f * j;
            mods[3 * j + 1] = 0.3f + 0.01f * j;
            mods[3 * j + 2] = 0.4f + 0.01f * j;
        }
        for (int k = 0; k < 16; ++k)
        {
            // One LFO rises from 0 and the other falls from 1 in steps of 1/32, which floats hold
            // exactly. Only step 16 would be equal in both, so exchanged LFOs are noticed.
            lfo1.steps[k] = static_cast<float>(k) / 32.0f;
            lfo2.steps[k] = 1.0f - static_cast<float>(k) / 32.0f;
        }
    }
};

// Appends one LFO section. Its length depends on the version: 13 words at 4300 and 4301, 13 plus
// the glide block at 4302 and 4303, 29 at 4304 and 4305, and 30 from 4306 on.
void lfoWords(Words& out, const Lfo& l, const RecordFields& r, int version)
{
    for (float v : l.settings)
        out.f(v);
    for (int b : l.behaviors)
        out.i(b);
    out.i(l.rateMode);
    out.i(l.syncMode);
    out.i(l.quantise);
    out.i(l.shape);
    if (version >= 4306)
        out.f(l.multiplier);
    // The glide block exists in these two versions only and has a length of its own, given by the
    // layers and steps words. A reader has to work out that length to find the next section mark.
    if (version == 4302 || version == 4303)
    {
        out.i(918221533);
        out.i(1);
        out.i(r.glideLayers);
        out.i(r.glideSteps);
        out.i(0);
        out.i(5);
        // Multiplied in 64 bits because the test of an oversized claim uses 100000 * 100000 =
        // 10000000000, which does not fit an int.
        const long long count = static_cast<long long>(r.glideLayers) * r.glideSteps;
        // At most 64 pairs are written whatever the header words claim, so a huge claim gives a
        // short record that promises more than it holds.
        for (long long k = 0; k < count && k < 64; ++k)
        {
            // The first pair differs from the rest so that expectLfo can recognise it as value 3
            // with glide 1.
            out.f(k == 0 ? 3.0f : 1.0f);
            out.i(k == 0 ? 1 : 0);
        }
    }
    if (version >= 4304)
        for (float v : l.steps)
            out.f(v);
}

// A record of the given version, written by hand from the layout table.
std::vector<unsigned int> buildRecord(const RecordFields& r, int version)
{
    Words out;
    out.i(version);
    out.i(r.type);
    // Versions before 4305 have ten parameter words here instead of eleven. Everything after entry
    // 5 then lies one word earlier.
    for (int k = 0; k < 11; ++k)
        if (k != 5 || version >= 4305)
            out.f(r.p[k]);
    for (int b : r.destBehaviors)
        out.i(b);
    for (float m : r.mods)
        out.f(m);
    out.i(r.mixMode);
    for (auto [a, v] : r.attributes)
    {
        out.i(a);
        out.i(v);
    }
    // End mark of the attribute list, standing where the next attribute index would be.
    if (r.attributesEnd)
        out.i(6675);
    out.i(static_cast<int>(kMark));
    lfoWords(out, r.lfo1, r, version);
    out.i(static_cast<int>(kMark));
    for (float v : r.env)
        out.f(v);
    for (int b : r.envBehaviors)
        out.i(b);
    out.i(static_cast<int>(kMark));
    lfoWords(out, r.lfo2, r, version);
    out.i(static_cast<int>(kMark));
    // The tail grows with the version: start quantisation, then the name, then the gain. Each is
    // added behind the older ones, so the order of these three checks is part of the layout.
    if (version >= 4301)
        out.i(r.startQuantisation);
    if (version >= 4303)
        out.s(r.name);
    if (version >= 4307)
        out.f(r.gain);
    return out.w;
}

// Everything a record can change, to compare slots before and after.
struct Snapshot
{
    // Copies the values out at once, so a later read into the same slot doesn't change the
    // snapshot. Name and gain come from entry 0 of the owner, which means the fixture must hold
    // slot 0, its default.
    explicit Snapshot(SlotFixture& s)
    {
        type = s.engine.getEffect()->type;
        params.assign(s.params, s.params + KnobEngine::kNumSlotParams);
        mods.assign(s.mods, s.mods + KnobEngine::kNumModAmounts);
        // Five destination behaviours first, then the modulator behaviours, in one list; both
        // snapshots are filled in this order.
        for (auto& b : s.engine.destinationBehavior)
            behaviors.push_back(b);
        for (auto& b : s.engine.modulatorBehavior)
            behaviors.push_back(b);
        mixMode = s.engine.mixMode;
        startQuantisation = s.engine.startQuantisation;
        name = s.owner.names[0];
        gain = s.owner.fxGain[0];
        // Stands for the LFO fields. Other steps, multipliers and the effect's attributes are not
        // in the snapshot, so the round trip test compares some of them separately.
        shape = s.engine.getLfo1()->shape;
    }
    // Compares member by member, floats exactly and without tolerance. A stored value has to come
    // back unchanged, not merely close.
    bool operator==(const Snapshot&) const = default;

    int type;
    std::vector<float> params, mods;
    std::vector<int> behaviors;
    int mixMode, startQuantisation;
    std::string name;
    float gain;
    int shape;
};

// Compares one LFO with the section it was read from. Where the version has no word for a field,
// the expected value is the default the LFO has after the slot changed its type.
void expectLfo(const OTLfo& lfo, const Lfo& l, int version, const char* which)
{
    SCOPED_TRACE(which);
    EXPECT_EQ(lfo.getAttribute(0), l.rateMode);
    EXPECT_EQ(lfo.syncMode.get(), l.syncMode);
    EXPECT_EQ(lfo.quantise.get(), l.quantise);
    EXPECT_EQ(lfo.shape.get(), l.shape);
    EXPECT_EQ(lfo.rateMultiplier.get(), version >= 4306 ? l.multiplier : 0.0f);
    // Before version 4304 the default steps are expected: 0.5 at step 2 and 0 at the other
    // fifteen.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(lfo.steps[k].get(), version >= 4304 ? l.steps[k] : (k == 2 ? 0.5f : 0.0f)) << k;
    // The pattern takes its size from the glide block: 2 steps, a maximum of 5 and the first pair,
    // 3 with glide 1. Other versions leave it at 16 steps.
    if (version == 4302 || version == 4303)
    {
        EXPECT_EQ(lfo.stepPattern.steps, 2u);
        EXPECT_EQ(lfo.stepPattern.maximum, 5.0f);
        EXPECT_EQ(lfo.stepPattern.getValue(0), 3.0f);
        EXPECT_EQ(lfo.stepPattern.getGlide(0), 1);
    }
    else
    {
        EXPECT_EQ(lfo.stepPattern.steps, 16u);
    }
}

// The test parameter is the record version.
class RecordVersions : public ::testing::TestWithParam<int>
{
};

// The slot starts with type 17 and the record holds type 21, so the read also changes the type.
// Fields the version lacks are therefore expected at their defaults, not at the slot's earlier
// values.
TEST_P(RecordVersions, HandBuiltRecordReadsToItsFields)
{
    const int version = GetParam();
    const RecordFields r;
    std::vector<unsigned int> words = buildRecord(r, version);
    words.push_back(kSentinel);

    SlotFixture s;
    // Neither of the two expected results, 0.9 from the record and 0 for a version without the
    // word, so a Bypass that was left alone fails.
    s.params[KnobEngine::kBypass] = 0.4f;
    OTChunk chunk(words.data(), static_cast<unsigned int>(words.size()), true);
    // The return value 1 means the record was taken over, 0 that it was refused. The test stops
    // here on a refusal, as the later comparisons would only repeat it.
    ASSERT_EQ(s.engine.read(chunk, false), 1);
    EXPECT_EQ(chunk.getInt(), static_cast<int>(kSentinel));

    EXPECT_EQ(s.fx().type, 21);
    for (int k = 0; k < 11; ++k)
    {
        if (k == 5)
            EXPECT_EQ(s.params[5], version >= 4305 ? 0.9f : 0.0f);
        else
            EXPECT_EQ(s.params[k], r.p[k]) << k;
    }
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_EQ(s.engine.destinationBehavior[j].get(), r.destBehaviors[j]);
        EXPECT_EQ(s.mods[j], r.mods[3 * j]);
        EXPECT_EQ(s.mods[5 + j], r.mods[3 * j + 1]);
        EXPECT_EQ(s.mods[10 + j], r.mods[3 * j + 2]);
    }
    EXPECT_EQ(s.engine.mixMode.get(), 3);
    EXPECT_EQ(s.fx().attributes[0], 1);
    EXPECT_EQ(s.fx().attributes[2], 2);

    // The record groups six settings by modulator, while the parameters hold the first three of
    // LFO 1, envelope and LFO 2 in 11 to 19 and the last three of each in 20 to 28. These tables
    // join the two orders.
    const int lfo1Params[6] = {11, 12, 13, 20, 21, 22};
    const int envParams[6] = {14, 15, 16, 23, 24, 25};
    const int lfo2Params[6] = {17, 18, 19, 26, 27, 28};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(s.params[lfo1Params[k]], r.lfo1.settings[k]);
        EXPECT_EQ(s.params[envParams[k]], r.env[k]);
        EXPECT_EQ(s.params[lfo2Params[k]], r.lfo2.settings[k]);
    }
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(s.engine.modulatorBehavior[k].get(), r.lfo1.behaviors[k]);
        EXPECT_EQ(s.engine.modulatorBehavior[3 + k].get(), r.envBehaviors[k]);
        EXPECT_EQ(s.engine.modulatorBehavior[6 + k].get(), r.lfo2.behaviors[k]);
    }
    // The factors are derived from parameters 20 to 28 and must be refreshed by the read. They map
    // 0..1 to -1..1: the stored 0.71 of LFO 1 gives 0.42.
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(s.engine.modKnobFactor[i].get(), 2.0f * s.params[20 + i] - 1.0f);
    expectLfo(*s.engine.getLfo1(), r.lfo1, version, "LFO 1");
    expectLfo(*s.engine.getLfo2(), r.lfo2, version, "LFO 2");

    EXPECT_EQ(s.engine.startQuantisation.get(), version >= 4301 ? 4 : 0);
    // Without a stored name the slot gets the name of the new type in place of the "Default" it
    // had.
    EXPECT_EQ(s.owner.names[0], version >= 4303 ? "My Preset" : "Reverse Delay");
    EXPECT_EQ(s.owner.fxGain[0], version >= 4307 ? 0.25f : 0.5f);
    EXPECT_EQ(s.engine.effectGain.get(), version >= 4307 ? 0.75f : 1.0f);
    // An idle slot's modulator amounts are cleared after reading.
    EXPECT_EQ(s.engine.lfo1Amount.get(), 0.0f);
    EXPECT_EQ(s.engine.envAmount.get(), 0.0f);
    EXPECT_EQ(s.engine.lfo2Amount.get(), 0.0f);
}

// Each step adds or alters something: 4301 start quantisation, 4302 the glide block, 4303 the
// name, 4304 sixteen steps in place of the glide block, 4305 Bypass, 4306 the rate multiplier,
// 4307 the gain.
INSTANTIATE_TEST_SUITE_P(AllVersions, RecordVersions,
                         ::testing::Values(4300, 4301, 4302, 4303, 4304, 4305, 4306, 4307));

// Sets the fields in the slot by hand instead of reading them, so the writer is checked against
// buildRecord alone. A mistake shared by read and write would pass the round trip but not this
// test.
TEST(SlotRecord, WriteGivesTheGoldenWordsOfVersion4307)
{
    SlotFixture s(44100.0f, 21);
    const RecordFields r;
    for (int k = 0; k < 11; ++k)
        s.params[k] = r.p[k];
    for (int j = 0; j < 5; ++j)
    {
        s.engine.destinationBehavior[j] = r.destBehaviors[j];
        s.mods[j] = r.mods[3 * j];
        s.mods[5 + j] = r.mods[3 * j + 1];
        s.mods[10 + j] = r.mods[3 * j + 2];
    }
    s.engine.mixMode = r.mixMode;
    // These are the two attributes with options in the test effect, and the golden words hold just
    // these two pairs before the end mark.
    s.fx().attributes[0] = 1;
    s.fx().attributes[2] = 2;
    const int lfo1Params[6] = {11, 12, 13, 20, 21, 22};
    const int envParams[6] = {14, 15, 16, 23, 24, 25};
    const int lfo2Params[6] = {17, 18, 19, 26, 27, 28};
    for (int k = 0; k < 6; ++k)
    {
        s.params[lfo1Params[k]] = r.lfo1.settings[k];
        s.params[envParams[k]] = r.env[k];
        s.params[lfo2Params[k]] = r.lfo2.settings[k];
    }
    for (int k = 0; k < 3; ++k)
    {
        s.engine.modulatorBehavior[k] = r.lfo1.behaviors[k];
        s.engine.modulatorBehavior[3 + k] = r.envBehaviors[k];
        s.engine.modulatorBehavior[6 + k] = r.lfo2.behaviors[k];
    }
    // Pairs each LFO of the slot with its expected section so that both are filled by the same
    // code.
    for (auto [lfo, l] : {std::pair{s.engine.getLfo1(), &r.lfo1}, std::pair{s.engine.getLfo2(), &r.lfo2}})
    {
        lfo->setAttribute(0, l->rateMode);
        lfo->syncMode = l->syncMode;
        lfo->quantise = l->quantise;
        lfo->shape = l->shape;
        lfo->rateMultiplier = l->multiplier;
        for (int k = 0; k < 16; ++k)
            lfo->steps[k] = l->steps[k];
    }
    s.engine.startQuantisation = r.startQuantisation;
    s.owner.names[0] = r.name;
    s.owner.fxGain[0] = r.gain;

    OTDynamicWriteChunk chunk(8);
    s.engine.write(chunk);
    const std::vector<unsigned int> golden = buildRecord(r, 4307);
    // The position counts words, 118 for this record. An assertion, because the loop below indexes
    // both sides up to the golden size.
    ASSERT_EQ(chunk.position, golden.size());
    for (size_t k = 0; k < golden.size(); ++k)
        EXPECT_EQ(chunk.getWord(static_cast<unsigned int>(k)), golden[k]) << "word " << k;
}

// Slot a has type 25 and slot b the default type, so the read has to switch the type as well as
// restore the settings.
TEST(SlotRecord, WriteThenReadGivesTheSameSettings)
{
    SlotFixture a(44100.0f, 25);
    // Gives each parameter a value of its own, from 0.03 upwards, Bypass included.
    for (int k = 0; k < KnobEngine::kNumSlotParams; ++k)
        a.params[k] = 0.01f * static_cast<float>(k + 3);
    for (int k = 0; k < KnobEngine::kNumModAmounts; ++k)
        a.mods[k] = 0.03f * static_cast<float>(k);
    for (int j = 0; j < 5; ++j)
        a.engine.destinationBehavior[j] = 19 - j;
    for (int i = 0; i < 9; ++i)
        a.engine.modulatorBehavior[i] = i + 3;
    a.engine.mixMode = 4;
    a.fx().attributes[0] = 1;
    a.fx().attributes[2] = 2;
    a.engine.getLfo2()->shape = 13;
    a.engine.getLfo2()->steps[7] = 0.7f;
    a.engine.getLfo1()->rateMultiplier = 0.4f;
    a.engine.startQuantisation = 5;
    a.owner.names[0] = "Round Trip";
    a.owner.fxGain[0] = 1.0f;
    OTDynamicWriteChunk chunk(16);
    a.engine.write(chunk);
    // Written through the same chunk, directly behind the record, to check where the read ends.
    chunk.addInt(static_cast<int>(kSentinel));

    std::vector<unsigned int> words(chunk.getBuffer(), chunk.getBuffer() + chunk.position);
    OTChunk in(words.data(), static_cast<unsigned int>(words.size()), true);
    SlotFixture b;
    ASSERT_EQ(b.engine.read(in, false), 1);
    EXPECT_EQ(in.getInt(), static_cast<int>(kSentinel));
    EXPECT_EQ(Snapshot(a), Snapshot(b));
    // The snapshot leaves these out: attributes, a step of LFO 2 and the multiplier of LFO 1. The
    // last check covers the derived gain, where a stored 1.0 must give 2.0.
    EXPECT_EQ(b.fx().attributes[0], 1);
    EXPECT_EQ(b.fx().attributes[2], 2);
    EXPECT_EQ(b.engine.getLfo2()->steps[7].get(), 0.7f);
    EXPECT_EQ(b.engine.getLfo1()->rateMultiplier.get(), 0.4f);
    EXPECT_EQ(b.engine.effectGain.get(), 2.0f);
}

// Reads a hand-built record of version 4307 into the slot.
int readBuiltRecord(KnobEngine& engine, const RecordFields& r)
{
    std::vector<unsigned int> words = buildRecord(r, 4307);
    OTChunk in(words.data(), static_cast<unsigned int>(words.size()), true);
    return engine.read(in, false);
}

TEST(SlotRecord, ReadingIntoARunningSlotFadesItInAgain)
{
    SlotFixture s;
    s.knob = 0.01f; // at the threshold every curve is 0
    s.start();
    // The slot is put into the fully faded in state, so a fade level below 1 after the read can
    // only come from a restart.
    s.engine.fadeLevel = 1.0f;
    s.engine.fadeStep = 0.0f;
    const int preparesBefore = s.fx().prepares;
    RecordFields r;
    // The type the slot already has. The effect object stays the same, and its prepare counter can
    // be compared across the read.
    r.type = 17;
    ASSERT_EQ(readBuiltRecord(s.engine, r), 1);
    EXPECT_EQ(s.fx().prepares, preparesBefore + 1);
    // One control tick of 64 samples into a fade that rises by 100 per second: 6400 / 44100, about
    // 0.145.
    EXPECT_FLOAT_EQ(s.engine.fadeLevel.get(), 100.0f * 64.0f / 44100.0f);
    // A running slot gets its amounts worked out from the settings, here 0.23, where an idle slot
    // has them cleared to 0.
    EXPECT_FLOAT_EQ(s.engine.lfo1Amount.get(), r.lfo1.settings[2]);
}

TEST(SlotRecord, ReadingIntoASlotARandomizeFadesOutKeepsItFadingOutToItsEnd)
{
    SlotFixture s;
    s.start();
    s.engine.fadeLevel = 0.5f;
    // The slot is half faded and on its way out when the record arrives, and the owner reports a
    // randomize that holds it.
    s.engine.turnOff();
    s.owner.randomizePending = true;
    const int preparesBefore = s.fx().prepares;
    RecordFields r;
    r.type = 17;
    ASSERT_EQ(readBuiltRecord(s.engine, r), 1);
    // Restarted as any running slot is, then back on its way out: the slot ends within a few
    // ticks, where the randomize takes over.
    EXPECT_EQ(s.fx().prepares, preparesBefore + 1);
    EXPECT_LT(s.engine.fadeStep.get(), 0.0f);
    // Four control ticks of 64 samples, enough for the fade out to reach its end within one call.
    std::vector<float> left(64 * 4, 0.25f), right(64 * 4, 0.25f);
    EXPECT_GE(s.engine.blockprocess(left.data(), right.data(), static_cast<int>(left.size())), 0);
    EXPECT_EQ(s.engine.runLevel.get(), 0.0f);
}

// The counterpart of the version test: with no change of type, a field missing from the record
// keeps the slot's value, so 5 stays where a type change would give 0.
TEST(SlotRecord, SameTypeKeepsWhatAnOldRecordLacks)
{
    SlotFixture s(44100.0f, 21);
    s.engine.startQuantisation = 5;
    std::vector<unsigned int> words = buildRecord(RecordFields{}, 4300);
    OTChunk in(words.data(), static_cast<unsigned int>(words.size()), true);
    ASSERT_EQ(s.engine.read(in, false), 1);
    EXPECT_EQ(s.engine.startQuantisation.get(), 5);

    // Bypass lock keeps the slot's Bypass value, also against a stored one.
    SlotFixture locked;
    locked.owner.bypassLock = true;
    locked.params[KnobEngine::kBypass] = 0.33f;
    // Version 4304 has no Bypass word and 4307 stores 0.9. The first read also changes the type
    // from 17 to 21, which without the lock would set Bypass to 0.
    for (int version : {4304, 4307})
    {
        const std::vector<unsigned int> w = buildRecord(RecordFields{}, version);
        OTChunk c(const_cast<unsigned int*>(w.data()), static_cast<unsigned int>(w.size()), true);
        ASSERT_EQ(locked.engine.read(c, false), 1);
        EXPECT_EQ(locked.params[KnobEngine::kBypass], 0.33f);
    }
}

// The values at 0.45 and 0.55 tell the two branches apart: the wrong one would give 0.9 instead of
// 0.95 and 1.05 instead of 1.1.
TEST(SlotRecord, FxGainMapping)
{
    // g + 0.5 below the middle, 2 g from it: the two meet at 1 there.
    for (auto [g, gain] : {std::pair{0.25f, 0.75f}, std::pair{0.5f, 1.0f}, std::pair{1.0f, 2.0f}, std::pair{0.0f, 0.5f},
                           std::pair{0.45f, 0.95f}, std::pair{0.55f, 1.1f}})
    {
        SlotFixture s;
        RecordFields r;
        r.gain = g;
        const std::vector<unsigned int> w = buildRecord(r, 4307);
        OTChunk c(const_cast<unsigned int*>(w.data()), static_cast<unsigned int>(w.size()), true);
        ASSERT_EQ(s.engine.read(c, false), 1);
        EXPECT_FLOAT_EQ(s.engine.effectGain.get(), gain) << g;
    }
}

// Refusing a type is not the same as stopping early. The read goes on to the end of the record, so
// whatever follows in the chunk is still found at its place, while the slot keeps all that the
// snapshot holds.
TEST(SlotRecord, RecordWithATypeWithoutEngineIsReadThroughAndRefused)
{
    // The gaps in the type numbers, the first two beyond the last type, and values far outside on
    // either side.
    for (int type : {0, 6, 10, 15, 28, 29, -5, 1000})
    {
        SlotFixture s;
        const Snapshot before(s);
        RecordFields r;
        r.type = type;
        std::vector<unsigned int> words = buildRecord(r, 4307);
        words.push_back(kSentinel);
        OTChunk in(words.data(), static_cast<unsigned int>(words.size()), true);
        EXPECT_EQ(s.engine.read(in, false), 0) << type;
        EXPECT_EQ(in.getInt(), static_cast<int>(kSentinel)) << type;
        EXPECT_TRUE(Snapshot(s) == before) << type;
    }
}

TEST(SlotRecord, TruncatedRecordsAreRefusedAndChangeNothing)
{
    const std::vector<unsigned int> full = buildRecord(RecordFields{}, 4307);
    // Of 118 words, 33 ends before the mix mode, 40 just after the first section mark, 59 among
    // the steps of LFO 1, 115 inside the name, and 117 lacks only the gain.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{10}, size_t{33}, size_t{40}, full.size() / 2,
                       full.size() - 3, full.size() - 1})
    {
        SlotFixture s;
        const Snapshot before(s);
        std::vector<unsigned int> words(full.begin(), full.begin() + static_cast<long>(cut));
        // An empty record is passed as a null pointer with length 0, because data() of an empty
        // vector may or may not be null.
        OTChunk in(words.empty() ? nullptr : words.data(), static_cast<unsigned int>(words.size()), true);
        EXPECT_EQ(s.engine.read(in, false), 0) << cut;
        EXPECT_TRUE(Snapshot(s) == before) << cut;
    }

    // A glide block of an old record claiming more data than there is.
    RecordFields r;
    // The block claims ten billion pairs and 64 are there. The product also overflows 32 bits, so
    // the size check has to hold for a count that large.
    r.glideLayers = 100000;
    r.glideSteps = 100000;
    const std::vector<unsigned int> words = buildRecord(r, 4302);
    SlotFixture s;
    const Snapshot before(s);
    OTChunk in(const_cast<unsigned int*>(words.data()), static_cast<unsigned int>(words.size()), true);
    EXPECT_EQ(s.engine.read(in, false), 0);
    EXPECT_TRUE(Snapshot(s) == before);
}

// Out-of-range values don't make the record invalid: it is read to its end and returns 1. Bad
// attribute indices are dropped, quantise is limited to 0..127, and the mix mode 9 is kept as
// stored.
TEST(SlotRecord, StoredIndicesAreKeptInsideTheirTables)
{
    RecordFields r;
    r.attributes = {{99, 1}, {-3, 2}, {1, 1}};
    r.destBehaviors[0] = 50;
    r.lfo1.quantise = 500;
    r.lfo2.quantise = -4;
    r.mixMode = 9;
    std::vector<unsigned int> words = buildRecord(r, 4307);
    words.push_back(kSentinel);
    SlotFixture s;
    s.fx().attributeCalls.clear();
    OTChunk in(words.data(), static_cast<unsigned int>(words.size()), true);
    ASSERT_EQ(s.engine.read(in, false), 1);
    EXPECT_EQ(in.getInt(), static_cast<int>(kSentinel));
    // The test effect logs a call before checking its index, so an index of 99 or -3 that was
    // passed on would appear here.
    for (auto [a, v] : s.fx().attributeCalls)
        EXPECT_TRUE(a >= 0 && a < 4) << a;
    EXPECT_EQ(s.fx().attributes[1], 1);
    EXPECT_EQ(s.engine.getLfo1()->quantise.get(), 127);
    EXPECT_EQ(s.engine.getLfo2()->quantise.get(), 0);
    EXPECT_EQ(s.engine.mixMode.get(), 9);
    // Behaviour 50 contributes nothing: parameter 1 stays at its base value.
    s.knob = 0.9f;
    // Behaviours are worked out from the knob first, then the final values from them. The knob is
    // far above the threshold, so an effect of behaviour 50 would move the result off 0.11.
    s.engine.calcallbehaviors(s.knob);
    s.engine.calcAll();
    EXPECT_EQ(s.engine.finalValue[0].get(), r.p[0]);

    // Five pairs without an end mark: the word after the fifth pair is the section mark.
    RecordFields five;
    five.attributes = {{0, 1}, {1, 0}, {2, 1}, {3, 0}, {0, 0}};
    // The reader has to stop by itself after five pairs. Looking for one more would take the
    // section mark as an attribute index and shift the rest of the record.
    five.attributesEnd = false;
    std::vector<unsigned int> fiveWords = buildRecord(five, 4307);
    fiveWords.push_back(kSentinel);
    SlotFixture t;
    OTChunk c(fiveWords.data(), static_cast<unsigned int>(fiveWords.size()), true);
    ASSERT_EQ(t.engine.read(c, false), 1);
    EXPECT_EQ(c.getInt(), static_cast<int>(kSentinel));
    // The name lies near the end of the record, so it is right only if the sections before it were
    // read in step.
    EXPECT_EQ(t.owner.names[0], "My Preset");
}

// Per-type defaults of a fresh slot: changes from the base defaults, written from the table.
struct DefaultRow
{
    int type;
    int startQuantisation;
    // Index and value of the parameters that differ from the base defaults; the same form is used
    // for the modulation amounts.
    std::vector<std::pair<int, float>> params;
    std::vector<std::pair<int, float>> mods;
    // The exact list of setAttribute calls, in order. The row of type 24 therefore has attribute 2
    // before attribute 0.
    std::vector<std::pair<int, int>> attributes;
};

TEST(SlotRecord, LoadDefaultGivesEachRowOfTheTypeTable)
{
    const std::vector<DefaultRow> rows = {
        {1, 2, {{7, 0.2f}}, {}, {{0, 0}, {3, 0}}},
        {2, 2, {{9, 0.2f}}, {}, {{0, 0}, {1, 0}, {3, 0}}},
        {3, 0, {}, {}, {{0, 0}, {1, 0}, {2, 0}}},
        {4, 0, {{9, 0.6f}}, {}, {{0, 1}, {1, 0}, {2, 0}}},
        {5, 0, {{0, 0.4f}}, {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {7, 0, {{6, 0.8f}, {7, 0.79f}}, {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {8, 0, {{6, 0.8f}}, {}, {{0, 0}}},
        {9, 2, {{8, 0.8f}}, {}, {{0, 0}, {1, 0}}},
        {11, 0, {{4, 0.5f}}, {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {12, 2, {{8, 0.6f}}, {}, {{0, 0}, {2, 0}, {3, 0}}},
        {13, 0, {{4, 0.2f}, {10, 0.8f}}, {}, {{2, 0}}},
        {14, 0, {{11, 0.35f}}, {{0, 1.0f}}, {{0, 3}, {1, 0}}},
        {16, 2, {{7, 1.0f}}, {}, {{0, 0}, {1, 0}}},
        {17, 2, {{9, 0.2f}}, {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {18, 0, {{2, 0.0f}, {8, 0.99f}}, {}, {{0, 2}}},
        {19, 0, {{4, 0.5f}, {7, 0.8f}}, {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {20, 0, {{4, 0.25f}}, {}, {{0, 0}, {1, 0}, {3, 0}}},
        {21, 0, {{4, 0.5f}}, {}, {{0, 0}, {1, 0}}},
        {22, 0, {{9, 0.75f}}, {}, {{2, 0}, {3, 0}}},
        {23, 0, {{6, 0.8f}, {8, 0.8f}}, {}, {{0, 1}, {1, 0}}},
        {24, 0, {{6, 1.0f}}, {}, {{2, 1}, {0, 0}}},
        {25, 2, {{8, 0.9f}}, {}, {{0, 1}, {1, 0}, {2, 0}, {3, 0}}},
        {26, 0, {{0, 0.5f}, {4, 0.1f}, {10, 0.8f}}, {}, {}},
        {27, 0, {{11, 0.35f}, {12, 0.5f}, {13, 0.08f}, {6, 0.12f}, {9, 0.4f}}, {{0, 1.0f}, {1, 1.0f}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
    };
    // Types 1 to 27 without 6, 10 and 15, for which the test factory makes no engine.
    ASSERT_EQ(rows.size(), 24u);
    for (const DefaultRow& row : rows)
    {
        SCOPED_TRACE(row.type);
        SlotFixture s;
        // Fills the settings with values no default uses, so that one loadDefault leaves out is
        // visible. The mode, behaviours and LFO attribute below are moved off their defaults for
        // the same reason.
        for (float& p : s.params)
            p = 0.77f;
        for (float& m : s.mods)
            m = 0.66f;
        s.engine.mixMode = 0;
        s.engine.destinationBehavior[2] = 7;
        s.engine.modulatorBehavior[4] = 7;
        s.engine.getLfo1()->setAttribute(0, 2);
        if (row.type == 17)
        {
            // The slot starts with this type: loadDefault alone, as a fresh slot has it.
            s.fx().attributeCalls.clear();
            s.engine.loadDefault();
        }
        else
        {
            ASSERT_TRUE(s.engine.allocNewFX(static_cast<unsigned int>(row.type), false));
        }

        // Built in layers: 0.5 everywhere, then the fixed exceptions, then the row. The row comes
        // last because it may replace an exception, as type 18 does by setting parameter 2 to 0
        // over the engine's 0.45.
        std::vector<float> expected(KnobEngine::kNumSlotParams, 0.5f);
        expected[0] = 0.25f; // the test engine's own values
        expected[1] = 0.35f;
        expected[2] = 0.45f;
        expected[3] = 0.55f;
        expected[4] = 1.0f;
        expected[5] = 0.77f; // Bypass is not touched
        expected[12] = 0.0f;
        expected[18] = 0.0f;
        for (auto [i, v] : row.params)
            expected[static_cast<size_t>(i)] = v;
        for (int i = 0; i < KnobEngine::kNumSlotParams; ++i)
            EXPECT_EQ(s.params[i], expected[static_cast<size_t>(i)]) << "p[" << i << "]";
        std::vector<float> mods(KnobEngine::kNumModAmounts, 0.0f);
        for (auto [i, v] : row.mods)
            mods[static_cast<size_t>(i)] = v;
        for (int i = 0; i < KnobEngine::kNumModAmounts; ++i)
            EXPECT_EQ(s.mods[i], mods[static_cast<size_t>(i)]) << "m[" << i << "]";
        EXPECT_EQ(s.engine.startQuantisation.get(), row.startQuantisation);
        EXPECT_EQ(s.engine.mixMode.get(), 1);
        EXPECT_EQ(s.engine.destinationBehavior[2].get(), 0);
        EXPECT_EQ(s.engine.modulatorBehavior[4].get(), 0);
        EXPECT_EQ(s.engine.getLfo1()->getAttribute(0), 0);
        EXPECT_EQ(s.fx().attributeCalls, row.attributes);
        // No row touches parameters 20 to 28, so each factor is 0. A factor worked out before the
        // defaults were set would still show 0.54 from the 0.77 filled in.
        for (int i = 0; i < 9; ++i)
            EXPECT_FLOAT_EQ(s.engine.modKnobFactor[i].get(), 2.0f * expected[static_cast<size_t>(20 + i)] - 1.0f);
    }
}

} // namespace
