/*
 * Runs two stereo engines that write softly clipped input plus feedback into circular lines and
 * read it back between samples. Parameter and tempo changes set targets, rates and line lengths;
 * clock() turns the distance to a target into a per-sample step, and blockprocess applies the
 * steps while it writes, reads and mixes. Both constructors size the lines, run onSRATEChange so
 * that length is set, load the defaults and register as listener last. A failed allocation sets
 * state to 1, which makes blockprocess return before it touches a line.
 */
#include "OTLib/legacy/OTDelay16.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "OTLib/legacy/OTSoftClip.h"

namespace {

const char* const kDelay16Names[3] = {"Delay_Left", "Delay_Right", "Feedback"};
const float kDelay16Defaults[3] = {0.5f, 0.5f, 0.78f};


// Linear read at w - d; the delay is held inside the line (length - 2).
inline float readAt(const float* line, unsigned int length, unsigned int w, float d)
{
  // On a line of 100, w = 2 and d = 5.25 give -3.25, wrapped to 96.75: a quarter of entry 96 and
  // three quarters of entry 97.
  float p = static_cast<float>(w) - otlegacy::limitDelay(d, static_cast<int>(length));
  if (p < 0.0f) p = p + static_cast<float>(length);
  auto i = static_cast<unsigned int>(p);
  // Adding length to a tiny negative p can round up to length itself, so the index is held to the
  // last entry.
  if (i >= length) i = length - 1;
  unsigned int j = i + 1;
  if (j >= length) j = 0;
  return line[i] + (line[j] - line[i]) * (p - static_cast<float>(i));
}

// The same read for taps that stay inside 0 .. length - 1 by their own wrapping.
inline float readTap(const float* line, unsigned int length, unsigned int w, float t)
{
  float p = static_cast<float>(w) - t;
  if (p < 0.0f) p = p + static_cast<float>(length);
  auto i = static_cast<unsigned int>(p > 0.0f ? p : 0.0f);
  if (i >= length) i = length - 1;
  unsigned int j = i + 1;
  if (j >= length) j = 0;
  return line[i] + (line[j] - line[i]) * (p - static_cast<float>(i));
}

void startEngine(OTEffect& fx, const char* name)
{
  otlegacy::setNames(fx, name, kDelay16Names, 3);
  // The base reference still reaches the override of the engine under construction, and the shared
  // defaults mean different things there: 0.5 is a delay of 2.25 beats in one and a rate of -0.05
  // in the other.
  for (unsigned int i = 0; i < 3; ++i) {
    fx.defaults[i] = kDelay16Defaults[i];
    fx.setParameter(i, kDelay16Defaults[i]);
  }
}

// One-pole coefficient for a corner frequency.
float onePoleCoefficient(float hz, float sampleRate)
{
  // c is the share of the old output that is kept, and 1 - c is the k of OnePole::run. At 44100
  // Hz, 5000 Hz gives about 0.495 and 70 Hz about 0.0099.
  const double b = 2.0 - std::cos(2.0 * 3.14159265358979 * hz / sampleRate);
  const double r = b * b - 1.0;
  const double c = r > 0.0 ? b - std::sqrt(r) : 0.0;
  if (c > 1.0) return 0.0f;
  if (c < 0.0) return 1.0f;
  return static_cast<float>(1.0 - c);
}

}  // namespace

float I0(float x)
{
  const float h = x / 2.0f;
  // For x = 2, h is 1: the sum starts at 2, then grows by 0.707, 0.408, 0.204 and so on.
  float sum = 1.0f + h * h;
  if (h * h <= 1e-6f) return sum;
  for (int k = 2; k < 200; ++k) {
    float p = 1.0f, q = 1.0f;
    for (int i = 1; i <= k; ++i) {
      p *= h;
      q *= static_cast<float>(i);
    }
    const float ratio = p / q;
    const float term = ratio == 0.0f ? 0.0f : std::sqrt(ratio);
    sum += term;
    // The negated test also ends the loop on a NaN term.
    if (!(term > 1e-6f)) break;
  }
  return sum;
}

// ---------------------------------------------------------------------------------------------

OTDelay16::OTDelay16(int type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, context, list)
{
  otlegacy::copyName(name, "Delay16");
  otlegacy::registerLine(lineL, memManager);
  otlegacy::registerLine(lineR, memManager);
  // With 22050 samples per beat this is 88204, so the longest time, 88200, stays below the length
  // - 2 limit of the read.
  length = static_cast<unsigned int>(4.0f * context.samplesPerBeat + 4.0f);
  if (!lineL.alloc(length + 1) || !lineR.alloc(length + 1)) state = 1;
  onSRATEChange();
  startEngine(*this, "Delay16");
  otlegacy::addListener(*this);
}

