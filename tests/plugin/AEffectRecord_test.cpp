// The record the base constructor fills in, and the trampolines that lead back to the object.

#include <gtest/gtest.h>

#include <cstring>

#include "PluginTestDoubles.h"

namespace {

// Reads a field by its byte offset instead of its name. The copy avoids reading through a pointer
// of another type; nothing checks the range, so offset plus the size of T must stay inside the
// record.
template <typename T>
T wordAt(const AEffect* e, size_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(e) + offset, sizeof(T));
    return value;
}

// Fixed offsets pin down the binary layout: a field that moves or changes size fails here even
// though code using its name would still compile.
TEST(AEffectRecord, ConstructorFillsTheFixedFields)
{
    RecordingEffect effect;
    const AEffect* e = effect.getAeffect();
    const auto* bytes = reinterpret_cast<const unsigned char*>(e);
    // Compared byte by byte, so the order in memory is checked along with the value.
    EXPECT_EQ(bytes[0], 0x50);
    EXPECT_EQ(bytes[1], 0x74);
    EXPECT_EQ(bytes[2], 0x73);
    EXPECT_EQ(bytes[3], 0x56);
    EXPECT_EQ(wordAt<int32_t>(e, 40), 16);  // numPrograms
    EXPECT_EQ(wordAt<int32_t>(e, 44), 8);   // numParams
    EXPECT_EQ(wordAt<int32_t>(e, 48), 1);
    EXPECT_EQ(wordAt<int32_t>(e, 52), 2);
    EXPECT_EQ(wordAt<int32_t>(e, 56), 16);
    EXPECT_EQ(wordAt<float>(e, 92), 1.0f);
    // The cast comes first because a base class pointer may differ from the address of the whole
    // object once both are untyped.
    EXPECT_EQ(wordAt<void*>(e, 96), static_cast<AudioEffect*>(&effect));
    EXPECT_EQ(wordAt<int32_t>(e, 112), 0x4E6F4566);
    EXPECT_EQ(wordAt<int32_t>(e, 116), 1);
    for (size_t offset = 136; offset < 192; ++offset)
        EXPECT_EQ(bytes[offset], 0) << offset;
    for (size_t offset = 248; offset < 280; ++offset)
        EXPECT_EQ(bytes[offset], 0) << offset;
    EXPECT_NE(e->hostUndo, nullptr);
    EXPECT_NE(e->getVisibleKeyMaskBit, nullptr);
}

TEST(AEffectRecord, FlagSettersChangeTheirBits)
{
    struct Flags : RecordingEffect {
        using RecordingEffect::RecordingEffect;
    } effect;
    // Lambdas without captures convert to plain function pointers, so each setter can stand beside
    // the bit it must change.
    const struct {
        void (*set)(Flags&, bool);
        VstInt32 bit;
    } cases[] = {
        {[](Flags& f, bool s) { f.__hasClipDeprecated(s); }, 1 << 1},
        {[](Flags& f, bool s) { f.__hasVuDeprecated(s); }, 1 << 2},
        {[](Flags& f, bool s) { f.__canMonoDeprecated(s); }, 1 << 3},
        {[](Flags& f, bool s) { f.canProcessReplacing(s); }, 1 << 4},
        {[](Flags& f, bool s) { f.programsAreChunks(s); }, 1 << 5},
        {[](Flags& f, bool s) { f.isSynth(s); }, 1 << 8},
        {[](Flags& f, bool s) { f.noTail(s); }, 1 << 9},
        {[](Flags& f, bool s) { f.__wantAsyncOperationDeprecated(s); }, 1 << 10},
        {[](Flags& f, bool s) { f.__hasExternalBufferDeprecated(s); }, 1 << 11},
        {[](Flags& f, bool s) { f.canDoubleReplacing(s); }, 1 << 12},
    };
    for (const auto& c : cases) {
        // Setting and then clearing shows that the setter follows its argument in both directions.
        c.set(effect, true);
        EXPECT_EQ(effect.getAeffect()->flags & c.bit, c.bit);
        c.set(effect, false);
        EXPECT_EQ(effect.getAeffect()->flags & c.bit, 0);
    }
    effect.isSynth(true);
    // The qualified name bypasses virtual dispatch, so the answer comes from AudioEffectX itself.
    EXPECT_EQ(effect.AudioEffectX::getPlugCategory(), 2);
    effect.isSynth(false);
    EXPECT_EQ(effect.AudioEffectX::getPlugCategory(), 0);
}

// Calls go through the function pointers of the record, which get only the record and must find
// the object and its overrides from it.
TEST(AEffectRecord, TrampolinesReachTheObject)
{
    struct Params : RecordingEffect {
        float stored = 0;
        int undo = 0, about = 0;
        void setParameter(VstInt32 i, float v) override { stored = v + static_cast<float>(i); }
        float getParameter(VstInt32 i) override { return stored * 2.0f; }
        void hostUndo() override { ++undo; }
        void openAbout() override { ++about; }
        bool getVisibleKeyMaskBit(VstInt32 bit) override { return bit == 3; }
    } effect;
    AEffect* e = effect.getAeffect();
    // Index and value both have to arrive: 0.25 + 2 is stored as 2.25, and reading doubles it to
    // 4.5.
    e->setParameter(e, 2, 0.25f);
    EXPECT_FLOAT_EQ(e->getParameter(e, 0), 4.5f);
    e->hostUndo(e);
    e->openAbout(e);
    EXPECT_EQ(effect.undo, 1);
    EXPECT_EQ(effect.about, 1);
    EXPECT_TRUE(e->getVisibleKeyMaskBit(e, 3));
    EXPECT_FALSE(e->getVisibleKeyMaskBit(e, 4));
    EXPECT_FALSE(e->grabsAllKeys(e));
    float left[4] = {}, right[4] = {};
    float* io[2] = {left, right};
    // The same buffers serve as input and output, so this is an in-place call.
    e->processReplacing(e, io, io, 4);
    EXPECT_EQ(effect.log.back(), "processReplacing");
}

TEST(AEffectRecord, SpeakerArrangementHelpers)
{
    RecordingEffect effect;
    VstSpeakerArrangement* from = nullptr;
    ASSERT_TRUE(effect.allocateArrangement(&from, 2));
    from->type = 7;
    std::memset(from->speakers[1].name, 'x', sizeof(from->speakers[1].name));  // no terminator
    from->speakers[1].azimuth = 0.5f;
    VstSpeakerArrangement* to = nullptr;
    ASSERT_TRUE(effect.matchArrangement(&to, from));
    EXPECT_EQ(to->numChannels, 2);
    EXPECT_EQ(to->type, 7);
    EXPECT_EQ(to->speakers[1].azimuth, 0.5f);
    // The unterminated name must be cut to 63 characters and closed with a zero; without that
    // zero, strlen would run past the field.
    EXPECT_EQ(std::strlen(to->speakers[1].name), 63u);
    EXPECT_FALSE(effect.matchArrangement(&to, nullptr));
    EXPECT_FALSE(effect.copySpeaker(nullptr, &from->speakers[0]));
    // The call below sets the pointers it is given to null, so it gets copies; from and to are
    // still needed for freeing.
    VstSpeakerArrangement* in = from;
    VstSpeakerArrangement* out = to;
    EXPECT_FALSE(effect.getSpeakerArrangement(&in, &out));
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
    // Takes the address of the pointer so that it can also set the caller's pointer to null.
    EXPECT_TRUE(effect.deallocateArrangement(&from));
    EXPECT_TRUE(effect.deallocateArrangement(&to));
    EXPECT_EQ(from, nullptr);
}

}  // namespace
