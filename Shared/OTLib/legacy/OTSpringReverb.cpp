/*
 * Runs stereo audio in place through two feedback loops of delay lines joined by a junction. The
 * setters turn control values into filter coefficients and ramp targets; clock() advances those
 * ramps once per tick and sets the per-sample increments that blockprocess adds while it reads the
 * lines. onSRATEChange sizes all sixteen lines and derives srMs and colorLimit, which the setters
 * need, so it has to run before them. If a line cannot be fitted, ready turns false and stays so,
 * and blockprocess returns before touching the springs.
 */
#include "OTLib/legacy/OTSpringReverb.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

const float sPolyvoice410table[4] = {1.0f, 2.0f, 3.0f, 4.0f};

namespace {

using Line = OTSpringReverb::Line;
using Glide = OTSpringReverb::Glide;
using otlanes::held;

// Line factors (samples at 44.1 kHz): dispersion stages, transfer, all-pass 0.17, the two long
// all-passes, closing delay.
const float kFactors[8] = {4410.0f, 4410.0f, 4410.0f, 44100.0f, 44100.0f, 192000.0f, 192000.0f, 44100.0f};

void glideTo(Glide& gl, float goal, float period) { otlanes::sampleRamp(gl.value, gl.inc, goal, period); }

// The value delay samples (truncated) behind the line's write index.
inline float readInt(const Line& l, float delay)
{
  return l.buf.data[otlanes::wrapIndex(static_cast<int>(static_cast<float>(l.index) - otlegacy::limitDelay(delay, l.length)), l.length)];
}

// Linear value between the samples trunc(delay) and trunc(delay) + 1 behind the write index.
inline float readFrac(const Line& l, float delay)
{
  // A delay of 10.25 gives 0.75 of the sample 10 back plus 0.25 of the one 11 back, so the line
  // must hold one sample more than the whole part of the delay.
  const float d = otlegacy::limitDelay(delay, l.length);
  const int i = static_cast<int>(d);
  const float f = d - static_cast<float>(i);
  return (1.0f - f) * l.buf.data[otlanes::wrapIndex(l.index - i, l.length)] +
         f * l.buf.data[otlanes::wrapIndex(l.index - i - 1, l.length)];
}

inline void advanceLine(Line& l)
{
  if (++l.index >= l.length) l.index = 0;
}

inline void put(Line& l, float v) { l.buf.data[l.index] = v; }

// All-pass stage on its own line: y = c x + z, w = x - c y written, z read at delay.
inline float allPass(Line& l, float x, float c, float delay)
{
  // l.z was read in the previous sample, so the loop is one sample longer than delay. The write
  // comes before the read, and the index moves only after both.
  const float y = c * x + l.z;
  put(l, x - c * y);
  l.z = readInt(l, delay);
  advanceLine(l);
  return y;
}

// A plain delay: v written, then read at a fractional delay.
inline float delayLine(Line& l, float v, float delay)
{
  // Writing before reading makes a delay of 0 return v itself; unlike allPass, no extra sample is
  // added.
  put(l, v);
  const float out = readFrac(l, delay);
  advanceLine(l);
  return out;
}

// Three dispersion all-passes of one spring, each stage fed by the previous stage's output of
// the previous sample; the stage lines share one write index.
inline float dispersion(OTSpringReverb::Spring& s, float in, float c, const float* delays)
{
  // The inputs are copied before stageOut is overwritten, which keeps each later stage one sample
  // behind the stage that feeds it.
  const float x[3] = {in, s.stageOut[0], s.stageOut[1]};
  for (int l = 0; l < 3; ++l) {
    Line& line = s.disp[l];
    const float y = c * x[l] + line.z;
    line.buf.data[s.dispIndex] = x[l] - c * y;
    line.index = s.dispIndex;
    line.z = readInt(line, delays[l]);
    s.stageOut[l] = y;
  }
  // Wrapping on disp[0] serves all three stages, because their entries in kFactors are equal.
  if (++s.dispIndex >= s.disp[0].length) s.dispIndex = 0;
  return s.stageOut[2];
}

}  // namespace