OTDelay16::~OTDelay16() { otlegacy::removeListener(*this); }

void OTDelay16::onBPMChange()
{
  const auto n = static_cast<unsigned int>(4.0f * info->samplesPerBeat + 4.0f);
  // length follows only when both lines fit; otherwise the old length stays and state stops the
  // audio.
  if (otlegacy::fitCleared(lineL, n + 1) && otlegacy::fitCleared(lineR, n + 1)) {
    length = n;
  } else {
    state = 1;
  }
  setParameter(kDelayLeft, values[kDelayLeft]);
  setParameter(kDelayRight, values[kDelayRight]);
  // A running time that no longer fits a shortened line jumps to its target instead of gliding in
  // from outside. The targets must therefore be rebuilt first, by the two calls above.
  const auto top = static_cast<float>(length);
  if (!(current[1] < top)) current[1] = leftTarget;
  if (!(current[2] < top)) current[2] = rightTarget;
  if (write >= length) write = 0;
}

void OTDelay16::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  const auto quarters = [&](float x) {
    // Sixteen steps of a quarter beat: 0 gives one quarter, 0.5 gives trunc(8.0) + 1 = 9 quarters,
    // 1 gives 16 quarters.
    return static_cast<float>(otlegacy::clampedTrunc(x * 15.0f + 0.5f, 0, 15) + 1) * 0.25f * info->samplesPerBeat;
  };
  switch (index) {
    case kDelayLeft:
      leftTarget = quarters(v);
      break;
    case kDelayRight:
      rightTarget = quarters(v);
      break;
    case kFeedback:
      feedback = 0.99f * v;
      break;
    default:
      break;
  }
}

void OTDelay16::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTDelay16::clock()
{
  const float targets[3] = {mixTarget, leftTarget, rightTarget};
  for (int k = 0; k < 3; ++k) {
    // The step covers the whole distance in 1/controlPeriod samples; a tiny one is replaced by a
    // landing exactly on the target.
    step[k] = (targets[k] - current[k]) * info->controlPeriod;
    if (step[k] > -1e-7f && step[k] < 1e-7f) {
      step[k] = 0.0f;
      current[k] = targets[k];
    }
  }
}

void OTDelay16::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || state != 0 || lineL.data == nullptr || lineR.data == nullptr || length < 4) return;
  float* a = lineL.data;
  float* b = lineR.data;
  for (int k = 0; k < n; ++k) {
    for (int c = 0; c < 3; ++c) current[c] += step[c];
    const float m = current[0];
    const float dry = 1.0f - m;
    const float inL = left[k];
    const float inR = right[k];
    // dL is still the echo read for the previous sample, so a trip round the loop lasts one sample
    // longer than the delay.
    a[write] = otlegacy::softClip(feedback * dL + inL);
    dL = readAt(a, length, write, current[1]);
    left[k] = dL * m + inL * dry;
    b[write] = otlegacy::softClip(feedback * dR + inR);
    dR = readAt(b, length, write, current[2]);
    right[k] = dR * m + inR * dry;
    write = write + 1;
    if (write >= length) write = 0;
  }
}

// ---------------------------------------------------------------------------------------------

OTPitchDelay::OTPitchDelay(int type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, context, list), window(32)
{
  otlegacy::copyName(name, "Delay16");
  otlegacy::registerLine(lineL, memManager);
  otlegacy::registerLine(lineR, memManager);
  const auto n = static_cast<unsigned long>(context.samplesPerBeatD * 0.25) + 1;
  if (!lineL.alloc(n) || !lineR.alloc(n)) state = 1;
  length = static_cast<unsigned int>(context.samplesPerBeatD * 0.125);
  window.table = tukeywindow;
  window.start = 0;
  window.end = static_cast<int32_t>(length);
  window.scale = length > 0 ? 1.0 / static_cast<double>(length) : 0.0;
  // The taps start half a line apart, so that one is near the middle of the window while the other
  // jumps between the ends. A length of 2756 gives 2755 and 1378.
  t1 = static_cast<float>(length) - 1.0f;
  t2 = static_cast<float>(length) / 2.0f;
  onSRATEChange();
  startEngine(*this, "Delay16");
  otlegacy::addListener(*this);
}

OTPitchDelay::~OTPitchDelay() { otlegacy::removeListener(*this); }

