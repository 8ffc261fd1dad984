/*
 * Runs a filter bank and a ramp bank beside plain scalar arithmetic and demands exactly equal
 * results, then checks them on sines, tiny steps and resets. Filter lanes are set up through f, q
 * and out, and processInput replaces each sample in the buffer by its lane's chosen output. Ramps
 * get their targets first; clock then works out one step per lane and each process call adds it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTETOASSE.h"
#include "OTLib/dsp/OTSmallFilterSSE.h"
#include "support/Signals.h"

namespace {

// One lane of the bank written out plainly, as the filter step reads.
struct LaneRef {
  float low = 0, high = 0, band = 0;
  // The order matters: high uses the previous sample's band and low, band uses the new high, and
  // low the new band. So does the grouping, since results are compared exactly and a regrouped
  // float sum can round differently.
  void step(float x, float f, float q) {
    const float e = 1e-10f;
    high = (x - q * band) - (low + e);
    band = band + e + f * high;
    low = low - e + f * band;
  }
};

bool aligned16(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

}  // namespace

TEST(OTSmallFilterSSE, EqualsScalarReferenceLaneByLane) {
  OTSmallFilterSSE<32> bank;
  ASSERT_TRUE(aligned16(bank.low) && aligned16(bank.high) && aligned16(bank.band) && aligned16(bank.f) &&
              aligned16(bank.q));
  LaneRef ref[32];
  for (int i = 0; i < 32; ++i) {
    bank.f[i] = 0.02f + 0.02f * static_cast<float>(i);  // up to 0.64, stable with these dampings
    bank.q[i] = 0.2f + 0.025f * static_cast<float>(i);
    // Lanes take each of the three outputs in turn.
    bank.out[i] = i % 3 == 0 ? &bank.band[i] : i % 3 == 1 ? &bank.low[i] : &bank.high[i];
  }
  const std::vector<float> input = signals::noise(32 * 500, 0.8);
  alignas(16) float io[32];
  for (int n = 0; n < 500; ++n) {
    // Lanes are interleaved: sample n of lane i is at 32n + i. processInput overwrites io, so the
    // reference below reads input again.
    for (int i = 0; i < 32; ++i) io[i] = input[32 * n + i];
    bank.processInput(io);
    for (int i = 0; i < 32; ++i) {
      ref[i].step(input[32 * n + i], bank.f[i], bank.q[i]);
      const float want = i % 3 == 0 ? ref[i].band : i % 3 == 1 ? ref[i].low : ref[i].high;
      ASSERT_EQ(io[i], want) << "lane " << i << " sample " << n;
      // Checked in each lane, so an error in high also shows where the output is band or low.
      ASSERT_EQ(bank.high[i], ref[i].high);
    }
  }
}

TEST(OTSmallFilterSSE, LanesFilterRealSignals) {
  OTSmallFilterSSE<4> bank;
  const double fs = 44100;
  // Lane 0: band-pass centred at 1 kHz; lane 1: same filter, fed 5 kHz; lane 2: f = 0;
  // lane 3: high output, fed a 100 Hz sine.
  const float f1k = static_cast<float>(2.0 * std::sin(M_PI * 1000.0 / fs));
  for (int i = 0; i < 4; ++i) {
    bank.f[i] = f1k;
    bank.q[i] = 0.25f;
  }
  bank.f[2] = 0.0f;
  bank.out[3] = &bank.high[3];
  const size_t n = 8820;
  const auto s1k = signals::sine(1000, fs, n, 0.1), s5k = signals::sine(5000, fs, n, 0.1),
             s100 = signals::sine(100, fs, n, 0.1);
  std::vector<float> o[4];
  alignas(16) float io[4];
  for (size_t k = 0; k < n; ++k) {
    io[0] = s1k[k];
    io[1] = s5k[k];
    io[2] = s1k[k];
    io[3] = s100[k];
    bank.processInput(io);
    for (int i = 0; i < 4; ++i) o[i].push_back(io[i]);
  }
  // Dividing by the input amplitude 0.1 gives the gain. With q = 0.25 it is about 1 / 0.25 = 4 at
  // the centre, so 3.0 leaves a margin.
  const double atCentre = signals::goertzel(o[0], 1000, fs, n / 2, n / 2) / 0.1;
  const double off = signals::goertzel(o[1], 5000, fs, n / 2, n / 2) / 0.1;
  EXPECT_GT(atCentre, 3.0);  // resonant band-pass, gain 1/q at the centre
  EXPECT_LT(off, atCentre / 10.0);
  // Over 8820 samples the drift adds up to about 8.8e-7, close to the limit; a longer run would
  // need a wider one.
  EXPECT_LT(signals::peak(o[2]), 1e-6);  // f = 0: band only drifts by 1e-10 per sample
  EXPECT_LT(signals::goertzel(o[3], 100, fs, n / 2, n / 2) / 0.1, 0.05);
}

TEST(OTSmallFilterSSE, ManagerEntriesComeAndGo) {
  // Must outlive the bank, whose destruction takes its entries out of the manager.
  OTMemoryManager manager;
  {
    OTSmallFilterSSE<8> bank;
    bank.setMemoryManager(&manager);
    ASSERT_EQ(manager.entries.size(), 3u);
    EXPECT_EQ(manager.entries[0].block, bank.low);
    EXPECT_EQ(manager.entries[2].bytes, 8 * sizeof(float));
  }
  EXPECT_TRUE(manager.entries.empty());
}

TEST(OTETOASSE, EqualsScalarReferenceAndArrivesAfterOnePeriod) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  info.setCRate(64);
  OTETOASSE<32> ramp(info);
  ASSERT_TRUE(aligned16(ramp.target) && aligned16(ramp.current) && aligned16(ramp.step));
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(ramp.current[i], 0.0f);
    ramp.target[i] = static_cast<float>(i) * 0.1f - 1.0f;
  }
  ramp.target[5] = 5e-12f;   // step 5e-11/64 below the snap threshold
  ramp.target[6] = 0.0f;     // equal to current: step 0
  ramp.target[7] = 64e-10f;  // step exactly 1e-10: not strictly inside, ramps
  // Copied before clock, which can move current. Lane 0 goes from 0 to -1, so its step is -1/64 =
  // -0.015625.
  std::vector<float> cur(ramp.current, ramp.current + 32), tgt(ramp.target, ramp.target + 32);
  ramp.clock();
  for (int i = 0; i < 32; ++i) {
    float s = (tgt[i] - cur[i]) * info.controlPeriod;
    float c = cur[i];
    if (s > -1e-10f && s < 1e-10f) {
      s = 0.0f;
      c = tgt[i];
    }
    EXPECT_EQ(ramp.step[i], s) << i;
    EXPECT_EQ(ramp.current[i], c) << i;
  }
  EXPECT_EQ(ramp.current[5], 5e-12f);
  EXPECT_EQ(ramp.step[6], 0.0f);
  EXPECT_NE(ramp.step[7], 0.0f);
  for (int k = 0; k < 64; ++k) ramp.process();
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(ramp.current[i], ramp.target[i], 1e-5) << i;
  // A remaining distance of up to 1e-5 gives a step of at most 1e-5 / 64, about 1.6e-7.
  ramp.clock();  // arrived: stands still up to rounding
  for (int i = 0; i < 32; ++i) EXPECT_LT(std::fabs(ramp.step[i]), 1e-6f);
}

TEST(OTETOASSE, SnapsTinyStepsAndResets) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};  // control period 200
  OTETOASSE<8> ramp(info);
  ramp.target[0] = 200 * 5e-11f;  // step 5e-11: snapped at the tick
  ramp.target[1] = -200 * 5e-11f;
  ramp.target[2] = 1.0f;
  ramp.clock();
  EXPECT_EQ(ramp.current[0], ramp.target[0]);
  EXPECT_EQ(ramp.current[1], ramp.target[1]);
  EXPECT_EQ(ramp.step[0], 0.0f);
  EXPECT_FLOAT_EQ(ramp.step[2], 1.0f / 200.0f);
  ramp.process();
  EXPECT_FLOAT_EQ(ramp.current[2], 1.0f / 200.0f);
  // Lane 2 is still at 0.005 on its way to 1.0; reset must finish the jump and clear its step.
  ramp.reset();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ramp.current[i], ramp.target[i]);
    EXPECT_EQ(ramp.step[i], 0.0f);
  }
}
