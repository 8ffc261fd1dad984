/*
 * Runs two stereo delays whose times come from a shared table of beat divisions. Parameter and
 * tempo changes set target times in samples; clock() lets a glide chase each target and derives a
 * per-sample ramp toward the glide, and blockprocess moves the ramps while it writes and reads the
 * circular lines. Both engines keep their parameters in mirror, so that onBPMChange can replay the
 * tempo-bound ones with the new samplesPerBeat. OTDoubleDelay feeds each side back into itself,
 * while OTLevelDelay also crosses the sides and has separate wet and dry levels.
 */
#include "OTLib/legacy/OTDoubleDelays.h"

#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "OTLib/legacy/OTSoftClip.h"

namespace {

// Delays per beat, alternating dotted and straight, shortest first.
const float kTable[16] = {42.666668f, 32.0f, 21.333334f, 16.0f, 10.666667f, 8.0f, 5.333333f, 4.0f,
                          2.666667f,  2.0f,  1.333333f,  1.0f,  0.666667f,  0.5f, 0.333333f, 0.25f};


// Glide toward the side's target over 32 ms, then the tick ramp toward the glide.
template <typename T>
void glideAndRamp(otcurve::Glide& g, float target, T& smooth, T& step, const OTSystemInfo& info, T eps)
{
  g.retarget(target, 32.0f, info.controlTicksPerMs);
  g.tick();
  // The glide moves once per tick, and the step spreads what is left over 1/controlPeriod samples,
  // so the read point does not jump at ticks. It needs the current value that tick() has just
  // renewed.
  step = (static_cast<T>(g.current) - smooth) * static_cast<T>(info.controlPeriod);
  if (step > -eps && step < eps) {
    step = 0;
    smooth = static_cast<T>(g.current);
  }
}

}  // namespace

float otlegacy::delayTableEntry(float time)
{
  // The table is read backwards, so a larger time value means a shorter delay: 0 picks entry 15
  // (four beats), and 0.7697 gives trunc(3.95) = 3, which is 16 delays per beat.
  return kTable[clampedTrunc((1.0f - time) * 15.0f + 0.5f, 0, 15)];
}

// ---------------------------------------------------------------------------------------------

OTDoubleDelay::OTDoubleDelay(int type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, context, list)
{
  otlegacy::copyName(name, "Doubledelay");
  otlegacy::registerLine(lineA, memManager);
  otlegacy::registerLine(lineB, memManager);
  if (!lineA.alloc(kBaseLength) || !lineB.alloc(kBaseLength)) state = 1;
  onSRATEChange();
  static const char* const names[kNumParams] = {"Time_Left", "Time_Right", "Diff", "Feedback", "Width"};
  static const float defs[kNumParams] = {0.7697f, 0.6498f, 1.0f, 0.64f, 1.0f};
  // The index order matters: kWidth divides by entryB, which kTimeRight has set two rounds before.
  for (unsigned int i = 0; i < kNumParams; ++i) {
    otlegacy::copyName(paramnames[i], names[i]);
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
  otlegacy::addListener(*this);
}

OTDoubleDelay::~OTDoubleDelay() { otlegacy::removeListener(*this); }

void OTDoubleDelay::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  mirror[index] = v;
  const float spb = info->samplesPerBeat;
  switch (index) {
    case kTimeLeft:
      entryA = otlegacy::delayTableEntry(v);
      targetA = spb / entryA;
      break;
    case kTimeRight:
      entryB = otlegacy::delayTableEntry(v);
      baseB = spb / entryB;
      break;
    case kDiff:
      diff = 0.25f * v;
      break;
    case kFeedback:
      feedback = 0.8f * v;
      break;
    case kWidth:
      // The offset is in samples and joins baseB only in clock(), so baseB remains the plain tempo
      // time.
      offset = 32.0f * v;
      baseB = spb / entryB;
      break;
    default:
      break;
  }
}

void OTDoubleDelay::onBPMChange()
{
  setParameter(kTimeLeft, mirror[kTimeLeft]);
  setParameter(kTimeRight, mirror[kTimeRight]);
}

void OTDoubleDelay::onSRATEChange()
{
  // kBaseLength counts samples at 44100 Hz; scaling it keeps the line equally long in time, so
  // 88200 Hz doubles it.
  const auto n = static_cast<unsigned long>(static_cast<float>(kBaseLength) * (info->sampleRate / 44100.0f));
  bool ok = true;
  for (OTArray<float>* line : {&lineA, &lineB}) {
    if (otlegacy::fitCleared(*line, n)) {
      std::memset(line->data, 0, line->capacity * sizeof(float));
    } else {
      ok = false;
    }
  }
  if (ok) {
    length = static_cast<unsigned int>(n);
  } else {
    state = 1;
  }
  if (write >= length) write = 0;
}

