/*
 * Runs the reverb in three layers. setParameter() and setdrywet() only work out goals and
 * coefficients; clock() moves the delays towards their goals and derives a per-sample increment
 * for each ramped slot; blockprocess() adds the increments to the shared slots before each sample
 * and reads them through slot(). A new delay is therefore heard only after the next clock(), while
 * filter coefficients, k and M act at once. The size mapping scales by sigma, so onSRATEChange()
 * has to run before the first size is set. If a line cannot be allocated, ready is false and
 * blockprocess() returns before its sample loop.
 */
#include "OTLib/legacy/OTDrumverb.h"

#include <cmath>
#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
using otlegacy::kTwoPi;
constexpr float kRot = 0.70710677f;

// Delay factor of each glided line against the travel time, and the side of its offset (-1, +1),
// in tick-ramp order after the pre-delay; the early ones offset by 6 ms, the late ones by 3 ms.
struct DelayTarget {
  float factor;
  float side;
};
// Row r - 1 belongs to tick ramp r, so the rows must keep the slot order from kE1 to kRL. At 44100
// Hz and size 0 the travel time is about 935 samples, so E1 aims at 0.018965913 * (935 - 264.6),
// about 12.7 samples.
constexpr DelayTarget kTargets[20] = {
    {0.018965913f, -1}, {0.010176223f, +1}, {0.0064092292f, -1},  // E
    {0.018965913f, +1}, {0.010176223f, -1}, {0.0064092292f, +1},  // F
    {0.136209741f, +1}, {0.0730837807f, -1}, {0.0460299179f, +1},  // G
    {0.136209741f, -1}, {0.0730837807f, +1}, {0.0460299179f, -1},  // H
    {0.5063291f, +1},   {0.8039215f, +1},    {1.0f, +1},           // L
    {0.5063291f, -1},   {0.8039215f, -1},    {1.0f, -1},           // R
    {1.49830711f, +1},  {1.49830711f, -1}};                       // long lines

// Start values of the tick ramps; the sample ramps of the entries marked 0 start at 0.
constexpr float kStart[21] = {96.428574f, 0.000321f, 6.1023898f, 0.000321f, 11.373317f, 0.000321f, 3.8434320f,
                              81.681091f, 0.000321f, 27.602827f, 0.000321f, 43.826256f, 0.000321f, 270.13742f,
                              428.90939f, 533.52142f, 203.15010f, 322.55057f, 401.22144f, 2257.0f,
                              802.0f};

using otlegacy::noteHz;

}  // namespace

namespace otdrum {

bool createLine(OTArray<float>& line, unsigned long n, OTMemoryManager* manager)
{
  line.alignedFlag = true;
  otlegacy::registerLine(line, manager);
  if (!line.resize(n)) return false;
  // Clears the full capacity, which may exceed n.
  std::memset(line.data, 0, line.capacity * sizeof(float));
  return true;
}

bool fitLine(Line& line, unsigned int n, bool clear)
{
  const bool ok = otlegacy::fitCleared(line.buf, n);
  if (clear && line.buf.data != nullptr) std::memset(line.buf.data, 0, line.buf.capacity * sizeof(float));
  // A cleared line is silent, so restarting its index changes nothing heard.
  if (line.w >= n) line.w = 0;
  return ok;
}

Biquad lowShelf(float A, float c, float twoSqrtAAlpha)
{
  Biquad q;
  const float a0 = (A + 1.0f) + (A - 1.0f) * c + twoSqrtAAlpha;
  q.b0 = A * ((A + 1.0f) - (A - 1.0f) * c + twoSqrtAAlpha) / a0;
  q.b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c) / a0;
  q.b2 = A * ((A + 1.0f) - (A - 1.0f) * c - twoSqrtAAlpha) / a0;
  q.a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * c) / a0;
  q.a2 = ((A + 1.0f) + (A - 1.0f) * c - twoSqrtAAlpha) / a0;
  return q;
}

// Returns e^beta - e^-beta, twice the sinh, which is why the caller halves it. For small w0, beta
// is near 0.693 and the result near 2 - 0.5 = 1.5. The negated comparison also sends a NaN, as
// from w0 = 0, to the limit.
float shelfSinh(float w0)
{
  float beta = 0.69314766f * w0 / std::sin(w0);
  if (!(beta < 1.5707999f)) beta = 1.5707999f;
  return std::exp(0.99999934f * beta) - std::exp(-0.99999934f * beta);
}

}  // namespace otdrum

