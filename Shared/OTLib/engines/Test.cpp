/*
 * Alternates between listening and looping, switched by playing. While listening, each block goes
 * to the analyser; once a period is found, capture copies audio from the analyser's ring into the
 * loop, and play overwrites the following blocks until countdown falls below 0. The block that
 * captures is not overwritten, so the loop is first heard in the next one. blockprocessWet and
 * blockprocessWet2 share this state but differ in the analyser call, the loop length and the
 * meaning of the parameters.
 */
#include "OTLib/engines/Test.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

// Samples of a 0..1 value times 44100, plus an offset, at least 0.
int samplesOf(float v, int offset) { return static_cast<int>(44100.0f * unit(v)) + offset; }

}  // namespace

OTTest::OTTest(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list) {
  writeName(name, "test");
  const char* const names[kNumParams] = {"Delay", "Pattern", "Amount", "Decay"};
  if (numParams == kNumParams)
    for (unsigned int i = 0; i < kNumParams; ++i) writeName(paramnames[i], names[i]);
  reset();
  onBPMChange();
  setParameter(kDelay, 0.75f);
  setParameter(kPattern, 0.5f);
  setParameter(kAmount, 0.5f);
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
  const double c = std::pow(0.01, static_cast<double>(199.99998f / info.sampleRate));
  for (float& e : envelopeCoefficients) e = static_cast<float>(c);
  window.table = triwindow;
}

OTTest::~OTTest() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

void OTTest::onBPMChange() {
  const float beats = std::trunc(info->samplesPerBeat * 16.0f);
  const unsigned long n = beats > 0.0f ? static_cast<unsigned long>(beats) : 0ul;
  lineL.resize(n + 1);
  lineR.resize(n + 1);
}

void OTTest::setParameter(unsigned int index, float value) {
  if (index < numParams) values[index] = value;
}

void OTTest::setAttribute(int index, int value) {
  switch (index) {
    case 0: timeMode = std::clamp(value, 0, 2); break;
    case 1: fade = value > 0; break;
    case 2: nullDelay = value > 0; break;
    case 3: tap = std::clamp(value, 0, 2); break;
    default: break;
  }
}

int OTTest::getAttribute(int index) const {
  switch (index) {
    case 0: return timeMode;
    case 1: return fade;
    case 2: return nullDelay;
    case 3: return tap;
    default: return 0;
  }
}

void OTTest::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    // Options are appended, so texts already in the vector stay in front of them.
    case 0: out.insert(out.end(), {"Sync", "SyncT", "Free"}); break;
    case 1: out.insert(out.end(), {"Off", "Fade"}); break;
    case 2: out.insert(out.end(), {"Off", "NullDelay"}); break;
    case 3: out.insert(out.end(), {"Off", "2nd", "3rd"}); break;
    default: break;
  }
}

uint64_t OTTest::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& info, float value) {
  return OTTimeMode::testSamples(mode, info, value);
}

const char* OTTest::getTextForSyncMode(unsigned int mode, float value) const {
  return OTTimeMode::testText(mode, *info, value);
}

void OTTest::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kDelay:
      std::snprintf(out, 32, "%s", getTextForSyncMode(static_cast<unsigned int>(timeMode), value));
      break;
    case kPattern:
      // Adding 0.5 before the cast rounds to the nearest step, while Fade shows the fraction: 0.4
      // reads "6.50" with Fade and "6" without.
      if (fade)
        std::snprintf(out, 32, "%2.2f  ", 15.0f * value + 0.5f);
      else
        std::snprintf(out, 32, "%d  ", static_cast<int>(15.0f * value + 0.5f));
      break;
    case kAmount:
      std::snprintf(out, 32, "%3.2f %%", 100.0f * value);
      break;
    case kDecay:
      std::snprintf(out, 32, "%d", static_cast<int>(9.5f * values[kDecay]));
      break;
    default:
      break;
  }
}

int OTTest::prepare() {
  position = 0.0f;
  // Returns to listening. The old loop samples can stay, because play runs only after a capture
  // has replaced them.
  playing = 0;
  countdown = 44100;
  return 1;
}

float OTTest::speed() const {
  // 0.5 at 0, 1 at one half, 2 at 1.
  const float v = values[kPattern];
  // Both branches give 1 at one half, so the speed has no jump there; 0.25 gives 0.75 and 0.75
  // gives 1.5.
  return v <= 0.5f ? 0.5f + v : 2.0f * v;
}

