#include "OTLib/legacy/OTEnvelopeDelays.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "OTLib/legacy/OTLineFit.h"

namespace {

constexpr unsigned int kConstructionLength = 1920000;

// One-pole pair from a frequency: a feeds back, b weights the two latest inputs.
void onePole(float hz, float piOverRate, float& a, float& b)
{
  const float w = hz * piOverRate;
  const float t = w + w * w * w * (0.333333f + 1.333333f * w * w);
  a = (1.0f - t) / (1.0f + t);
  b = t / (1.0f + t);
}

}  // namespace

unsigned int OTEnvelopeDelayFrame::lineLengthFor(float sampleRate)
{
  const auto needed = static_cast<unsigned long>(1920000.0 * static_cast<double>(sampleRate) / 44100.0);
  unsigned long n = 1;
  while (n < needed) n <<= 1;
  return static_cast<unsigned int>(n);
}

OTEnvelopeDelayFrame::OTEnvelopeDelayFrame(long type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, context, list)
{
}

void OTEnvelopeDelayFrame::start(const char* engineName, const char* const* names, const float* defs)
{
  otlegacy::setNames(*this, engineName, names, kNumParams);
  otlegacy::registerLine(lineL, memManager);
  otlegacy::registerLine(lineR, memManager);
  // Allocated at the length the current rate needs at once: the blocks come zeroed, so the
  // construction clears them without writing 16 MB.
  const unsigned long n = lineLengthFor(info->sampleRate);
  if (!lineL.alloc(n > kConstructionLength ? n : kConstructionLength) ||
      !lineR.alloc(n > kConstructionLength ? n : kConstructionLength))
    state = 1;
  onSRATEChange();
  for (unsigned int i = 0; i < kNumParams; ++i) defaults[i] = defs[i];
}

OTEnvelopeDelayFrame::~OTEnvelopeDelayFrame() { otlegacy::removeListener(*this); }

void OTEnvelopeDelayFrame::onSRATEChange()
{
  const float sr = info->sampleRate;
  piOverRate = info->piInvSampleRate;
  onePole(60.0f, piOverRate, hpA, hpB);
  clampLo = 4.0690105e-5f * sr;
  clampHi = 0.46382192f * sr;
  const unsigned int n = lineLengthFor(sr);
  if (otlegacy::fitFresh(lineL, n) && otlegacy::fitFresh(lineR, n)) {
    length = n;
    mask = n - 1;
    write &= mask;
  } else {
    state = 1;
  }
  fallSamples = info->samplesPerMs * fallMs + 1e-9f;
  onBPMChange();
}

void OTEnvelopeDelayFrame::onBPMChange() { delayTarget = beats * info->samplesPerBeat; }

void OTEnvelopeDelayFrame::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTEnvelopeDelayFrame::setSmoothing(float hz)
{
  if (hz > clampHi) hz = clampHi;
  else if (!(hz >= clampLo)) hz = clampLo;
  onePole(hz, piOverRate, smoothA, smoothB);
}

namespace {

// The envelope follower's step: the peak, then the smoothing pair over its two latest levels.
inline float followStep(float v, OTEnvelopeDelayFrame::Peak& peak, float fallSamples, float a, float b,
                        float& prevLevel, float& env1, float& env2)
{
  peak.run(v, fallSamples);
  const float e = b * (peak.level + prevLevel) + a * env2;
  prevLevel = peak.level;
  env2 = env1;
  env1 = e;
  return e;
}

// The 60 Hz high-pass's step.
inline float highPassStep(float u, float a, float b, float& prev, float& p1, float& p2)
{
  const float p = b * (u + prev) + a * p2;
  prev = u;
  p2 = p1;
  p1 = p;
  return u - p;
}

}  // namespace

float OTEnvelopeDelayFrame::follow(float v)
{
  return followStep(v, peak, fallSamples, smoothA, smoothB, prevLevel, env1, env2);
}