void OTPitchDelay::onBPMChange()
{
  const auto n = static_cast<unsigned int>(info->samplesPerBeat * 0.125f);
  if (otlegacy::fitCleared(lineL, n) && otlegacy::fitCleared(lineR, n)) {
    length = n;
  } else {
    state = 1;
  }
  window.start = 0;
  window.end = static_cast<int32_t>(length);
  window.scale = length > 0 ? 1.0 / static_cast<double>(length) : 0.0;
  setParameter(kRate, values[kRate]);
  setParameter(kWindow, values[kWindow]);
  const float sr = info->sampleRate;
  highL.k = highR.k = onePoleCoefficient(5000.0f, sr);
  lowL.k = lowR.k = onePoleCoefficient(70.0f, sr);
  // The taps restart because their old positions may lie outside the new line.
  t1 = static_cast<float>(length) - 1.0f;
  t2 = static_cast<float>(length) * 0.5f;
  if (write >= length) write = 0;
}

void OTPitchDelay::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kRate:
      // rate is the change of a tap's delay per sample, so the line is played at speed 1 - rate: v
      // = 0 gives 0.9 and a speed of 0.1, v = 1 gives -1 and double speed.
      rate = static_cast<double>(0.9f - 1.9f * v);
      break;
    case kWindow: {
      windowValue = 4.0 * static_cast<double>(v);
      static const float* const tables[4] = {tukeywindow, sinewindow, hannwindow, triwindow};
      const float x = v == v ? 4.0f * v : 0.0f;
      if (x < 4.0f) window.table = tables[x > 0.0f ? static_cast<int>(x) : 0];
      break;
    }
    case kFeedback:
      feedback = 0.97f * v;
      break;
    default:
      break;
  }
}

void OTPitchDelay::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTPitchDelay::clock()
{
  mixStep = (static_cast<double>(mixTarget) - mixCur) * static_cast<double>(info->controlPeriod);
  if (mixStep > -1e-8 && mixStep < 1e-8) {
    mixStep = 0.0;
    mixCur = mixTarget;
  }
}

namespace {

// The window's weight at a point 0..255 of its table, read linearly.
inline float windowAt(const float* table, double x)
{
  // At x = 255 entry 256 is still read, with weight 0, so a table needs 257 entries. The negated
  // test sends a NaN to 0.
  if (!(x > 0.0)) x = 0.0;
  if (x > 255.0) x = 255.0;
  const auto i = static_cast<int>(x);
  const auto f = static_cast<float>(x - static_cast<double>(i));
  return table[i] + (table[i + 1] - table[i]) * f;
}

}  // namespace

void OTPitchDelay::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || state != 0 || lineL.data == nullptr || lineR.data == nullptr || length < 4) return;
  float* a = lineL.data;
  float* b = lineR.data;
  const auto len = static_cast<float>(length);
  const auto r = static_cast<float>(rate);
  for (int k = 0; k < n; ++k) {
    mixCur += mixStep;
    const auto m = static_cast<float>(mixCur);
    const float g1 = 0.77f * windowAt(window.table, (t1 - static_cast<float>(window.start)) * window.scale * 255.0);
    const float g2 = 0.77f * windowAt(window.table, (t2 - static_cast<float>(window.start)) * window.scale * 255.0);
    const float inL = left[k];
    const float inR = right[k];
    // highL is the 5 kHz low-pass and lowL the 70 Hz one fed from it; their difference is the band
    // that returns to the line.
    highL.run(dL);
    lowL.run(highL.out);
    a[write] = otlegacy::softClip((highL.out - lowL.out) * feedback + inL);
    dL = g1 * readTap(a, length, write, t1) + g2 * readTap(a, length, write, t2);
    left[k] = dL * m + inL * (1.0f - m);
    highR.run(dR);
    lowR.run(highR.out);
    b[write] = otlegacy::softClip((highR.out - lowR.out) * feedback + inR);
    dR = g1 * readTap(b, length, write, t1) + g2 * readTap(b, length, write, t2);
    right[k] = dR * m + inR * (1.0f - m);
    // readTap wraps only once, so a tap has to stay at or above 0 and below len.
    t1 = t1 + r;
    if (t1 >= len) t1 = 0.0f;
    else if (t1 < 0.0f) t1 = len - 1.0f;
    t2 = t2 + r;
    if (t2 >= len) t2 = 0.0f;
    else if (t2 < 0.0f) t2 = len - 1.0f;
    write = write + 1;
    if (write >= length) write = 0;
  }
}