OTSpringReverb::OTSpringReverb(long type, OTSystemInfo& info, OTPowerSyncList* syncList)
    : OTEffect(static_cast<int>(type), kNumParams, info, syncList)
{
  for (Ramp* d : {&disp1[0], &disp1[1], &disp1[2], &disp2[0], &disp2[1], &disp2[2]}) *d = {4.0f, 0.0f, 0.0f, 0.0f};
  rD1 = {160.0f, 0.0f, 0.000123f, 0.0f};
  ra1 = {670.0f, 0.0f, 0.000123f, 0.0f};
  rb1 = {410.0f, 0.0f, 0.000123f, 0.0f};
  rD2 = {670.0f, 0.0f, 0.000123f, 0.0f};
  ra2 = {410.0f, 0.0f, 0.000123f, 0.0f};
  rb2 = {255.0f, 0.0f, 0.000123f, 0.0f};
  h1 = 0.5f * rD1.current;
  h2 = 0.5f * rD2.current;
  // Must be true before onSRATEChange, which gives up at once when it is false; nothing sets it
  // true again later.
  ready = true;
  for (Spring* s : {&s1, &s2})
    for (Line* l : {&s->disp[0], &s->disp[1], &s->disp[2], &s->transfer, &s->ap17, &s->apA, &s->apB, &s->closing}) {
      l->buf.alignedFlag = true;
      otlegacy::registerLine(l->buf, info.memoryManager);
    }
  // Comes before the defaults and attributes: srMs is still 0 until here, and the stage delays
  // computed in setAttribute would be 0 too.
  onSRATEChange();
  static const char* const names[kNumParams] = {"Size", "Tail", "Color", "Emph"};
  static const float defs[kNumParams] = {0.6398f, 0.6599f, 1.0f, 1.0f};
  otlegacy::setNames(*this, "Spring_Reverb", names, kNumParams);
  otlegacy::setDefaults(*this, defs);
  setAttribute(kDispersion, 3);
  setAttribute(kLowCut, 2);
}

bool OTSpringReverb::fitLines(Spring& s, const int* lengths)
{
  Line* lines[8] = {&s.disp[0], &s.disp[1], &s.disp[2], &s.transfer, &s.ap17, &s.apA, &s.apB, &s.closing};
  bool ok = true;
  // fitCleared stands left of the &&, so every line is tried even after one has failed. Logical
  // lengths change only once all eight fit.
  for (int i = 0; i < 8; ++i) ok = otlegacy::fitCleared(lines[i]->buf, static_cast<unsigned long>(lengths[i])) && ok;
  if (!ok) return false;
  for (int i = 0; i < 8; ++i) {
    lines[i]->length = lengths[i];
    if (lines[i]->index >= lengths[i]) lines[i]->index = 0;
  }
  if (s.dispIndex >= lengths[0]) s.dispIndex = 0;
  return true;
}

void OTSpringReverb::onSRATEChange()
{
  const float sr = info->sampleRate;
  srMs = 0.001f * sr;
  // The Color frequency stays below the point where the tangents run away.
  colorLimit = 0.4638f * sr;
  int lengths[8];
  for (int i = 0; i < 8; ++i) lengths[i] = static_cast<int>(kFactors[i] * info->rateRatio);
  if (!ready || !fitLines(s1, lengths) || !fitLines(s2, lengths)) {
    ready = false;
    state = 1;
    return;
  }
  // Delays kept from a higher rate are held inside the lines of the lower one.
  auto hold = [](Ramp& rp, Glide* gl, int length) {
    // readFrac also reads one sample past the whole delay, so a top of length - 2 puts that
    // farther read at length - 1, the oldest slot.
    const float top = static_cast<float>(length - 2);
    rp.current = held(rp.current, 0.0f, top);
    rp.target = held(rp.target, 0.0f, top);
    if (rp.current == rp.target) rp.step = 0.0f;
    if (gl != nullptr) {
      gl->value = held(gl->value, 0.0f, top);
      // blockprocess adds inc without a check, so an old increment could push the value past the
      // top again before the next tick.
      gl->inc = 0.0f;
    }
  };
  for (int l = 0; l < 3; ++l) {
    hold(disp1[l], &dispGlide[l], lengths[0]);
    hold(disp2[l], nullptr, lengths[0]);
  }
  hold(rD1, &gD1, lengths[3]);
  hold(rD2, &gD2, lengths[3]);
  hold(ra1, &ga1, lengths[5]);
  hold(rb1, &gb1, lengths[6]);
  hold(ra2, &ga2, lengths[5]);
  hold(rb2, &gb2, lengths[6]);
  const float top17 = static_cast<float>(lengths[4] - 2);
  h1 = held(h1, 0.0f, top17);
  h2 = held(h2, 0.0f, top17);
  gh1 = {held(gh1.value, 0.0f, top17), 0.0f};
  gh2 = {held(gh2.value, 0.0f, top17), 0.0f};
}

