/*
 * Equalises stereo blocks in place, keeping the costly parameter arithmetic out of the sample
 * loops. OTEQ turns a parameter into a gain at once and runs each channel through two sections in
 * series. OTEZQ2 sets glide targets in setParameter and setdrywet, then lets clock advance them
 * and rebuild the band whose ramp moved. Both retune and relevel end in rewidth, because the
 * coefficients need K, A and the width together. Its mix starts at 0 and moves only by the
 * increment that clock sets, so clock has to keep running.
 */
#include "OTLib/legacy/OTEqualisers.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

// ---- OTEQ ----

OTEQ::OTEQ(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  c1 = kSection1 / info.sampleRate;
  c2 = kSection2 / info.sampleRate;
}

void OTEQ::onSRATEChange()
{
  c1 = kSection1 / info->sampleRate;
  c2 = kSection2 / info->sampleRate;
  reset();
}

void OTEQ::reset() { left1 = left2 = right1 = right2 = Section{}; }

void OTEQ::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  // The value 0.5 is neutral on each control: 1.75 x 0.5 + 0.125 = 1 for low and high, and 3.5 x
  // 0.5 + 0.25 = 2 for mid.
  if (index == kLow) lowGain = 1.75f * value + 0.125f;
  if (index == kMid) midGain = 3.5f * value + 0.25f;
  if (index == kHigh) highGain = 1.75f * value + 0.125f;
}

inline float OTEQ::section(Section& s, float c, float u) const
{
  // What the input has left after low and twice band, so gains of 1, 2 and 1 add up to u again,
  // whatever the integrators hold.
  const float high = u - s.low - 2.0f * s.band;
  const float y = lowGain * s.low + midGain * s.band + highGain * high;
  s.band = s.band + c * high;
  // The tiny offset keeps the integrators from decaying into slow denormal numbers during silence.
  s.low = s.low + 1e-10f + c * s.band;
  return y;
}

template <bool kDry>
void OTEQ::run(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || left == nullptr || right == nullptr) return;
  const float dry = drygain, wet = wetgain;
  for (int i = 0; i < n; ++i) {
    const float yl = section(left2, c2, section(left1, c1, left[i]));
    const float yr = section(right2, c2, section(right1, c1, right[i]));
    left[i] = kDry ? left[i] * dry + yl * wet : yl;
    right[i] = kDry ? right[i] * dry + yr * wet : yr;
  }
}

void OTEQ::blockprocess(float* left, float* right, int n) { run<true>(left, right, n); }
void OTEQ::blockprocessWet(float* left, float* right, int n) { run<false>(left, right, n); }
void OTEQ::getParameterValueString(unsigned int index, float, char*)
{
  if (index < kNumParams) notice.post(kAssertionText);
}

// ---- OTEZQ2 ----

namespace {
const char* const kEzqNames[OTEZQ2::kNumParams] = {"F1", "LvL1", "F2", "lvl2"};
const float kEzqDefaults[OTEZQ2::kNumParams] = {0.19f, 1.0f, 0.8297f, 0.6799f};
const char* const kWidthTexts[] = {"1 Oct", "2 Oct", "3 Oct", "4 Oct", "5 Oct", "6 Oct"};
}  // namespace

OTEZQ2::OTEZQ2(long long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  for (otcurve::Glide& g : ramps) g.unset();
  dryWet.unset();
  onSRATEChange();
  otlegacy::setNames(*this, "EZQ2", kEzqNames, kNumParams);
  otlegacy::setDefaults(*this, kEzqDefaults);
  setAttribute(kWidth1, 2);
  setAttribute(kWidth2, 2);
}

void OTEZQ2::onSRATEChange() { piOverRate = 3.14159265f / info->sampleRate; }

double OTEZQ2::levelFactor(float level) { return std::pow(1.059, static_cast<double>(36.0f * level - 18.0f)); }

double OTEZQ2::widthFactor(int option, int* stored)
{
  // Options 1 to 5 count octaves, and 0 or less means a tenth of one. As 1.414 is nearly the
  // square root of 2, two octaves give about 2, the ratio from the centre to either edge.
  const int o = option > 5 ? 5 : option;
  if (stored != nullptr) *stored = o;
  const double octaves = o >= 1 ? static_cast<double>(o) : 0.1;
  return std::pow(1.414, octaves);
}

