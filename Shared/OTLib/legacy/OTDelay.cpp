/*
 * Holds the arithmetic of two feedback delays and a pitch shifter, which run over pairs of
 * circular sample lines. In the delays a parameter is stored, turned into a target length in
 * samples, and reached by a jump or by running the read head at a speed other than 1. clock()
 * measures the distance between the heads and corrects that speed, and the block routines read the
 * taps, write input plus feedback, then move both heads. The two delays share the templates below,
 * which rely on equal member names. The pitch shifter has no feedback and instead crossfades two
 * moving taps.
 */
#include "OTLib/legacy/OTDelay.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTBsmallfilter.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

constexpr const char* kDelayNames[] = {"Delay", "Feedback", "Width", "Cutoff", "Level"};

// Lines on a 16-byte boundary, zeroed; null when memory runs out.
float* allocLine(unsigned int size)
{
  // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is rounded
  // up: 5 floats are 20 bytes and become 32. A size of 0 still asks for 16 bytes, which keeps null
  // as the sign of failure.
  const std::size_t bytes = (sizeof(float) * size + 15) & ~static_cast<std::size_t>(15);
  auto* line = static_cast<float*>(std::aligned_alloc(16, bytes > 0 ? bytes : 16));
  if (line != nullptr) std::memset(line, 0, sizeof(float) * size);
  return line;
}

void freeLine(float* line) { std::free(line); }

// The context's samples for four beats.
unsigned int fourBeats(const OTSystemInfo& info)
{
  // A beat of 22050 samples gives 88200. The upper bound keeps the later conversions to int in
  // range.
  return static_cast<unsigned int>(otlegacy::clampedTrunc(info.samplesPerBeatD * 4.0, 0, 1 << 28));
}

// Cutoff value to filter coefficient; a coefficient beyond 1 would make the filter unstable.
void setCutoff(OTBsmallfilter* filter, float v)
{
  // The fourth power spreads the low coefficients over most of the control's travel: 0.5 gives
  // 0.0625. A value whose power exceeds 1, or a NaN, leaves the old coefficient in place.
  const float f = v * v * v * v;
  if (filter != nullptr && f <= 1.0f) filter->f = f;
}

void clearFilter(OTBsmallfilter* filter)
{
  if (filter == nullptr) return;
  filter->low = filter->high = filter->band = filter->spare = 0.0;
  // The coefficient goes to 0 along with the state and stays there until setCutoff runs again.
  filter->f = 0.0;
}

// Linear read at a fractional position inside 0 .. capacity.
inline float fractionalRead(const float* line, float pos, unsigned int capacity)
{
  // The caller must have wrapped pos, since a negative float has no defined conversion to
  // unsigned. Position 10.25 mixes 0.75 of sample 10 with 0.25 of sample 11, and the last sample's
  // neighbour is sample 0.
  const unsigned int i = static_cast<unsigned int>(pos);
  const float f = pos - static_cast<float>(i);
  unsigned int j = i + 1;
  if (j >= capacity) j = 0;
  return line[j] * f + line[i] * (1.0f - f);
}

// Brings a read position into 0 .. capacity, whichever side it left on.
inline float wrapPosition(float pos, unsigned int capacity)
{
  const float c = static_cast<float>(capacity);
  if (pos >= c || pos < 0.0f) {
    // The floor takes out whole lengths in one step, however far the head has gone: -3 in a line
    // of 100 has floor -1 and becomes 97.
    pos -= std::floor(pos / c) * c;
    if (!(pos >= 0.0f && pos < c)) pos = 0.0f;  // NaN or rounding at the edge
  }
  return pos;
}

// The read speed that makes the head drift from distance d to the target over about a tick.
float driftSpeed(unsigned int d, unsigned int target, int controlRate, bool squareWhenFar)
{
  // The distance changes by 1 - s per sample, so a constant s closes the gap in target +
  // controlRateI samples. With d 1000, target 1500 and controlRateI 100, s is 1100 / 1600 = 0.6875
  // and the distance grows by 0.3125 per sample. The added rate also keeps a target of 0 from
  // dividing by zero.
  const float s = static_cast<float>(d + static_cast<unsigned int>(controlRate)) /
                  static_cast<float>(target + static_cast<unsigned int>(controlRate));
  // Here s is below 1, so squaring slows the head further and a long stretch completes sooner:
  // 0.6875 becomes about 0.47.
  if (squareWhenFar && target > d + static_cast<unsigned int>(controlRate)) return s * s;
  return s;
}