void OTDoubleDelay::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTDoubleDelay::clock()
{
  otcurve::tickRamp(mixCur, mixStep, mixTarget, info->controlPeriod, 1e-10f);
  glideAndRamp(glideA, targetA, smoothA, stepA, *info, 1e-10f);
  // The eps has no f suffix because smoothB and stepB are double, and all three must agree on T.
  glideAndRamp(glideB, baseB + offset, smoothB, stepB, *info, 1e-10);
}

float OTDoubleDelay::readLine(const float* line, double d) const
{
  // Slow tempos ask for more than the line holds: the read stays inside it.
  const double top = static_cast<double>(length) - 2.0;
  if (!(d > 0.0)) d = 0.0;
  if (d > top) d = top;
  const auto n = static_cast<long>(d);
  const float f = static_cast<float>(d - static_cast<double>(n));
  const auto len = static_cast<long>(length);
  // With write = 10 and d = 2.25, n is 2, index 7 and next 8; the weight 0.75 reads position 7.75.
  // Adding 2 * len keeps the left side of the remainder positive.
  long index = (static_cast<long>(write) - 1 - n + 2 * len) % len;
  long next = index + 1;
  if (next >= len) next = 0;
  return line[index] + (line[next] - line[index]) * (1.0f - f);
}

void OTDoubleDelay::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || state != 0 || lineA.data == nullptr || lineB.data == nullptr || length < 4) return;
  float* a = lineA.data;
  float* b = lineB.data;
  // While the mix rests at zero the lines are overwritten with silence and the feedback values
  // cleared, so no old echo returns when the mix is raised.
  if (mixCur == 0.0f && mixStep == 0.0f) {
    for (int k = 0; k < n; ++k) {
      a[write] = 0.0f;
      b[write] = 0.0f;
      write = write + 1;
      if (write >= length) write = 0;
    }
    aL = 0.0f;
    bR = 0.0f;
    return;
  }
  // g scales what enters the lines: it rises from 0 when the mix leaves zero and falls from 1 when
  // the target is zero. It starts afresh in each call, so a block must not exceed 1/controlPeriod
  // samples or g runs past its end.
  float g = 1.0f, gStep = 0.0f;
  if (mixCur != 0.0f) {
    if (mixTarget == 0.0f) gStep = -info->controlPeriod;
  } else {
    g = 0.0f;
    gStep = info->controlPeriod;
  }
  for (int k = 0; k < n; ++k) {
    const float inL = left[k];
    const float inR = right[k];
    smoothB += stepB;
    g += gStep;
    a[write] = (aL * feedback + inL) * g;
    aL = readLine(a, smoothB);
    smoothA += stepA;
    b[write] = (bR * feedback + inR) * g;
    bR = readLine(b, static_cast<double>(smoothA));
    write = write + 1;
    if (write >= length) write = 0;
    mixCur += mixStep;
    // Only the fraction is kept. The factor 0.9999 makes a full mix 0.9999; an exact 1 would lose
    // its integer part and become 0, which is fully dry.
    float c = 0.9999f * mixCur;
    c = c - static_cast<float>(static_cast<int>(c));
    left[k] = inL + (aL - inL) * c;
    right[k] = inR + (bR - inR) * c;
  }
}

// ---------------------------------------------------------------------------------------------