void OTEZQ2::retune(int band)
{
  Band& b = bands[band];
  const float f = ramps[band == 0 ? kF1 : kF2].current;
  b.hz = info->noteFrequencyAt(60.0f + 96.0f * otlegacy::unitValue(f));
  const float top = kHighestBand * info->sampleRate;
  if (b.hz > top) b.hz = top;
  b.K = std::tan(b.hz * piOverRate);
  rewidth(band);
}

void OTEZQ2::relevel(int band)
{
  bands[band].A = static_cast<float>(levelFactor(ramps[band == 0 ? kLvl1 : kLvl2].current));
  rewidth(band);
}

void OTEZQ2::rewidth(int band)
{
  Band& b = bands[band];
  b.B = static_cast<float>(widthFactor(b.width));
  // With B near 2 and A at 1 this is 3 / 2 = 1.5. Dividing by A makes a cut mirror the matching
  // boost while the bounds below stay idle.
  float d = (b.B * b.B - 1.0f) / (b.B * b.A);
  // The negated test also catches NaN. A is 0 until a level is set, which makes the quotient
  // infinite, and the upper bound then holds it at 100.
  if (!(d >= 0.01f)) d = 0.01f;
  if (d > 100.0f) d = 100.0f;
  b.d = d;
  const float K2 = b.K * b.K;
  b.c0 = 1.0f + d * b.K + K2;
  b.inv = 1.0f / b.c0;
  b.c1 = 2.0f * (K2 - 1.0f);
  b.c2 = 1.0f - d * b.K + K2;
  // At the centre y is x / d, so adding gain * y yields A^2 times the input. Level 0.5 gives A = 1
  // and no change; level 1 gives A of about 2.81, nearly 7.9 times.
  b.gain = (b.A * b.A - 1.0f) * d;
}

void OTEZQ2::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  otcurve::Glide& g = ramps[index];
  if (v == g.target) return;
  g.retarget(v, kGlideMs, info->controlTicksPerMs);
  const int band = index < kF2 ? 0 : 1;
  if (index == kF1 || index == kF2)
    retune(band);
  else
    relevel(band);
}

void OTEZQ2::setAttribute(int attribute, int option)
{
  if (attribute != kWidth1 && attribute != kWidth2) return;
  Band& b = bands[attribute == kWidth1 ? 0 : 1];
  widthFactor(option, &b.width);
  rewidth(attribute == kWidth1 ? 0 : 1);
}

void OTEZQ2::getAttributeOptions(int attribute, std::vector<std::string>& out)
{
  if (attribute != kWidth1 && attribute != kWidth2) return;
  for (const char* t : kWidthTexts) out.emplace_back(t);
}

void OTEZQ2::setdrywet(float x)
{
  if (!usableUnitValue(x)) return;
  mix = x;
  dryWet.retarget(x, kGlideMs, info->controlTicksPerMs);
}

void OTEZQ2::clock()
{
  for (unsigned int i = 0; i < kNumParams; ++i) {
    otcurve::Glide& g = ramps[i];
    if (g.current == g.target) continue;
    g.tick();
    const int band = i < kF2 ? 0 : 1;
    if (i == kF1 || i == kF2)
      retune(band);
    else
      relevel(band);
  }
  dryWet.tick();
  otcurve::tickRamp(m, increment, dryWet.current, info->controlPeriod);
}

void OTEZQ2::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || left == nullptr || right == nullptr) return;
  float* io[2] = {left, right};
  for (int i = 0; i < n; ++i) {
    m = m + increment;
    // Squaring bends the blend: m at 0.5 gives a quarter wet and three quarters dry.
    const float w = m * m;
    for (int ch = 0; ch < 2; ++ch) {
      const float in = io[ch][i];
      float x = in;
      for (int k = 0; k < 2; ++k) {
        const Band& b = bands[k];
        Memory& s = memory[k][ch];
        const float y = (b.K * (x - s.x2) - b.c1 * s.y1 - b.c2 * s.y2) * b.inv;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        // Comes after x is stored, because the history must hold the band's input; the sum then
        // feeds the next band.
        x = x + b.gain * y;
      }
      io[ch][i] = x * w + in * (1.0f - w);
    }
  }
}

void OTEZQ2::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }
