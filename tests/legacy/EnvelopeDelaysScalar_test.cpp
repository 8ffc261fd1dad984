// The envelope delays against the loops they ran before their saturator formed its powers in
// vector form: the saturator itself within five units in the last place of its exact value over
// its whole range (the powf form is within four), and whole renders of the iceberg delay within
// 1e-5 of its powf loop through time, feedback, amount, rate, resonance, filter type and tempo
// changes on loud input.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "LegacyReference.h"
#include "OTLib/legacy/OTEnvelopeDelays.h"

namespace {

// The line input's saturator as the scalar loops formed it.
float powfSaturate(float h) { return h / std::pow(1.0f + std::pow(std::fabs(h), 2.5f), 0.4f); }

class ScalarIcebergDelay : public OTIcebergDelay {
 public:
  using OTIcebergDelay::OTIcebergDelay;

  void blockprocess(float* left, float* right, int n) override
  {
    if (state != 0 || lineL.data == nullptr || lineR.data == nullptr) return;
    const auto pick = [](int type, float low, float band, float high) {
      return type == 0 ? low : (type == 1 ? band : (type == 2 ? high : 0.0f));
    };
    const float rowScale = 2.5f * static_cast<float>(resonance);
    for (int k = 0; k < n; ++k) {
      delayCur += delayStep;
      gainCur += gainStep;
      typeCurL += typeStepL;
      typeCurR += typeStepR;
      mixCur += mixStep;
      fbCur += fbStep;
      const float xL = left[k];
      const float xR = right[k];
      follow(gainCur * (tapL < tapR ? tapL : tapR));
      inputPeak.run(xL, inputFall);
      hold.run(inputPeak.level > 0.001f ? 1.0f : 0.0f, holdFall);
      const float v = rowScale * hold.level;
      const int ay = static_cast<int>(v - 0.5f);
      const float wy = v - static_cast<float>(ay);
      const float wx = colWeight;
      const int i = 11 * ay + colIndex;
      const int i11 = i + 11 > 120 ? 120 : i + 11;
      const int i12 = i + 12 > 120 ? 120 : i + 12;
      const float w00 = (1.0f - wx) * (1.0f - wy), w01 = wx * (1.0f - wy), w10 = (1.0f - wx) * wy, w11 = wx * wy;
      const otcurve::GridPoint* F = otcurve::sftable251table;
      const otcurve::GridPoint* Q = otcurve::sftable285table;
      const float phi = F[i].value * w00 + F[i + 1].value * w01 + F[i11].value * w10 + F[i12].value * w11;
      const float q = Q[i].value * w00 + Q[i + 1].value * w01 + Q[i11].value * w10 + Q[i12].value * w11;
      bandL = bandL + phi * highL;
      lowL = lowL + phi * bandL;
      highL = tapL - q * bandL - lowL;
      bandR = bandR + phi * highR;
      lowR = lowR + phi * bandR;
      highR = tapR - q * bandR - lowR;
      const float fL = pick(static_cast<int>(typeCurL), lowL, bandL, highL);
      const float fR = pick(static_cast<int>(typeCurR), lowR, bandR, highR);
      const float sL = powfSaturate(highPass(xL + fbCur * fL, hpPrevL, hpL1, hpL2));
      const float sR = powfSaturate(highPass(xR + fbCur * fR, hpPrevR, hpR1, hpR2));
      const double p = static_cast<double>(write) - limited(static_cast<double>(delayCur)) + static_cast<double>(length);
      const float newL = cubicRead(lineL.data, p);
      const float newR = cubicRead(lineR.data, p);
      lineL.data[write] = sL;
      lineR.data[write] = sR;
      write = (write + 1) & mask;
      tapL = newL;
      tapR = newR;
      const float m = mixCur * mixCur;
      left[k] = m * newL + (1.0f - m) * xL;
      right[k] = m * newR + (1.0f - m) * xR;
    }
  }
};

// Units in the last place between two floats of the same sign.
long ulps(float a, float b)
{
  return std::labs(static_cast<long>(std::bit_cast<int32_t>(a)) - static_cast<long>(std::bit_cast<int32_t>(b)));
}

// The saturator in double precision with no rounding on the way.
float exactSaturate(float h)
{
  return static_cast<float>(h / std::pow(1.0 + std::pow(std::fabs(static_cast<double>(h)), 2.5), 0.4));
}

TEST(EnvelopeDelaysScalar, SaturatorWithinFiveUnitsOfItsExactValue)
{
  long worst = 0;
  // Every value from 1e-6 to 1e6 in steps of a thousandth of an octave, both signs, and zero.
  for (double h = 1e-6; h < 1e6; h *= 1.000693) {
    for (const float x : {static_cast<float>(h), -static_cast<float>(h)}) {
      float h[3] = {x, -0.5f * x, 2.0f * x};
      OTEnvelopeDelayFrame::saturate(h, 3);
      worst = std::max({worst, ulps(h[0], exactSaturate(x)), ulps(h[1], exactSaturate(-0.5f * x)),
                        ulps(h[2], exactSaturate(2.0f * x))});
    }
  }
  EXPECT_LE(worst, 5);
  struct Case {
    float h, expected;
  };
  const float huge = std::numeric_limits<float>::max();
  for (const Case c : {Case{0.0f, 0.0f}, Case{1e16f, 0.0f}, Case{-huge, -0.0f}}) {
    float h = c.h;
    OTEnvelopeDelayFrame::saturate(&h, 1);
    EXPECT_EQ(h, c.expected) << c.h;
  }
}

using ED = OTEnvelopeDelayFrame;

TEST(EnvelopeDelaysScalar, RendersMatchThePowfLoops)
{
  struct Case {
    const char* engine;
    OTEffect* (*reference)(OTSystemInfo&);
    std::vector<std::pair<int, int>> attributes;
  };
  const Case cases[] = {
      {"OTIcebergDelay", [](OTSystemInfo& i) -> OTEffect* { return new ScalarIcebergDelay(1000, i, nullptr); },
       {{2, 3}, {3, 0}}},
      {"OTIcebergDelay", [](OTSystemInfo& i) -> OTEffect* { return new ScalarIcebergDelay(1000, i, nullptr); },
       {{2, 1}, {3, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    const legacy::EngineEntry* entry = legacy::find(c.engine);
    ASSERT_NE(entry, nullptr);
    const std::vector<legacy_reference::Segment> script = {
        {150, {{ED::kTime, 0.0f, 0.1f}, {ED::kFeedback, 1.0f, 1.0f}, {ED::kAmount, 0.2f, 1.0f}}, c.attributes},
        {100, {{ED::kRate, 0.0f, 1.0f}, {ED::kFeedback, 0.9f, 0.5f}}, {{3, 1}}, 173.0},
        {100, {{ED::kTime, 0.02f, 0.0f}, {ED::kAmount, 1.0f, 0.5f}}, {}, 499.0, 96000.0f},
        {150, {{ED::kFeedback, 1.0f, 1.0f}}, {}, 0.0, 44100.0f},
    };
    EXPECT_LE(legacy_reference::largestDifference(*entry, c.reference, {0.05f, 0.8f, 0.7f, 0.3f}, script, 2.0f),
              1e-5f);
  }
}

}  // namespace
