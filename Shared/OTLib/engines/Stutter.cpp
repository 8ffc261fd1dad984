/*
 * Gates the live input into slices with a shaped envelope and lowers one side in alternate slices;
 * no audio is stored or repeated. blockprocessWet chooses between two paths. processSlices counts
 * samples and carries slice position, rhythm step and a 1/32-beat tick count from block to block,
 * so prepare() has to set these first. processSongPosition works out slot and phase from the song
 * position for each sample and keeps only the smoothed gains. Both take their envelope from
 * getShapeVal and their shape and pan from the ramps that clock() updates.
 */
#include "OTLib/engines/Stutter.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

const char* const kStutterTimeModeNames[] = {"Sync", "SyncT", "Free", "Sync X", "Sync TP", "Sync PPQ"};
const char* const kRhythmNames[] = {"Normal", "Rhythm 1", "Shuffle", "Swing Soft", "Swing Hard"};

// Slice factors of the swing rhythms: {long slice, short slice}.
struct SwingFactors {
  float longFactor;
  float shortFactor;
};
// Each pair adds up to 2, so a long and a short slice together last as long as two plain ones and
// the beat is kept.
SwingFactors swingFactors(int rhythm) {
  switch (rhythm) {
    case OTStutter::kShuffle: return {1.5f, 0.5f};
    case OTStutter::kSwingSoft: return {1.2f, 0.8f};
    case OTStutter::kSwingHard: return {1.3333334f, 0.6666667f};
    default: return {1.0f, 1.0f};
  }
}

bool isSwing(int rhythm) {
  return rhythm == OTStutter::kShuffle || rhythm == OTStutter::kSwingSoft || rhythm == OTStutter::kSwingHard;
}

// In the song-position mode the first half of an even "Rhythm 1" slot and the tail of an odd
// "Shuffle" slot reach only a tenth of the envelope.
constexpr double kHalfSlotFactor = 0.2;

// Gate of a slice: the slice minus 128 samples scaled by the decay, plus 128.
uint32_t gateFor(float sliceLength, float decayFactor) {
  // A slice of 10000 samples with a factor of 0.15 gets a gate of 1608. Below 128 samples the gate
  // exceeds the slice: 100 samples give 123.
  const float g = std::trunc((sliceLength - 128.0f) * decayFactor + 128.0f);
  // The lower limit of 1 keeps the reciprocal in startGate finite; NaN fails the comparison and
  // ends up there too. The upper limit keeps the cast in range.
  return g >= 1.0f ? (g < 4.0e9f ? static_cast<uint32_t>(g) : 4000000000u) : 1u;
}

}  // namespace

OTStutter::OTStutter(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList()),
      shapeRamp(static_cast<double>(1e-8f)),
      panRamp(static_cast<double>(1e-8f)) {
  writeName(name, "Stutter");
  if (numParams == kNumParams) {
    writeName(paramnames[kSize], "Size");
    writeName(paramnames[kDecay], "Decay");
    writeName(paramnames[kShape], "Shape");
    writeName(paramnames[kPan], "Pan");
  }
  setParameter(kSize, 0.5f);
  setParameter(kDecay, 1.0f);
  setParameter(kShape, 0.0f);
  setParameter(kPan, 0.3f);
  // Reads tempo and rate from the context whenever it needs them, so it takes no listener slot.
}

OTStutter::~OTStutter() = default;

float OTStutter::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float v) const {
  return OTTimeMode::stutterSamples(mode, context, v);
}

const char* OTStutter::getTextForSyncMode(unsigned int mode, float v) const {
  return OTTimeMode::stutterText(mode, v);
}

// x is the phase within the gate and s blends through four curves: a fall at 0, a half sine at
// 1/3, a plateau at 2/3 and a rise at 1. Steep ends take 5 % of the gate, so the curves start and
// finish at 0. With s = 1/6 and x = 0.25, the fall 0.789 and the sine 0.707 meet halfway at 0.748.
float OTStutter::getShapeVal(float x, double s) {
  const double d = (1.0f - x > 0.95f) ? 20.0f * x : (1.0f - x) * 1.05263f;
  const double sine = std::sin(3.14159265358979323846 * static_cast<double>(x));
  const double plateau = x < 0.05f ? 20.0f * x : (x <= 0.95f ? 1.0f : (0.95f - x) * 20.0f + 1.0f);
  const double rise = x <= 0.95f ? x * 1.05263f : (0.95f - x) * 20.0f + 1.0f;
  double e;
  if (s < 1.0 / 3.0)
    e = d + (sine - d) * 3.0 * s;
  else if (s < 2.0 / 3.0)
    e = sine + (plateau - sine) * 3.0 * (s - 0.3333);
  else
    e = plateau + (rise - plateau) * 3.0 * (s - 0.6666);
  return static_cast<float>(e);
}

