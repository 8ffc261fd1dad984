// What every engine inherits from the effect base class.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTEffect.h"

namespace {

// Records the setParameter calls it receives.
class Recorder : public OTEffect {
 public:
  Recorder(OTSystemInfo& info, int numParams) : OTEffect(99, numParams, info, nullptr) {}
  void setParameter(unsigned int index, float value) override {
    // Logged before the base class looks at the index, so calls it would ignore are recorded too.
    calls.emplace_back(index, value);
    OTEffect::setParameter(index, value);
  }
  // Differs from the base class, which returns 1, so a test can tell which prepare ran.
  int prepare() override { return 7; }
  std::vector<std::pair<unsigned, float>> calls;
};

class OTEffectTest : public ::testing::Test {
 protected:
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
};

TEST_F(OTEffectTest, ConstructionDefaults) {
  OTEffect e(5, 4, info, nullptr);
  EXPECT_EQ(e.type, 5);
  EXPECT_EQ(e.numParams, 4u);
  EXPECT_EQ(e.info, &info);
  EXPECT_EQ(e.memManager, nullptr);
  EXPECT_STREQ(e.name, "OTEffect unspecified");
  for (unsigned i = 0; i < 4; ++i) {
    // The values start at 0 although the defaults are 0.5: construction does not apply the
    // defaults.
    EXPECT_EQ(e.values[i], 0.0f);
    EXPECT_EQ(e.defaults[i], 0.5f);
    EXPECT_STREQ(e.paramnames[i], "no name set");
    EXPECT_EQ(e.getDefaultValue(static_cast<int>(i)), 0.5f);
  }
  EXPECT_FLOAT_EQ(e.mix, 0.5f);
  // At a mix of 0.5 both gains are the square root of 0.5, so their squares add up to 1.
  EXPECT_FLOAT_EQ(e.drygain, 0.70710677f);
  EXPECT_FLOAT_EQ(e.wetgain, 0.70710677f);
  EXPECT_EQ(e.state, 0);
  EXPECT_EQ(e.prepare(), 1);
  EXPECT_FALSE(e.needsClock());
  EXPECT_EQ(e.getAttribute(0), 0);
  std::vector<std::string> opts;
  e.getAttributeOptions(0, opts);
  EXPECT_TRUE(opts.empty());
  // A single parameter gets its arrays too.
  OTEffect one(5, 1, info, nullptr);
  ASSERT_EQ(one.numParams, 1u);
  EXPECT_EQ(one.defaults[0], 0.5f);
  EXPECT_STREQ(one.paramnames[0], "no name set");
}

TEST_F(OTEffectTest, MemoryManagerComesFromTheContext) {
  OTMemoryManager manager;
  OTSystemInfo withManager(1, &manager, nullptr, nullptr);
  OTEffect e(1, 4, withManager, nullptr);
  EXPECT_EQ(e.memManager, &manager);
  e.setMemReset(nullptr);
  EXPECT_EQ(e.memManager, nullptr);
}

TEST_F(OTEffectTest, NoParametersMeansNoArrays) {
  // With no parameters the arrays are null, so the accessors have to test the index before they
  // touch them.
  OTEffect e(0, 0, info, nullptr);
  EXPECT_EQ(e.values, nullptr);
  EXPECT_EQ(e.defaults, nullptr);
  EXPECT_EQ(e.paramnames, nullptr);
  char out[32];
  for (unsigned i : {0u, 1u, 100u}) {
    e.getParameterName(i, out);
    // The two forms report a bad index differently: the buffer receives "unused", the returned
    // text is "fail".
    EXPECT_STREQ(out, "unused");
    EXPECT_STREQ(e.getParameterName(i), "fail");
    EXPECT_EQ(e.getDefaultValue(static_cast<int>(i)), 0.0f);
  }
  e.setParameter(0, 0.3f);  // ignored, nothing to store
  e.resetParameter();
}

TEST_F(OTEffectTest, ParameterNamesAndOutOfRangeIndexes) {
  OTEffect e(1, 2, info, nullptr);
  std::strcpy(e.paramnames[1], "Depth");
  char out[32];
  e.getParameterName(1, out);
  EXPECT_STREQ(out, "Depth");
  EXPECT_STREQ(e.getParameterName(1), "Depth");
  e.getParameterName(2, out);
  EXPECT_STREQ(out, "unused");
  EXPECT_STREQ(e.getParameterName(2), "fail");
  // As an unsigned number -1 becomes far larger than the count of 2, so one comparison rejects
  // negative and too large indexes alike.
  EXPECT_EQ(e.getDefaultValue(-1), 0.0f);  // compared unsigned
  e.setParameter(5, 0.9f);                 // ignored
  e.setParameter(1, 0.25f);
  EXPECT_EQ(e.values[1], 0.25f);
}

TEST_F(OTEffectTest, DryWetIsEqualPower) {
  OTEffect e(1, 4, info, nullptr);
  struct Case {
    float x, wet, dry;
  };
  // Wet is the square root of x and dry the square root of 1 - x: 0.25 gives 0.5 and 0.8660254,
  // whose squares 0.25 and 0.75 add up to 1.
  for (const Case c : {Case{0.0f, 0.0f, 1.0f}, Case{1.0f, 1.0f, 0.0f}, Case{0.5f, 0.70710677f, 0.70710677f},
                       Case{0.25f, 0.5f, 0.8660254f}}) {
    e.setdrywet(c.x);
    EXPECT_EQ(e.mix, c.x);
    EXPECT_NEAR(e.wetgain, c.wet, 2e-6) << c.x;
    EXPECT_NEAR(e.drygain, c.dry, 2e-6) << c.x;
  }
  e.setdrywet(0.0f);
  // The ends are compared without tolerance, because a tiny rest would let the muted signal leak
  // through.
  EXPECT_EQ(e.wetgain, 0.0f);  // exactly
  e.setdrywet(1.0f);
  EXPECT_EQ(e.drygain, 0.0f);
}

TEST_F(OTEffectTest, BaseValueTextHasSixDecimals) {
  OTEffect e(1, 4, info, nullptr);
  char out[32];
  // This form prints the value passed in; the stored value is still 0. The shorter form below
  // prints the stored one.
  e.getParameterValueString(0, 0.25f, out);
  EXPECT_STREQ(out, "0.250000");
  e.setParameter(2, 0.5f);
  e.getParameterValueString(2, out);
  EXPECT_STREQ(out, "0.500000");
  // The editor's buffer holds 32 bytes: a value too long for it is cut to 31 characters.
  char guarded[40];
  // The fill makes a write past the buffer visible. 1e30 with six decimals needs 38 characters, so
  // 31 remain, the terminator takes byte 31, and byte 32 must still hold its x.
  std::memset(guarded, 'x', sizeof guarded);
  e.getParameterValueString(0, 1e30f, guarded);
  EXPECT_EQ(std::strlen(guarded), 31u);
  EXPECT_EQ(guarded[32], 'x');
}

TEST_F(OTEffectTest, SyncModeAndResetParameterResendEveryValueInOrder) {
  Recorder r(info, 3);
  r.setParameter(0, 0.1f);
  r.setParameter(1, 0.2f);
  r.setParameter(2, 0.3f);
  const std::vector<std::pair<unsigned, float>> resent = {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}};
  // Drops the three calls made above, so that the log holds just what the sync change sends.
  r.calls.clear();
  r.setSyncMode(OTSyncFilter(2));
  EXPECT_EQ(r.syncMode, 2);
  EXPECT_EQ(r.calls, resent);
  r.calls.clear();
  r.resetParameter();
  EXPECT_EQ(r.calls, resent);
  // Sending the values again must not change them: resetParameter goes back to the stored values,
  // not to the defaults.
  EXPECT_EQ(r.values[2], 0.3f);
}

TEST_F(OTEffectTest, PrepareWithTotalRunTimeReturnsPrepare) {
  Recorder r(info, 1);
  // The 7 shows that the call reaches the overridden prepare and hands its result back.
  EXPECT_EQ(r.prepareWithTotalRunTime(12.5, true), 7);
  OTEffect e(1, 1, info, nullptr);
  EXPECT_EQ(e.prepareWithTotalRunTime(0.0, false), 1);
}

}  // namespace