float OTSpringReverb::noteHz(float note) const
{
  // Equal-tempered pitch counted from 8.18 Hz at note 0: note 60 gives about 261.6 Hz, note 69
  // about 440 Hz.
  return static_cast<float>(8.17579937 * std::pow(static_cast<double>(1.0594630f), static_cast<double>(note)));
}

float OTSpringReverb::cutFrequency(float F) const { return F > colorLimit ? colorLimit : F; }

void OTSpringReverb::innerTargets(const Ramp& D, float& h, Ramp& ra, Ramp& rb)
{
  const float ticks = 16.0f * info->controlTicksPerMs;
  // Works from D.current, not its target, so the inner delays follow the outer one as it moves. At
  // 44.1 kHz, D = 160 gives h = 80 and targets of about 1348 for ra and 833 for rb.
  h = 0.5f * D.current;
  ra.retarget(h * 0.381966f * srMs, ticks);
  rb.retarget(h * 0.381966f * 0.618034f * srMs, ticks);
}

void OTSpringReverb::sizeDerived()
{
  const float s = sizeRamp.current;
  const float sr = info->sampleRate;
  // 0.11512925 is ln(10)/20, so the bracket is in decibels: s = 1 gives T of about 0.0230 s, s = 0
  // half of that. T1 and T2 split T in the golden ratio and add up to it.
  T = std::exp(0.11512925f * (6.0f * s - 6.0f - 32.765438f));
  T1 = 0.618034f * T;
  T2 = 0.381966f * T;
  invT = 1.0f / T;
  // r is 0 until Tail is first set; the test avoids dividing by it and keeps the loops silent.
  if (r > 0.0f) {
    const double x = std::pow(static_cast<double>(2.718f), static_cast<double>(-6.2831855f * T / r));
    // 0.3465736 is half of ln 2, so this is the square root of x, about exp(-pi T / r). With T =
    // 0.023 and r = 1, x is 0.865 and g 0.930.
    g = std::exp((std::log(static_cast<float>(x)) / 0.6931472f) * 0.3465736f);
  } else {
    g = 0.0f;
  }
  const float ticks = 16.0f * info->controlTicksPerMs;
  rD1.retarget(T1 * sr, ticks);
  rD2.retarget(T2 * sr, ticks);
  innerTargets(rD1, h1, ra1, rb1);
  innerTargets(rD2, h2, ra2, rb2);
}

void OTSpringReverb::peakCoefficients()
{
  // Denominator of a band-pass whose gain at its centre is 1 / k. Color owns Tp and Emph owns k,
  // so both cases call this.
  const float t2 = Tp * Tp;
  invA0 = 1.0f / (t2 + 1.0f + Tp * k);
  pa1 = 2.0f * (t2 - 1.0f);
  pa2 = t2 + 1.0f - Tp * k;
}

void OTSpringReverb::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  const float sr = info->sampleRate;
  switch (index) {
    case kSize:
      if (sizeRamp.retarget(v, 32.0f * info->controlTicksPerMs)) sizeDerived();
      break;
    case kTail:
      // The divisor is entry 36, the same number that v = 0.5 asks for (48 * 0.5 + 12); higher
      // values raise r and so lengthen the tail.
      r = info->noteFrequencyAt(48.0f * v + 12.0f) / info->noteFrequencies[36].value;
      sizeDerived();
      break;
    case kColor: {
      const float F = cutFrequency(noteHz(50.0f * v + 80.0f));
      tc = otlanes::polyTan(F * 3.14159f / sr);
      lpA = 1.0f / (1.0f + tc);
      lpB = tc - 1.0f;
      Tp = std::tan(F * 3.1415927f / sr);
      peakCoefficients();
      break;
    }
    case kEmph: {
      const float A = static_cast<float>(std::pow(1.059, static_cast<double>(18.0f * v + 3.0f)));
      // Offsets the peak's gain of A * A: at v = 1, A is about 3.33, the peak 11.1 and this level
      // 0.089, so their product stays near 1.
      emphLevel = std::exp(-2.0723264f * v - 0.34538776f);
      k = 2.9975848f / (1.9993961f * A);
      peakCoefficients();
      B = (A * A - 1.0f) * k;
      break;
    }
    default:
      break;
  }
}

