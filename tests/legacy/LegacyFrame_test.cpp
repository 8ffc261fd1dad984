// The frame every older filter and reverb engine shares, on its minimal engine, and the aligned
// creation the vector engines rely on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTBtest.h"
#include "OTLib/legacy/OTFlanger.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "ReverbRig.h"

namespace {

const float kNaNValue = std::numeric_limits<float>::quiet_NaN();
const float kInfValue = std::numeric_limits<float>::infinity();

// An engine that records the input its loop sees and, while broken, puts out NaN until its
// clear function mends it.
class GuardedProbe : public OTEffect {
 public:
  explicit GuardedProbe(OTSystemInfo& info) : OTEffect(0, 1, info, nullptr) {}
  void blockprocess(float* left, float* right, int n) override
  {
    const otlegacy::BlockGuard guard(*this, left, right, n,
                                     [](OTEffect& fx) { static_cast<GuardedProbe&>(fx).broken = false; });
    seen.assign(left, left + (n > 0 ? n : 0));
    for (int i = 0; i < n && broken; ++i) left[i] = kNaNValue;
    if (glitchAt >= 0 && glitchAt < n) (glitchRight ? right : left)[glitchAt] = glitch;
    glitchAt = -1;
  }
  void reset() override { ++resets; }
  std::vector<float> seen;
  bool broken = false;
  int resets = 0;
  // One sample of the next block's output, in either channel, becomes glitch.
  int glitchAt = -1;
  bool glitchRight = false;
  float glitch = 0.0f;
};

TEST(LegacyFrame, GuardTamesTheInputAndClearsAnEngineThatWentNonFinite)
{
  LegacyBench bench;
  GuardedProbe fx(bench.info());
  const std::vector<float> in = {0.5f, kNaNValue, kInfValue, -kInfValue, 3.4e38f, -3.4e38f, 70000.0f, -0.25f};
  std::vector<float> l = in, r = in;
  fx.blockprocess(l.data(), r.data(), 8);
  const std::vector<float> tamed = {0.5f, 0.0f, 0.0f, 0.0f, 65536.0f, -65536.0f, 65536.0f, -0.25f};
  EXPECT_EQ(fx.seen, tamed);
  EXPECT_EQ(r, tamed);
  EXPECT_EQ(fx.resets, 0);

  fx.broken = true;
  l = {0.5f, -0.5f, 0.25f}, r = l;
  fx.blockprocess(l.data(), r.data(), 3);
  EXPECT_EQ(l, std::vector<float>(3, 0.0f));  // silenced
  EXPECT_EQ(r, (std::vector<float>{0.5f, -0.5f, 0.25f}));
  EXPECT_EQ(fx.resets, 1);
  EXPECT_FALSE(fx.broken);  // cleared
  fx.blockprocess(l.data(), r.data(), 3);
  EXPECT_EQ(fx.resets, 1);

  // Nothing is touched without samples.
  l = {kNaNValue}, r = l;
  fx.blockprocess(l.data(), r.data(), 0);
  EXPECT_TRUE(std::isnan(l[0]) && std::isnan(r[0]));
}

TEST(LegacyFrame, GuardSeesEveryOutputSampleAndClearsOnlyOnANonFiniteOne)
{
  // A state may go bad and come back within a block, so a block's last sample says nothing of
  // the others; loud finite output is the engine's own and stays.
  struct Case {
    int at;
    bool right;
    float value;
    bool clears;
  };
  const Case cases[] = {{0, false, kNaNValue, true},   {17, true, kInfValue, true},  {40, false, -kInfValue, true},
                        {63, true, kNaNValue, true},   {5, false, 3.0f, false},      {30, true, -3.4e38f, false},
                        {63, false, 70000.0f, false}};
  LegacyBench bench;
  for (const Case& c : cases) {
    GuardedProbe fx(bench.info());
    std::vector<float> l(64, 0.25f), r(64, -0.5f);
    fx.glitchAt = c.at;
    fx.glitchRight = c.right;
    fx.glitch = c.value;
    fx.blockprocess(l.data(), r.data(), 64);
    std::vector<float> wantL(64, 0.25f), wantR(64, -0.5f);
    (c.right ? wantR : wantL)[static_cast<std::size_t>(c.at)] = c.clears ? 0.0f : c.value;
    EXPECT_EQ(l, wantL) << c.at << " " << c.value;
    EXPECT_EQ(r, wantR) << c.at << " " << c.value;
    EXPECT_EQ(fx.resets, c.clears ? 1 : 0) << c.at << " " << c.value;
  }
}

// The LFO and read-position wraps agree with the loops they bound, and end on any value.
TEST(LegacyFrame, WrapsMatchTheLoopsAndEndOnAnyValue)
{
  for (float p : {-0.5f, 0.0f, 0.3f, 1.0f, 1.0001f, 1.7f, 2.0f, 3.25f}) {
    float above = p, atOrAbove = p;
    while (above > 1.0f) above -= 1.0f;
    while (atOrAbove >= 1.0f) atOrAbove -= 1.0f;
    EXPECT_EQ(otlegacy::wrapPhase(p), above) << p;
    EXPECT_EQ(otlegacy::wrapPhase(p, false), atOrAbove) << p;
  }
  for (float d : {-3000.5f, -1024.0f, -1.0f, -1e-8f, 0.0f, 1023.5f, 1024.0f, 4000.25f}) {
    float pos = d;
    while (pos < 0.0f) pos += 1024.0f;
    while (pos >= 1024.0f) pos -= 1024.0f;
    EXPECT_EQ(otlegacy::wrapPosition(d, 1024.0f), pos) << d;
  }
  for (float huge : {1e30f, 2147483648.5f, kInfValue, kNaNValue}) {
    const float phase = otlegacy::wrapPhase(huge);
    EXPECT_TRUE(phase >= 0.0f && phase <= 1.0f) << huge;
  }
  for (float huge : {1e30f, -1e30f, 2147483648.5f, kInfValue, -kInfValue, kNaNValue}) {
    const float pos = otlegacy::wrapPosition(huge, 1024.0f);
    EXPECT_TRUE(pos >= 0.0f && pos < 1024.0f) << huge;
  }
}

TEST(LegacyFrame, BtestKeepsTheBaseNamesDefaultsAndTexts)
{
  LegacyBench bench;
  OTBtest fx(7, nullptr, bench.info());
  EXPECT_STREQ(fx.name, "OTEffect unspecified");
  ASSERT_EQ(fx.numParams, 3u);
  char text[32];
  for (unsigned int i = 0; i < 3; ++i) {
    EXPECT_STREQ(fx.getParameterName(i), "no name set");
    fx.getParameterName(i, text);
    EXPECT_STREQ(text, "no name set");
    EXPECT_EQ(fx.values[i], 0.0f);
    EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), 0.5f);
  }
  fx.getParameterName(3, text);
  EXPECT_STREQ(text, "unused");
  EXPECT_STREQ(fx.getParameterName(3), "fail");
  EXPECT_EQ(fx.getDefaultValue(3), 0.0f);
  EXPECT_EQ(fx.getDefaultValue(-1), 0.0f);  // unsigned comparison: far out of range
  EXPECT_FALSE(fx.needsClock());
  fx.getParameterValueString(1, 0.25f, text);
  EXPECT_STREQ(text, "0.250000");
}

TEST(LegacyFrame, BtestStoresValuesAndIgnoresIndexesBeyondTheCount)
{
  LegacyBench bench;
  OTBtest fx(7, nullptr, bench.info());
  fx.setParameter(2, 0.75f);
  fx.setParameter(3, 0.9f);
  fx.setParameter(1000000, 0.9f);
  EXPECT_EQ(fx.values[0], 0.0f);
  EXPECT_EQ(fx.values[1], 0.0f);
  EXPECT_EQ(fx.values[2], 0.75f);
}

TEST(LegacyFrame, EqualPowerLawAtItsEnds)
{
  LegacyBench bench;
  OTBtest fx(7, nullptr, bench.info());
  struct Case { float x, dry, wet; } cases[] = {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.5f, 0.7071068f, 0.7071068f}};
  for (const Case& c : cases) {
    fx.setdrywet(c.x);
    EXPECT_EQ(fx.mix, c.x);
    EXPECT_NEAR(fx.drygain, c.dry, 1e-6f) << c.x;
    EXPECT_NEAR(fx.wetgain, c.wet, 1e-6f) << c.x;
  }
  fx.setdrywet(0.0f);
  EXPECT_EQ(fx.wetgain, 0.0f);
  fx.setdrywet(1.0f);
  EXPECT_EQ(fx.drygain, 0.0f);
}