float OTEnvelopeDelayFrame::highPass(float u, float& prev, float& p1, float& p2) const
{
  return highPassStep(u, hpA, hpB, prev, p1, p2);
}

void OTEnvelopeDelayFrame::saturate(float* h, int count)
{
#if defined(__SSE2__)
  // Four values at a time. x^-0.4 is w^2 for w = x^-0.2, found by Newton's steps
  // w <- w (1 + (1 - x w^5) / 5) from a first guess read off the float's bits: four steps bring
  // it to full float precision. From 2^24 on, 1 + |h|^2.5 rounds to |h|^2.5 and the quotient is
  // h / |h|; where |h|^2.5 leaves the float range the powf form divides by infinity.
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 fifth = _mm_set1_ps(0.2f);
  for (int k = 0; k < count; k += 4) {
    // A short tail is padded with zeros.
    alignas(16) float in[4] = {};
    const bool whole = k + 4 <= count;
    if (!whole)
      for (int j = 0; k + j < count; ++j) in[j] = h[k + j];
    const __m128 x = whole ? _mm_loadu_ps(h + k) : _mm_load_ps(in);
    const __m128 a = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    const __m128 p = _mm_mul_ps(_mm_mul_ps(a, a), _mm_sqrt_ps(a));  // |h|^2.5
    const __m128 u = _mm_add_ps(one, p);
    // bits(u^-0.2) ~ 1.2 bits(1) - 0.2 bits(u)
    const __m128 bits = _mm_cvtepi32_ps(_mm_castps_si128(u));
    __m128 w = _mm_castsi128_ps(
        _mm_cvtps_epi32(_mm_sub_ps(_mm_set1_ps(1.2f * 1065353216.0f), _mm_mul_ps(fifth, bits))));
    for (int step = 0; step < 4; ++step) {
      const __m128 w2 = _mm_mul_ps(w, w);
      const __m128 w5 = _mm_mul_ps(_mm_mul_ps(w2, w2), w);
      w = _mm_mul_ps(w, _mm_add_ps(one, _mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(u, w5)), fifth)));
    }
    __m128 y = _mm_mul_ps(x, _mm_mul_ps(w, w));
    const __m128 big = _mm_cmpge_ps(u, _mm_set1_ps(16777216.0f));
    const __m128 beyond = _mm_cmpeq_ps(u, _mm_set1_ps(INFINITY));
    const __m128 divisor = _mm_or_ps(_mm_and_ps(beyond, u), _mm_andnot_ps(beyond, a));
    y = _mm_or_ps(_mm_and_ps(big, _mm_div_ps(x, divisor)), _mm_andnot_ps(big, y));
    if (whole) {
      _mm_storeu_ps(h + k, y);
    } else {
      _mm_store_ps(in, y);
      for (int j = 0; k + j < count; ++j) h[k + j] = in[j];
    }
  }
#else
  for (int k = 0; k < count; ++k) h[k] = h[k] / std::pow(1.0f + std::pow(std::fabs(h[k]), 2.5f), 0.4f);
#endif
}

double OTEnvelopeDelayFrame::limited(double d) const
{
  const double top = static_cast<double>(length) - 2.0;
  if (!(d > 0.0)) return 0.0;
  return d > top ? top : d;
}

