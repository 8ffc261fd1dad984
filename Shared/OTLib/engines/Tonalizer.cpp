/*
 * Runs each channel through a feedback delay line whose length is the period of a chosen note, so
 * the input rings at that pitch. clock turns the note settings, or the note the detector found,
 * into target periods; blockprocessWet follows them sample by sample, reads the line, limits the
 * result and writes it back with new input. The shared fade decides how much input enters: at 0
 * the line is fed normally, at 1 it only recirculates. onBPMChange sizes the lines and prepare
 * must clear them before playing.
 */
#include "OTLib/engines/Tonalizer.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTScales.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTWaveTables.h"

namespace {

// Scale rows of the note modes 7 .. 23.
constexpr int kScaleRows[] = {1, 9, 10, 11, 12, 14, 8, 29, 30, 33, 16, 27, 21, 20, 24, 23, 28};
// Modes below this are plain intervals; from here on, the mode minus this value picks the entry of
// kScaleRows.
constexpr int kFirstScaleMode = 7;

const char* const kIntervalModeNames[] = {"Chromatic", "Whole", "3rd", "4rd", "5th", "7th", "Octave"};
const char* const kRootNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H"};

}  // namespace

void getNoteNameString(char* out, float note) {
  static const char* const kFormats[12] = {"C%d", "C#%d", "D%d", "D#%d", "E%d", "F%d",
                                           "F#%d", "G%d", "G#%d", "A%d", "A#%d", "B%d"};
  // Notes beyond the int range have no name.
  if (!(note > -2147483520.0f && note < 2147483520.0f)) {
    std::snprintf(out, 32, "Err");
    return;
  }
  // The cast drops the fraction, so 60.9 is named like 60: remainder 0 and (60 - 24) / 12 = 3 give
  // "C3". A negative note that is no multiple of 12 leaves a negative remainder and ends as "Err".
  const int k = static_cast<int>(note);
  const int c = k - 12 * (k / 12);
  if (c >= 0 && c < 12)
    std::snprintf(out, 32, kFormats[c], (k - 24) / 12);
  else
    std::snprintf(out, 32, "Err");
}

