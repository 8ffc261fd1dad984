/*
 * Turns a size and a tail setting into delay lengths, loop gains and filter states for a
 * cross-coupled stereo network. setParameter derives the room-like quantities, clock converts them
 * into delays in samples, decay gains and ramps, and blockprocess advances the ramps and runs the
 * network sample by sample. The ramp slots and the two feedback values carry state from one sample
 * to the next. onSRATEChange recomputes the filters, refits the lines and pulls stored delays back
 * inside them; blockprocess does nothing until all lines are ready.
 */
#include "OTLib/legacy/OTOxaVerb.h"

#include <cmath>
#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTCurveTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

using otlegacy::noteHz;

// A shelf frequency held inside the rate's range, as an angle per sample.
float shelfAngle(float f, float sr)
{
  // The upper bound keeps the angle below pi, at about 2.96; at 48 kHz the range is about 1.95 Hz
  // to 22588 Hz.
  if (0.47058824f * sr < f) f = 0.47058824f * sr;
  else if (f < 0.000040690105f * sr) f = 0.000040690105f * sr;
  return f * 6.2831855f / sr;
}

// One all-pass section with a fixed coefficient; the feedback and feed-forward paths both take
// the value read in the previous sample.
inline float section(OTOxaVerb::Section& s, unsigned int len, float tau, float x, float k)
{
  // Substituting v gives y = k * x + (1 - k * k) * z, so k = 0.8 passes 0.8 of the input at once
  // and 0.36 of the stored read.
  const float v = x - k * s.z;
  const float d = otdrum::readInterp(s.line, len, tau, v);
  const float y = k * v + s.z;
  s.z = d;
  return y;
}

}  // namespace

OTOxaVerb::OTOxaVerb(long type, OTSystemInfo& info, OTPowerSyncList* syncList)
    : OTEffect(static_cast<int>(type), kNumParams, info, syncList)
{
  for (TickRamp& t : tick) t = {0.000321f, 0.0f, 0.000123f, 0.0f};
  tick[kRampLL].current = 2257.0f;
  tick[kRampRL].current = 802.0f;
  rampValue[0][kLL] = 2257.0f;
  rampValue[0][kRL] = 802.0f;
  ready = true;
  // createLine stands left of the && so that every line is still attempted after one has failed.
  for (Section& s : sections) ready = otdrum::createLine(s.line.buf, 22000, info.memoryManager) && ready;
  const unsigned long longSize = static_cast<unsigned long>(22000.0f * info.rateRatio);
  for (otdrum::Line* l : {&longL, &longR}) ready = otdrum::createLine(l->buf, longSize, info.memoryManager) && ready;
  if (!ready) state = 1;
  onSRATEChange();
  static const char* const names[kNumParams] = {"SZ", "tail_el"};
  static const float defs[kNumParams] = {0.5998f, 0.4497f};
  otlegacy::setNames(*this, "Macro", names, kNumParams);
  otlegacy::setDefaults(*this, defs);
}

