// The 2x converter: interpolator layout and state, the IIR decimator's DC gain and stop band,
// the half-band decimator's DC gain and its history across calls.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/dsp/OTOverSampler.h"
#include "support/Signals.h"

namespace {

TEST(OTOverSampler, InterpolatorKeepsInputsOnOddOutputs) {
  OTOverSampler os;
  os.init();
  os.checkBufferSize(64);
  float state[2] = {0.0f, 0.0f};
  const std::vector<float> in = signals::noise(64, 0.8);
  std::vector<float> out(128);
  os.resampleNto2N(const_cast<float*>(in.data()), out.data(), 64, state);
  float prev = 0.0f;
  for (unsigned k = 0; k < 64; ++k) {
    EXPECT_EQ(out[2 * k + 1], in[k]);
    const float before = k == 0 ? 0.0f : in[k - 1];
    EXPECT_FLOAT_EQ(out[2 * k], before + 0.5f * (in[k] - prev));
    prev = out[2 * k];
  }
  EXPECT_EQ(state[0], in[63]);
  EXPECT_EQ(state[1], out[126]);
}

TEST(OTOverSampler, InterpolatorWithOneSampleAndWithNone) {
  OTOverSampler os;
  os.init();
  os.checkBufferSize(8);
  float state[2] = {0.2f, 0.4f};
  float in[1] = {1.0f};
  float out[4] = {9.0f, 9.0f, 9.0f, 9.0f};
  os.resampleNto2N(in, out, 1, state);
  EXPECT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[0], 0.2f + 0.5f * (1.0f - 0.4f));
  EXPECT_EQ(out[2], 9.0f);
  EXPECT_EQ(state[1], out[0]);
  EXPECT_EQ(state[0], 1.0f);
  // An empty block touches nothing (there is no last input to keep).
  os.resampleNto2N(in, out, 0, state);
  EXPECT_EQ(state[0], 1.0f);
  EXPECT_EQ(out[2], 9.0f);
}

TEST(OTOverSampler, IirDecimatorGainAndStopBand) {
  OTOverSampler os;
  float state[16] = {};
  const std::vector<float> dc = signals::dc(8192, 1.0f);
  std::vector<float> out(4096);
  os.resample2NtoN(const_cast<float*>(dc.data()), out.data(), 4096, state);
  double expected = 1.0;
  const float* b[] = {OTOverSampler::b1, OTOverSampler::b2, OTOverSampler::b3, OTOverSampler::b4};
  const float* a[] = {OTOverSampler::_a1, OTOverSampler::a2, OTOverSampler::a3, OTOverSampler::a4};
  for (int k = 0; k < 4; ++k) expected *= (1.0 + b[k][0] + b[k][1]) / (1.0 + a[k][0] + a[k][1]);
  EXPECT_NEAR(out.back(), expected, 1e-4);
  EXPECT_NEAR(signals::toDb(out.back()), 1.54, 0.05);
  // Zeros on the unit circle: a tone at the first section's zero (0.9597 of the input's
  // Nyquist frequency) is notched out, while the pass band stays flat.
  auto level = [&](double fraction) {
    std::vector<float> tone = signals::sine(fraction * 24000.0, 48000.0, 16384, 1.0);
    std::fill(state, state + 16, 0.0f);
    std::vector<float> low(8192);
    os.resample2NtoN(tone.data(), low.data(), 8192, state);
    return signals::rms(low, 4096) * std::sqrt(2.0);
  };
  EXPECT_LT(level(0.9596994800911905), 0.1);
  EXPECT_NEAR(signals::toDb(level(0.3)), 1.54, 0.1);
}

TEST(OTOverSampler, HalfBandDcGainAndHistoryAcrossCalls) {
  OTOverSampler os;
  os.init();
  std::vector<float> l = signals::dc(256, 1.0f), r = signals::dc(256, -0.5f);
  std::vector<float> ol(128), orr(128);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  os.resample2NtoN(in, out, 128);
  EXPECT_NEAR(ol.back(), 0.98162f, 1e-5f);
  EXPECT_NEAR(orr.back(), -0.5f * 0.98162f, 1e-5f);

  // Noise in one call and in two calls of different sizes gives the same output.
  const std::vector<float> nl = signals::noise(200, 1.0, 3), nr = signals::noise(200, 1.0, 4);
  std::vector<float> whole[2] = {std::vector<float>(100), std::vector<float>(100)};
  OTOverSampler a;
  a.init();
  float* ain[2] = {const_cast<float*>(nl.data()), const_cast<float*>(nr.data())};
  float* aout[2] = {whole[0].data(), whole[1].data()};
  a.resample2NtoN(ain, aout, 100);
  std::vector<float> parts[2] = {std::vector<float>(100), std::vector<float>(100)};
  OTOverSampler b;
  b.init();
  float* bin1[2] = {const_cast<float*>(nl.data()), const_cast<float*>(nr.data())};
  float* bout1[2] = {parts[0].data(), parts[1].data()};
  b.resample2NtoN(bin1, bout1, 3);
  float* bin2[2] = {const_cast<float*>(nl.data()) + 6, const_cast<float*>(nr.data()) + 6};
  float* bout2[2] = {parts[0].data() + 3, parts[1].data() + 3};
  b.resample2NtoN(bin2, bout2, 97);
  EXPECT_EQ(parts[0], whole[0]);
  EXPECT_EQ(parts[1], whole[1]);
}

TEST(OTOverSampler, ScratchBuffersGrowAndGo) {
  OTOverSampler os;
  EXPECT_EQ(os.capacity, 0u);
  os.checkBufferSize(64);
  EXPECT_EQ(os.capacity, 128u);
  float* a = os.bufferA;
  os.checkBufferSize(32);  // fits: kept
  EXPECT_EQ(os.bufferA, a);
  os.checkBufferSize(100);
  EXPECT_EQ(os.capacity, 200u);
  os.bufferA[199] = os.bufferB[199] = 1.0f;
  os.deinit();
  EXPECT_EQ(os.capacity, 0u);
  EXPECT_EQ(os.bufferA, nullptr);
}

}  // namespace