OTDrumverb::OTDrumverb(long type, OTSystemInfo& info, OTPowerSyncList* syncList)
    : OTEffect(static_cast<int>(type), kNumParams, info, syncList)
{
  for (int r = 0; r < kNumTickRamps; ++r) {
    tick[r] = {kStart[r], 0.0f, 0.000123f, 0.0f};
    rampValue[r >> 2][r & 3] = kStart[r] == 0.000321f ? 0.0f : kStart[r];
  }
  // The cube of k at size 0: 0.333333 cubed.
  rampValue[kKappa >> 2][kKappa & 3] = 0.037037f;
  ready = otdrum::createLine(pre.buf, 22000, info.memoryManager);
  // createLine() stands before && so that it still runs for the remaining lines after one has
  // failed.
  for (Early& s : early) ready = otdrum::createLine(s.line.buf, 22000, info.memoryManager) && ready;
  for (Damped& s : late) ready = otdrum::createLine(s.line.buf, 22000, info.memoryManager) && ready;
  const unsigned long longSize = static_cast<unsigned long>(22000.0f * info.rateRatio);
  for (Line* l : {&longL, &longR}) ready = otdrum::createLine(l->buf, longSize, info.memoryManager) && ready;
  if (!ready) state = 1;
  onSRATEChange();
  static const char* const names[kNumParams] = {"SZ", "tail_el", "locut", "hicut"};
  static const float defs[kNumParams] = {0.1296f, 0.16f, 0.0f, 1.0f};
  otlegacy::setNames(*this, "OTDrumverb", names, kNumParams);
  otlegacy::setDefaults(*this, defs);
}

void OTDrumverb::onSRATEChange()
{
  const float sr = info->sampleRate;
  sigma = sr * 0.002915452f;
  early6 = 0.006f * sr;
  phaseInc = 0.33f / sr;
  // 1.0367256 is pi * 0.33, which tunes this first-order all-pass to the modulator's own 0.33 Hz,
  // where it shifts by 90 degrees.
  const float tq = std::tan(1.0367256f / sr);
  cq = (tq - 1.0f) / (tq + 1.0f);
  if (!ready) return;
  const unsigned int n = static_cast<unsigned int>(22000.0f * info->rateRatio);
  bool ok = otdrum::fitLine(pre, n, true);
  for (Early& s : early) ok = otdrum::fitLine(s.line, n, true) && ok;
  for (Damped& s : late) ok = otdrum::fitLine(s.line, n, true) && ok;
  for (Line* l : {&longL, &longR}) ok = otdrum::fitLine(*l, n, false) && ok;
  // Nothing sets ready again after construction, so a failure here lasts for the life of the
  // object.
  if (!ok || n < 4) {
    ready = false;
    state = 1;
    return;
  }
  length = n;
  // Delays glided at a higher rate are held inside the lines of the lower one.
  const float top = static_cast<float>(n - 2);
  for (int r = 0; r < kNumTickRamps; ++r) {
    TickRamp& t = tick[r];
    t.current = otlanes::held(t.current, 0.0f, top);
    t.target = otlanes::held(t.target, 0.0f, top);
    // A ramp in flight gets a new slope from its held ends over the ticks it has left: from 100 to
    // 40 with 6 ticks left, the step is 10.
    t.step = t.ticks > 0.0f ? (t.current - t.target) / t.ticks : 0.0f;
    float& v = rampValue[r >> 2][r & 3];
    v = otlanes::held(v, 0.0f, top);
    rampInc[r >> 2][r & 3] = 0.0f;
  }
}