void OTStutter::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  OTEffect::setParameter(index, value);
  switch (index) {
    // Maps to 0.15 .. 1, so even the lowest setting leaves part of each slice audible.
    case kDecay: decayFactor = unit(value) * 0.85f + 0.15f; break;
    case kShape: shapeRamp.setTarget(static_cast<double>(unit(value))); break;
    // The ramp holds the gain of the lowered side: 0 leaves both sides equal, 0.3 gives 0.7 and 1
    // silences that side.
    case kPan: panRamp.setTarget(1.0 - static_cast<double>(unit(value))); break;
    default: break;  // Size is read at slice boundaries
  }
}

void OTStutter::setAttribute(int index, int value) {
  if (index == kAttrTimeMode) {
    timeMode.store(std::clamp(value, 0, kNumTimeModes - 1), std::memory_order_relaxed);
    setParameter(kSize, values[kSize]);
  } else if (index == kAttrRhythm) {
    rhythm.store(std::clamp(value, 0, kNumRhythms - 1), std::memory_order_relaxed);
  }
}

int OTStutter::getAttribute(int index) const {
  if (index == kAttrTimeMode) return timeMode.load(std::memory_order_relaxed);
  if (index == kAttrRhythm) return rhythm.load(std::memory_order_relaxed);
  return 0;
}

void OTStutter::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == kAttrTimeMode) out.assign(std::begin(kStutterTimeModeNames), std::end(kStutterTimeModeNames));
  if (index == kAttrRhythm) out.assign(std::begin(kRhythmNames), std::end(kRhythmNames));
}

void OTStutter::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kSize:
      std::snprintf(out, 32, "%s",
                    getTextForSyncMode(static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), value));
      break;
    case kDecay:
    case kShape:
    case kPan:
      std::snprintf(out, 32, "%3.2f", value * 100.0f);
      break;
    default:
      OTEffect::getParameterValueString(index, value, out);
      break;
  }
}

float OTStutter::currentLength() const {
  return getSamplesForSyncMode(static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), *info,
                               unit(values[kSize]));
}

// Reads rhythmStep as processSlices leaves it. In "Rhythm 1" step 0 is the full slice and the
// others are halves; in the swing rhythms step 1 is the long slice and step 0 the short one.
float OTStutter::rhythmLength(float base) const {
  const int r = rhythm.load(std::memory_order_relaxed);
  if (r == kRhythm1) return rhythmStep != 0 ? base * 0.5f : base;
  if (isSwing(r)) {
    if (rhythmStep == 0) return base * swingFactors(r).shortFactor;
    if (rhythmStep == 1) return base * swingFactors(r).longFactor;
  }
  return base;
}

// Must follow every new slice start, after sliceLength is final. The reciprocal turns the sample
// counter into the 0 .. 1 phase of the envelope.
void OTStutter::startGate() {
  gateLength = gateFor(sliceLength, decayFactor);
  gateReciprocal = 1.0f / static_cast<float>(gateLength);
}

int OTStutter::prepare() {
  slicePos = 0.0f;
  gateCounter = 0;
  panSide = false;
  rhythmStep = 1;
  // baseLength stays free of the rhythm factor, because slice ends compare it with the current
  // length to notice a change of size or tempo.
  baseLength = sliceLength = currentLength();
  switch (rhythm.load(std::memory_order_relaxed)) {
    case kRhythm1: sliceLength *= 0.5f; break;
    case kShuffle:
    case kSwingSoft:
    case kSwingHard: sliceLength *= swingFactors(rhythm.load(std::memory_order_relaxed)).longFactor; break;
    default: break;
  }
  startGate();
  shapeRamp.prepare();
  panRamp.prepare();
  tickPhase = 0.0;
  tickCount = 0;
  songGainL = songGainR = 1.0f;
  return 1;
}

void OTStutter::clock() {
  const double reciprocal = static_cast<double>(info->controlPeriod);
  shapeRamp.clock(reciprocal);
  panRamp.clock(reciprocal);
}

void OTStutter::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  if (timeMode.load(std::memory_order_relaxed) == kSyncPPQ)
    processSongPosition(left, right, n);
  else
    processSlices(left, right, n);
}

void OTStutter::gateSample(float& left, float& right, uint32_t counter) {
  const float x = static_cast<float>(counter) * gateReciprocal;
  const float e = getShapeVal(x, shapeRamp.next());
  const float p = static_cast<float>(panRamp.next());
  if (panSide) {
    left *= p * e;
    right *= e;
  } else {
    left *= e;
    right *= p * e;
  }
}

// Keeps the remainder, since a tick is rarely a whole number of samples: 22050 samples per beat
// make it 689.0625.
void OTStutter::advanceTick(float tickLength) {
  tickPhase += 1.0;
  if (tickPhase >= tickLength) {
    ++tickCount;
    tickPhase -= tickLength;
  }
}

void OTStutter::processSlices(float* left, float* right, int n) {
  const float spb = info->samplesPerBeat;
  const float tickLength = spb / 32.0f;

  // A block wholly inside the gate and the slice needs no per-sample tests. A slice shorter
  // than its gate (below 128 samples) must still end on time, or its gate would run out and
  // drop samples depending on the host's block sizes.
  if (static_cast<uint64_t>(gateCounter) + static_cast<uint64_t>(n) < gateLength &&
      slicePos + static_cast<float>(n) < sliceLength) {
    // The + 1 matches the slow path below, which counts before it shapes, so both give the same
    // envelope whatever the block size.
    for (int i = 0; i < n; ++i) gateSample(left[i], right[i], gateCounter + static_cast<uint32_t>(i) + 1);
    gateCounter += static_cast<uint32_t>(n);
    slicePos += static_cast<float>(n);
    tickPhase += n;
    // A loop rather than a single test, because one block can span several ticks.
    while (tickPhase >= tickLength) {
      ++tickCount;
      tickPhase -= tickLength;
    }
    return;
  }

  const int mode = timeMode.load(std::memory_order_relaxed);
  const int r = rhythm.load(std::memory_order_relaxed);
  for (int i = 0; i < n; ++i) {
    ++gateCounter;
    if (gateCounter < gateLength) {
      gateSample(left[i], right[i], gateCounter);
    } else {
      left[i] = right[i] = 0.0f;
      // Once the gate has closed, the slice end follows the size setting at once, as only silence
      // is left. "Sync X" keeps the length until the slice has ended.
      if (mode != kSyncX) sliceLength = rhythmLength(currentLength());
    }
    advanceTick(tickLength);

    slicePos += 1.0f;
    if (sliceLength > slicePos) continue;

    // Slice end.
    gateCounter = 0;
    // Carries the overshoot into the next slice, so fractional lengths do not drift.
    slicePos -= sliceLength;
    panSide = !panSide;
    const float newLength = currentLength();
    if (newLength != baseLength) {
      bool apply = true;
      if (mode == kSyncX) {
        if (newLength < baseLength) {
          apply = !(isSwing(r) && rhythmStep == 0);
        } else {
          // The grid in 1/32-beat ticks that a length spans twice; dividing last keeps whole
          // values whole (a float 32 / spb would make 32 ticks 31).
          const double q = std::trunc(64.0 * static_cast<double>(newLength) / static_cast<double>(spb));
          // A new length of half a beat gives q = 32, so it is adopted only when the tick count is
          // a multiple of 32, once per beat. The first test avoids a modulo by zero, the second an
          // overflowing cast.
          apply = q < 1.0 || (q < 4294967296.0 && tickCount % static_cast<uint32_t>(q) == 0);
        }
      }
      if (apply) {
        baseLength = newLength;
        slicePos = static_cast<float>(tickPhase);  // slices restart on the 1/32-beat grid
        // The step logic below moves on from here, so a restarted "Rhythm 1" opens with its full
        // slice and a swing with its long one.
        rhythmStep = r == kRhythm1 ? 2 : 0;
      }
    }
    // Starts from the plain length again, so that rhythm factors do not pile up from slice to
    // slice.
    sliceLength = baseLength;
    if (r == kRhythm1) {
      // The steps run 0, 1, 2, which gives a full slice and two halves: with a base of 8000 that
      // is 8000, 4000, 4000.
      if (rhythmStep > 1) {
        rhythmStep = 0;
      } else {
        ++rhythmStep;
        sliceLength *= 0.5f;
      }
    } else if (isSwing(r)) {
      rhythmStep = rhythmStep == 0 ? 1 : 0;
      sliceLength *= rhythmStep == 1 ? swingFactors(r).longFactor : swingFactors(r).shortFactor;
    }
    startGate();
    shapeRamp.prepare();
  }
}

