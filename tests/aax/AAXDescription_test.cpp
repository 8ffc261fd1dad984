// The effect description: one effect, mono and stereo components with their fields, MIDI nodes,
// properties and procedures, in the order the host sees the calls.

#include <string>
#include <vector>

#include "aax/AAX_IComponentDescriptor.h"
#include "aax/AAXFixture.h"

namespace {

// Checks what GetEffectDescriptions registers in two ways: as an exact text log of the calls, and
// as the recorded components, procedures and properties. The fixture has already run the
// description once before each test, so most checks only read its recording. These ten calls are
// the part both components share, so a change to a field, port or MIDI node has to be mirrored
// here, in call order.
const std::vector<std::string> kComponentCalls = {
    "effect: NewComponentDescriptor",
    "  component: NewPropertyMap",
    "  component: AddAudioIn field 1",
    "  component: AddAudioOut field 2",
    "  component: AddAudioBufferLength field 3",
    "  component: AddDataInPort field 0, 4 bytes, port type 1",
    "  component: AddDataInPort field 6, 8 bytes, port type 1",
    "  component: AddMIDINode field 4, node type 0, \"Plexima\", channel mask 1",
    "  component: AddMIDINode field 5, node type 1, \"Plexima\", channel mask 0xFFFF",
    "  component: AddProperty 60 = 1",
};

}  // namespace

TEST_F(AAXTest, DescriptionCallsComeInTheirOrder)
{
    std::vector<std::string> expected = {"collection: NewDescriptor"};
    // One row per component, mono first: the values of properties 51, 52 and 13, written as the
    // recorder prints them.
    const char* stems[2][3] = {{"1", "1", "'HMRF'"}, {"0x10002", "0x10002", "'HSRF'"}};
    for (int c = 0; c < 2; ++c) {
        // The log compares as a whole, so order and count both matter: 1 opening call, 2 times (10
        // shared + 5 own) and 13 closing calls make 44 lines.
        expected.insert(expected.end(), kComponentCalls.begin(), kComponentCalls.end());
        expected.push_back(std::string("  component: AddProperty 51 = ") + stems[c][0]);
        expected.push_back(std::string("  component: AddProperty 52 = ") + stems[c][1]);
        expected.push_back(std::string("  component: AddProperty 13 = ") + stems[c][2]);
        expected.push_back("  component: AddProcessProc_Native");
        expected.push_back("effect: AddComponent " + std::to_string(c));
    }
    const std::vector<std::string> tail = {
        "effect: NewPropertyMap",
        "effect: AddProperty 11 = 'OrTn'",
        "effect: AddProperty 12 = 'otpx'",
        "effect: AddProperty 60 = 1",
        "effect: AddProperty 151 = 0",
        "effect: AddProcPtr parameters factory, id 0",
        "effect: AddProcPtr view factory, id 1",
        "effect: AddCategory 0x2000",
        "effect: AddName \"Plexima\"",
        "effect: SetProperties",
        "collection: AddEffect \"com.orviktone.aax.Plexima\"",
        "collection: SetManufacturerName \"Orvik Tone\"",
        "collection: AddPackageName \"Plexima\"",
    };
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(collection.log(), expected);
}

TEST_F(AAXTest, ComponentsCarryTheProcedureOfTheirChannelCount)
{
    // Asserted rather than expected, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(effect->components().size(), 2u);
    EXPECT_EQ(effect->components()[0], mono);
    EXPECT_EQ(effect->components()[1], stereo);
    ASSERT_EQ(mono->procedures().size(), 1u);
    ASSERT_EQ(stereo->procedures().size(), 1u);
    // The extra parentheses keep the comma in <1, 1> from splitting the macro's arguments.
    EXPECT_EQ(mono->procedures()[0].procedure, (&OTAAXWrapper_ProcessFunction<1, 1>));
    EXPECT_EQ(stereo->procedures()[0].procedure, (&OTAAXWrapper_ProcessFunction<2, 2>));
    for (const auto* component : {mono, stereo}) {
        const auto& p = component->procedures()[0];
        EXPECT_FALSE(p.hasInstanceInit || p.hasBackground || p.hasIdentifierOut);
        EXPECT_EQ(component->fieldCount(), 7);
        // Field 6 takes 8 bytes because it carries the adapter's address; field 0 takes 4 for the
        // bypass flag.
        EXPECT_EQ(component->field(6)->packetSize, 8u);
        EXPECT_EQ(component->field(0)->packetSize, 4u);
    }
    EXPECT_EQ(effect->parametersFactory(), &OTAAXWrapperParameters::Create);
    EXPECT_EQ(effect->viewFactory(), &OTAAXWrapperParameters::OTAAXWrapperCustomView::Create);
    EXPECT_EQ(collection.manufacturer(), "Orvik Tone");
    ASSERT_NE(effect->properties(), nullptr);
    // The same numbers the log shows as text: 0x4F72546E is 'OrTn' and 0x6F747078 is 'otpx', first
    // letter in the highest byte.
    const std::vector<std::pair<int32_t, AAX_CPropertyValue>> properties = {
        {11, 0x4F72546E}, {12, 0x6F747078}, {60, 1}, {151, 0}};
    EXPECT_EQ(effect->properties()->properties(), properties);
}

TEST_F(AAXTest, UnknownStemFormatGetsFieldsButNoProcedure)
{
    AAXRecordingComponentDescriptor component;
    // 0x20003 matches neither described format, 1 nor 0x10002. All seven fields are still added,
    // but no procedure is chosen for it.
    DescribeAlgComponent(static_cast<AAX_EStemFormat>(0x20003), component);
    EXPECT_EQ(component.fields().size(), 7u);
    EXPECT_TRUE(component.procedures().empty());
}

TEST_F(AAXTest, CollectionWithoutDescriptorRegistersNothing)
{
    // A separate collection, since the fixture's own one is already filled by SetUp. The empty
    // manufacturer shows that the failure returns before anything is set on the collection.
    AAXRecordingCollection refusing;
    refusing.refuseDescriptors(true);
    EXPECT_EQ(GetEffectDescriptions(&refusing), AAX_ERROR_NULL_OBJECT);
    EXPECT_TRUE(refusing.effects().empty());
    EXPECT_TRUE(refusing.manufacturer().empty());
    EXPECT_EQ(GetEffectDescriptions(nullptr), AAX_ERROR_NULL_OBJECT);
}
