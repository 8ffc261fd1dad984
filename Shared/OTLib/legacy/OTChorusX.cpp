/*
 * Turns rate and depth settings into slowly swinging delay taps and adds them to the input, in
 * three arrangements of lines and channels. Setters store targets and LFO settings; clock() runs
 * the LFOs, writes the tap targets and works out a step for each ramp; blockprocess() adds those
 * steps sample by sample, stores the emphasised input and reads the taps back. Delays and mix
 * levels therefore move only as the last clock() call planned. Each constructor calls
 * onSRATEChange() before applying defaults, because depth is scaled by the spms set there.
 */
#include "OTLib/legacy/OTChorusX.h"

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTCurveTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace otchorusx {

// The 0.04 offset keeps both LFOs moving at v = 0, where the rates are 0.16 and about 0.129; v = 1
// gives 4.16 and about 3.366.
void LfoSet::setRate(float v)
{
  r1 = 4.0f * (v + 0.04f);
  r2 = 3.236068f * (v + 0.04f);
}

// Each excursion is half its base, so with an LFO inside -1..1 and v of 0 or more a tap stays
// between 0.5 and 1.5 times its base. At v = 1 and 44.1 samples per ms, b1 is about 185 samples
// and b2 about 221, so the longest delay is near 331 samples, well inside a 1000-sample line.
void LfoSet::setDepth(float v, float spms)
{
  b1 = 4.0f * (v + 0.05f) * spms;
  a1 = b1 / 2.0f;
  b2 = 4.76394f * (v + 0.05f) * spms;
  a2 = b2 / 2.0f;
}

void LfoSet::tick(const OTSystemInfo& info, float* targets)
{
  l1 = otcurve::wavetableLfo(phase1, r1, info.controlFraction, 1) * a1;
  l2 = otcurve::wavetableLfo(phase2, r2, info.controlFraction, 1) * a2;
  // The two taps of a pair mirror each other around their base, so one delay shortens while the
  // other lengthens by the same amount.
  targets[0] = b1 + l1;
  targets[1] = b1 - l1;
  targets[2] = b2 + l2;
  targets[3] = b2 - l2;
}

void Taps::ramp(float r)
{
  for (int i = 0; i < 4; ++i) otcurve::tickRamp(current[i], step[i], target[i], r);
}

void Taps::advance()
{
  for (int i = 0; i < 4; ++i) current[i] = current[i] + step[i];
}

}  // namespace otchorusx

