// The 2x converter: interpolator layout and state, the IIR decimator's DC gain and stop band,
// the half-band decimator's DC gain and its history across calls, and which input sample of
// each pair both decimators keep (an impulse's place in their output).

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

// out[j] is the cascade's answer to in[2j + 1]: an impulse there comes out whole on output j
// (each section passes its own input unscaled), while one on in[2j] reaches output j only
// through the cascade's next sample, the sum of b0 - a0 over the four sections.
TEST(OTOverSampler, IirDecimatorKeepsTheSecondSampleOfEachPair) {
  const double nextSample = (1.9839918613433838 - 1.8497004508972168) + (1.8737696409225464 - 1.7672039270401) +
                            (1.727911353111267 - 1.6619231700897217) + (1.631231427192688 - 1.6066609621047974);
  struct Case {
    unsigned int at;  // input index of the impulse
    unsigned int out;  // output it first reaches
    double value;
  };
  for (const Case c : {Case{1, 0, 1.0}, Case{9, 4, 1.0}, Case{0, 0, nextSample}, Case{8, 4, nextSample}}) {
    SCOPED_TRACE(c.at);
    OTOverSampler os;
    float state[16] = {};
    std::vector<float> in = signals::impulse(32, c.at), out(16, 9.0f);
    os.resample2NtoN(in.data(), out.data(), 16, state);
    for (unsigned int j = 0; j < c.out; ++j) EXPECT_EQ(out[j], 0.0f) << j;
    EXPECT_NEAR(out[c.out], c.value, 1e-6) << c.out;
  }
}

// With m = 2j + 1, out[j] weighs x[m], x[m - 2] .. x[m - 10] and the centre x[m - 5]: an even
// input index meets only the centre tap, two outputs later; an odd one meets the six others.
TEST(OTOverSampler, HalfBandDecimatorPlacesEachInputOnItsTap) {
  auto expected = [](unsigned int at) {
    std::vector<float> out(16, 0.0f);
    if (at % 2 == 0) {
      out[at / 2 + 2] = 0.499836f;
    } else {
      const float taps[6] = {0.001095f, -0.058844f, 0.298639f, 0.298639f, -0.058844f, 0.001095f};
      for (unsigned int k = 0; k < 6; ++k) out[(at - 1) / 2 + k] = taps[k];
    }
    return out;
  };
  for (unsigned int at : {0u, 1u, 6u, 9u, 20u}) {
    SCOPED_TRACE(at);
    OTOverSampler os;
    os.init();
    std::vector<float> l = signals::impulse(32, at), r = signals::impulse(32, at + 1), ol(16), orr(16);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    os.resample2NtoN(in, out, 16);
    const std::vector<float> el = expected(at), er = expected(at + 1);
    for (unsigned int j = 0; j < 16; ++j) {
      EXPECT_FLOAT_EQ(ol[j], el[j]) << j;
      EXPECT_FLOAT_EQ(orr[j], er[j]) << j;
    }
  }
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
