/*
 * Plays stereo input back reversed in tempo-sized segments, bouncing between two tables per
 * channel. setParameter turns Time into a segment length, onSRATEChange sizes the tables and sets
 * the switch smoother, and blockprocess runs a counter through the segment, writing one table at
 * the counter while reading the other from its far end. The tables must be sized before the length
 * is worked out, because the length is capped to them.
 */
#include "OTLib/legacy/OTReverseDelay.h"

#include <cstdio>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

constexpr float kShortPi = 3.14159f;

}  // namespace

OTReverseDelay::OTReverseDelay(int type, OTSystemInfo& context)
    : OTEffect(type, kNumParams, context, nullptr),
      left1(context, 192000),
      left2(context, 192000),
      right1(context, 192000),
      right2(context, 192000)
{
  for (OTTable* t : {&left1, &left2, &right1, &right2}) t->flags.fetch_or(OTTable::kInterpolate);
  // reset zeroes the smoother coefficients and the segment length, so onSRATEChange has to follow
  // it and work them out again.
  reset();
  onSRATEChange();
  otlegacy::addListener(*this);
}

OTReverseDelay::~OTReverseDelay() { otlegacy::removeListener(*this); }

void OTReverseDelay::setParameter(unsigned int index, float v)
{
  if (index >= 1 && index <= 4) return;  // accepted, with no value to store
  if (index > 4) {
    // The notice is posted from here and shown later on the user's thread.
    char text[96];
    std::snprintf(text, sizeof text, "unknown parameter called in %s", name);
    notice.post(text);
    return;
  }
  if (!otlegacy::storeValue(*this, index, v)) return;
  timeRaw = v;
  // NaN fails both comparisons and becomes 0.
  timeLimited = v >= 0.0f && v <= 1.0f ? v : (v > 1.0f ? 1.0f : 0.0f);
  timeBeats = timeLimited * 4.0f;
  timeSamples = timeBeats * info->samplesPerBeat;
  // A segment never outgrows the tables (four beats at slow tempos would).
  const auto top = static_cast<float>(left1.size > 0 ? left1.size - 1 : 0);
  // The length is a whole number so that the counter can hit fadeTrigger exactly: a beat of
  // 22050.7 samples gives L = 22050 and a trigger at 22018.
  L = static_cast<float>(static_cast<long>(timeSamples));
  if (L > top) L = top;
  fadeTrigger = L - static_cast<float>(kFadeWindow);
}

void OTReverseDelay::onSRATEChange()
{
  const float rate = info->sampleRate;
  float f = 24.0f;
  if (f < rate / 24576.0f) f = rate / 24576.0f;
  if (f > rate / 2.156f) f = rate / 2.156f;
  const float w = kShortPi * f / rate;
  const float T = w + w * w * w * 0.333333f + w * w * w * w * w * 1.333333f;
  // 2b equals 1 - a, which gives the smoother a gain of 1 at rest, so it settles on the segment
  // number, 0 or 1.
  a = (1.0f - T) / (1.0f + T);
  b = T / (1.0f + T);
  // About 4.35 seconds per table; at 44100 Hz this is the 192000 samples the constructor asks for.
  const auto n = static_cast<unsigned long>(otlegacy::clampedTrunc(rate * 4.3537416f, 2, 1 << 26));
  for (OTTable* t : {&left1, &left2, &right1, &right2}) t->setSize(n, kOTTableCopyRebuild);
  setParameter(kTime, values[kTime]);
}

void OTReverseDelay::reset()
{
  counter = segment = 0.0f;
  smoothIn = smooth1 = smooth2 = smooth = 0.0f;
  latched = 0.0f;
  window = 0;
  for (int k = 0; k < kFadeWindow; ++k) shape[k] = static_cast<float>(k <= 16 ? k : 32 - k);
  for (OTTable* t : {&left1, &left2, &right1, &right2}) {
    t->min = -1.0f;
    t->max = 1.0f;
    if (t->values != nullptr)
      for (std::uint64_t i = 0; i <= t->size; ++i) t->values[i] = t->defaultValue;
  }
  a = b = 0.0f;
  timeSamples = L = fadeTrigger = 0.0f;
}

void OTReverseDelay::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (wetgain == 0.0f || n < 1) return;
  if (left1.values == nullptr || left2.values == nullptr || right1.values == nullptr || right2.values == nullptr) return;
  const auto size = static_cast<float>(left1.size);
  for (int i = 0; i < n; ++i) {
    const float inL = left[i], inR = right[i];
    counter += 1.0f;
    if (counter >= L) counter = 0.0f;
    if (counter == 0.0f) {
      segment += 1.0f;
      if (segment >= 2.0f) segment = 0.0f;
    }
    smooth = b * (smoothIn + segment) + a * smooth2;
    // The tiny offset keeps the decaying state out of the denormal range.
    smooth2 = smooth1 + 1e-16f;
    smooth1 = smooth;
    smoothIn = segment + 1e-16f;
    const bool first = segment == 0.0f;
    const float A = first ? counter : 0.0f, B = first ? 0.0f : counter;
    // Writes land inside the tables: the counter stays below L, which stays below the size.
    const auto wA = static_cast<unsigned long>(A), wB = static_cast<unsigned long>(B);
    // At count c the playing table gives what was recorded 2c samples ago: with L = 1000, count 1
    // reads index 999 and count 999 reads index 1.
    const float l1 = left1.getValue(L - A);
    if (wB < size) left1.values[wB] = first ? 0.0f : inL;
    const float l2 = left2.getValue(L - B);
    if (wA < size) left2.values[wA] = first ? inL : 0.0f;
    const float r1 = right1.getValue(L - A);
    if (wB < size) right1.values[wB] = first ? 0.0f : inR;
    const float r2 = right2.getValue(L - B);
    if (wA < size) right2.values[wA] = first ? inR : 0.0f;
    const float rl = l1 + smooth * (l2 - l1);
    const float rr = r1 + smooth * (r2 - r1);
    const float trigger = counter == fadeTrigger ? 1.0f : 0.0f;
    // With L above 32 the dip starts at window 1 on the trigger sample, is deepest at 16 (gain
    // 0.5) and ends on the segment's last sample, where latched takes the trigger's 0 and so arms
    // the next dip.
    if (window == 0) {
      if (trigger != latched) window = 1;
    } else if (++window >= kFadeWindow) {
      latched = trigger;
      window = 0;
    }
    const float g = 1.0f - shape[window % kFadeWindow] / 32.0f;
    left[i] = inL * drygain + rl * g * wetgain;
    right[i] = inR * drygain + rr * g * wetgain;
  }
}
