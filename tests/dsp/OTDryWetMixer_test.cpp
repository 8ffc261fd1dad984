// The dry/wet mixer: the seven laws, ramps that span blocks, the exact wet copy, the bypass
// and a mix that arrives while a block is being mixed.

#include <gtest/gtest.h>

#include <vector>

#include "OTLib/dsp/OTDryWetMixer.h"

namespace {

struct Buffers {
  explicit Buffers(unsigned n, float dry = 1.0f, float wet = 1.0f)
      : dl(n, dry), dr(n, dry), wl(n, wet), wr(n, wet) {}
  void mix(OTDryWetMixer& m) { m.doMix(dl.data(), dr.data(), wl.data(), wr.data(), static_cast<unsigned>(dl.size())); }
  std::vector<float> dl, dr, wl, wr;
};

TEST(OTDryWetMixer, LawsGiveTheirTargets) {
  struct Case {
    int law;
    float m;
    float t[4];
  };
  const Case cases[] = {
      {0, 0.25f, {0.75f, 0.75f, 0.25f, 0.25f}}, {1, 0.25f, {0.8660254f, 0.8660254f, 0.5f, 0.5f}},
      {2, 0.25f, {1.0f, 1.0f, 0.25f, 0.25f}},   {3, 0.25f, {0.25f, 0.25f, 1.0f, 1.0f}},
      {4, 0.25f, {0.0f, 0.0f, 0.25f, 0.25f}},   {5, 0.25f, {0.0f, 0.0f, 1.0f, 0.5f}},
      {5, 0.75f, {0.0f, 0.0f, 0.5f, 1.0f}},     {6, 0.25f, {0.5f, 0.5f, 0.75f, 0.25f}},
      {1, 0.0f, {1.0f, 1.0f, 0.0f, 0.0f}},     {5, 0.6f, {0.0f, 0.0f, 0.8f, 1.0f}},
      {5, 0.4f, {0.0f, 0.0f, 1.0f, 0.8f}},
  };
  for (const Case& c : cases) {
    OTDryWetMixer m;
    m.mode = c.law;
    m.setdrywet(c.m);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m.target[i], c.t[i], 1e-6f) << "law " << c.law << " lane " << i;
    EXPECT_EQ(m.remaining, 32u);
    EXPECT_EQ(m.amount, c.m);
  }
  OTDryWetMixer unknown;
  unknown.mode = 9;
  unknown.setdrywet(0.3f);
  EXPECT_EQ(unknown.remaining, 0u);  // targets unchanged: no ramp
  OTDryWetMixer bypassed;
  bypassed.bypass = 1.0f;
  bypassed.setdrywet(0.3f);
  EXPECT_EQ(bypassed.target[0], 1.0f);
  EXPECT_EQ(bypassed.target[3], 0.0f);
}

TEST(OTDryWetMixer, RampSpansBlocks) {
  OTDryWetMixer m;
  m.rampLength = 100;
  m.setdrywet(0.0f);  // wet 1 -> 0, dry 0 -> 1 over 100 samples
  Buffers b(64, 1.0f, 1.0f);
  b.mix(m);
  EXPECT_EQ(m.remaining, 36u);
  EXPECT_NEAR(m.current[2], 1.0f - 0.64f, 1e-6f);
  EXPECT_NEAR(m.current[0], 0.64f, 1e-6f);
  // Each sample is weighted by the gains at its start: dry i/100, wet 1 - i/100; they add to 1.
  for (unsigned i = 0; i < 64; ++i) EXPECT_NEAR(b.dl[i], 1.0f, 1e-5f) << i;
  EXPECT_NEAR(b.wl[10], 0.9f, 1e-6f);

  OTDryWetMixer n;
  n.rampLength = 100;
  n.setdrywet(0.0f);
  Buffers c(128, 2.0f, 1.0f);
  c.mix(n);
  EXPECT_EQ(n.remaining, 0u);
  EXPECT_EQ(n.current[0], 1.0f);
  EXPECT_EQ(n.current[2], 0.0f);
  EXPECT_NEAR(c.dl[50], 2.0f * 0.5f + 0.5f, 1e-5f);
  for (unsigned i = 100; i < 128; ++i) EXPECT_EQ(c.dl[i], 2.0f) << i;  // steady at the targets
}

TEST(OTDryWetMixer, FullyWetIsAnExactCopy) {
  OTDryWetMixer m;
  Buffers b(64, 0.3f, 0.0f);
  for (unsigned i = 0; i < 64; ++i) b.wl[i] = 0.001f * i, b.wr[i] = -0.002f * i;
  const std::vector<float> wl = b.wl, wr = b.wr;
  b.mix(m);
  EXPECT_EQ(b.dl, wl);
  EXPECT_EQ(b.dr, wr);
}

TEST(OTDryWetMixer, MixArrivingDuringABlockWaitsThenApplies) {
  OTDryWetMixer m;
  m.busy = true;  // as if doMix were running on the audio thread
  m.setdrywet(0.5f);
  EXPECT_EQ(m.pending.load(), 0.5f);
  EXPECT_EQ(m.target[2], 1.0f);
  EXPECT_EQ(m.remaining, 0u);
  m.busy = false;
  Buffers b(64, 1.0f, 1.0f);
  b.mix(m);
  EXPECT_EQ(m.pending.load(), OTDryWetMixer::kNoPending);
  EXPECT_EQ(m.target[2], 0.5f);
  EXPECT_EQ(m.current[2], 0.5f);  // 32-sample ramp inside the block
  EXPECT_FALSE(m.busy.load());
}

}  // namespace
