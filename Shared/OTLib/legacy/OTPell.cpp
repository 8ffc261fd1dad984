/*
 * Provides three modulated-delay effects: a flanger and two choruses. In each, setParameter stores
 * targets and rates, a control-rate step moves the LFO and sets per-sample ramps, and blockprocess
 * applies the ramps while writing and reading the lines. The flanger gets its control step from
 * clock, whereas the choruses count samples and call internalclock themselves. Rate and tempo
 * changes pass back through setParameter with the stored values, so the derived rates follow. A
 * line that cannot be sized sets state to 1, which stops the processing.
 */
#include "OTLib/legacy/OTPell.h"

#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

// Multipliers for half a beat in seconds. The rate parameter is rounded to the nearest of the 16
// entries, so the default flanger rate 0.5198 gives 8.297 and picks entry 8.
constexpr float kFlangerChorusRates[16] = {0.25f, 0.3f, 0.5f, 1.0f, 2.0f,  3.0f,  4.0f,  6.0f,
                                           8.0f,  12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 128.0f};
// Beats per LFO cycle, from 16 down to 1/48; OTChorusPell2 divides by these.
constexpr float kBeatRates[27] = {16.0f,     12.0f,     8.0f,      6.0f,     4.0f,      3.0f,    2.666664f,
                                  2.0f,      1.5f,      1.333333f, 1.0f,     0.75f,     0.666667f, 0.5f,
                                  0.375f,    0.333333f, 0.25f,     0.1875f,  0.166667f, 0.125f,  0.09375f,
                                  0.083333f, 0.0625f,   0.046875f, 0.041667f, 0.03125f, 0.020833f};

}  // namespace

// ---------------------------------------------------------------------------------------------
// OTFlangerPell

OTFlangerPell::OTFlangerPell(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  otlegacy::copyName(name, "flanger");
  std::memcpy(rateTable, kFlangerChorusRates, sizeof(rateTable));
  otlegacy::registerLine(lineL, memManager);
  otlegacy::registerLine(lineR, memManager);
  if (!lineL.alloc(88200) || !lineR.alloc(88200)) state = 1;
  floatLength = 44100.0f;
  wrapLength = 44100;
  // Entry 0 is the dry sample, and entries 1 and 2 are both the delayed one. The selectors hold
  // addresses of this object's own members, so a memberwise copy would still point into the source
  // object.
  selL.list[0] = &xL;
  selL.list[1] = selL.list[2] = &yL;
  selR.list[0] = &xR;
  selR.list[1] = selR.list[2] = &yR;
  selL.lo = selL.hi = &xL;
  selR.lo = selR.hi = &xR;
  otlegacy::registerPair(*this, &yL, &yR, sizeof(float));
  onSRATEChange();
  static const char* const names[kNumParams] = {"dpth", "feed", "rate", "offs", "wide"};
  static const float defs[kNumParams] = {0.7798f, 0.5198f, 0.5198f, 0.32f, 0.4899f};
  otlegacy::setNames(*this, "flanger", names, kNumParams);
  // onSRATEChange has already set base4 and spms, which the offset and width cases scale by, so it
  // has to run before this loop.
  for (unsigned int i = 0; i < kNumParams; ++i) setParameter(i, defs[i]);
  otlegacy::addListener(*this);
}

OTFlangerPell::~OTFlangerPell()
{
  otlegacy::removeListener(*this);
  // Undoes the pair registration made in the constructor, since yL and yR end with the object.
  otlegacy::unregisterPair(*this, &yL, &yR);
}

bool OTFlangerPell::sizeLines()
{
  const float sr = info->sampleRate;
  const float wanted = (sr / 44100.0f) * 44100.0f;
  // The write index runs while its float value is below the float length.
  int positions = static_cast<int>(wanted);
  // Rounds up, so that a length which comes out just under a whole number, such as 47999.996,
  // still has a slot for its last index.
  if (static_cast<float>(positions) < wanted) positions = positions + 1;
  if (positions < 4) positions = 4;
  const unsigned long n = static_cast<unsigned long>(positions);
  if (!otlegacy::fitCleared(lineL, n) || !otlegacy::fitCleared(lineR, n)) {
    state = 1;
    return false;
  }
  // Both lengths change only after both lines fit, so the wrap test and the line size stay in
  // step.
  floatLength = wanted;
  wrapLength = positions;
  return true;
}

void OTFlangerPell::onSRATEChange()
{
  const float sr = info->sampleRate;
  // base4 is 4 ms in samples and must be set before the offset parameter is applied again, because
  // base and depth are built from it.
  base4 = 0.004f * sr;
  setParameter(kOffs, values[kOffs]);
  sizeLines();
  // Runs after sizeLines so that it wraps at the new lengths. An index still inside the line moves
  // on by one; any other restarts at 0.
  auto advance = [this](int w) {
    const int next = w + 1;
    return static_cast<float>(next) < floatLength && next < wrapLength ? next : 0;
  };
  wL = wL < wrapLength ? advance(wL) : 0;
  wR = wR < wrapLength ? advance(wR) : 0;
  spms = 0.001f * sr;
  onBPMChange();
}

void OTFlangerPell::onBPMChange()
{
  // At 44.1 kHz and 22050 samples per beat, a beat lasts 500 ms and halfBeat is 0.25 s.
  const float beatMs = info->samplesPerBeat / (0.001f * info->sampleRate);
  halfBeat = beatMs * 0.0005f;
  setParameter(kRate, values[kRate]);
}

void OTFlangerPell::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kDpth: {
      // The dpth parameter drives the feedback, while feed drives the sweep depth. The 0.97 factor
      // holds the loop gain below one at full setting, and the comparisons turn a NaN into 0.
      const float t = 0.97f * v;
      fbTarget = t > 1.0f ? 1.0f : (t > 0.0f ? t : 0.0f);
      break;
    }
    case kFeed:
      depth = 0.9f * v * base;
      break;
    case kRate:
      rate = rateTable[otlegacy::clampedTrunc(15.0f * v + 0.5f, 0, kRates - 1)] * halfBeat;
      break;
    case kOffs:
      base = (v + 0.1f) * base4;
      // depth depends on both feed and offs, so each case recomputes it from the other's current
      // value. At 44.1 kHz the defaults give a base of 74.1 samples and a depth of 34.7; since
      // depth is at most 0.9 of base, the delay stays positive while the LFO stays within one.
      depth = 0.9f * values[kFeed] * base;
      break;
    case kWide:
      spread = 0.5f * v * spms;
      break;
    default:
      break;
  }
}

void OTFlangerPell::clock()
{
  const float r = info->controlPeriod;
  const float lfo = otcurve::wavetableLfo(phase, rate, info->controlFraction, 3) * depth;
  const float dLTarget = lfo + base;
  otcurve::tickRamp(dL, dLStep, dLTarget, r);
  otcurve::tickRamp(fb, fbStep, fbTarget, r);
  // The right delay follows the left one plus a fixed spread of up to 0.5 ms, so both sweep
  // together.
  otcurve::tickRamp(dR, dRStep, dLTarget + spread, r);
}

void OTFlangerPell::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (state != 0 || lineL.data == nullptr || lineR.data == nullptr) return;
  float* a = lineL.data;
  float* c = lineR.data;
  const int len = wrapLength;
  auto advance = [this, len](int w) {
    const int next = w + 1;
    return static_cast<float>(next) < floatLength && next < len ? next : 0;
  };
  for (int i = 0; i < n; ++i) {
    // The inputs go into members because the selectors read them by address; both xL and the new
    // yL must be in place before selL.value() is called.
    xL = left[i];
    xR = right[i];
    dL = dL + dLStep;
    fb = fb + fbStep;
    // yL is still the previous sample's tap here, which closes the feedback loop.
    a[wL] = xL + fb * yL;
    yL = otcurve::readWrapped(a, len, wL, otlegacy::limitDelay(dL, len));
    wL = advance(wL);
    left[i] = selL.value();
    dR = dR + dRStep;
    c[wR] = xR + fb * yR;
    yR = otcurve::readWrapped(c, len, wR, otlegacy::limitDelay(dR, len));
    wR = advance(wR);
    right[i] = selR.value();
  }
}

void OTFlangerPell::setdrywet(float m)
{
  if (!usableUnitValue(m)) return;
  mix = m;
  selL.set(m, 1e-6f);
  selR.set(m, 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// OTChorusPell

OTChorusPell::OTChorusPell(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  otlegacy::copyName(name, "chorus");
  std::memcpy(rateTable, kFlangerChorusRates, sizeof(rateTable));
  // Starting at the full count makes the first processed sample run internalclock, so the ramps
  // are set before any audio uses them.
  counter = info.controlRateI;
  const auto n = static_cast<unsigned long>(2000.0f * info.sampleRate / 44100.0f);
  for (auto& line : lines) {
    otlegacy::registerLine(line, memManager);
    if (!line.alloc(n)) state = 1;
  }
  length = static_cast<int>(n);
  otlegacy::registerPair(*this, &taps[0], &taps[1], sizeof(float));
  otlegacy::registerPair(*this, &taps[2], &taps[3], sizeof(float));
  onSRATEChange();
  static const char* const names[kNumParams] = {"rat", "dpth", "feed", "wide"};
  static const float defs[kNumParams] = {0.0f, 1.0f, 0.16f, 1.0f};
  otlegacy::setNames(*this, "chorus", names, kNumParams);
  for (unsigned int i = 0; i < kNumParams; ++i) setParameter(i, defs[i]);
  otlegacy::addListener(*this);
}

OTChorusPell::~OTChorusPell()
{
  otlegacy::removeListener(*this);
  otlegacy::unregisterPair(*this, &taps[2], &taps[3]);
  otlegacy::unregisterPair(*this, &taps[0], &taps[1]);
}

void OTChorusPell::onSRATEChange()
{
  const float sr = info->sampleRate;
  spms = 0.001f * sr;
  halfBeat = info->samplesPerBeat / spms * 0.0005f;
  // Holds a 100 Hz corner between two fractions of the sample rate. At 44.1 kHz the upper bound is
  // far above 100 and the lower is about 1.8, so fc ends at 100.
  float fc = 0.46382192f * sr;
  if (!(fc < 100.0f)) {
    fc = 4.0690105e-5f * sr;
    if (fc < 100.0f) fc = 100.0f;
  }
  const float wv = (3.14159f / sr) * fc;
  const float k = wv + (0.333333f + 1.333333f * wv * wv) * wv * wv * wv;
  // These give the low-pass unity gain at DC, since 2b / (1 - a) = 1; at 44.1 kHz a is about 0.986
  // and b about 0.0071.
  a = (1.0f - k) / (1.0f + k);
  b = k / (1.0f + k);
  const auto n = static_cast<unsigned long>(2000.0f * sr / 44100.0f);
  bool ok = true;
  // fitCleared is called before the && so that one failure does not leave later lines at the old
  // size.
  for (auto& line : lines) ok = otlegacy::fitCleared(line, n < 4 ? 4 : n) && ok;
  if (ok) {
    length = static_cast<int>(n < 4 ? 4 : n);
  } else {
    state = 1;
  }
  for (int& i : w)
    if (!(i < length)) i = 0;
  onBPMChange();
}

void OTChorusPell::onBPMChange() { setParameter(kRat, values[kRat]); }

void OTChorusPell::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kRat:
      rate = rateTable[otlegacy::clampedTrunc(15.0f * v + 0.5f, 0, kRates - 1)] * halfBeat;
      break;
    case kDpth:
      offset2 = 128.0f * v;
      break;
    case kFeed:
      fb = 0.45f * v;
      break;
    case kWide:
      spread = 0.5f * v * spms;
      break;
    default:
      break;
  }
}