unsigned int headDistance(unsigned int write, float read, unsigned int capacity)
{
  // The head may sit ahead of the writer in memory while trailing it in time: write 10 and read 90
  // in a line of 100 give -80, which wraps to 20. The fraction is dropped, so lengths are compared
  // in whole samples.
  float d = static_cast<float>(write) - read;
  if (d < 0.0f) d = otlegacy::wrapPosition(d, static_cast<float>(capacity));
  return static_cast<unsigned int>(otlegacy::clampedTrunc(d, 0, static_cast<int>(capacity)));
}

// The two delays share their heads, lines and filters under the same member names.
template <typename Delay>
void buildLines(Delay& d, unsigned int size)
{
  // Nothing here throws. A failed allocation leaves a null pointer and state 1, and the block
  // routines test the pointers before they touch a line.
  d.filterL = new (std::nothrow) OTBsmallfilter(1, 0.11f, *d.info);
  d.filterR = new (std::nothrow) OTBsmallfilter(1, 0.11f, *d.info);
  d.lineL = allocLine(size);
  d.lineR = allocLine(size);
  if (d.filterL == nullptr || d.filterR == nullptr || d.lineL == nullptr || d.lineR == nullptr) d.state = 1;
  otlegacy::registerPair(d, d.lineL, d.lineR, sizeof(float) * size);
}

template <typename Delay>
void releaseLines(Delay& d)
{
  // Unregistering comes first, while the pointers still name live memory.
  otlegacy::unregisterPair(d, d.lineL, d.lineR);
  freeLine(d.lineL);
  freeLine(d.lineR);
  delete d.filterR;
  delete d.filterL;
}

// Silence, target 0, heads together, feedback 0.5 and no width.
template <typename Delay>
void resetHeads(Delay& d)
{
  // With both heads at 0 and a target of 0 the measured distance equals the target, so clock()
  // leaves the speed at 1 until a length is set. The stored parameter values are not touched.
  d.targetLength = 0;
  d.writeIndex = 0;
  d.width = 0.0f;
  d.widthInv = 1.0f;
  d.feedback = 0.5f;
  d.readPos = 0.0f;
  d.speed = 1.0f;
  clearFilter(d.filterL);
  clearFilter(d.filterR);
  if (d.lineL != nullptr) std::memset(d.lineL, 0, sizeof(float) * d.capacity);
  if (d.lineR != nullptr) std::memset(d.lineR, 0, sizeof(float) * d.capacity);
}

// The read head exactly target samples behind the writer.
template <typename Delay>
void placeHead(Delay& d)
{
  // The writer can stand at capacity between two samples, hence the modulo. Adding one length is
  // enough because targets stay below capacity: write 100, target 300 and capacity 1000 put the
  // head at 800.
  int pos = static_cast<int>(d.writeIndex % d.capacity) - static_cast<int>(d.targetLength);
  if (pos < 0) pos += static_cast<int>(d.capacity);
  d.readPos = static_cast<float>(pos);
}

// A new length: a jump without the glide flag, else a speed that drifts the head toward it.
template <typename Delay>
void applyLength(Delay& d, unsigned int target)
{
  // Stored before the branch because placeHead reads it.
  d.targetLength = target;
  if (!d.glide) {
    placeHead(d);
    d.speed = 1.0f;
  } else {
    // No squaring at this point; the next clock() recomputes the speed with it.
    d.speed = driftSpeed(headDistance(d.writeIndex, d.readPos, d.capacity), target, d.info->controlRateI, false);
  }
}

template <typename Delay>
void setWidth(Delay& d, float value)
{
  // The two weights sum to 1: width 0 keeps each echo on its own side, 0.5 gives both sides the
  // same mix, and 1 swaps them.
  d.width = value;
  d.widthInv = 1.0f - value;
}

}  // namespace

// ---------------------------------------------------------------- converttonotes