void OTDrumverb::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  const float sr = info->sampleRate;
  switch (index) {
    case kSize: {
      D = std::exp(1.9341712f * v + 1.9571972f);
      E = 0.107783996f * v * v + 0.047904f;
      Omega = Rt * D * E;
      tick[kPre].retarget((4.0f * v + 1.5f) * sigma, 22.0f * info->controlTicksPerMs);
      // The root makes small sizes act faster: 0.1296 gives root 0.36, k about 0.453 and M 36.8
      // samples. k stays between 1/3 and 2/3, below the 1 at which the all-passes would stop
      // decaying.
      const float root = std::sqrt(v);
      k = 0.333333f * root + 0.333333f;
      M = 80.0f * root + 8.0f;
      break;
    }
    case kTail: {
      const float y = 24.0f * v + 6.0f;
      const int i = static_cast<int>(y);
      const OTValueStep& at = info->noteFrequencies[i];
      Rt = (at.value + (y - static_cast<float>(i)) * at.step) / info->noteFrequencies[36].value;
      Omega = Rt * D * E;
      // The two angles add up to a quarter turn, so e0 and l0 squared sum to 1 and the balance
      // shifts at constant power: about 0.92 early and 0.38 late at 0, then 0 and 1 at full tail.
      const float w = 0.75f * v * v;
      e0 = std::sin((0.75f - w) * kHalfPi);
      l0 = std::sin((0.25f + w) * kHalfPi);
      break;
    }
    case kLocut: {
      const float f = noteHz(static_cast<double>((64.0f - 40.0f) * v + 40.0f));
      // V is 10^g and A its square root; the shelf's gain at 0 Hz is A squared, so V again. At v =
      // 0 the gain is 1 and the shelf is flat; at v = 1 it is 10^-0.9, about 0.126.
      const float g = -0.90000004f * v * (2.0f - v);
      const float V = std::exp(2.3025851f * g);
      const float A = std::exp(std::log(V) / 0.6931472f * 0.3465736f);
      const float sA = std::exp(std::log(A) / 0.6931472f * 0.3465736f);
      const float w0 = f * (kTwoPi / sr);
      const float alpha = std::sin(w0) * otdrum::shelfSinh(w0) * 0.5f;
      lo = otdrum::lowShelf(A, std::cos(w0), 2.0f * sA * alpha);
      break;
    }
    case kHicut: {
      float f = noteHz(static_cast<double>((86.0f - 135.0f) * (1.0f - v) + 135.0f));
      // Held below half the sample rate, where the tangent would run to infinity.
      if (f > 0.46382192f * sr) f = 0.46382192f * sr;
      else if (f < 0.000040690105f * sr) f = 0.000040690105f * sr;
      const float pis[2] = {3.1415927f, 3.14159f};
      for (int s = 0; s < 2; ++s) {
        const float th = otlanes::polyTan(f * pis[s] / sr);
        // c1 + 2 * c0 is 1, so the low-pass has unity gain at 0 Hz at every cutoff.
        c1[s] = (1.0f - th) / (1.0f + th);
        c0[s] = th / (1.0f + th);
      }
      break;
    }
    default:
      break;
  }
}

void OTDrumverb::setdrywet(float x)
{
  if (!usableUnitValue(x)) return;
  const float x2 = x * x;
  // Equal-power mix on the squared control: x = 0.5 gives about 0.92 dry and 0.38 wet.
  dry0 = std::sin((1.0f - x2) * kHalfPi);
  wet0 = std::sin(x2 * kHalfPi);
}

void OTDrumverb::clock()
{
  const float sr = info->sampleRate;
  const float period = info->controlPeriod;
  travel = 0.002994012f * D;
  tick[kPre].advance();
  const float st = sr * travel;
  for (int r = 1; r < kNumTickRamps; ++r) {
    const DelayTarget& d = kTargets[r - 1];
    const float base = r <= 12 ? st + d.side * early6 : sr * (travel + d.side * 0.003f);
    tick[r].retarget(d.factor * base, 16.0f * info->controlTicksPerMs);
    tick[r].advance();
  }
  for (int r = 0; r < kNumTickRamps; ++r)
    otlanes::sampleRamp(rampValue[r >> 2][r & 3], rampInc[r >> 2][r & 3], tick[r].current, period);
  // The order must match the consecutive slots kKappa to kWet.
  const float goals[5] = {k * k * k, e0, l0, dry0, wet0};
  for (int s = 0; s < 5; ++s) {
    const int r = kKappa + s;
    otlanes::sampleRamp(rampValue[r >> 2][r & 3], rampInc[r >> 2][r & 3], goals[s], period);
  }
  const double base = 2.7179999351501465;
  // The longer left line loses more per pass than the right one, so both sides fade at the same
  // rate over time.
  gL = static_cast<float>(std::pow(base, -6.2831 * (static_cast<double>(travel) + 0.003) / static_cast<double>(Omega)));
  gR = static_cast<float>(std::pow(base, -6.2831 * (static_cast<double>(travel) - 0.003) / static_cast<double>(Omega)));
  Q = 0.866025f * qOut;
}

