// Effect type numbers, the menu tables and the factory.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/effects/createFX.h"

namespace {

// Checks that the effect type numbers, the menu tables and the factory agree with each other. The
// table tests go by type number or by menu row and follow the mapping in both directions after
// prepareEngList has run. The factory tests build engines with createFX against a context that has
// a listener list, accept null for types without an engine, and delete the rest through the base
// class. An empty list afterwards shows that no engine left its registration behind.
TEST(FXTypeTables, NamesAndParameterCountsByType) {
  const char* names[kNumFXTypes] = {
      "Classic Filter", "Looper",       "Pitch Looper",  "Reactor",        "Granulizer",
      "Spectralizer",   "SpectralLooper", "Tonalizer",   "Ringmodulator",  "Stutter",
      "Slice Looper",   "Pitch Delay",  "Pan Looper",    "Reverb",         "Phaser",
      "HoldSwapper",    "Vinylizer",    "Slicearranger", "Vowel Filter",   "Vocodizer",
      "Pattern Delay",  "Reverse Delay", "Levelizer",    "Guitar Amp",     "Filter",
      "Filter Pattern", "FreezeVerb",   "Flanger",       "Test"};
  for (unsigned t = 0; t < kNumFXTypes; ++t) {
    EXPECT_STREQ(fxinfo[t].name, names[t]) << t;
    EXPECT_STREQ(getFXNameEngine(t), names[t]) << t;
    EXPECT_EQ(getNumParamsFXTYPE(t), t == 0 ? 3u : 4u) << t;
  }
}

TEST(FXTypeTables, MenuOrderAndItsInverse) {
  // The position is the menu row and the value is the effect type: row 0 shows type 20, row 23
  // shows type 5.
  const uint32_t menu[kNumMenuEffects] = {20, 21, 11, 27, 14, 7, 13, 26, 8, 19, 22, 23,
                                          1,  2,  12, 3,  17, 4, 9,  16, 24, 25, 18, 5};
  prepareEngList();
  for (unsigned i = 0; i < kNumMenuEffects; ++i) {
    EXPECT_EQ(GUILIST[i], menu[i]) << i;
    EXPECT_EQ(GUIToFXType(i), menu[i]);
    EXPECT_EQ(ENGINELIST[menu[i]], i);
    EXPECT_EQ(GUILIST[FXTypeToGui(menu[i])], menu[i]);
  }
  // Types outside the menu read 0 in the inverse table, which is also the row of type 20, so a 0
  // alone does not tell whether a type is in the menu.
  for (unsigned t : {0u, 6u, 10u, 15u, 28u}) EXPECT_EQ(ENGINELIST[t], 0u) << t;
  EXPECT_EQ(ENGINELIST[20], 0u);
  EXPECT_EQ(ENGINELIST[5], 23u);
  EXPECT_STREQ(getFXName(0), "Pattern Delay");
  EXPECT_STREQ(getFXName(16), "Slicearranger");
  EXPECT_STREQ(getFXName(23), "Spectralizer");
  prepareEngList();  // a second fill changes nothing
  EXPECT_EQ(ENGINELIST[5], 23u);
}

class FactoryTest : public ::testing::Test {
 protected:
  // Declared before info, which takes its address: members are built in this order and destroyed
  // in reverse.
  OTBPMChangeManager listeners;
  OTSystemInfo info{1, nullptr, &listeners, nullptr};
};

TEST_F(FactoryTest, TypesWithoutEngineGiveNull) {
  // 29 is one past the last type and the last number is far outside the range; both must give null
  // like the types without an engine.
  for (unsigned t : {0u, 6u, 10u, 15u, 28u, 29u, 4000000000u})
    EXPECT_EQ(createFX(info, static_cast<FXType>(t)), nullptr) << t;
  EXPECT_TRUE(listeners.clients.empty());
}

TEST_F(FactoryTest, EveryEngineCarriesItsTypeAndParameterCount) {
  for (unsigned t = 0; t < kNumFXTypes; ++t) {
    OTEffect* e = createFX(info, static_cast<FXType>(t));
    if (e == nullptr) continue;
    EXPECT_EQ(e->type, static_cast<int>(t));
    // The Phaser and the FreezeVerb have more parameters than the slot drives.
    const unsigned want = t == FX_PHASER ? 5u : t == FX_FREEZEVERB ? 6u : 4u;
    EXPECT_EQ(e->numParams, want) << t;
    delete e;
  }
  EXPECT_TRUE(listeners.clients.empty());
}

// The menu asks without building: the answer must be the factory's own.
TEST_F(FactoryTest, HasEngineAnswersAsTheFactoryBuilds) {
  // Runs one past the last type, so both functions must also agree on the first invalid number.
  for (unsigned t = 0; t <= kNumFXTypes; ++t) {
    OTEffect* e = createFX(info, static_cast<FXType>(t));
    EXPECT_EQ(hasFXEngine(static_cast<FXType>(t)), e != nullptr) << t;
    delete e;
  }
  EXPECT_FALSE(hasFXEngine(static_cast<FXType>(4000000000u)));
}

TEST_F(FactoryTest, DefaultSlotEngineIsTheSlicearranger) {
  OTEffect* e = createFX(info, FX_SLICEARRANGER);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, 17);
  delete e;
}

TEST_F(FactoryTest, OverAlignedEnginesLieOn32Bytes) {
  for (unsigned t : {3u, 5u, 7u, 13u, 14u, 18u, 19u, 26u}) {
    for (int k = 0; k < 4; ++k) {
      OTEffect* e = createFX(info, static_cast<FXType>(t));
      if (e == nullptr) break;  // engine not built yet
      EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 32, 0u) << t;
      delete e;
    }
  }
}

// An engine of the over-aligned kind, deleted through the base like the slot does.
class AlignedProbe : public OTEffect, public OTAligned {
 public:
  explicit AlignedProbe(OTSystemInfo& info) : OTEffect(3, 4, info, nullptr) {}
  // This member asks for 16 bytes only, while the test below expects 32, so the stricter placement
  // has to come from OTAligned.
  alignas(16) float lanes[8] = {};
};

TEST_F(FactoryTest, AlignedEngineAllocationAndDeletion) {
  // All sixteen objects are alive together and lie at different addresses, so a lucky placement of
  // one cannot pass the test.
  OTEffect* probes[16];
  for (OTEffect*& p : probes) {
    p = new AlignedProbe(info);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
  }
  for (OTEffect* p : probes) delete p;  // frees the block below the object
}

}  // namespace
