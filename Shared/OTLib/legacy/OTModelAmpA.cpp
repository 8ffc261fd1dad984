/*
 * Drives the left input through tuned filters into an uneven saturator and writes one result to
 * both channels. onSRATEChange derives the filter coefficients; setParameter sets the targets for
 * drive and output level, which clock turns into slopes for blockprocess. The saturator runs on
 * interpolated points between samples, and a symmetric filter folds them back to the normal rate.
 * The histories make each block continue from the one before, so their order of update matters.
 */
#include "OTLib/legacy/OTModelAmpA.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTCurveTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"

// The rows are F1, D1, F2 and D2, in the order of the targets array in onSRATEChange.
const float OTModelAmpA::kGrid[4][6] = {
    {0.0f, 0.214647f, 0.416183f, 0.604836f, 0.781283f, 0.946391f},
    {0.516692f, 0.499962f, 0.478721f, 0.454108f, 0.42664f, 0.396649f},
    {0.000001f, 0.693767f, 1.19351f, 1.5076f, 1.5076f, 1.5076f},
    {2.01375f, 1.31212f, 0.808731f, 0.493237f, 0.493237f, 0.493237f},
};

namespace {

// Moves a history one sample back and puts x in front.
template <int N>
void push(float (&h)[N], float x)
{
  for (int k = N - 1; k > 0; --k) h[k] = h[k - 1];
  h[0] = x;
}

}  // namespace

float OTModelAmpA::fexp(float v)
{
  const double hi = static_cast<double>(v) * 1485963.0 + 1072632447.0;
  const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(hi))) << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return static_cast<float>(d);
}

float OTModelAmpA::saturate(float q)
{
  // For large positive q the result nears 1. For negative q the factor 1 + f lets g outgrow 1 / e,
  // so the curve passes -1: q = 4 gives about 1.0, but q = -4 gives about -2.4.
  const float e = fexp(q);
  const float f = fexp(-0.75f * std::sqrt(std::fabs(q)));
  const float g = fexp(-q * (1.0f + f));
  return (e - g) / (e + 1.0f / e);
}

OTModelAmpA::OTModelAmpA(int type, OTSystemInfo& info, OTPowerSyncList* list) : OTEffect(type, kNumParams, info, list)
{
  static const char* const names[kNumParams] = {"Drv01"};
  static const float defs[kNumParams] = {0.56f};
  otlegacy::setNames(*this, "OTModelAmpA", names, kNumParams);
  onSRATEChange();
  otlegacy::setDefaults(*this, defs);
}

void OTModelAmpA::onSRATEChange()
{
  const float sr = info->sampleRate;
  lowCut.set(otlegacy::prewarp(otlegacy::belowRate(1432.4652f, sr), sr, 0.133333f, 3.141593f));
  bass.set(otlegacy::prewarp(otlegacy::belowRate(510.45413f, sr), sr, 0.133333f, 3.141593f));
  outLow.set(otlegacy::prewarp(otlegacy::belowRate(5500.0f, sr), sr, 1.333333f, 3.14159f));
  float x = 100000.0f / sr;
  // The upper limit keeps column i + 1 inside the grid: 4.9 gives i = 4, and column 5 is the last.
  x = x < 0.0f ? 0.0f : (x > 4.9f ? 4.9f : x);
  const int i = otlegacy::clampedTrunc(x - 0.5f, 0, 4);
  const float fx = x - static_cast<float>(i);
  float* const targets[4] = {&F1, &D1, &F2, &D2};
  for (int g = 0; g < 4; ++g) *targets[g] = kGrid[g][i] * (1.0f - fx) + kGrid[g][i + 1] * fx;
  blockRate = 816.8147f / sr;
}

void OTModelAmpA::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value) || index != kDrive) return;
  const double v = otlegacy::unitValue(value);
  // Drive rises by 48 dB over the control's range while the output target falls by 15 dB, which
  // offsets part of the added loudness.
  driveTarget = static_cast<float>(1.527575 * std::pow(10.0, 2.4 * v + 0.3));
  outTarget = static_cast<float>(0.5656 * std::pow(10.0, 0.05 - 0.75 * v));
}

void OTModelAmpA::clock()
{
  otcurve::tickRamp(drive, driveInc, driveTarget, info->controlPeriod);
  otcurve::tickRamp(outGain, outInc, outTarget, info->controlPeriod);
}

void OTModelAmpA::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  for (int i = 0; i < n; ++i) {
    drive += driveInc;
    outGain += outInc;
    const float x = left[i];
    const float s1 = x - 0.747363f * lowCut.lowpass(x);
    const float u = 0.277778f * (s1 + s1Prev);
    s1Prev = s1;
    // This section uses high1 from the previous sample, whereas the second one computes high2
    // first. The stored tunings belong to these orders, so keep them.
    band1 += F1 * high1;
    low1 += F1 * band1;
    high1 = u - D1 * band1 - low1;
    const float m = (low1 + low1Prev) * 0.5f;
    low1Prev = low1;
    high2 = m - low2 - D2 * band2;
    band2 += F2 * high2;
    low2 += F2 * band2;
    float c = drive * low2;
    // Also keeps every fexp argument inside the upper word's range; NaN becomes 0.
    c = c > -20.0f ? (c < 20.0f ? c : 20.0f) : (c <= -20.0f ? -20.0f : 0.0f);
    push(cHist, c);
    const float c0 = cHist[0], c1 = cHist[1], c2 = cHist[2], c3 = cHist[3];
    // q1, q2 and q3 lie a quarter, a half and three quarters of the way from c2 to c1. The
    // interpolation needs a neighbour on either side, hence the delay.
    const float q1 = -0.07f * c3 + 0.867f * c2 + 0.226563f * c1 - 0.023438f * c0;
    const float q2 = 0.5625f * (c2 + c1) - 0.0625f * (c3 + c0);
    const float q3 = -0.023438f * c3 + 0.226563f * c2 + 0.867f * c1 - 0.07f * c0;
    push(yA, saturate(q1));
    push(yB, saturate(q2));
    push(yC, saturate(q3));
    push(y1, saturate(c1));
    // The weights are symmetric about yA[1], with y1 supplying the points that fall on whole
    // samples. They add up to about 4, which the factor 0.25 below cancels.
    const float s = yA[1] + 0.867f * (y1[2] + yB[1]) + 0.226563f * (y1[1] + yB[2]) -
                    0.023438f * (y1[0] + yB[3]) - 0.07f * (y1[3] + yB[0]) + 0.5625f * (yC[1] + yC[2]) -
                    0.0625f * (yC[0] + yC[3]);
    const float g = outGain * 0.25f * s;
    const float b = g + 0.989535f * bass.lowpass(g);
    const float l = outLow.lowpass(b);
    const float out = l - blockT1;
    // The state adds to its value from two samples back, so it builds up on both a constant and an
    // alternating signal, and subtracting it removes both. blockOut must still hold the previous
    // output here.
    const float t = blockT2 + blockRate * blockOut;
    blockT2 = blockT1;
    blockT1 = t;
    blockOut = out;
    left[i] = out;
    right[i] = out;
  }
}

void OTModelAmpA::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}