void converttonotes(float note, char* out)
{
  static constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int n = otlegacy::clampedTrunc(note, -1000000, 1000000);
  const int pc = n % 12;
  // The remainder takes the sign of n, so negative notes end here, except multiples of 12, whose
  // remainder is 0.
  if (pc < 0) {
    otlegacy::copyName(out, "err");
    return;
  }
  const int rel = n - 24;
  // Integer division truncates toward zero, so the negative side is rounded down by hand: note 60
  // gives C3, and note 23 has rel -1 and gives B-1 rather than B0.
  const int octave = rel >= 0 ? rel / 12 : -((-rel + 11) / 12);
  otlegacy::text32(out, "%s%d", kNames[pc], octave);
}

// ---------------------------------------------------------------- OTDelay

OTDelay::OTDelay(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  otlegacy::setNames(*this, "Delay", kDelayNames, kNumParams);
  glide = 1;
  capacity = allocatedSize = fourBeats(info);
  buildLines(*this, allocatedSize);
  mode = kFree;
  // The capacity was just taken from the same tempo, so onBPMChange returns early and this amounts
  // to a reset.
  onSRATEChange();
  setCutoff(filterL, 0.0f);
  setCutoff(filterR, 0.0f);
  reset();
  // Added last, once the lines and filters a tempo change works on have been set up.
  otlegacy::addListener(*this);
}

OTDelay::~OTDelay()
{
  // Removed before the lines are freed, so that no tempo change arrives for released memory.
  otlegacy::removeListener(*this);
  releaseLines(*this);
}

bool OTDelay::ready() const
{
  // Interpolation needs two points, and a capacity beyond the allocation would index past the
  // lines.
  return lineL != nullptr && lineR != nullptr && filterL != nullptr && filterR != nullptr && capacity >= 2 &&
         capacity <= allocatedSize;
}

void OTDelay::onBPMChange()
{
  const unsigned int next = fourBeats(*info);
  if (next == capacity) return;
  // Lines only grow. A shorter four beats uses the front of the existing memory, and a later
  // return to the old tempo needs no allocation.
  if (next > allocatedSize) {
    // Both new lines are obtained before either old one is released, so a failure can be backed
    // out of.
    float* newL = allocLine(next);
    float* newR = allocLine(next);
    if (newL == nullptr || newR == nullptr) {
      // Keep playing on the old lines at their old length.
      freeLine(newL);
      freeLine(newR);
      state = 1;
      return;
    }
    otlegacy::unregisterPair(*this, lineL, lineR);
    freeLine(lineL);
    freeLine(lineR);
    lineL = newL;
    lineR = newR;
    allocatedSize = next;
    otlegacy::registerPair(*this, lineL, lineR, sizeof(float) * next);
  }
  // The capacity must change before Delay is applied again, because setsize scales and clamps
  // against it.
  capacity = next;
  setParameter(kDelay, values[kDelay]);
  // After a shrink the heads may lie beyond the new end.
  wrapHeads();
}

void OTDelay::onSRATEChange()
{
  onBPMChange();
  reset();
}

void OTDelay::wrapHeads()
{
  // A tempo that yields no samples gives capacity 0, which the modulo cannot take.
  if (capacity == 0) return;
  writeIndex %= capacity;
  readPos = wrapPosition(readPos, capacity);
}

void OTDelay::setsize(float v)
{
  if (capacity < 2) return;
  // One less than the capacity, because a distance of a full line wraps to 0.
  const int longest = static_cast<int>(capacity) - 1;
  unsigned int target = targetLength;
  switch (mode) {
    case kFree: {
      const int t = otlegacy::clampedTrunc(static_cast<float>(capacity - 1) * v, 0, longest);
      // Free lengths stop at 128 samples, or at the longest length if the line is shorter than
      // that. With capacity 88200, 0.5 gives 44099 and 0 gives 128.
      target = static_cast<unsigned int>(t < 128 ? (128 < longest ? 128 : longest) : t);
      applyLength(*this, target);
      break;
    }
    case kNote: {
      const float x = v * 126.0f + 36.5f;
      const int k = otlegacy::clampedTrunc(x, 0, OTSystemInfo::kNumNotes - 1);
      const OTValueStep& e = info->noteFrequencies[k];
      const float freq = e.value + (x - static_cast<float>(k)) * e.step;
      // The length is one period of the note, cut to whole samples: 441 Hz at a rate of 44100
      // gives 100.
      target = static_cast<unsigned int>(otlegacy::clampedTrunc(info->sampleRate / freq, 1, longest));
      applyLength(*this, target);
      break;
    }
    case kSynced: {
      speed = 1.0f;
      const int k = otlegacy::clampedTrunc(v * 14.0f + 0.5f, 0, 14);
      // Each pair of steps shares a power of two and the odd step is dotted: k 0 is 1/32 beat, k 1
      // is 3/64, k 13 is 3 beats and k 14 is 4. Four beats fill the whole line, so the clamp below
      // takes one sample off.
      const int e = static_cast<int>((static_cast<float>(k) + 0.5f) / 2.0f);
      float beats = static_cast<float>(1 << e) / 32.0f;
      if (k & 1) beats *= 1.5f;
      target = static_cast<unsigned int>(otlegacy::clampedTrunc(beats * info->samplesPerBeat, 0, longest));
      // Must run before placeHead, since stretching starts from the old read position. It rewrites
      // the echo in the line so that the jump lands on the same material at the new length.
      if (target != targetLength && glide) resample(targetLength, target);
      targetLength = target;
      placeHead(*this);
      break;
    }
    default: break;
  }
}