// The sine laws split the signal by quarter turns: at mix x the output is
// sin((1 - x) pi/2) x input + sin(x pi/2) x the fully wet output (the drum reverb takes x squared
// for x). Mix 0.3 puts the dry part at 0.891 (0.990 with the square), the wet part at 0.454 (0.141).
// The other laws at 0.3: equal power sqrt 0.7 and sqrt 0.3; the linear pair 0.7 and 0.3; the
// quarter-sine law turns x pi/4, sin(pi/2 - 0.2356) and sin 0.2356; the root-quarter law takes
// w = sqrt(0.3 / 4) = 0.2739 for x. Those two are never fully wet: at mix 1 both gains are
// 0.7071, so the wet part is what the mix-1 output holds beyond 0.7071 x input.
TEST(LegacyFrame, SineLawsSplitTheMixByQuarterTurns)
{
  const std::vector<float> in = signals::noise(2048, 0.3, 21u);
  const struct {
    const char* cls;
    double dry, wet;
    double dryAtOne = 0.0, wetAtOne = 1.0;
  } laws[] = {{"OTTCompMax", 0.8910065, 0.4539905}, {"OTSpringTime", 0.8910065, 0.4539905},
              {"OTDrumverb", 0.9900237, 0.1409012}, {"OTAutoWah", 0.8910065, 0.4539905},
              {"OTShatter", 0.8910065, 0.4539905}, {"OTFlanger", 0.8366600, 0.5477226},
              {"OTDelay", 0.8366600, 0.5477226},
              {"OTPitcher", 0.8366600, 0.5477226}, {"OTReverseDelay", 0.8366600, 0.5477226},
              {"OTTapeFingerX", 0.7, 0.3}, {"OTScratchLooper", 0.7, 0.3},
              {"OTPhaser2", 0.9723699, 0.2334454, 0.7071068, 0.7071068},
              {"OTPhaseWah", 0.9723699, 0.2334454, 0.7071068, 0.7071068},
              {"OTShepherdPhaser", 0.9088906, 0.4170347, 0.7071068, 0.7071068}};
  for (const auto& law : laws) {
    auto render = [&](float mix) {
      reverb_rig::Rig rig = reverb_rig::make(law.cls, 44100.0f, mix, {}, 4096);
      std::vector<float> l = in, r = in;
      rig.bench->process(l, r);
      return l;
    };
    const std::vector<float> wet = render(1.0f), mixed = render(0.3f);
    for (std::size_t i = 0; i < in.size(); i += 7)
      EXPECT_NEAR(mixed[i], law.dry * in[i] + law.wet * (wet[i] - law.dryAtOne * in[i]) / law.wetAtOne, 2e-4)
          << law.cls << " at " << i;
  }
}

TEST(LegacyFrame, BtestPassesEveryBlockThroughUnchanged)
{
  LegacyBench bench;
  OTBtest fx(7, nullptr, bench.info());
  fx.setdrywet(1.0f);
  fx.setParameter(0, 1.0f);
  std::vector<float> left(64), right(64);
  for (int i = 0; i < 64; ++i) {
    left[static_cast<std::size_t>(i)] = std::sin(0.1f * static_cast<float>(i));
    right[static_cast<std::size_t>(i)] = -0.5f + 0.01f * static_cast<float>(i);
  }
  const std::vector<float> l0 = left, r0 = right;
  for (int n : {-5, 0, 1, 64}) {
    fx.clock();
    fx.blockprocess(left.data(), right.data(), n);
    fx.blockprocessWet(left.data(), right.data(), n);
    fx.process(left.data(), right.data());
  }
  EXPECT_EQ(left, l0);
  EXPECT_EQ(right, r0);
}

