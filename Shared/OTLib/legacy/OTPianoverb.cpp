/*
 * A reverb made of tuned feedback delay lines, each acting like a string, driven by the mono sum
 * of the input after a resonant bell filter. Parameters set delay lengths, decay gains and filter
 * coefficients; clock() turns the delay and mix targets into per-sample steps, and blockprocess()
 * adds those steps as it runs. Every line loops through a tuning all-pass and a two-sample
 * average, and a low-passed sum of all lines is taken from each, which couples them. A failed
 * allocation clears ready, and no line is touched after that.
 */
#include "OTLib/legacy/OTPianoverb.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

using otlanes::Lane4;
using otlanes::held;

}  // namespace

const float sPolyvoice54table[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const float sPolyvoice128table[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

OTPianoverb::OTPianoverb(long type, OTSystemInfo& info, OTPowerSyncList* syncList)
    : OTEffect(static_cast<int>(type), kNumParams, info, syncList)
{
  ready = true;
  for (OTArray<float>& line : lines) {
    line.alignedFlag = true;
    otlegacy::registerLine(line, info.memoryManager);
    ready = otlegacy::fitCleared(line, 44100) && ready;
  }
  if (!ready) state = 1;
  for (otlanes::TickRamp& d : delayRamp) d = {8.0f, 0.0f, 0.0f, 0.0f};
  // Comes before the defaults because setParameter() needs the limits, msScale and delayTop worked
  // out there.
  onSRATEChange();
  static const char* const names[kNumParams] = {"Size", "Tail", "Color", "Reso"};
  static const float defs[kNumParams] = {0.4899f, 0.47f, 0.0398f, 0.5999f};
  otlegacy::setNames(*this, "Piano_Verb", names, kNumParams);
  otlegacy::setDefaults(*this, defs);
}

void OTPianoverb::onSRATEChange()
{
  const float sr = info->sampleRate;
  msScale = sr / 1000.0f;
  fmax = 0.463821918f * sr;
  fmin = 0.000040690105f * sr;
  // The bell's centre stays below the point where tan runs away.
  colorLimit = 0.4638f * sr;
  // A power of two lets a mask wrap the indices: a rateRatio of 1 asks for 44100 and gets 65536.
  const int wanted = static_cast<int>(44100.0f * info->rateRatio);
  int length = 1;
  while (length < wanted) length *= 2;
  // Starting from ready makes an earlier failure stick, and the old length and mask stay in place
  // when a resize fails.
  bool ok = ready;
  for (OTArray<float>& line : lines) ok = otlegacy::fitCleared(line, static_cast<unsigned long>(length)) && ok;
  if (!ok) {
    ready = false;
    state = 1;
  } else {
    lineLength = length;
    mask = static_cast<unsigned>(length - 1);
    writeIndex &= static_cast<int>(mask);
  }
  // Delays glided toward at the old rate are held inside the lines of the new one.
  delayTop = static_cast<float>(lineLength - 2);
  for (int l = 0; l < 4; ++l) {
    delayRamp[l].current = held(delayRamp[l].current, 0.0f, delayTop);
    delayRamp[l].target = held(delayRamp[l].target, 0.0f, delayTop);
    D[l] = held(D[l], 0.0f, delayTop);
  }
  for (int l = 0; l < 4; ++l) {
    const float i = laneNumbers[l];
    // Odd lane numbers pan to one side, even ones to the other.
    const float s = 2.0f * static_cast<float>((static_cast<int>(i) - 1) & 1) - 1.0f;
    // Lane number 1 gets pos = 0.734, so gains of 0.515 left and 0.857 right. The squares sum to
    // 1, which keeps the power equal across positions.
    const float pos = (1.0f + s * ((i - 0.5f) / 16.0f - 0.5f)) / 2.0f;
    panLeft[l] = std::sqrt(1.0f - pos);
    panRight[l] = std::sqrt(pos);
  }
}

void OTPianoverb::laneGains()
{
  // The 0.5 offsets the two-sample sum in blockprocess(). With a decay time of 1 s at 44100 and P
  // = 441, g is 0.485, so a pass keeps about 97 percent. Both the period and the decay rate enter,
  // so Size and Tail each call this.
  for (int l = 0; l < 4; ++l)
    g[l] = static_cast<float>(0.5 * std::pow(2.71828, static_cast<double>(decayRate * (P[l] - 0.5f))));
}

void OTPianoverb::bellCoefficients()
{
  const float tt = t * t;
  invA0 = 1.0f / (tt + 1.0f + t * k);
  a1 = 2.0f * (tt - 1.0f);
  a2 = tt + 1.0f - t * k;
}

void OTPianoverb::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  const float sr = info->sampleRate;
  switch (index) {
    case kSize: {
      // A larger Size lowers the note, from 84 down to 8, which lengthens the delays.
      N = 76.0f * (1.0f - v) + 8.0f;
      const float ticks = 16.0f * info->controlTicksPerMs;
      for (int l = 0; l < 4; ++l) {
        const float F = info->noteFrequencyAt(N + laneOffsets[l] + 36.0f);
        P[l] = sr / F;
        delayRamp[l].retarget(held(msScale * (1000.0f / F - 2500.0f / sr), 0.0f, delayTop), ticks);
        const float frac = (P[l] - 1.5f) - std::trunc(P[l] - 1.5f);
        // Gives the all-pass a low-frequency delay of 1 + frac samples: P = 100 leaves frac = 0.5,
        // c = -0.2 and a delay of 1.5. It changes at once, while the line delay glides over 16 ms.
        c[l] = -frac / (2.0f + frac);
      }
      laneGains();
      float f = 250.0f / N;
      if (f > fmax)
        f = fmax;
      else if (f < fmin)
        f = fmin;
      const float x = 3.14159012f * f / sr;
      const float tx = otlanes::polyTan(x);
      retA = tx / (1.0f + tx);
      retB = (1.0f - tx) / (1.0f + tx);
      break;
    }
    case kTail: {
      // Exponential in v: 0 gives about 0.25 s, 0.25 gives 1 s and 1 gives about 63 s, the time in
      // which the level falls to e^-3, about 5 percent.
      const float T = std::exp(5.526204f * v - 1.381551f);
      decayRate = (-3.0f / sr) / T;
      laneGains();
      break;
    }
    case kColor: {
      float Fc = info->noteFrequencyAt(66.0f * v + 96.0f);
      if (Fc > colorLimit) Fc = colorLimit;
      t = std::tan(3.14159265f * Fc / sr);
      bellCoefficients();
      break;
    }
    case kReso: {
      const float rr = static_cast<float>(std::pow(1.059, 18.0 * static_cast<double>(v)));
      k = 14.980684f / (3.9975848f * rr);
      bellCoefficients();
      // The band-pass peaks at 1/k, so this makes the bell's centre gain rr squared: 1 at v = 0,
      // where G is 0 and the filter is flat, and about 7.9 at v = 1.
      G = (rr * rr - 1.0f) * k;
      break;
    }
    default:
      break;
  }
}

void OTPianoverb::clock()
{
  const float period = info->controlPeriod;
  for (int l = 0; l < 4; ++l) {
    delayRamp[l].advance();
    otlanes::sampleRamp(D[l], inc[l], delayRamp[l].current, period);
  }
  otlanes::sampleRamp(mixPos, mixInc, mixTarget, period);
}

void OTPianoverb::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTPianoverb::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0 || !ready) return;
  float* line[4] = {lines[0].data, lines[1].data, lines[2].data, lines[3].data};
  const float lastIndex = static_cast<float>(lineLength - 1);
  for (int i = 0; i < n; ++i) {
    const float L = left[i], R = right[i];
    D += inc;
    const float m = L + R;
    const float y = invA0 * (t * (m - m2) - a1 * y1 - a2 * y2);
    m2 = m1;
    m1 = m;
    y2 = y1;
    y1 = y;
    const float e = (m + G * y) * 0.03125f;
    for (int l = 0; l < 4; ++l) {
      // Adding lineLength - 1 keeps the position at 1 or more, since the delay is held to
      // lineLength - 2; the mask then drops the extra length.
      const float pos = static_cast<float>(writeIndex) - held(D[l], 0.0f, delayTop) + lastIndex;
      r[l] = otlanes::hermiteRead(line[l], mask, pos);
      // Written after the read, with the feedback of the previous sample, because fb is only
      // renewed further down.
      line[l][writeIndex] = e + fb[l];
    }
    const Lane4 q = c * (r - q1) + x1;
    x1 = r;
    q1 = q;
    // Averaging neighbours dulls the highs on each pass, so they die away sooner than the lows.
    const Lane4 h = (q + qPrev) * g;
    qPrev = q;
    const float S = h.sum();
    // The return's feedback is its output of two samples before.
    const float u = retA * (S + S1) + retB * u2;
    S1 = S;
    u2 = u1;
    u1 = u;
    fb = h - u * 0.125f;
    writeIndex = static_cast<int>((static_cast<unsigned>(writeIndex) + 1u) & mask);
    const float wetL = (fb * panLeft).sum(), wetR = (fb * panRight).sum();
    mixPos += mixInc;
    const otlanes::SineMix mix = otlanes::sineMix(mixPos, halfPi);
    left[i] = L * mix.dry + wetL * mix.wet;
    right[i] = R * mix.dry + wetR * mix.wet;
  }
}