void OTDelay::resample(unsigned int oldTarget, unsigned int newTarget)
{
  if (newTarget == 0 || !ready()) return;
  // Old samples advanced per new sample: going from 1000 to 2000 gives 0.5, so each old sample is
  // copied about twice. The copy takes the nearest lower sample without interpolation.
  const float r = static_cast<float>(oldTarget) / static_cast<float>(newTarget);
  const int cap = static_cast<int>(capacity);
  const int w = static_cast<int>(writeIndex % capacity);
  // The second modulo is for negative indexes, as % keeps the sign: -3 in a line of 100 becomes
  // 97.
  auto wrapIndex = [cap](int i) { return ((i % cap) + cap) % cap; };
  if (newTarget > oldTarget) {
    // The old echo stretched: oldest first, so no source is overwritten before it is read.
    const float from = wrapPosition(readPos, capacity);
    for (unsigned int j = 0; j < newTarget; ++j) {
      // With the writer at 2000, old length 1000 and new length 2000, the first pass copies 1000
      // to 0 and the last copies 1999 onto itself. The destination stays at or behind its source.
      const int dest = wrapIndex(w - static_cast<int>(newTarget) + static_cast<int>(j));
      const int src = static_cast<int>(wrapPosition(from + static_cast<float>(j) * r, capacity));
      lineL[dest] = lineL[src];
      lineR[dest] = lineR[src];
    }
  } else {
    // The old echo compressed: newest first.
    for (unsigned int j = 0; j < newTarget; ++j) {
      const int dest = wrapIndex(w - 1 - static_cast<int>(j));
      // The half sample makes truncation pick the newest sample first. With r = 2, pass 0 copies w
      // - 1 onto itself and pass 1 copies w - 3 to w - 2, so later sources are older than anything
      // yet written.
      const float at = static_cast<float>(w) - 0.5f - static_cast<float>(j) * r;
      const int src = static_cast<int>(wrapPosition(at, capacity));
      lineL[dest] = lineL[src];
      lineR[dest] = lineR[src];
    }
  }
}

void OTDelay::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  switch (index) {
    case kDelay: setsize(value); break;
    // At full value the loop gain is 0.98, so repeats still die away.
    case kFeedback: feedback = value * 0.98f; break;
    case kWidth: setWidth(*this, value); break;
    case kCutoff:
      setCutoff(filterL, value);
      setCutoff(filterR, value);
      break;
    default: break;
  }
}

void OTDelay::setAttribute(int index, int value)
{
  if (index == 0) {
    // The length is not recomputed here; it follows the new mode from the next Delay or tempo
    // change.
    mode = value;
    if (value == kSynced) speed = 1.0f;
  } else if (index == -1) {
    glide = value;
  } else if (mode == kSynced) {
    speed = 1.0f;
  }
}

void OTDelay::reset() { resetHeads(*this); }

int OTDelay::prepare()
{
  if (ready()) {
    const unsigned int n = targetLength < capacity ? targetLength : capacity;
    // The read head starts at 0 and the writer targetLength ahead, so clearing just that stretch
    // gives silence until the first new input comes round.
    std::memset(lineL, 0, sizeof(float) * n);
    std::memset(lineR, 0, sizeof(float) * n);
  }
  readPos = 0.0f;
  speed = 1.0f;
  writeIndex = targetLength;
  return 1;
}