namespace {

// 1 / sqrt(3), -4.771213 dB: keeps the input plus two taps near unity.
constexpr float kInputGain = 0.5773503f;

// 1000 samples at 44.1 kHz, about 22.7 ms, scaled with the rate: 96 kHz gives 2176. Very low rates
// still get four samples.
int chorusLineLength(const OTSystemInfo& info)
{
  const int n = static_cast<int>(1000.0f * (info.sampleRate / 44100.0f));
  return n < 4 ? 4 : n;
}


// The last output is also the filter's state, so e must belong to one channel and survive between
// blocks. The gain is 1.53846 / 1.35, about 1.14, at DC and 1.53846 / 0.65, about 2.37, at the top
// of the band.
float emphasis(float gx, float& e)
{
  e = 1.53846f * gx - 0.35f * e;
  return e;
}

// Integer-plus-fraction read held inside the line.
inline float tap(const float* line, int length, int w, float d)
{
  return otcurve::readSplit(line, length, w, otlegacy::limitDelay(d, length));
}

template <typename Fx>
void setDefaults(Fx& fx, const char* name, const char* const* names, const float* defs)
{
  otlegacy::setNames(fx, name, names, Fx::kNumParams);
  for (unsigned int i = 0; i < Fx::kNumParams; ++i) {
    fx.defaults[i] = defs[i];
    // Going through setParameter() also derives the rates, depths and width target that depend on
    // the value.
    fx.setParameter(i, defs[i]);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// OTChorusX

OTChorusX::OTChorusX(int type, OTSystemInfo& info, OTPowerSyncList* list) : OTEffect(type, kNumParams, info, list)
{
  otlegacy::copyName(name, "OTChorusX");
  for (unsigned int i = 0; i < kNumParams; ++i) values[i] = 1.0f;
  otlegacy::registerLine(line, memManager);
  if (!line.alloc(static_cast<unsigned long>(chorusLineLength(info)))) state = 1;
  onSRATEChange();
  static const char* const names[kNumParams] = {"F", "depth", "ster"};
  static const float defs[kNumParams] = {1.0f, 1.0f, 1.0f};
  setDefaults(*this, "OTChorusX", names, defs);
  otlegacy::addListener(*this);
}

OTChorusX::~OTChorusX() { otlegacy::removeListener(*this); }

void OTChorusX::onSRATEChange()
{
  spms = 0.001f * info->sampleRate;
  g = kInputGain;
  const int n = chorusLineLength(*info);
  // length changes only when the line fits the new rate; a failure sets state, which makes
  // blockprocess() return before its sample loop.
  if (otlegacy::fitCleared(line, static_cast<unsigned long>(n))) {
    length = n;
  } else {
    state = 1;
  }
  // A shorter line can leave the write index past the end, so it starts again at 0.
  if (!(w < length)) w = 0;
}

void OTChorusX::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  if (index == kF) lfo.setRate(v);
  if (index == kDepth) lfo.setDepth(v, spms);
  if (index == kSter) sterTarget = v;
}

void OTChorusX::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }

void OTChorusX::clock()
{
  const float r = info->controlPeriod;
  otcurve::tickRamp(mixCur, mixStep, mixTarget, r);
  otcurve::tickRamp(sterCur, sterStep, sterTarget, r);
  // Has to come before taps.ramp(), which plans its steps from the targets written here.
  lfo.tick(*info, taps.target);
  taps.ramp(r);
}

void OTChorusX::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (state != 0 || line.data == nullptr) return;
  float* buf = line.data;
  for (int i = 0; i < n; ++i) {
    const float x = left[i];
    sterCur = sterCur + sterStep;
    mixCur = mixCur + mixStep;
    taps.advance();
    const float gx = g * x;
    // The sample is stored before the reads and w moves on only after them, so all four delays are
    // measured from the same position.
    buf[w] = emphasis(gx, e);
    const float t0 = tap(buf, length, w, taps.current[0]);
    const float t1 = tap(buf, length, w, taps.current[1]);
    const float t2 = tap(buf, length, w, taps.current[2]);
    const float t3 = tap(buf, length, w, taps.current[3]);
    otcurve::lineAdvance(length, w);
    const float sL = x + (t0 + t2 + gx - x) * mixCur;
    const float sR = x + (t1 + t3 + gx - x) * mixCur;
    // Width 0 sends mono to both outputs and width 1 leaves sL and sR as they are; with sL = sR =
    // 0.5 mono is 0.707, 3 dB above either side.
    const float mono = 0.707107f * (sL + sR);
    left[i] = mono + (sL - mono) * sterCur;
    right[i] = mono + (sR - mono) * sterCur;
  }
}

// ---------------------------------------------------------------------------------------------
// OTChorusXStereo

OTChorusXStereo::OTChorusXStereo(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  otlegacy::copyName(name, "OTChorusXStereo");
  for (unsigned int i = 0; i < kNumParams; ++i) values[i] = 1.0f;
  for (auto& l : lines) {
    otlegacy::registerLine(l, memManager);
    if (!l.alloc(static_cast<unsigned long>(chorusLineLength(info)))) state = 1;
  }
  onSRATEChange();
  static const char* const names[kNumParams] = {"F", "depth"};
  static const float defs[kNumParams] = {1.0f, 1.0f};
  setDefaults(*this, "OTChorusXStereo", names, defs);
}

void OTChorusXStereo::onSRATEChange()
{
  spms = 0.001f * info->sampleRate;
  g = kInputGain;
  const int n = chorusLineLength(*info);
  bool ok = true;
  // fitCleared() stands before && so that every line is fitted even after one has failed.
  for (auto& l : lines) ok = otlegacy::fitCleared(l, static_cast<unsigned long>(n)) && ok;
  if (ok) {
    length = n;
  } else {
    state = 1;
  }
  if (!(w < length)) w = 0;
}

void OTChorusXStereo::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  if (index == kF) lfo.setRate(v);
  if (index == kDepth) lfo.setDepth(v, spms);
}

void OTChorusXStereo::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTChorusXStereo::clock()
{
  const float r = info->controlPeriod;
  otcurve::tickRamp(mixCur, mixStep, mixTarget, r);
  lfo.tick(*info, taps.target);
  // The inverted test also turns a NaN target into 0, which a plain t < 0 test would let through.
  for (float& t : taps.target)
    if (!(t >= 0.0f)) t = 0.0f;
  taps.ramp(r);
}

void OTChorusXStereo::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (state != 0) return;
  for (const auto& l : lines)
    if (l.data == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const float xL = left[i];
    const float xR = right[i];
    mixCur = mixCur + mixStep;
    taps.advance();
    for (float& d : taps.current)
      if (!(d >= 0.0f)) d = 0.0f;
    const float gL = g * xL;
    const float gR = g * xR;
    lines[0].data[w] = lines[1].data[w] = emphasis(gL, eL);
    lines[2].data[w] = lines[3].data[w] = emphasis(gR, eR);
    const float t0 = tap(lines[0].data, length, w, taps.current[0]);
    const float t1 = tap(lines[1].data, length, w, taps.current[1]);
    const float t2 = tap(lines[2].data, length, w, taps.current[2]);
    const float t3 = tap(lines[3].data, length, w, taps.current[3]);
    otcurve::lineAdvance(length, w);
    // The left channel's taps swing around b1 with the first LFO and the right channel's around b2
    // with the second, so the sides differ even for equal inputs.
    left[i] = xL + (gL + t0 + t1 - xL) * mixCur;
    right[i] = xR + (gR + t2 + t3 - xR) * mixCur;
  }
}