namespace {

// The Catmull-Rom cubic between line[i] and line[i + 1] at fraction f, indices wrapped by mask.
inline float cubicAt(const float* line, unsigned int i, float f, unsigned int mask)
{
  const float xm = line[(i - 1) & mask];
  const float x0 = line[i & mask];
  const float x1 = line[(i + 1) & mask];
  const float x2 = line[(i + 2) & mask];
  const float c1 = (x1 - xm) * 0.5f;
  const float c2 = xm - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
  const float c3 = (x2 - xm) * 0.5f + 1.5f * (x0 - x1);
  return ((c3 * f + c2) * f + c1) * f + x0;
}

// Both lines read at one position.
inline void cubicPair(const float* a, const float* b, double position, unsigned int mask, float& l, float& r)
{
  const auto i = static_cast<unsigned int>(position);
  const float f = static_cast<float>(position - static_cast<double>(i));
  l = cubicAt(a, i, f, mask);
  r = cubicAt(b, i, f, mask);
}

// The frame's per-sample state for one block, held in locals: the blocks write the outputs
// through float pointers the compiler must assume may point into the engine, so state kept in
// members is stored and loaded again on every sample, and those loads then wait on the stores
// and on line reads that fall 4 KiB away from them. The state goes back into the frame once at
// the end of the block.
struct EnvelopeRun {
  explicit EnvelopeRun(OTEnvelopeDelayFrame& f)
      : frame(f), a(f.lineL.data), b(f.lineR.data), mask(f.mask), length(f.length), write(f.write),
        peak(f.peak), fallSamples(f.fallSamples), smoothA(f.smoothA), smoothB(f.smoothB),
        prevLevel(f.prevLevel), env1(f.env1), env2(f.env2), hpA(f.hpA), hpB(f.hpB),
        hpPrevL(f.hpPrevL), hpL1(f.hpL1), hpL2(f.hpL2), hpPrevR(f.hpPrevR), hpR1(f.hpR1), hpR2(f.hpR2),
        tapL(f.tapL), tapR(f.tapR), top(static_cast<double>(f.length) - 2.0)
  {
  }

  // Writes the waiting samples and hands the state back to the frame.
  void finish()
  {
    writeWaiting();
    frame.write = write;
    frame.peak = peak;
    frame.prevLevel = prevLevel;
    frame.env1 = env1;
    frame.env2 = env2;
    frame.hpPrevL = hpPrevL;
    frame.hpL1 = hpL1;
    frame.hpL2 = hpL2;
    frame.hpPrevR = hpPrevR;
    frame.hpR1 = hpR1;
    frame.hpR2 = hpR2;
    frame.tapL = tapL;
    frame.tapR = tapR;
  }

  // The envelope follower: peak, then the smoothing pair.
  float follow(float v) { return followStep(v, peak, fallSamples, smoothA, smoothB, prevLevel, env1, env2); }

  // The 60 Hz high-passes of the line inputs.
  void highPass(float uL, float uR, float& hL, float& hR)
  {
    hL = highPassStep(uL, hpA, hpB, hpPrevL, hpL1, hpL2);
    hR = highPassStep(uR, hpA, hpB, hpPrevR, hpR1, hpR2);
  }

  // A delay in samples held inside the line (0 .. length - 2), as a read position.
  double position(double d) const
  {
    if (!(d > 0.0)) d = 0.0;
    else if (d > top) d = top;
    return static_cast<double>(write) - d + static_cast<double>(length);
  }

  // Reads both lines at position, then queues the line inputs at the write position and moves
  // it on. The saturator's long chain runs for several samples at once, so that the chains
  // overlap; the waiting samples go into the lines first when the read would reach one.
  void readAndWrite(double p, float hL, float hR, float& newL, float& newR)
  {
    if (count != 0) {
      // The read covers trunc(p) - 1 .. + 2; the waiting samples lie just behind the write
      // position. Measured back from the newest waiting sample, the read's newest point must be
      // past every waiting sample and its oldest must not wrap round to them.
      const unsigned int newest = static_cast<unsigned int>(p) + 2u;
      const unsigned int back = (write - 1u - newest) & mask;
      if (back < static_cast<unsigned int>(count) || back > length - 4u) writeWaiting();
    }
    cubicPair(a, b, p, mask, newL, newR);
    if (count == 0) at = write;
    waiting[2 * count] = hL;
    waiting[2 * count + 1] = hR;
    if (++count == kWaiting) writeWaiting();
    write = (write + 1) & mask;
  }

  void writeWaiting()
  {
    if (count == 0) return;
    // The whole queue in whole vectors; places beyond the count hold older values, unused.
    OTEnvelopeDelayFrame::saturate(waiting, 2 * kWaiting);
    for (int k = 0; k < count; ++k) {
      const unsigned int i = (at + static_cast<unsigned int>(k)) & mask;
      a[i] = waiting[2 * k];
      b[i] = waiting[2 * k + 1];
    }
    count = 0;
  }