OTTonalizer::OTTonalizer(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list), detector(info) {
  // Set before onSRATEChange below, which leads to the first resize of both lines.
  lineL.alignedFlag = lineR.alignedFlag = true;
  writeName(name, "Tonalizer");
  const char* const names[kNumParams] = {"Note Left", "Note Right", "Feedback", "Hold"};
  for (unsigned int i = 0; i < numParams && i < kNumParams; ++i) writeName(paramnames[i], names[i]);
  reset();
  onSRATEChange();
  setParameter(kNoteLeft, 0.0f);
  setParameter(kNoteRight, 0.0f);
  setParameter(kFeedback, 0.85f);
  setParameter(kHold, 0.25f);
  detector.selectMode = 2;
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTTonalizer::~OTTonalizer() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

void OTTonalizer::onBPMChange() {
  const float bar = 4.0f * info->samplesPerBeat;
  // One bar is the longest delay the lines can hold. The minimum of 1 keeps the modulo in readLine
  // from dividing by zero.
  const unsigned int length = bar >= 1.0f ? static_cast<unsigned int>(bar) : 1u;
  // A line that cannot grow keeps its old length, so nothing reads or writes past it.
  const bool grownL = lineL.resize(length);
  const bool grownR = lineR.resize(length);
  if (grownL && grownR)
    lineLen = length;
  else
    lineLen = static_cast<unsigned int>(std::min({lineL.capacity, lineR.capacity, static_cast<std::uint64_t>(length)}));
}

void OTTonalizer::onSRATEChange() {
  limiterL.setSampleRate(info->sampleRateI);
  limiterR.setSampleRate(info->sampleRateI);
  detector.followRate(*info);
  onBPMChange();
}

void OTTonalizer::setParameter(unsigned int index, float value) {
  if (index >= kNumParams) return;
  OTEffect::setParameter(index, value);
  // Maps the knob to a loop gain of 0.5..1, so the default 0.85 becomes 0.925.
  if (index == kFeedback) feedback.setTarget(static_cast<double>(value * 0.5f + 0.5f));
}

void OTTonalizer::setAttribute(int index, int value) {
  switch (index) {
    case kAttrLeftMode:
      noteModeL.store(std::clamp(value, 0, kNumNoteModes - 1), std::memory_order_relaxed);
      break;
    case kAttrRightMode:
      noteModeR.store(std::clamp(value, 0, kNumNoteModes - 1), std::memory_order_relaxed);
      break;
    case kAttrPolarity:
      polarity.store(std::clamp(value, 0, 1), std::memory_order_relaxed);
      break;
    case kAttrHoldMode: {
      const int mode = std::clamp(value, 0, 2);
      holdMode.store(mode, std::memory_order_relaxed);
      // The fourth parameter serves two purposes, so its name follows the mode: a hold or sweep
      // control, or the root of the scale.
      if (numParams > kHold) writeName(paramnames[kHold], mode == kRootnote ? "Rootnote" : "Hold");
      break;
    }
    default:
      break;
  }
}

int OTTonalizer::getAttribute(int index) const {
  switch (index) {
    case kAttrLeftMode:
      return noteModeL.load(std::memory_order_relaxed);
    case kAttrRightMode:
      return noteModeR.load(std::memory_order_relaxed);
    case kAttrPolarity:
      return polarity.load(std::memory_order_relaxed);
    case kAttrHoldMode:
      return holdMode.load(std::memory_order_relaxed);
    default:
      return 0;
  }
}

void OTTonalizer::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrLeftMode:
    case kAttrRightMode:
      // The order must match the mode numbers: seven intervals at 0..6, the seventeen scales at
      // 7..23, then Auto.
      out.insert(out.end(), std::begin(kIntervalModeNames), std::end(kIntervalModeNames));
      for (int row : kScaleRows) out.emplace_back(scaleNames[row]);
      out.emplace_back("Auto");
      break;
    case kAttrPolarity:
      out.emplace_back("Normal");
      out.emplace_back("Inverse");
      break;
    case kAttrHoldMode:
      out.emplace_back("Flat");
      out.emplace_back("Sweep");
      out.emplace_back("Rootnote");
      break;
    default:
      break;
  }
}

int OTTonalizer::root() const {
  if (holdMode.load(std::memory_order_relaxed) != kRootnote) return 0;
  // Factor 11.9 keeps a full knob at 11, the last semitone; 0.5 gives 5. The text for Hold uses
  // the same formula, and the two must stay alike for the shown root to be the one heard.
  return std::clamp(static_cast<int>(11.9f * values[kHold]), 0, 11);
}

int OTTonalizer::noteOf(float v, int mode) const {
  // The product is cut to a whole number of steps before it is scaled, so the note moves in that
  // interval from 24 up. In mode 1 a value of 0.5 gives 24 + 2 * 18 = 60; in mode 4 it gives 24 +
  // 5 * 6 = 54.
  switch (mode) {
    case 0:
      return static_cast<int>(60.0f * v + 24.0f);
    case 1:
      return 24 + 2 * static_cast<int>(36.0f * v);
    case 2:
      return 24 + 3 * static_cast<int>(24.0f * v);
    case 3:
      return 24 + 4 * static_cast<int>(24.0f * v);
    case 4:
      return 24 + 5 * static_cast<int>(12.0f * v);
    case 5:
      return 24 + 7 * static_cast<int>(12.0f * v);
    case 6:
      return 24 + 12 * static_cast<int>(6.0f * v);
    default:
      break;
  }
  if (mode < kFirstScaleMode || mode >= kAutoMode) return 0;
  const int* row = scales[kScaleRows[mode - kFirstScaleMode]];
  const int m = static_cast<int>(60.0f * v) + 24;
  const int c = ((m % 12) + 12) % 12;
  int d = 0;
  // Snaps down to the last scale degree not above c, which needs rows in ascending order. A value
  // of 0.5 gives m = 54 and c = 6; in a row starting 0, 2, 4, 5, 7 that finds 5 and returns 53.
  // Callers add the root afterwards, so the scale moves with it.
  for (int i = 0; i < kScaleRowLength && row[i] <= c; ++i) d = row[i];
  return m - c + d;
}