void OTDelay::clock()
{
  if (capacity == 0) return;
  const unsigned int d = headDistance(writeIndex, readPos, capacity);
  if (d == targetLength) return;
  // Taken afresh from the remaining distance on each tick, so the speed nears 1 as the gap closes:
  // distance 1010, target 1000 and controlRateI 100 give 1110 / 1100.
  speed = driftSpeed(d, targetLength, info->controlRateI, true);
}

template <bool Wet>
void OTDelay::run(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || !ready()) return;
  for (int s = 0; s < n; ++s) {
    // The heads are wrapped before use because the previous sample's advance, or a smaller
    // capacity, may have left them past the end.
    readPos = wrapPosition(readPos, capacity);
    if (writeIndex >= capacity) writeIndex %= capacity;
    // Both taps are read before the write below, so at distance 0 they return what was written one
    // full line ago.
    const float tapL = fractionalRead(lineL, readPos, capacity);
    const float tapR = fractionalRead(lineR, readPos, capacity);
    const float inL = left[s];
    const float inR = right[s];
    if (Wet) {
      // The wet form returns the echo alone, with neither the filters nor the gains.
      lineL[writeIndex] = inL + tapL * feedback;
      lineR[writeIndex] = inR + tapR * feedback;
      left[s] = width * tapR + widthInv * tapL;
      right[s] = width * tapL + widthInv * tapR;
    } else {
      // The filter shapes only the echo that is heard; the feedback below takes the raw tap, so
      // repeats do not darken from pass to pass.
      const float wL = static_cast<float>(filterL->process(tapL)) * wetgain;
      const float wR = static_cast<float>(filterR->process(tapR)) * wetgain;
      // The tiny constant keeps the decaying loop out of the denormal range, where float
      // arithmetic can be very slow.
      lineL[writeIndex] = inL + 1e-10f + tapL * feedback;
      lineR[writeIndex] = inR + 1e-10f + tapR * feedback;
      left[s] = inL * drygain + width * wR + widthInv * wL;
      right[s] = inR * drygain + width * wL + widthInv * wR;
    }
    ++writeIndex;
    readPos += speed;
  }
}

void OTDelay::blockprocess(float* left, float* right, int n) { run<false>(left, right, n); }
void OTDelay::blockprocessWet(float* left, float* right, int n) { run<true>(left, right, n); }
void OTDelay::getParameterValueString(unsigned int index, float value, char* out)
{
  if (index == kDelay && mode == kNote) {
    converttonotes(value * 126.0f + 0.5f, out);
  } else if (index == kDelay && mode == kSynced) {
    // Rounded exactly as in setsize, so the text names the step in use.
    otlegacy::copyName(out, otlegacy::kSyncedTexts[otlegacy::clampedTrunc(value * 14.0f + 0.5f, 0, 14)]);
  } else if (index < kNumParams) {
    otlegacy::text32(out, "%3.2f %%", static_cast<double>(value * 100.0f));
  }
}

// Values 0 to 1 times 126 give the notes 0 to 126, which is 127 steps.
float OTDelay::getNumSteps(unsigned int index) const { return index == kDelay && mode == kNote ? 127.0f : 0.0f; }

// ---------------------------------------------------------------- OTTonalDelay

OTTonalDelay::OTTonalDelay(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  otlegacy::setNames(*this, "Delay", kDelayNames, kNumParams);
  glide = 1;
  // The size is a constant, so neither tempo nor sample rate calls for new lines.
  capacity = kCapacity;
  buildLines(*this, kCapacity);
  width = 0.0f;
  levelTarget = 1.0f;
  setCutoff(filterL, 0.0f);
  setCutoff(filterR, 0.0f);
  reset();
}

OTTonalDelay::~OTTonalDelay() { releaseLines(*this); }

void OTTonalDelay::onSRATEChange() { reset(); }