  static constexpr int kWaiting = 16;
  OTEnvelopeDelayFrame& frame;
  float* const a;
  float* const b;
  const unsigned int mask, length;
  unsigned int write;
  OTEnvelopeDelayFrame::Peak peak;
  const float fallSamples, smoothA, smoothB;
  float prevLevel, env1, env2;
  const float hpA, hpB;
  float hpPrevL, hpL1, hpL2, hpPrevR, hpR1, hpR2;
  float tapL, tapR;
  const double top;
  // Saturator inputs of the latest samples (left and right interleaved) not yet in the lines.
  int count = 0;
  unsigned int at = 0;
  alignas(16) float waiting[2 * kWaiting] = {};
};

}  // namespace

float OTEnvelopeDelayFrame::cubicRead(const float* line, double position) const
{
  const auto i = static_cast<unsigned int>(position);
  return cubicAt(line, i, static_cast<float>(position - static_cast<double>(i)), mask);
}

// ---------------------------------------------------------------------------------------------

OTDynPitchDelay::OTDynPitchDelay(long type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEnvelopeDelayFrame(type, context, list)
{
  static const char* const names[kNumParams] = {"Time", "Feedback", "Amount", "Rate"};
  static const float defs[kNumParams] = {0.02f, 0.3698f, 0.6897f, 0.11f};
  mixTarget = 1.0f;
  start("Dyn_Pitch_Delay", names, defs);
  for (unsigned int i = 0; i < kNumParams; ++i) setParameter(i, defs[i]);
  otlegacy::addListener(*this);
}

void OTDynPitchDelay::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kTime:
      beats = 4.0f * v + 0.0125f;
      onBPMChange();
      break;
    case kFeedback:
      feedback = v;
      break;
    case kAmount:
      gainTarget = 8.0f * v;
      break;
    case kRate: {
      const float r2 = v * v;
      setSmoothing(8.175799f * std::pow(1.0594630f, 32.0f * r2 - 12.0f));
      fallMs = std::exp((1.0f - r2) * 4.60517f + 3.684136f);
      fallSamples = info->samplesPerMs * fallMs + 1e-9f;
      break;
    }
    default:
      break;
  }
}

void OTDynPitchDelay::clock()
{
  const float r = info->controlPeriod;
  otcurve::tickRamp(mixCur, mixStep, mixTarget, r);
  otcurve::tickRamp(delayCur, delayStep, delayTarget, r);
  otcurve::tickRamp(gainCur, gainStep, gainTarget, r);
}

[[gnu::flatten]] void OTDynPitchDelay::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (state != 0 || lineL.data == nullptr || lineR.data == nullptr) return;
  EnvelopeRun run(*this);
  const float fb = feedback;
  const float mixS = mixStep, delayS = delayStep, gainS = gainStep;
  float mix = mixCur, delay = delayCur, gain = gainCur;
  for (int k = 0; k < n; ++k) {
    mix += mixS;
    delay += delayS;
    gain += gainS;
    const float xL = left[k];
    const float xR = right[k];
    const float e = run.follow(gain * (xL > xR ? xL : xR));
    // Both lines are fed back from the left tap.
    float hL, hR;
    run.highPass(xL + fb * run.tapL, xR + fb * run.tapL, hL, hR);
    // The stretched delay is held inside the line before a position is formed from it, so a
    // loud input never turns an out-of-range value into an index.
    const double p = run.position((1.0 + static_cast<double>(e)) * static_cast<double>(delay));
    float newL, newR;
    run.readAndWrite(p, hL, hR, newL, newR);
    const float q = mix * mix;
    left[k] = q * newL + (1.0f - q) * xL;
    right[k] = q * run.tapR + (1.0f - q) * xR;  // the right output lags by one sample
    run.tapL = newL;
    run.tapR = newR;
  }
  run.finish();
  mixCur = mix;
  delayCur = delay;
  gainCur = gain;
}