void OTOxaVerb::onSRATEChange()
{
  const float sr = info->sampleRate;
  // 1.0367256 is pi times 0.33, so this first-order all-pass turns the phase by 90 degrees at 0.33
  // Hz, the rate of the modulation sine. blockprocess needs that quadrature signal for its
  // three-phase modulation.
  const float tq = std::tan(1.0367256f / sr);
  cq = (tq - 1.0f) / (tq + 1.0f);
  {
    // The exp of half a log is a square root: A comes to about 0.689. The shelves sit inside the
    // feedback loop, so their cuts add up with each pass.
    const float A = std::exp(0.5f * std::log(std::exp(-2.0723267f * 0.2f * (2.0f - 0.2f))));
    const float sA = std::exp(0.5f * std::log(A));
    const float w0 = shelfAngle(noteHz(static_cast<double>((64.0f - 40.0f) * 0.2f + 40.0f)), sr);
    lo = otdrum::lowShelf(A, std::cos(w0), sA * std::sin(w0) * otdrum::shelfSinh(w0));
  }
  {
    // sA is the square root of A, and the numeric factors below are A + 1, A - 1 and their
    // products with 2 or 2A. The top end settles at A squared, about 0.708 or -3 dB.
    const float A = 0.84139514f, sA = 0.917275965f;
    const float w0 = shelfAngle(noteHz(135.0), sr);
    const float c = std::cos(w0), t = sA * std::sin(w0) * otdrum::shelfSinh(w0);
    const float a0 = 1.84139514f + 0.15860486f * c + t;
    hi.b0 = A * (1.84139514f - 0.15860486f * c + t) / a0;
    hi.b1 = (0.266898721f - 3.09868193f * c) / a0;
    hi.b2 = A * (1.84139514f - 0.15860486f * c - t) / a0;
    hi.a1 = (-0.317209721f - 3.68279028f * c) / a0;
    hi.a2 = (1.84139514f + 0.15860486f * c - t) / a0;
  }
  if (!ready) return;
  const unsigned int n = static_cast<unsigned int>(22000.0f * info->rateRatio);
  bool ok = true;
  for (Section& s : sections) ok = otdrum::fitLine(s.line, n, true) && ok;
  for (otdrum::Line* l : {&longL, &longR}) ok = otdrum::fitLine(*l, n, false) && ok;
  if (!ok || n < 4) {
    ready = false;
    state = 1;
    return;
  }
  length = n;
  // Delays set at a higher rate are held inside the lines of the lower one.
  const float top = static_cast<float>(n - 2);
  for (TickRamp& t : tick) {
    t.current = otlanes::held(t.current, 0.0f, top);
    t.target = otlanes::held(t.target, 0.0f, top);
    // The step is recomputed from the held ends and the ticks left: 1000 to 400 with 20 ticks left
    // gives 30.
    t.step = t.ticks > 0.0f ? (t.current - t.target) / t.ticks : 0.0f;
  }
  // The mix slot is skipped because it is not a delay. Zeroed increments hold the delays still
  // until the next clock sets new ones.
  for (int s = kLL; s <= kR2; ++s) {
    rampValue[s >> 2][s & 3] = otlanes::held(slot(s), 0.0f, top);
    rampInc[s >> 2][s & 3] = 0.0f;
  }
  for (float& e : early) e = otlanes::held(e, 0.0f, top);
  Tp = otlanes::held(Tp, 0.0f, top);
  Tm = otlanes::held(Tm, 0.0f, top);
  offset = -otlanes::held(-offset, 0.0f, top);
}

void OTOxaVerb::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  switch (index) {
    case kSize: {
      D = std::exp(1.9341712f * v + 1.9571972f);
      E = 0.05988f * v * v + 0.05988f;
      // Omega depends on both parameters, so both cases recompute it and the order of the two
      // calls does not matter.
      Omega = E * D * Rt;
      offset = ((-0.006f - -0.0015f) * v + -0.0015f) * info->sampleRate;
      M = 80.0f * std::sqrt(v) + 8.0f;
      break;
    }
    case kTail: {
      // Interpolates between neighbouring table entries. At v = 1 the index is 36 with no
      // fraction, so Rt is 1; the default 0.4497 reads entry 16 plus 0.19 of its step.
      const float y = 36.0f * v;
      const int i = static_cast<int>(y);
      const OTValueStep& at = info->noteFrequencies[i];
      Rt = (at.value + (y - static_cast<float>(i)) * at.step) / info->noteFrequencies[36].value;
      Omega = E * D * Rt;
      bal = 0.75f * v * v + 0.25f;
      break;
    }
    default:
      break;
  }
}

void OTOxaVerb::clock()
{
  const float sr = info->sampleRate;
  const float period = info->controlPeriod;
  otlanes::sampleRamp(rampValue[0][kMix], rampInc[0][kMix], mixTarget, period);
  travel = 0.002994012f * D;
  // offset is negative, so Vp is the longer delay and Vm the shorter. Swapping them on the middle
  // section gives each channel a different pattern of early delays.
  const float Vp = sr * travel - offset, Vm = sr * travel + offset;
  const float factors[3] = {0.166478574f, 0.0893246159f, 0.0562587902f};
  for (int j = 0; j < 3; ++j) {
    early[j] = factors[j] * (j == 1 ? Vm : Vp);
    early[3 + j] = factors[j] * (j == 1 ? Vp : Vm);
  }
  Tp = (travel + 0.003f) * sr;
  Tm = (travel - 0.003f) * sr;
  const double base = 2.7179999351501465;
  // The gain follows the delay time divided by Omega: a path lasting Omega seconds would fall to
  // about 0.0019, or -55 dB. g1 pairs with the longer Tp side and g2 with Tm.
  g1 = static_cast<float>(std::pow(base, -6.2831 * (static_cast<double>(travel) + 0.003) / static_cast<double>(Omega)));
  g2 = static_cast<float>(std::pow(base, -6.2831 * (static_cast<double>(travel) - 0.003) / static_cast<double>(Omega)));
  Q = 0.866025f * qOut;
  // targets and slots both follow the tick-ramp enum order, so a change to one needs the same
  // change in the others. The all-pass delays glide over 32 ms, the long lines over 22 ms.
  const float targets[kNumTickRamps] = {0.8039215f * Tp, 0.5063291f * Tp, 0.8039215f * Tm,
                                        0.5063291f * Tm, 1.49830711f * Tp, 1.49830711f * Tm};
  const int slots[kNumTickRamps] = {kL2, kL1, kR2, kR1, kLL, kRL};
  for (int r = 0; r < kNumTickRamps; ++r) {
    const float ticks = (r < kRampLL ? 32.0f : 22.0f) * info->controlTicksPerMs;
    tick[r].retarget(targets[r], ticks);
    tick[r].advance();
    const int s = slots[r];
    otlanes::sampleRamp(rampValue[s >> 2][s & 3], rampInc[s >> 2][s & 3], tick[r].current, period);
  }
}