// Copies count samples of the ring from start into the loop, never more than either holds.
void OTTest::capture(int start, int count) {
  const int ring = analyser.ringLength;
  count = std::clamp(count, 0, std::min(ring, kLoopLength));
  // The second modulo brings a negative start into the ring: -10 in a ring of 1000 becomes 990.
  // The ring length must be above 0.
  start = ((start % ring) + ring) % ring;
  for (int k = 0; k < count; ++k) {
    const int p = (start + k) % ring;
    loopL[k] = analyser.left[p];
    loopR[k] = analyser.right[p];
  }
  loopLength = count;
}

// Plays the loop at `step` per sample with a fade-out over its last `fadeOut` samples (and a
// fade-in over the first 44); at the end the length is multiplied by the repeat factor, so
// Delay below 1 leaves silence for the rest of the block.
void OTTest::play(float* left, float* right, int n, float step, int fadeOut, bool fadeIn) {
  // The cast leaves only two results for a Delay within 0..1: 1 repeats the loop, and anything
  // lower gives 0 and ends it after one pass.
  const int repeat = static_cast<int>(0.5f * values[kDelay] + 0.5f);
  const float fadeLength = static_cast<float>(fadeOut);
  for (int s = 0; s < n; ++s) {
    if (loopLength < 1) {
      left[s] = right[s] = 0.0f;
      continue;
    }
    const int i = std::min(static_cast<int>(position), loopLength - 1);
    int j = i + 1;
    if (j >= loopLength) j = 0;
    const float frac = position - static_cast<float>(i);
    float g = 1.0f;
    // With a loop of 1000 and a fade of 44, the gain starts to fall after 956 and is 1/44 at index
    // 999.
    if (position > static_cast<float>(loopLength - fadeOut))
      g = 1.0f - static_cast<float>(i - (loopLength - fadeOut)) / fadeLength;
    if (fadeIn && position < 44.0f) g *= position / 44.0f;
    left[s] = (loopL[i] + frac * (loopL[j] - loopL[i])) * g;
    right[s] = (loopR[i] + frac * (loopR[j] - loopR[i])) * g;
    position += step;
    if (position >= static_cast<float>(loopLength)) {
      position = 0.0f;
      loopLength *= repeat;
      // A finished loop clears the countdown, so the caller's subtraction makes it negative and
      // listening resumes with the next block.
      if (loopLength < 60) countdown = 0;
    }
  }
}

void OTTest::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  // The analyser is fed during playback too, before play overwrites the buffers, so its ring
  // follows the input and not the loop.
  analyser.process2(left, right, n);
  if (!playing) {
    if (!analyser.found) return;
    playing = 1;
    // The capture runs from the period's start for Amount; one longer than the ring (Amount
    // above about one half) takes the whole ring rather than wrapping to a short remainder.
    capture(analyser.periodStart, std::min(samplesOf(values[kAmount], 100), analyser.ringLength));
    position = 0.0f;
    // Counts from the capturing block on. Decay 0.5 gives 22050 samples, so with blocks of 512 the
    // capture is followed by 43 blocks of playback; Decay 0 ends before any is heard.
    countdown = samplesOf(values[kDecay], 0);
  } else {
    play(left, right, n, speed(), 44, true);
  }
  countdown -= n;
  if (countdown < 0) playing = 0;
}

void OTTest::blockprocessWet2(float* left, float* right, int n) {
  if (n < 1) return;
  analyser.process(left, right, n);
  if (!playing) {
    if (!analyser.found) return;
    playing = 1;
    const int ring = analyser.ringLength;
    const int start = analyser.periodStart, end = analyser.periodEnd;
    // A period that crosses the ring's end is unwrapped: start 900 and end 100 in a ring of 1000
    // give 200 samples.
    capture(start, end >= start ? end - start : end + ring - start);
    position = 0.0f;
    countdown = samplesOf(values[kAmount], 0);
  } else {
    // Here Pattern gives speeds from 0.5 to 1.5, and Amount has already set the playing time
    // instead of the loop length.
    play(left, right, n, values[kPattern] + 0.5f, 30, false);
  }
  countdown -= n;
  if (countdown < 0) playing = 0;
}