// ---------------------------------------------------------------------------------------------

OTIcebergDelay::OTIcebergDelay(long type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEnvelopeDelayFrame(type, context, list)
{
  static const char* const names[kNumParams] = {"Time", "Feed", "Amount", "Rate"};
  static const float defs[kNumParams] = {0.0696f, 1.0f, 0.5198f, 0.04f};
  mixTarget = 0.6498f;
  delayGlide.current = 0.000321f;
  delayGlide.target = 0.000123f;
  start("Iceberg_Delay", names, defs);
  setAttribute(2, 2);
  setAttribute(3, 0);
  for (unsigned int i = 0; i < kNumParams; ++i) setParameter(i, defs[i]);
  otlegacy::addListener(*this);
}

void OTIcebergDelay::onSRATEChange()
{
  columnScale = 20.0f / info->sampleRate;
  OTEnvelopeDelayFrame::onSRATEChange();
  inputFall = info->samplesPerMs * 200.0f + 1e-9f;
  holdFall = info->samplesPerMs * 99999.875f + 1e-9f;
}

void OTIcebergDelay::setFeedbackTarget()
{
  fbTarget = 0.989f * feedValue / (1.0f + 0.134f * static_cast<float>(resonance));
}

void OTIcebergDelay::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kTime:
      beats = 3.9875f * v + 0.0125f;
      onBPMChange();
      break;
    case kFeedback:
      feedValue = v;
      setFeedbackTarget();
      break;
    case kAmount:
      gainTarget = 8.0f * v;
      break;
    case kRate:
      setSmoothing(60.0f * v - 12.0f);
      fallMs = std::exp((1.0f - v) * 4.60517f + 2.763102f);
      fallSamples = info->samplesPerMs * fallMs + 1e-9f;
      break;
    default:
      break;
  }
}

void OTIcebergDelay::setAttribute(int index, int value)
{
  if (index == 2) {
    resonance = value < 0 ? 0 : (value > 3 ? 3 : value);
    setFeedbackTarget();
  } else if (index == 3) {
    filterType = value < 0 ? 0 : (value > 2 ? 2 : value);
    sweepK = filterType >= 2 ? 126.0f : 62.0f;
    sweepO = filterType >= 2 ? 0.0f : 62.0f;
  }
}

void OTIcebergDelay::getAttributeOptions(int index, std::vector<std::string>& out)
{
  if (index == 2) {
    for (const char* t : {"Min", "Low", "Med", "Max"}) out.emplace_back(t);
  } else if (index == 3) {
    for (const char* t : {"LP", "BP", "HP"}) out.emplace_back(t);
  }
}

void OTIcebergDelay::clock()
{
  const float r = info->controlPeriod;
  delayGlide.retarget(delayTarget, 16.0f, info->controlTicksPerMs);
  delayGlide.tick();
  otcurve::tickRamp(delayCur, delayStep, delayGlide.current, r);
  otcurve::tickRamp(gainCur, gainStep, gainTarget, r);
  otcurve::tickRamp(typeCurL, typeStepL, static_cast<float>(filterType), r);
  otcurve::tickRamp(typeCurR, typeStepR, static_cast<float>(filterType), r);
  otcurve::tickRamp(mixCur, mixStep, mixTarget, r);
  otcurve::tickRamp(fbCur, fbStep, fbTarget, r);
  // The filter's column follows the smoothed envelope of the echoes.
  float note = sweepK * env1 + sweepO;
  if (note > 126.0f) note = 126.0f;
  if (!(note > 0.0f)) note = 0.0f;
  const float u = info->noteFrequencyAt(note + 36.0f) * columnScale;
  const int i = static_cast<int>(u - 0.5f);
  colIndex = i < 0 ? 0 : (i > 10 ? 10 : i);
  colWeight = i < 10 ? u - static_cast<float>(i) : 0.0f;
}