void OTSpringReverb::setAttribute(int index, int value)
{
  // Options outside the menus are held to its ends, so no period outgrows its stage line.
  const int o = value > 3 ? 3 : (value < 0 ? 0 : value);
  const float sr = info->sampleRate;
  if (index == kDispersion) {
    dispersionOption = o;
    // Each delay is one period of its note. Option 3 starts at note 114, about 5920 Hz or 7.4
    // samples at 44.1 kHz; option 0 reaches about 310 samples in spring 2's third stage, well
    // inside 4410. The springs differ only in that third stage.
    const float n0 = 18.0f * static_cast<float>(o) + 60.0f;
    const float ticks = 16.0f * info->controlTicksPerMs;
    for (int l = 0; l < 3; ++l) {
      const float stage = stageNumbers[l];
      const float f1 = noteHz(n0 - 3.51f * (stage - 1.0f));
      const float f2 = noteHz(n0 - 1.755f * stage * (stage - 1.0f));
      disp1[l].retarget((1000.0f / f1) * srMs, ticks);
      disp2[l].retarget((1000.0f / f2) * srMs, ticks);
    }
  } else if (index == kLowCut) {
    lowCutOption = o;
    ta = otlanes::polyTan(noteHz(12.75f * static_cast<float>(o) + 24.0f) * 3.14159f / sr);
    loA = 1.0f / (1.0f + ta);
    loB = ta - 1.0f;
  }
}

void OTSpringReverb::getAttributeOptions(int index, std::vector<std::string>& out)
{
  if (index == kDispersion)
    for (const char* t : {"Low", "Medium", "High", "Higher"}) out.emplace_back(t);
  else if (index == kLowCut)
    for (const char* t : {"32Hz", "68Hz", "140Hz", "300Hz"}) out.emplace_back(t);
}

void OTSpringReverb::setdrywet(float x)
{
  if (!usableUnitValue(x)) return;
  mixValue = x;
  // The square is taken from the ramp's current value, so the mix follows the ramp; a settled x of
  // 0.5 gives 0.25.
  if (mixRamp.retarget(x, 22.0f * info->controlTicksPerMs)) mixSquared = mixRamp.current * mixRamp.current;
}

void OTSpringReverb::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTSpringReverb::clock()
{
  const float period = info->controlPeriod;
  // Order matters: Size retargets the D ramps, their advance retargets ra and rb, and those then
  // advance toward the new targets within the same tick.
  if (sizeRamp.advance()) sizeDerived();
  for (int l = 0; l < 3; ++l) {
    disp1[l].advance();
    glideTo(dispGlide[l], disp1[l].current, period);
  }
  if (rD1.advance()) innerTargets(rD1, h1, ra1, rb1);
  glideTo(gh1, h1, period);
  glideTo(gD1, rD1.current, period);
  rb1.advance();
  ra1.advance();
  glideTo(ga1, ra1.current, period);
  glideTo(gb1, rb1.current, period);
  // These have no glides: blockprocess reads their current values directly, so spring 2's stage
  // delays change only at ticks.
  for (Ramp& d : disp2) d.advance();
  if (rD2.advance()) innerTargets(rD2, h2, ra2, rb2);
  glideTo(gD2, rD2.current, period);
  rb2.advance();
  ra2.advance();
  glideTo(gh2, h2, period);
  glideTo(ga2, ra2.current, period);
  glideTo(gb2, rb2.current, period);
  glideTo(ge, emphLevel, period);
  if (mixRamp.advance()) mixSquared = mixRamp.current * mixRamp.current;
  glideTo(gm, mixSquared, period);
}