void OTChorusPell::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTChorusPell::internalclock()
{
  const float r = info->controlPeriod;
  otcurve::tickRamp(mixCur, mixStep, mixTarget, r);
  const float dv = values[kDpth];
  // Both centres equal twice amp in milliseconds and the LFO enters with opposite signs, so left
  // and right sweep against each other. At full depth amp is 13 and the delays run from 13 to 39
  // ms for an LFO within one. With the largest second-tap offset and spread that is about 1870
  // samples at 44.1 kHz, inside the 2000-sample line.
  const float amp = 12.0f * dv + 1.0f;
  const float l = otcurve::wavetableLfo(phase, rate, info->controlFraction, 3) * amp;
  glideL.retarget((24.0f * dv + 2.0f + l) * spms, 240.0f, info->controlTicksPerMs);
  glideL.tick();
  otcurve::tickRamp(dL, dLStep, glideL.current, r);
  glideR.retarget((2.0f * amp - l) * spms + spread, 240.0f, info->controlTicksPerMs);
  glideR.tick();
  otcurve::tickRamp(dR, dRStep, glideR.current, r);
}

float OTChorusPell::channel(float x, PreFilter& pf, int line, float d, float& wet)
{
  const float y = b * (x + pf.xPrev) + a * pf.y2;
  pf.xPrev = x;
  pf.y2 = pf.y1;
  pf.y1 = y;
  // Subtracting the low-passed y keeps DC and deep bass out of the lines. wet is the previous
  // sample's clamped sum of two taps, so the 0.45 limit on fb keeps the loop gain at 0.9 or less.
  const float v = (x - y) + fb * wet;
  float* one = lines[line].data;
  float* two = lines[line + 1].data;
  one[w[line]] = v;
  taps[line] = otcurve::readMinusOne(one, length, w[line], otlegacy::limitDelay(d, length));
  otcurve::lineAdvance(length, w[line]);
  two[w[line + 1]] = v;
  // The second tap has its own line and write index and reads offset2 samples later, up to 128.
  taps[line + 1] = otcurve::readMinusOne(two, length, w[line + 1], otlegacy::limitDelay(d + offset2, length));
  otcurve::lineAdvance(length, w[line + 1]);
  const float sum = taps[line] + taps[line + 1];
  // The clamp also bounds what goes back into the lines on the next sample.
  wet = sum > 3.0f ? 3.0f : (sum < -3.0f ? -3.0f : sum);
  return x + (wet - x) * mixCur;
}

void OTChorusPell::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  // With no wet gain nothing advances, so the lines, counter and LFO phase keep their place.
  if (wetgain == 0.0f || state != 0) return;
  for (const auto& line : lines)
    if (line.data == nullptr) return;
  for (int i = 0; i < n; ++i) {
    counter = counter + 1;
    if (counter >= info->controlRateI) {
      counter = 0;
      internalclock();
    }
    const float xl = left[i];
    const float xr = right[i];
    mixCur = mixCur + mixStep;
    dL = dL + dLStep;
    // Each channel owns two neighbouring lines: the left uses 0 and 1, the right 2 and 3.
    left[i] = channel(xl, pfL, 0, dL, wetL);
    dR = dR + dRStep;
    right[i] = channel(xr, pfR, 2, dR, wetR);
  }
}

// ---------------------------------------------------------------------------------------------
// OTChorusPell2