void OTTonalDelay::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  switch (index) {
    case kDelay: {
      // Rounds to a whole note, and the bounds keep m + 36 inside the table: 0.5 gives 63.5, so m
      // is 63 and the entry is 99.
      const int m = otlegacy::clampedTrunc(value * 126.0f + 0.5f, -36, OTSystemInfo::kNumNotes - 37);
      const float freq = info->noteFrequencies[m + 36].value;
      // High rates would ask more than the line holds for the lowest notes.
      applyLength(*this, static_cast<unsigned int>(
                             otlegacy::clampedTrunc(info->sampleRate / freq, 1, static_cast<int>(capacity) - 1)));
      break;
    }
    case kFeedback: feedback = value * 0.97f; break;
    case kWidth: setWidth(*this, value); break;
    case kCutoff:
      setCutoff(filterL, value);
      setCutoff(filterR, value);
      break;
    // Only the target moves; clock() turns it into a per-sample step.
    case kLevel: levelTarget = value; break;
    default: break;
  }
}

void OTTonalDelay::setAttribute(int index, int value)
{
  if (index == -1) glide = value;
}

void OTTonalDelay::reset()
{
  resetHeads(*this);
  // The wet gain restarts at 0 and climbs to its target from the next clock(), while the dry level
  // restarts at 1.
  currentWet = 0.0f;
  wetStep = 0.0f;
  currentLevel = 1.0f;
  levelStep = 0.0f;
}

int OTTonalDelay::prepare()
{
  if (lineL != nullptr) std::memset(lineL, 0, sizeof(float) * capacity);
  if (lineR != nullptr) std::memset(lineR, 0, sizeof(float) * capacity);
  readPos = 0.0f;
  speed = 1.0f;
  writeIndex = targetLength;
  return 1;
}

void OTTonalDelay::setdrywet(float x) { if (usableUnitValue(x)) wetgain = x; }

void OTTonalDelay::clock()
{
  // Each step covers the whole gap in 1 / controlPeriod samples: a gap of 1 with period 0.01 takes
  // 100 samples. The step is constant between ticks, so clock() must come on time or the gain runs
  // past its target.
  wetStep = (wetgain - currentWet) * info->controlPeriod;
  // Snapping makes the gain exactly equal to its target, which the exact comparisons in
  // blockprocess depend on.
  if (wetStep > -1e-7f && wetStep < 1e-7f) {
    wetStep = 0.0f;
    currentWet = wetgain;
  }
  levelStep = (levelTarget - currentLevel) * info->controlPeriod;
  if (levelStep > -1e-7f && levelStep < 1e-7f) {
    levelStep = 0.0f;
    currentLevel = levelTarget;
  }
  const unsigned int d = headDistance(writeIndex, readPos, capacity);
  if (d != targetLength) speed = driftSpeed(d, targetLength, info->controlRateI, true);
}

void OTTonalDelay::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || lineL == nullptr || lineR == nullptr || filterL == nullptr || filterR == nullptr) return;
  // With no wet signal and unity level the block is left as it is. The heads stand still, the line
  // keeps its content and the soft clipping at the end is skipped.
  if (currentWet == 0.0f && wetStep == 0.0f && currentLevel == 1.0f && levelStep == 0.0f) return;
  for (int s = 0; s < n; ++s) {
    currentWet += wetStep;
    currentLevel += levelStep;
    readPos = wrapPosition(readPos, capacity);
    if (writeIndex >= capacity) writeIndex %= capacity;
    const float tapL = fractionalRead(lineL, readPos, capacity);
    const float tapR = fractionalRead(lineR, readPos, capacity);
    const float inL = left[s];
    const float inR = right[s];
    // The wet gain sits inside the loop: feedback 0.8 at wet 0.5 repeats at 0.4. The tap is scaled
    // again on the way out, so a first echo under a steady gain carries the gain squared.
    lineL[writeIndex] = (tapL * feedback + inL) * currentWet;
    lineR[writeIndex] = (tapR * feedback + inR) * currentWet;
    ++writeIndex;
    const float wL = static_cast<float>(filterL->process(tapL)) * currentWet;
    const float wR = static_cast<float>(filterR->process(tapR)) * currentWet;
    left[s] = inL * currentLevel + width * wR + widthInv * wL;
    right[s] = inR * currentLevel + width * wL + widthInv * wR;
    readPos += speed;
  }
  for (float* channel : {left, right}) {
    for (int s = 0; s < n; ++s) {
      float x = channel[s];
      // Soft clipping: small signals pass nearly unchanged, 1 becomes 0.75 and 2 becomes 1. The
      // curve is flat at 2, so the clamp joins it without a corner and finite output stays within
      // -1 to 1.
      x = x > 2.0f ? 2.0f : (x < -2.0f ? -2.0f : x);
      channel[s] = x * (1.0f - std::fabs(x) * 0.25f);
    }
  }
}