namespace {

float svfOut(int type, float low, float band, float high)
{
  switch (type) {
    case 0: return low;
    case 1: return band;
    case 2: return high;
    default: return 0.0f;
  }
}

}  // namespace

[[gnu::flatten]] void OTIcebergDelay::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (state != 0 || lineL.data == nullptr || lineR.data == nullptr) return;
  EnvelopeRun run(*this);
  const float rowScale = 2.5f * static_cast<float>(resonance);
  float gridRow = NAN, phi = 0.0f, q = 0.0f;  // the grid's values at row gridRow
  const float delayS = delayStep, gainS = gainStep, typeSL = typeStepL, typeSR = typeStepR;
  const float mixS = mixStep, fbS = fbStep;
  float delay = delayCur, gain = gainCur, typeL = typeCurL, typeR = typeCurR, mix = mixCur, fb = fbCur;
  Peak input = inputPeak, held = hold;
  const float inFall = inputFall, heldFall = holdFall;
  const int col = colIndex;
  const float wx = colWeight;
  float bL = bandL, lL = lowL, hiL = highL, bR = bandR, lR = lowR, hiR = highR;
  for (int k = 0; k < n; ++k) {
    delay += delayS;
    gain += gainS;
    typeL += typeSL;
    typeR += typeSR;
    mix += mixS;
    fb += fbS;
    const float xL = left[k];
    const float xR = right[k];
    run.follow(gain * (run.tapL < run.tapR ? run.tapL : run.tapR));
    input.run(xL, inFall);
    held.run(input.level > 0.001f ? 1.0f : 0.0f, heldFall);
    // Grid read at the envelope's column and the held resonance's row.
    // The column is the tick's; the row changes only while the held resonance falls.
    const float v = rowScale * held.level;
    if (!(v == gridRow)) {
      const int ay = static_cast<int>(v - 0.5f);
      const float wy = v - static_cast<float>(ay);
      const int i = 11 * ay + col;
      const int i11 = i + 11 > 120 ? 120 : i + 11;
      const int i12 = i + 12 > 120 ? 120 : i + 12;
      const float w00 = (1.0f - wx) * (1.0f - wy), w01 = wx * (1.0f - wy), w10 = (1.0f - wx) * wy, w11 = wx * wy;
      const otcurve::GridPoint* F = otcurve::sftable251table;
      const otcurve::GridPoint* Q = otcurve::sftable285table;
      phi = F[i].value * w00 + F[i + 1].value * w01 + F[i11].value * w10 + F[i12].value * w11;
      q = Q[i].value * w00 + Q[i + 1].value * w01 + Q[i11].value * w10 + Q[i12].value * w11;
      gridRow = v;
    }
    bL = bL + phi * hiL;
    lL = lL + phi * bL;
    hiL = run.tapL - q * bL - lL;
    bR = bR + phi * hiR;
    lR = lR + phi * bR;
    hiR = run.tapR - q * bR - lR;
    const float fL = svfOut(static_cast<int>(typeL), lL, bL, hiL);
    const float fR = svfOut(static_cast<int>(typeR), lR, bR, hiR);
    float hL, hR;
    run.highPass(xL + fb * fL, xR + fb * fR, hL, hR);
    const double p = run.position(static_cast<double>(delay));
    float newL, newR;
    run.readAndWrite(p, hL, hR, newL, newR);
    run.tapL = newL;
    run.tapR = newR;
    const float m = mix * mix;
    left[k] = m * newL + (1.0f - m) * xL;
    right[k] = m * newR + (1.0f - m) * xR;
  }
  run.finish();
  delayCur = delay;
  gainCur = gain;
  typeCurL = typeL;
  typeCurR = typeR;
  mixCur = mix;
  fbCur = fb;
  inputPeak = input;
  hold = held;
  bandL = bL;
  lowL = lL;
  highL = hiL;
  bandR = bR;
  lowR = lR;
  highR = hiR;
}