OTChorusPell2::OTChorusPell2(int type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, info, list)
{
  otlegacy::copyName(name, "ot_cr2");
  counter = info.controlRateI;
  std::memcpy(rateTable, kBeatRates, sizeof(rateTable));
  ratio = info.sampleRate / 44100.0f;
  const auto n = static_cast<unsigned long>(2200.0f * ratio);
  for (auto& line : lines) {
    otlegacy::registerLine(line, memManager);
    if (!line.alloc(n < 4 ? 4 : n)) state = 1;
  }
  length = static_cast<int>(n < 4 ? 4 : n);
  // At zero width the right side follows the left LFO; raising the width moves it towards the
  // inverted one. The pointers refer to members, so internalclock must refresh lfo and negLfo
  // before reading the selector.
  widthSel.list[0] = &lfo;
  widthSel.list[1] = widthSel.list[2] = &negLfo;
  onSRATEChange();
  static const char* const names[kNumParams] = {"rate", "depth", "feed", "width"};
  static const float defs[kNumParams] = {0.2899f, 0.0499f, 0.0f, 0.07f};
  otlegacy::setNames(*this, "ot_cr2", names, kNumParams);
  for (unsigned int i = 0; i < kNumParams; ++i) {
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
  setdrywet(0.0f);
  otlegacy::addListener(*this);
}

OTChorusPell2::~OTChorusPell2() { otlegacy::removeListener(*this); }

void OTChorusPell2::onSRATEChange()
{
  ratio = info->sampleRate / 44100.0f;
  const float wanted = 2200.0f * ratio;
  auto n = static_cast<unsigned long>(wanted);
  if (n < 4) n = 4;
  bool ok = true;
  for (auto& line : lines) ok = line.resize(n) && ok;
  if (ok) {
    length = static_cast<int>(n);
  } else {
    state = 1;
  }
  // A single write index serves all four lines, so one check is enough.
  if (!(w < length)) w = 0;
  onBPMChange();
}

void OTChorusPell2::onBPMChange() { setParameter(kRate, values[kRate]); }

void OTChorusPell2::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kRate:
      // Gives cycles per second: at 120 BPM the default 0.2899 picks entry 8, 1.5 beats, so the
      // rate is 2 / 1.5 = 1.33 Hz.
      rate = info->sampleRate /
             (info->samplesPerBeat * rateTable[otlegacy::clampedTrunc(26.0f * v + 0.5f, 0, kRates - 1)]);
      break;
    case kDepth:
      // The square gives finer control at short delays. At 44.1 kHz the unit delay reaches 544
      // samples, and the longest tap, four times that, is 2176, just inside the 2200-sample line.
      dTarget = 512.0f * v * v * ratio + 32.0f;
      break;
    case kFeedPar:
      fbTarget = 0.8f * v;
      break;
    default:
      break;
  }
}

void OTChorusPell2::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTChorusPell2::internalclock()
{
  const float r = info->controlPeriod;
  const float tpm = info->controlTicksPerMs;
  otcurve::tickRamp(mixCur, mixStep, mixTarget, r);
  glideD.retarget(dTarget, 36.0f, tpm);
  glideD.tick();
  const float dd = glideD.current;
  lfo = otcurve::wavetableLfo(phase, rate, info->controlFraction, 1);
  negLfo = -lfo;
  // The first tap sweeps between one and three times dd for an LFO within one, and the second
  // always sits one dd beyond it.
  const float d1Target = (2.0f + lfo) * dd;
  otcurve::tickRamp(d[0], dStep[0], d1Target, r);
  otcurve::tickRamp(fb, fbStep, fbTarget, r);
  otcurve::tickRamp(d[1], dStep[1], d1Target + dd, r);
  glideWidth.retarget(values[kWidth], 36.0f, tpm);
  // offsetR is recomputed only while the width is moving, and adds up to 16 samples to the right
  // channel's first tap.
  if (glideWidth.current != glideWidth.target) {
    glideWidth.tick();
    offsetR = 16.0f * glideWidth.current;
  }
  widthSel.set(glideWidth.current, 1e-7f);
  lfoR = widthSel.value();
  otcurve::tickRamp(d[2], dStep[2], offsetR + (2.0f + lfoR) * dd, r, 1e-10f);
  otcurve::tickRamp(d[3], dStep[3], (2.0f + lfoR) * dd + dd, r, 1e-10f);
}

