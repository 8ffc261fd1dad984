/*
 * Shapes the left input around a soft clipper and writes the result to both channels. setParameter
 * turns the controls into filter gains and into targets for drive and output level. clock turns
 * those targets into slopes, and blockprocess adds the slopes sample by sample, so a control
 * change needs a tick before drive or level moves. The filters change at once.
 */
#include "OTLib/legacy/OTMetalAmp.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTCurveTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

constexpr double kDbBase = 1.05925;  // 10^(1/40): A = kDbBase^dB
// The second constant of each pair is the first one squared, less 1; change them together.
constexpr float kOctave = 1.414214f, kOctaveSq1 = 0.99999988f;
constexpr float kTwoOctaves = 1.99999988f, kTwoOctavesSq1 = 2.99999952f;

}  // namespace

OTMetalAmp::OTMetalAmp(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  static const char* const names[kNumParams] = {"DrvdB", "L", "M", "T"};
  static const float defs[kNumParams] = {1.0f, 0.1799f, 0.5999f, 1.0f};
  otlegacy::setNames(*this, "OTMetalAmp", names, kNumParams);
  // The rate goes first, because the treble setting computes its coefficient from piOverRate.
  onSRATEChange();
  otlegacy::setDefaults(*this, defs);
}

void OTMetalAmp::onSRATEChange()
{
  const float sr = info->sampleRate;
  lowCut.set(otlegacy::prewarp(otlegacy::belowRate(253.89157f, sr), sr, 0.133333f, 3.141593f));
  mid.setRate(otlegacy::prewarp(otlegacy::belowRate(750.0f, sr), sr, 0.133333f, 3.141593f));
  presence.setRate(otlegacy::prewarp(otlegacy::belowRate(3600.0f, sr), sr, 0.133333f, 3.141593f));
  low.setRate(otlegacy::prewarp(otlegacy::belowRate(240.0f, sr), sr, 0.133333f, 3.141593f));
  outLow.set(otlegacy::prewarp(otlegacy::belowRate(4500.0f, sr), sr, 1.333333f, 3.14159f));
  piOverRate = 3.141593f / sr;
  // The bells' K and d terms and the treble corner's coefficient move with the rate together:
  // new K beside old d terms makes a bell unstable (a rise in rate from 11 kHz blows it up).
  for (otlegacy::Bell* b : {&mid, &presence, &low}) b->refresh();
  setTrebleCorner();
}

void OTMetalAmp::setTrebleCorner()
{
  float ft = trebleCorner;
  ft = ft < 0.0f ? 0.0f : (ft > info->sampleRate ? info->sampleRate : ft);
  const float w = ft * piOverRate;
  // The first terms of the series for tan(w), which place the corner correctly in the bilinear
  // filter.
  treble.set(w + w * w * w * 0.333333f + 0.133333f * w * w * w * w * w);
}

void OTMetalAmp::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  switch (index) {
    case kDrive: {
      // Drive runs from -12 dB at v = 0 to +48 dB at v = 1. The level given back falls 48 dB per
      // unit too, but stops at -14 dB from v = 0.5 on, where the clipper already limits the
      // loudness.
      driveTarget = static_cast<float>(std::pow(10.0, 3.0 * v - 0.6));
      const float a = 10.0f - 48.0f * v;
      levelA = a < -14.0f ? -14.0f : (a > 40.0f ? 40.0f : a);
      break;
    }
    case kLow:
      low.setGain(30.0f * v - 12.0f, kTwoOctaves, kTwoOctavesSq1, kDbBase);
      // This is 0.4 times the bell's gain in dB, so less than half of a bass boost is taken back
      // from the output.
      levelB = 12.0f * v - 4.8f;
      break;
    case kMid:
      mid.setGain(36.0f * v - 18.0f, kOctave, kOctaveSq1, kDbBase);
      break;
    case kTreble: {
      // The shelf's gain at high frequencies is 1 + shelf = at * at, or 24 v dB. At v = 1 at is
      // about 3.98, the corner lies near 5570 Hz and the highs gain 24 dB.
      const float at = static_cast<float>(std::pow(kDbBase, 24.0 * v));
      trebleCorner = 1400.0f * at;
      setTrebleCorner();
      shelf = at * at - 1.0f;
      presence.setGain(-4.0f * v, kOctave, kOctaveSq1, kDbBase);
      break;
    }
    default:
      return;
  }
  // Both levels feed one target, so either control recomputes it. With levelA = -14 and levelB =
  // -2.64 the target is 1.4 * 10^(-0.568), about 0.38.
  if (index == kDrive || index == kLow)
    outTarget = static_cast<float>(1.4 * std::pow(10.0, 0.05 * static_cast<double>(levelA - levelB)));
}

void OTMetalAmp::clock()
{
  otcurve::tickRamp(drive, driveInc, driveTarget, info->controlPeriod);
  otcurve::tickRamp(outGain, outInc, outTarget, info->controlPeriod);
}

void OTMetalAmp::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  for (int i = 0; i < n; ++i) {
    drive += driveInc;
    outGain += outInc;
    const float u = left[i] * drive;
    // Taking away about half of the low band leaves the lows some 6 dB down before the clipper.
    const float s1 = u - 0.49737f * lowCut.lowpass(u);
    const float s2 = mid.step(s1);
    const float s3 = s2 + shelf * treble.highpass(s2);
    const float c = static_cast<float>(clip(static_cast<double>(s3)));
    const float s5 = low.step(presence.step(c));
    const float out = outLow.lowpass(outGain * s5);
    left[i] = out;
    right[i] = out;
  }
}

void OTMetalAmp::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}