void OTStutter::processSongPosition(float* left, float* right, int n) {
  const float spb = info->samplesPerBeat;
  const double slotLength = std::trunc(
      OTTimeMode::syncedSamples(getSyncListHalfTo128StraightWithTP(), *info, unit(values[kSize])));
  // The negated test also catches NaN; without a usable slot the output is silent.
  if (!(slotLength >= 1.0)) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return;
  }
  const int r = rhythm.load(std::memory_order_relaxed);
  // A factor of 1 keeps the gate open for the whole slot; 0.15 gives 4.4, which closes it after
  // about 23 %.
  const double gateScale = (1.0 - decayFactor) * 4.0 + 1.0;
  // The position counts beats, so this is slots per beat. With 22050 samples per beat and slots of
  // 11025 it is 2, and position 3.25 lies halfway through slot 6.
  const double slotsPerSample = static_cast<double>(spb) / slotLength;
  // Our own copy: the context's position is only read, and advanced by the plug-in itself.
  double position = info->songPosition;
  if (!std::isfinite(position)) position = 0.0;
  for (int k = 0; k < n; ++k) {
    double t = position * slotsPerSample;
    // Replaces NaN and values so large that a double has hardly any fraction left for the phase.
    if (!(std::fabs(t) < 1.0e15)) t = 0.0;
    const double slot = std::trunc(t);
    double x = t - slot;
    bool odd = std::fmod(slot, 2.0) != 0.0;
    switch (r) {
      case kRhythm1:
        if (!odd) x = x < 0.5 ? x * kHalfSlotFactor : (x - 0.5) * kHalfSlotFactor;
        break;
      case kShuffle:
        if (!odd) {
          // The long slice covers the even slot and the first half of the odd one, 1.5 slots as in
          // swingFactors. Its phase runs to 0.666 here and on to 0.999 there, where clearing odd
          // keeps the pan on the same side. The other swings do the same with 1.2 and 1.3333
          // slots.
          x *= 0.666;
        } else if (x < 0.5) {
          x = x * 0.666 + 0.666;
          odd = false;
        } else {
          x = (x - 0.5) * kHalfSlotFactor;
        }
        break;
      case kSwingSoft:
        if (!odd) {
          x *= 0.83;
        } else if (x < 0.2) {
          x = x * 0.85 + 0.83;
          odd = false;
        } else {
          x = (x - 0.2) * 1.25;
        }
        break;
      case kSwingHard:
        if (!odd) {
          x *= 0.75;
        } else if (x < 0.3333) {
          x = x * 0.75 + 0.75;
          odd = false;
        } else {
          x = (x - 0.333333) * 1.5;
        }
        break;
      default:
        break;
    }
    const double g = x * gateScale;
    float e = 0.0f;
    if (g <= 1.0) e = getShapeVal(static_cast<float>(g), shapeRamp.next());
    const float p = static_cast<float>(panRamp.next());
    const float leftFactor = odd ? p : 1.0f;
    const float rightFactor = odd ? 1.0f : p;
    // Smooths the jumps at gate and slot edges: after a drop to 0 about 35 % of the gain is left
    // 10 samples later.
    songGainL = 0.9f * songGainL + 0.1f * leftFactor * e;
    songGainR = 0.9f * songGainR + 0.1f * rightFactor * e;
    left[k] *= songGainL;
    right[k] *= songGainR;
    position += 1.0 / static_cast<double>(spb);
  }
}