void OTChorusPell2::blockprocess(float* left, float* right, int n)
{
  // The reset keeps lines, taps and ramps, so a fault clears them here.
  const otlegacy::BlockGuard guard(*this, left, right, n, [](OTEffect& fx) {
    auto& e = static_cast<OTChorusPell2&>(fx);
    for (auto& line : e.lines) otlegacy::clearLine(line);
    // Targets are left alone, so the next internalclock ramps the delays and feedback up again
    // from zero.
    for (int k = 0; k < 4; ++k) e.taps[k] = e.d[k] = e.dStep[k] = 0.0f;
    e.s1L = e.s2L = e.s1R = e.s2R = 0.0f;
    e.fb = e.fbStep = 0.0f;
  });
  // At zero mix with no change pending, the block is left dry and no state moves. When the mix
  // starts to rise, the phase, taps and filter states begin from zero, and the full counter makes
  // internalclock set the mix ramp on the first sample.
  if (mixCur == 0.0f) {
    if (mixTarget == 0.0f) return;
    phase = 0.0f;
    for (float& t : taps) t = 0.0f;
    s1L = s2L = s1R = s2R = 0.0f;
    counter = info->controlRateI;
  }
  if (state != 0) return;
  for (const auto& line : lines)
    if (line.data == nullptr) return;
  float* l1 = lines[0].data;
  float* l2 = lines[1].data;
  float* l3 = lines[2].data;
  float* l4 = lines[3].data;
  const int len = length;
  for (int i = 0; i < n; ++i) {
    counter = counter + 1;
    if (counter >= info->controlRateI) {
      counter = 0;
      internalclock();
    }
    mixCur = mixCur + mixStep;
    d[0] = d[0] + dStep[0];
    const float xl = left[i];
    const float xr = right[i];
    fb = fb + fbStep;
    d[1] = d[1] + dStep[1];
    // A state-variable high-pass: s1L holds the band part and s2L the low part. The fixed 0.03
    // puts the corner near 210 Hz at 44.1 kHz, and it scales with the rate. The mix is applied
    // here and again at the output, so at a steady 0.5 the dry gain is 0.5 and the wet gain 0.25.
    float h = xl * mixCur - s1L - s2L;
    s1L = s1L + 0.03f * h;
    s2L = s2L + 0.03f * s1L;
    l1[w] = h + fb * taps[0];
    taps[0] = otcurve::readMinusOne(l1, len, w, otlegacy::limitDelay(d[0], len));
    // The second line is fed by the first tap, so its sound arrives after both delays; each line
    // has its own feedback loop.
    l2[w] = taps[0] + fb * taps[1];
    taps[1] = otcurve::readMinusOne(l2, len, w, otlegacy::limitDelay(d[1], len));
    left[i] = xl + ((taps[0] + taps[1]) - xl) * mixCur;
    d[2] = d[2] + dStep[2];
    h = xr * mixCur - s1R - s2R;
    s1R = s1R + 0.03f * h;
    s2R = s2R + 0.03f * s1R;
    l3[w] = h + fb * taps[2];
    taps[2] = otcurve::readMinusOne(l3, len, w, otlegacy::limitDelay(d[2], len));
    d[3] = d[3] + dStep[3];
    l4[w] = taps[2] + fb * taps[3];
    taps[3] = otcurve::readMinusOne(l4, len, w, otlegacy::limitDelay(d[3], len));
    right[i] = xr + ((taps[2] + taps[3]) - xr) * mixCur;
    // Moves on only after all four lines have been written and read at this index.
    otcurve::lineAdvance(len, w);
  }
}