void OTOxaVerb::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTOxaVerb::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0 || !ready) return;
  const unsigned int len = length;
  const float kEarly = 0.8f, kLate = 0.666667f;
  for (int i = 0; i < n; ++i) {
    rampValue[0] += rampInc[0];
    rampValue[1] += rampInc[1];
    const float m = slot(kMix);
    const float inL = left[i], inR = right[i];
    const float x = m * 0.5f * (inL + inR);
    float e[2] = {x, x};
    for (int j = 0; j < 3; ++j) {
      e[0] = section(sections[j], len, early[j], e[0], kEarly);
      e[1] = section(sections[3 + j], len, early[3 + j], e[1], kEarly);
    }
    const float xs[2] = {e[0] + fbL, e[1] + fbR};
    float h[2];
    for (int s = 0; s < 2; ++s) {
      float* st = lx[s];
      // The low shelf keeps past inputs and outputs, while the high shelf keeps only its two inner
      // values. In both, the older value must be shifted before the newer one is overwritten.
      const float u = lo.b0 * xs[s] + lo.b1 * st[0] + lo.b2 * st[1] - (lo.a2 * st[3] + lo.a1 * st[2]);
      st[1] = st[0];
      st[0] = xs[s];
      st[3] = st[2];
      st[2] = u;
      float* w = hw[s];
      const float wn = u - hi.a1 * w[0] - hi.a2 * w[1];
      h[s] = hi.b0 * wn + hi.b1 * w[0] + hi.b2 * w[1];
      w[1] = w[0];
      w[0] = wn;
    }
    const float sn = otcurve::wavetableLfo(phase, 0.33f, info->invSampleRate, eTableSine);
    const float qv = -sn;
    qOut = cq * (qv - qOut) + qIn;
    qIn = qv;
    // With Q as 0.866 times the quadrature signal, sn, P1 and P2 are sines 120 degrees apart that
    // sum to zero. Q is refreshed once per clock, which is enough at 0.33 Hz.
    const float P1 = Q - 0.5f * sn, P2 = -0.5f * sn - Q;
    float tL = h[0], tR = h[1];
    // M runs from 8 to 88 samples. The right branch takes the same offsets with the sign reversed,
    // so one side's delays shorten as the other's lengthen.
    tL = section(sections[6], len, slot(kL1) + M * sn, tL, kLate);
    tL = section(sections[7], len, slot(kL2) + M * P1, tL, kLate);
    tL = section(sections[8], len, Tp + M * P2, tL, kLate);
    tR = section(sections[9], len, slot(kR1) - M * sn, tR, kLate);
    tR = section(sections[10], len, slot(kR2) - M * P1, tR, kLate);
    tR = section(sections[11], len, Tm - M * P2, tR, kLate);
    // Each branch's output is stored for the opposite branch and enters it at the top of the next
    // sample.
    fbR = g1 * otdrum::readLong(longL, len, slot(kLL), tL);
    fbL = g2 * otdrum::readLong(longR, len, slot(kRL), tR);
    // The dry terms cancel: the input reaches the output only through the network.
    left[i] = 1.0f * (e[0] + (tL - e[0]) * bal - m * inL) + m * inL;
    right[i] = 1.0f * (e[1] + (tR - e[1]) * bal - m * inR) + m * inR;
  }
}