// ---------------------------------------------------------------------------------------------
// OTChorusYStereo

OTChorusYStereo::OTChorusYStereo(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  otlegacy::copyName(name, "Macro");
  values[kF] = 1.0f;
  values[kDepth] = 0.47f;
  values[kSter] = 1.0f;
  const auto n = static_cast<unsigned long>(chorusLineLength(info));
  otlegacy::registerLine(lineL, memManager);
  otlegacy::registerLine(lineR, memManager);
  if (!lineL.alloc(n) || !lineR.alloc(n)) state = 1;
  onSRATEChange();
  static const char* const names[kNumParams] = {"F", "depth", "ster"};
  static const float defs[kNumParams] = {1.0f, 0.47f, 1.0f};
  setDefaults(*this, "Macro", names, defs);
}

void OTChorusYStereo::onSRATEChange()
{
  spms = 0.001f * info->sampleRate;
  g = kInputGain;
  const int n = chorusLineLength(*info);
  if (otlegacy::fitCleared(lineL, static_cast<unsigned long>(n)) && otlegacy::fitCleared(lineR, static_cast<unsigned long>(n))) {
    length = n;
  } else {
    state = 1;
  }
  if (!(wL < length)) wL = 0;
  if (!(wR < length)) wR = 0;
}

void OTChorusYStereo::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  if (index == kF) {
    lfoL.setRate(v);
    lfoR.setRate(v);
  }
  if (index == kDepth) {
    lfoL.setDepth(v, spms);
    lfoR.setDepth(v, spms);
  }
  if (index == kSter) sterTarget = v;
}

void OTChorusYStereo::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTChorusYStereo::clock()
{
  const float r = info->controlPeriod;
  // mixA blends the final outputs, mixB blends the right-hand taps with the right input; both
  // follow mixTarget.
  otcurve::tickRamp(mixA, mixAStep, mixTarget, r);
  otcurve::tickRamp(sterCur, sterStep, sterTarget, r);
  otcurve::tickRamp(mixB, mixBStep, mixTarget, r);
  lfoL.tick(*info, tapsL.target);
  tapsL.ramp(r);
  lfoR.tick(*info, tapsR.target);
  tapsR.ramp(r);
}

void OTChorusYStereo::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (state != 0 || lineL.data == nullptr || lineR.data == nullptr) return;
  float* bl = lineL.data;
  float* br = lineR.data;
  for (int i = 0; i < n; ++i) {
    const float xL = left[i];
    const float xR = right[i];
    mixA = mixA + mixAStep;
    sterCur = sterCur + sterStep;
    mixB = mixB + mixBStep;
    tapsL.advance();
    const float gL = g * xL;
    bl[wL] = emphasis(gL, eL);
    const float l0 = tap(bl, length, wL, tapsL.current[0]);
    const float l1 = tap(bl, length, wL, tapsL.current[1]);
    const float l2 = tap(bl, length, wL, tapsL.current[2]);
    const float l3 = tap(bl, length, wL, tapsL.current[3]);
    otcurve::lineAdvance(length, wL);
    tapsR.advance();
    const float gR = g * xR;
    br[wR] = emphasis(gR, eR);
    const float r0 = tap(br, length, wR, tapsR.current[0]);
    const float r1 = tap(br, length, wR, tapsR.current[1]);
    const float r2 = tap(br, length, wR, tapsR.current[2]);
    const float r3 = tap(br, length, wR, tapsR.current[3]);
    otcurve::lineAdvance(length, wR);
    const float la = l0 + gL + l2;
    const float lb = l1 + gL + l3;
    const float ra = xR + (r0 + gR + r2 - xR) * mixB;
    const float rb = xR + (r1 + gR + r3 - xR) * mixB;
    // Width exchanges lb and ra between the outputs: at 0 the left gets la + lb and the right ra +
    // rb, at 1 the left gets la + ra and the right rb + lb, each scaled by 0.707107.
    const float wetL = 0.707107f * (la + lb + sterCur * (ra - lb));
    const float wetR = 0.707107f * (ra + rb + sterCur * (lb - ra));
    left[i] = xL + (wetL - xL) * mixA;
    right[i] = xL + (wetR - xL) * mixA;
  }
}