void OTDrumverb::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

float OTDrumverb::earlyChain(Early* s, int slot0, float x, unsigned int len)
{
  for (int j = 0; j < 3; ++j) {
    Early& e = s[j];
    // Using the same k backward here and forward below makes each stage an all-pass. e.z is the
    // line output of the previous sample, which keeps the loop computable.
    const float v = x - k * e.z;
    const float d = otdrum::readInterp(e.line, len, slot(slot0 + j), v);
    x = k * v + e.z;
    e.z = d;
  }
  return x;
}

float OTDrumverb::dampedChain(Damped* s, int slot0, float x, const float* mod, unsigned int len)
{
  for (int j = 0; j < 3; ++j) {
    Damped& e = s[j];
    const float v = x - k * e.f;
    const float d = otdrum::readInterp(e.line, len, slot(slot0 + j) + M * mod[j], v);
    const float fNew = c0[0] * (d + e.dPrev) + c1[0] * e.f;
    e.dPrev = d;
    // The output needs the old e.f, so fNew is stored only afterwards.
    x = k * v + e.f;
    e.f = fNew;
  }
  return x;
}

void OTDrumverb::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0 || !ready) return;
  const unsigned int len = length;
  for (int i = 0; i < n; ++i) {
    for (int g = 0; g < 7; ++g) rampValue[g] += rampInc[g];
    const float inL = left[i], inR = right[i];
    const float u = preOut;
    preOut = otdrum::readInterp(pre, len, slot(kPre), 0.5f * (inL + inR));
    const float yE = earlyChain(&early[0], kE1, u, len);
    const float yF = earlyChain(&early[3], kF1, u, len);
    const float yG = earlyChain(&early[6], kG1, yE, len);
    // Each all-pass passes k times its input without delay, so three in a row let k^3 of u
    // straight through. Subtracting it leaves only the delayed part of chain F to enter H.
    const float yH = earlyChain(&early[9], kH1, yF - slot(kKappa) * u, len);
    // The rotation keeps the energy of the feedback pair, so the decay is left to gL, gR and the
    // filters.
    const float xs[2] = {yG + kRot * (fbA + fbB), yH + kRot * (fbB - fbA)};
    float h[2];
    for (int s = 0; s < 2; ++s) {
      Shelf& st = shelf[s];
      const float hs = lo.b0 * xs[s] + lo.b1 * st.x1 + lo.b2 * st.x2 - (lo.a2 * st.y2 + lo.a1 * st.y1);
      st.x2 = st.x1;
      st.x1 = xs[s];
      st.y2 = st.y1;
      st.y1 = hs;
      h[s] = c0[s] * (hs + lpIn[s]) + c1[s] * lpOut[s];
      lpIn[s] = hs;
      lpOut[s] = h[s];
    }
    phase += phaseInc;
    if (phase >= 1.0f) phase -= 1.0f;
    const float sn = std::sin(kTwoPi * phase);
    const float qv = -sn;
    qOut = cq * (qv - qOut) + qIn;
    qIn = qv;
    // Three sines 120 degrees apart, built from the sine and its 90-degree partner. Q is refreshed
    // once per tick in clock(), which is enough at 0.33 Hz. The right branch moves in opposition.
    const float modL[3] = {sn, Q - 0.5f * sn, -0.5f * sn - Q};
    const float modR[3] = {-modL[0], -modL[1], -modL[2]};
    const float yL = dampedChain(&late[0], kL1, h[0], modL, len);
    const float yR = dampedChain(&late[3], kR1, h[1], modR, len);
    // The feedback is used from the next sample on, which closes the loop without a delay-free
    // path.
    fbB = gL * otdrum::readLong(longL, len, slot(kLL), yL);
    fbA = gR * otdrum::readLong(longR, len, slot(kRL), yR);
    const float gw = kRot * slot(kWet), dry = slot(kDry);
    left[i] = gw * (slot(kEarly) * (yG + yH) + slot(kLate) * (yL + yR)) + dry * inL;
    right[i] = gw * (e0 * (yG - yH) + l0 * (yL - yR)) + dry * inR;
  }
}