void OTSpringReverb::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0 || !ready) return;
  // Read once per block, so a new gain takes effect from the next block.
  const float gain = g;
  for (int i = 0; i < n; ++i) {
    const float L = left[i], R = right[i];
    // Spring 1's band-pass feedback from its closing delay.
    const float u1 = (c1 - loB * s1.u) * loA;
    // The difference of u finishes the low cut with a zero at DC; the sum of w below finishes the
    // high cut with a zero at half the sample rate.
    const float w1 = ((u1 - s1.u) - lpB * s1.w) * lpA;
    const float fb1 = (w1 + s1.w) * tc * gain;
    s1.u = u1;
    s1.w = w1;
    for (Glide& d : dispGlide) d.value += d.inc;
    const float delays1[3] = {dispGlide[0].value, dispGlide[1].value, dispGlide[2].value};
    const float chirp1 = dispersion(s1, (L + R) * 0.5f - fb1, 0.5f, delays1);
    for (Glide* gl : {&gh1, &gb1, &ga1, &gD1, &gh2, &gb2, &ga2, &gD2, &gm, &ge}) gl->value += gl->inc;
    const float x1out = delayLine(s1.transfer, chirp1, gD1.value);
    // Spring 1's inner loop, fed by the junction of the previous sample.
    float y = allPass(s1.ap17, j1, 0.17f, gh1.value);
    y = allPass(s1.apA, y, 0.5f, ga1.value);
    y = allPass(s1.apB, y, 0.5f, gb1.value);
    c1 = delayLine(s1.closing, y, gD1.value);
    // The junction takes last sample's p, while the new one waits for the next sample.
    const float pOld = p;
    p = x1out * gain;
    // Spring 2's feedback and the junction between the springs.
    const float u2 = (c2 - loB * s2.u) * loA;
    const float w2 = ((u2 - s2.u) - lpB * s2.w) * lpA;
    const float fb2 = (w2 + s2.w) * tc * gain;
    s2.u = u2;
    s2.w = w2;
    // With pOld = 1 and fb2 = 0, d is 0.9, so j1 returns 0.9 to spring 1 in the next sample and j2
    // sends 1.9 into spring 2 now.
    const float d = 0.9f * (pOld - fb2);
    j1 = d + fb2;
    const float j2 = d + pOld;
    const float delays2[3] = {disp2[0].current, disp2[1].current, disp2[2].current};
    const float chirp2 = dispersion(s2, j2, 0.7f, delays2);
    const float x2out = delayLine(s2.transfer, chirp2, gD2.value);
    // Spring 2's inner loop starts with an inverted all-pass.
    {
      // Same arithmetic as allPass with c = 0.17 and an input of -a, where a is still the previous
      // sample's value.
      Line& l = s2.ap17;
      const float yy = l.z - 0.17f * a;
      put(l, -(a + 0.17f * yy));
      l.z = readInt(l, gh2.value);
      advanceLine(l);
      y = yy;
    }
    y = allPass(s2.apA, y, 0.5f, ga2.value);
    y = allPass(s2.apB, y, 0.5f, gb2.value);
    c2 = delayLine(s2.closing, y, gD2.value);
    a = x2out * gain;
    // Mid and side, raised at the Color frequency.
    const float s[2] = {(a - fb2) * ge.value, (a + fb2) * ge.value};
    float wet[2];
    for (int c = 0; c < 2; ++c) {
      // At the centre yp is s / k, and B is (A * A - 1) * k, so adding B * yp raises that
      // frequency by A * A and leaves distant ones nearly alone.
      const float yp = (Tp * (s[c] - ps2[c]) - pa1 * py1[c] - pa2 * py2[c]) * invA0;
      ps2[c] = ps1[c];
      ps1[c] = s[c];
      py2[c] = py1[c];
      py1[c] = yp;
      wet[c] = s[c] + B * yp;
    }
    const otlanes::SineMix mix = otlanes::sineMix(gm.value, halfPi);
    left[i] = wet[0] * mix.wet + L * mix.dry;
    right[i] = wet[1] * mix.wet + R * mix.dry;
  }
}