float OTTonalizer::getNote(float value, int mode) const {
  if (mode == kAutoMode) return 0.0f;
  if (mode == 0) return 60.0f * value + 24.0f + static_cast<float>(root());
  return static_cast<float>(noteOf(value, mode) + root());
}

float OTTonalizer::getFreq(float value, int mode) const {
  const int note = mode == kAutoMode ? detector.note : noteOf(value, mode);
  // The result is a period in samples, not a frequency: at 44100 Hz a note of 441 Hz gives 100. It
  // is used directly as the delay of the line.
  return info->sampleRate / info->noteFrequencyAt(static_cast<float>(note + root() + 36));
}

void OTTonalizer::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kNoteLeft:
    case kNoteRight:
      getNoteNameString(out, getNote(value, (index == kNoteLeft ? noteModeL : noteModeR).load(std::memory_order_relaxed)));
      break;
    case kFeedback:
      std::snprintf(out, 32, "%3.2f", value * 100.0f);
      break;
    case kHold:
      if (holdMode.load(std::memory_order_relaxed) == kRootnote) {
        const int r = std::clamp(static_cast<int>(value * 11.9f), 0, 11);
        std::snprintf(out, 32, "%s", kRootNames[r]);
      } else {
        std::snprintf(out, 32, "%s", value > 0.5f ? "Hold" : "Off");
      }
      break;
    default:
      break;
  }
}

int OTTonalizer::prepare() {
  feedback.prepare();
  writePos = 0;
  // Clears the whole capacity rather than lineLen, since older audio may lie beyond the length in
  // use.
  if (lineL.data != nullptr) std::memset(lineL.data, 0, lineL.capacity * sizeof(float));
  if (lineR.data != nullptr) std::memset(lineR.data, 0, lineR.capacity * sizeof(float));
  // Sets the periods directly, so playing starts on the chosen notes instead of gliding to them.
  periodL.reset(getFreq(values[kNoteLeft], noteModeL.load(std::memory_order_relaxed)));
  periodR.reset(getFreq(values[kNoteRight], noteModeR.load(std::memory_order_relaxed)));
  // Starting at 1 with a falling step lets the input into the empty lines gradually, over 64
  // samples at a rate ratio of 1.
  fade = 1.0f;
  fadeStep = -(1.0f / 64.0f) / info->rateRatio;
  sweepPhase = 0.0f;
  detector.reset();
  return 1;
}

void OTTonalizer::clock() {
  const double r = info->controlPeriod;
  feedback.clock(r);
  struct Channel {
    OTValueRampD& ramp;
    float value;
    int mode;
  };
  for (const Channel& ch : {Channel{periodL, values[kNoteLeft], noteModeL.load(std::memory_order_relaxed)},
                            Channel{periodR, values[kNoteRight], noteModeR.load(std::memory_order_relaxed)}}) {
    float p = getFreq(ch.value, ch.mode);
    if (ch.mode != 0) {
      // Quantised and tracked notes glide by a tenth of the remaining distance per tick.
      const float c = static_cast<float>(ch.ramp.value());
      // From a period of 100 towards 200 the first target is 110 and, once that is reached, the
      // next is 119. Mode 0 skips this and hands the full change to the ramp.
      p = c + (p - c) * 0.1f;
    }
    ch.ramp.setTarget(p);
  }
  periodL.clock(r);
  periodR.clock(r);
  fadeStep = -(1.0f / 64.0f) / info->rateRatio;
  // A positive step moves the line into hold and a negative one releases it. In Rootnote mode the
  // knob selects a pitch, so it must not trigger a hold.
  if (holdMode.load(std::memory_order_relaxed) != kRootnote && values[kHold] > 0.5f) fadeStep = -fadeStep;
}

// Interpolated read `delay` samples behind the write position, wrapped into the line.
float OTTonalizer::readLine(const float* line, float delay) const {
  const long long N = lineLen;
  long long i = delay >= 0.0f && delay < 1e9f ? static_cast<long long>(delay) : 0;
  const float f = delay - static_cast<float>(i);
  // With writePos 10, a delay of 100.25 and N = 1000, a is -90 and wraps to 910; b is the older
  // neighbour 909, and the result is three quarters of the first plus one quarter of the second.
  long long a = (static_cast<long long>(writePos) - i) % N;
  if (a < 0) a += N;
  const long long b = a <= 0 ? N - 1 : a - 1;
  return line[a] + (line[b] - line[a]) * f;
}