void OTTonalDelay::getParameterValueString(unsigned int index, float value, char* out)
{
  if (index == kDelay) {
    converttonotes(value * 126.0f + 0.5f, out);
  } else if (index < kLevel) {
    otlegacy::text32(out, "%3.2f %%", static_cast<double>(value * 100.0f));
  }
}

float OTTonalDelay::getNumSteps(unsigned int index) const { return index == kDelay ? 127.0f : 0.0f; }

// ---------------------------------------------------------------- OTPitcher

OTPitcher::OTPitcher(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  otlegacy::copyName(paramnames[kPitch], "Pitch");
  reset();
  // The speed follows the stored Pitch value until Pitch is first set.
  speed = speedFor(values[kPitch]);
  otlegacy::registerPair(*this, lineL, lineR, sizeof(lineL));
}

OTPitcher::~OTPitcher()
{
  otlegacy::unregisterPair(*this, lineL, lineR);
}

void OTPitcher::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  if (index == kPitch) speed = speedFor(value);
}

void OTPitcher::reset()
{
  std::memset(lineL, 0, sizeof(lineL));
  std::memset(lineR, 0, sizeof(lineR));
  window = 512;
  position = 0.0f;
  writeIndex = 512;
}

void OTPitcher::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  // Masking wraps an index only if kLineLength is a power of two. It handles negative indexes as
  // well: for a length of 1024, -3 becomes 1021.
  constexpr int kMask = kLineLength - 1;
  const float w = static_cast<float>(window);
  const float invW = 1.0f / w;
  for (int s = 0; s < n; ++s) {
    // Between wraps each tap travels 1 + speed samples along the line per output sample, and this
    // is what shifts the pitch.
    position += speed;
    if (!(position >= 0.0f && position < w)) {  // NaN too: it would reach the int conversion below
      position -= std::floor(position * invW) * w;
      if (!(position >= 0.0f && position < w)) position = 0.0f;
    }
    const float inL = left[s];
    const float inR = right[s];
    lineL[writeIndex] = inL;
    lineR[writeIndex] = inR;
    if (writeIndex >= kLineLength) {
      lineL[0] = inL;
      lineR[0] = inR;
      writeIndex = 0;
    } else {
      ++writeIndex;
    }
    const int whole = static_cast<int>(position);
    const float f = position - static_cast<float>(whole);
    // Tap A trails the writer by window - position and tap B by one window more. When position
    // wraps, A takes over at the delay B has just reached, so the jump is not heard as a break.
    // The line must hold two windows.
    const int i = whole - window + writeIndex;
    const int a0 = i & kMask;
    const int a1 = (i + 1) & kMask;
    const int b0 = (i - window) & kMask;
    // Not masked: b0 can be the last masked index, and b1 then reads the extra entry at
    // kLineLength that the write above fills.
    const int b1 = b0 + 1;
    const float x = position * invW;
    // Square roots keep the sum of the squared gains at 1: a quarter of the way through, B has 0.5
    // and A about 0.87. Each tap is silent at the moment it jumps. The tests keep rounding from
    // passing a negative number to sqrt.
    const float gB = x > 0.0f ? std::sqrt(x) : 0.0f;
    const float gA = (1.0f - x) > 0.0f ? std::sqrt(1.0f - x) : 0.0f;
    const float aL = lineL[a0] + (lineL[a1] - lineL[a0]) * f;
    const float aR = lineR[a0] + (lineR[a1] - lineR[a0]) * f;
    const float bL = lineL[b0] + (lineL[b1] - lineL[b0]) * f;
    const float bR = lineR[b0] + (lineR[b1] - lineR[b0]) * f;
    left[s] = (bL * gB + aL * gA) * wetgain + inL * drygain;
    right[s] = (bR * gB + aR * gA) * wetgain + inR * drygain;
  }
}

void OTPitcher::getParameterValueString(unsigned int index, float value, char* out)
{
  // Shown as -12 to 12, with 0.5 reading 0.00.
  if (index == kPitch) otlegacy::text32(out, "%2.2f", static_cast<double>(value * 24.0f - 12.0f));
}