TEST(LegacyFrame, ListenerListLosesExactlyTheFirstOwnEntry)
{
  LegacyBench bench;
  OTBPMChangeManager& list = bench.listeners();
  const std::size_t before = list.clients.size();
  auto* plain = new OTBtest(7, nullptr, bench.info());
  EXPECT_EQ(list.clients.size(), before);
  auto* a = new OTPhaser(1000, bench.info(), nullptr);
  auto* b = new OTPhaser(1000, bench.info(), nullptr);
  list.addClient(a);  // an owner's stray second entry stays after the engine leaves once
  ASSERT_EQ(list.clients.size(), before + 3);
  delete a;
  ASSERT_EQ(list.clients.size(), before + 2);
  EXPECT_EQ(list.clients[before], b);
  list.removeClient(a);
  delete plain;
  EXPECT_EQ(list.clients.size(), before + 1);
  delete b;
  EXPECT_EQ(list.clients.size(), before);
}

struct AlignedProbe : public OTAligned {
  char payload[13];
};

TEST(LegacyFrame, AlignedCreationKeepsTheRawBlockJustBelowTheObject)
{
  for (int i = 0; i < 16; ++i) {
    std::vector<AlignedProbe*> probes;
    for (int k = 0; k < 8; ++k) probes.push_back(new AlignedProbe());
    for (AlignedProbe* p : probes) {
      ASSERT_NE(p, nullptr);
      const auto address = reinterpret_cast<std::uintptr_t>(p);
      EXPECT_EQ(address % 32u, 0u);
      std::uintptr_t raw = 0;
      std::memcpy(&raw, reinterpret_cast<const char*>(p) - 8, sizeof(raw));
      EXPECT_LE(raw + 8, address);
      EXPECT_LT(address - raw, 40u);
      std::memset(p->payload, 0x5a, sizeof(p->payload));  // the object lies inside the block
    }
    for (AlignedProbe* p : probes) delete p;
  }
  AlignedProbe* none = nullptr;
  delete none;
}

// The engines with the fixed value text answer "todo" for any index, past their parameters too,
// and never leave the caller's text behind.
TEST(LegacyFrame, FixedTextEnginesWriteTodoForEveryIndex)
{
  const char* classes[] = {
      "OTAutoWah", "OTBitCrushPell", "OTChorusPell2", "OTChorusPell", "OTChorusX", "OTChorusXStereo",
      "OTChorusYStereo", "OTCompMax", "OTCorpus", "OTCryBaby", "OTDelay16", "OTDoubleDelay", "OTDrumverb",
      "OTEZQ2", "OTDynPitchDelay", "OTIcebergDelay", "OTGrooveDelay", "OTLevelDelay", "OTLofizer",
      "OTMetalAmp", "OTModelAmpA", "OTOctaverb", "OTOxaDelay", "OTOxaVerb", "OTPhaseWah", "OTPhaser2",
      "OTPianoverb", "OTPitchDelay", "OTShatter", "OTShepherdPhaser", "OTSpringReverb", "OTSpringTime",
      "OTStereoFilter", "OTStereoFlanger", "OTStereoPhaser", "OTTCompMax", "OTTone", "OTVinyl", "OTWhiteVerb"};
  LegacyBench bench;
  for (const char* cls : classes) {
    const legacy::EngineEntry* entry = legacy::find(cls);
    ASSERT_NE(entry, nullptr) << cls;
    OTEffect& fx = bench.create(*entry);
    for (unsigned int index : {0u, fx.numParams - 1, fx.numParams, fx.numParams + 1, 1000u}) {
      char text[32] = "caller";
      fx.getParameterValueString(index, 0.3f, text);
      EXPECT_STREQ(text, "todo") << cls << " index " << index;
    }
  }
}

}  // namespace