void OTTonalizer::blockprocessWet(float* left, float* right, int n) {
  const int modeL = noteModeL.load(std::memory_order_relaxed);
  const int modeR = noteModeR.load(std::memory_order_relaxed);
  // Has to run before the loop, which replaces the input in left with the output. The note found
  // reaches the periods through the next clock.
  if (modeL == kAutoMode || modeR == kAutoMode) detector.analyse(left, n);
  if (n < 1) return;
  float* lineDataL = lineL.data;
  float* lineDataR = lineR.data;
  if (lineLen == 0 || lineDataL == nullptr || lineDataR == nullptr) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return;
  }
  const bool inverse = polarity.load(std::memory_order_relaxed) == 1;
  const bool sweep = holdMode.load(std::memory_order_relaxed) == kSweep;
  const std::uint64_t capacity = std::min(lineL.capacity, lineR.capacity);
  for (int i = 0; i < n; ++i) {
    const float dR = static_cast<float>(periodR.next());
    const float dL = static_cast<float>(periodL.next());
    const float fb = static_cast<float>(feedback.next());
    // Negative feedback flips the sign on each trip round the line, which puts the resonances
    // halfway between those of positive feedback, with the lowest an octave down.
    const float s = inverse ? -fb : fb;
    float yL = readLine(lineDataL, dL);
    float yR = readLine(lineDataR, dR);
    // The limiter sits inside the loop: its output is both heard and written back, so it holds the
    // level down even at a feedback near 1.
    yL = limiterL.process(yL);
    yR = limiterR.process(yR);
    fade = std::min(fade + fadeStep, 1.0f);
    if (fade < 0.0f) {
      fade = 0.0f;
      // While the line is not held this is set again on every sample, so each sweep starts from
      // the same phase.
      sweepPhase = 0.5f;
    }
    const float uL = yL * s + left[i];
    const float uR = yR * s + right[i];
    // After a shorter tempo the write position may stand past the used length until it
    // wraps; the capacity never shrinks, so the write still lands inside the block.
    if (writePos < capacity) {
      // At fade 0 this stores input plus feedback; at 1 it stores yL itself, so neither new input
      // nor the feedback gain and its sign has an effect and the held sound does not decay through
      // them.
      lineDataL[writePos] = uL + (yL - uL) * fade;
      lineDataR[writePos] = uR + (yR - uR) * fade;
    }
    float g = 1.0f;
    if (sweep && fade >= 1.0f) {
      // The sweep period is a beat halved shift times. Holding needs a knob above 0.5, so shift
      // runs from 2 to 5, a quarter to a thirty-second of a beat: 22050 samples per beat at full
      // knob give 689.
      const int shift = std::clamp(static_cast<int>(values[kHold] * 5.5f), 0, 30);
      const int P = std::max(static_cast<int>(info->samplesPerBeat) >> shift, 1);
      sweepPhase += 1.0f / static_cast<float>(P);
      if (sweepPhase > 1.0f) sweepPhase -= 1.0f;
      const float x = sweepPhase * 1024.0f;
      const int j = static_cast<int>(x);
      const int w = ((j + 768) % kWaveTableLength + kWaveTableLength) % kWaveTableLength;
      const float wave = audiotable[eTableSine][w] + (x - static_cast<float>(j)) * audiotablestep[eTableSine][w];
      // Since fade is 1 here, this comes to 0.5 * wave + 0.5, so a wave from -1 to 1 moves the
      // gain between 0 and 1.
      g = 1.0f + (0.5f * wave + 0.5f - 1.0f) * fade;
    }
    // Lowers the output as feedback makes the line ring louder: a gain of 1 at feedback 0.5, down
    // to 0.5 at feedback 1.
    const float out = (1.5f - fb) * g;
    left[i] = yL * out;
    right[i] = yR * out;
    ++writePos;
    if (writePos >= lineLen) writePos = 0;
  }
}