OTLevelDelay::OTLevelDelay(int type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, context, list)
{
  otlegacy::copyName(name, "Pelldelay");
  otlegacy::registerLine(lineR, memManager);
  otlegacy::registerLine(lineL, memManager);
  const auto n = static_cast<unsigned long>(6.0f * context.samplesPerBeat);
  if (!lineR.alloc(n) || !lineL.alloc(n)) state = 1;
  otlegacy::addListener(*this);
  onSRATEChange();
  static const char* const names[kNumParams] = {"Time_Le", "diff", "Feedbac", "width", "dry"};
  static const float defs[kNumParams] = {0.0f, 0.2699f, 0.1499f, 0.7198f, 0.0f};
  for (unsigned int i = 0; i < kNumParams; ++i) {
    otlegacy::copyName(paramnames[i], names[i]);
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
}

OTLevelDelay::~OTLevelDelay() { otlegacy::removeListener(*this); }

void OTLevelDelay::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  mirror[index] = v;
  switch (index) {
    case kTime:
      entry = otlegacy::delayTableEntry(v);
      leftTarget = info->samplesPerBeat / entry;
      time09 = 0.9f * v;
      time09c = 1.0f - 0.9f * v;
      // This is the same product as in kWidth, so either parameter can change first: time 0.5 and
      // width 1 give 35.2 samples both ways. Longer times get a wider offset.
      offset = (64.0f - 57.6f * v) * mirror[kWidth];
      break;
    case kDiff:
      // For values up to 1, cross and feedback reach at most 0.19 + 0.79 = 0.98, so what returns
      // to a line stays below unity gain.
      cross = 0.19f * v;
      break;
    case kFeedback:
      feedback = 0.79f * v;
      break;
    case kWidth:
      offset = v * 64.0f * (1.0f - 0.9f * mirror[kTime]);
      break;
    default:
      break;
  }
}

void OTLevelDelay::onBPMChange()
{
  // Four beats is the longest time in the table, and the extra 65 samples make room for the width
  // offset of up to 64.
  const auto n = static_cast<unsigned long>(static_cast<int>(4.0f * info->samplesPerBeat) + 65);
  if (otlegacy::fitCleared(lineR, n) && otlegacy::fitCleared(lineL, n)) {
    length = static_cast<unsigned int>(n);
  } else {
    state = 1;
  }
  if (write >= length) write = 0;
  setParameter(kTime, mirror[kTime]);
  setParameter(kWidth, mirror[kWidth]);
}

void OTLevelDelay::onSRATEChange()
{
  // This has to come first, since it renews leftTarget and offset. Glides and ramps are then set
  // straight onto them, so a rate change causes no sweep.
  onBPMChange();
  for (otcurve::Glide* g : {&glideL, &glideR}) {
    const float t = g == &glideL ? leftTarget : leftTarget + offset;
    g->target = t;
    g->current = t;
    g->step = 0.0f;
    g->remaining = 0.0f;
  }
  smoothL = leftTarget;
  smoothR = leftTarget + offset;
  stepL = 0.0f;
  stepR = 0.0f;
}

void OTLevelDelay::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTLevelDelay::clock()
{
  glideAndRamp(glideL, leftTarget, smoothL, stepL, *info, 1e-7f);
  glideAndRamp(glideR, leftTarget + offset, smoothR, stepR, *info, 1e-7f);
  const float r = info->controlPeriod;
  otcurve::tickRamp(wet, wetStep, wetTarget, r);
  otcurve::tickRamp(dry, dryStep, mirror[kDry], r);
}

void OTLevelDelay::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || state != 0 || lineL.data == nullptr || lineR.data == nullptr || length < 4) return;
  float* lL = lineL.data;
  float* lR = lineR.data;
  const int len = static_cast<int>(length);
  // The shortcut leaves the buffers untouched, which is right only with the dry level resting at
  // exactly 1; any other level still has to be applied.
  if (!(wet > 0.0f) && !(wetStep > 0.0f) && dry == 1.0f && dryStep == 0.0f) {
    for (int k = 0; k < n; ++k) {
      lL[write] = 0.0f;
      lR[write] = 0.0f;
      write = write + 1;
      if (write >= length) write = 0;
    }
    return;
  }
  for (int k = 0; k < n; ++k) {
    const float inL = left[k];
    const float inR = right[k];
    smoothL += stepL;
    wet += wetStep;
    dry += dryStep;
    smoothR += stepR;
    // xL takes dL before it is renewed. The right side is then finished first, so the left line
    // receives the fresh dR while the right one received the previous dL; swapping the sides
    // changes the sound.
    const float xL = inL + feedback * dL;
    const float yR = dL * cross + (inR + feedback * dR);
    const int w = static_cast<int>(write);
    lR[write] = otlegacy::softClip(yR);
    dR = otcurve::readMinusOne(lR, len, w, otlegacy::limitDelay(smoothR, len));
    const float yL = dR * cross + xL;
    lL[write] = otlegacy::softClip(yL);
    dL = otcurve::readMinusOne(lL, len, w, otlegacy::limitDelay(smoothL, len));
    write = write + 1;
    if (write >= length) write = 0;
    left[k] = inL * dry + dL * wet;
    right[k] = inR * dry + dR * wet;
  }
}
