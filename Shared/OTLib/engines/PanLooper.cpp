/*
 * Records up to about one bar of input after prepare() and replays its beginning as a chain of
 * segments. In blockprocessWet() a block is recorded first, then the first segment passes through
 * with waiting set, and from then on each output sample is read at readPos, faded, gated and
 * panned. A segment ends when segmentPos reaches segmentLength or, in SyncX, when advance128()
 * reports a grid boundary; startSegment() then rewinds the reader and lets patternStep() choose
 * length, gate and side. prepare() must come before processing, as it resets the positions and
 * counters all of this relies on.
 */
#include "OTLib/engines/PanLooper.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSync.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

const char* const kPanLooperTimeModeNames[] = {"Sync", "Sync TP", "Free", "SyncX"};
const char* const kPanLooperPitchModeNames[] = {"Free", "Tone"};
const char* const kPanLooperPatternNames[] = {"Off",      "2nd",     "3rd Off",    "3rd On",
                                     "Rhythm 1", "Shuffle", "Swing Soft", "Swing Hard"};
// Note values of the time-mode-3 grid, shortest first.
const char* const syncies[] = {"1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2"};

// Cuts to whole samples and saturates instead of overflowing. The negated comparison also sends
// NaN to 0.
uint32_t wholeSamples(double samples) {
  if (!(samples > 0.0)) return 0;
  return samples < 4294967295.0 ? static_cast<uint32_t>(samples) : 4294967295u;
}

// Index 0..6 of a grid note value: Size 1 the shortest, Size 0 the longest.
int gridIndex(float size) { return static_cast<int>((1.0f - unit(size)) * 6.0f + 0.5f); }

}  // namespace

OTPanLooper::OTPanLooper(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList()),
      ampRamp(static_cast<double>(1e-8f)),
      panRamp(static_cast<double>(1e-8f)) {
  // The buffers need their memory manager before onSRATEChange() below, which resizes them.
  bufL.memoryManager = bufR.memoryManager = memManager;
  writeName(name, "PanLooper");
  if (numParams == kNumParams) {
    writeName(paramnames[kSize], "Size");
    writeName(paramnames[kPan], "Pan");
    writeName(paramnames[kPitch], "Pitch");
    writeName(paramnames[kAmp], "Amp");
  }
  onSRATEChange();
  setParameter(kSize, 0.5f);
  setParameter(kPan, 0.5f);
  setParameter(kPitch, 0.5f);
  setParameter(kAmp, 1.0f);
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
  timeMode.store(kSyncTP, std::memory_order_relaxed);
  tone.store(false, std::memory_order_relaxed);
  pattern.store(kOff, std::memory_order_relaxed);
  fixedLength = 0;
  gridUnit = 1;
}

OTPanLooper::~OTPanLooper() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

void OTPanLooper::onBPMChange() {
  // Four beats make the bar: at 48 kHz and 120 BPM a beat is 24000 samples, the bar 96000, each
  // buffer 96001 and a 128th note 750.
  const float bar = std::trunc(4.0f * info->samplesPerBeat);
  const uint64_t wanted = bar > 0.0f ? static_cast<uint64_t>(bar) : 0;
  // A buffer that cannot grow keeps its old size; only what both hold is recorded and played.
  bufL.resize(wanted + 1);
  bufR.resize(wanted + 1);
  const uint64_t held = std::min(bufL.size, bufR.size);
  bufferLength = static_cast<uint32_t>(std::min<uint64_t>(wanted, held > 0 ? held - 1 : 0));
  length128 = info->samplesPerBeatD / 32.0;
}

void OTPanLooper::onSRATEChange() { onBPMChange(); }

void OTPanLooper::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  OTEffect::setParameter(index, value);
  if (index == kPan) panRamp.setTarget(static_cast<double>(unit(value)));
  // Only the ramp's target moves here; the sample loop fetches the gain value by value.
  if (index == kAmp) ampRamp.setTarget(static_cast<double>(unit(value)));
  // Size is read at each segment start, Pitch per sample ("Free") or per segment ("Tone").
}

void OTPanLooper::setAttribute(int index, int value) {
  switch (index) {
    case kAttrTimeMode:
      timeMode.store(std::clamp(value, 0, kNumTimeModes - 1), std::memory_order_relaxed);
      break;
    case kAttrPitchMode:
      tone.store(value > 0, std::memory_order_relaxed);
      break;
    case kAttrPattern:
      pattern.store(std::clamp(value, 0, kNumPatterns - 1), std::memory_order_relaxed);
      // Opens the gate at once. The old pattern may have left it closed, and patterns such as Off
      // never write it, so the replay would stay silent.
      gate.store(1.0f, std::memory_order_relaxed);
      break;
    case 1:
      break;
    default:
      return;
  }
  // Attribute numbers match the parameter they modify (time mode with Size, pitch mode with
  // Pitch), so the same index applies the stored value again. Attribute 1 has no setting of its
  // own but still gets here.
  setParameter(static_cast<unsigned int>(index), values[index]);
}

int OTPanLooper::getAttribute(int index) const {
  switch (index) {
    case kAttrTimeMode: return timeMode.load(std::memory_order_relaxed);
    case kAttrPitchMode: return tone.load(std::memory_order_relaxed) ? 1 : 0;
    case kAttrPattern: return pattern.load(std::memory_order_relaxed);
    default: return 0;
  }
}

void OTPanLooper::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrTimeMode: out.assign(std::begin(kPanLooperTimeModeNames), std::end(kPanLooperTimeModeNames)); break;
    case kAttrPitchMode: out.assign(std::begin(kPanLooperPitchModeNames), std::end(kPanLooperPitchModeNames)); break;
    case kAttrPattern: out.assign(std::begin(kPanLooperPatternNames), std::end(kPanLooperPatternNames)); break;
    default: break;
  }
}

void OTPanLooper::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kSize: {
      const int mode = timeMode.load(std::memory_order_relaxed);
      const char* text = mode == kSyncX ? syncies[std::clamp(gridIndex(value), 0, 6)]
                                        : getTextForSyncModeWendro(static_cast<unsigned int>(mode), value);
      std::snprintf(out, 32, "%s", text);
      break;
    }
    case kPan:
      std::snprintf(out, 32, "%3.2f", value * 100.0f);
      break;
    case kPitch:
      // Tone shows the whole semitone that is played, cut toward zero as in wholeSemitoneRatio():
      // 0.6 is 4.8 semitones and prints 4, while Free prints 4.80.
      if (tone.load(std::memory_order_relaxed))
        std::snprintf(out, 32, "%d", static_cast<int>(unit(value) * 48.0f - 24.0f));
      else
        std::snprintf(out, 32, "%3.2f", value * 48.0f - 24.0f);
      break;
    case kAmp:
      std::snprintf(out, 32, "%3.2f ", value * 100.0f);
      break;
    default:
      OTEffect::getParameterValueString(index, value, out);
      break;
  }
}

// The grid unit is the power of two of 128th notes that the Size text names, from one 128th
// ("1/128") up to 64 ("1/2"), the same values the straight "Sync" mode plays.
uint32_t OTPanLooper::gridUnitFor(float size) const { return 1u << std::clamp(gridIndex(size), 0, 6); }

// With 750 samples per 128th note and a grid unit of 8 this gives 6000 samples, a sixteenth note.
uint32_t OTPanLooper::gridLength() const { return wholeSamples(length128 * gridUnit); }

uint32_t OTPanLooper::baseLength() const {
  const int mode = timeMode.load(std::memory_order_relaxed);
  // A length set by the owner replaces Size, except in SyncX, where the boundaries come from the
  // grid.
  if (fixedLength != 0 && mode != kSyncX) return fixedLength;
  const float size = unit(values[kSize]);
  switch (mode) {
    case kSync: return wholeSamples(OTTimeMode::syncedSamples(getSyncListSmallHalfTo128Straight(), *info, size));
    case kSyncTP: return wholeSamples(OTTimeMode::syncedSamples(getSyncListHalfTo128StraightWithTP(), *info, size));
    // Size works backwards: 0.25 at 48 kHz gives 36000 samples and 1 gives 0. A length of 0 starts
    // a new segment on every sample, and the replay is silent.
    case kFree: return wholeSamples((1.0f - size) * info->sampleRate);
    default: return gridLength();
  }
}

float OTPanLooper::ratioFor(float semitones) const {
  return info->semitoneRatioAt(semitones + static_cast<float>(OTSystemInfo::kSemitoneZero));
}

float OTPanLooper::wholeSemitoneRatio() const {
  return ratioFor(std::trunc(unit(values[kPitch]) * 48.0f - 24.0f));
}

int OTPanLooper::prepare() {
  length128 = info->samplesPerBeatD / 32.0;
  phase128 = 0.0;
  count128 = 0;
  // Must precede baseLength(), which reads gridUnit in SyncX.
  gridUnit = gridUnitFor(values[kSize]);
  recPos = 0;
  readPos = 0.0;
  segmentLength = baseLength();
  // The segment that passes through already has the pattern's first length, and rhythmStep is set
  // to match, so the first patternStep() goes on with the second one.
  switch (pattern.load(std::memory_order_relaxed)) {
    case kRhythm1: segmentLength >>= 1; break;
    case kShuffle: segmentLength += segmentLength / 2; break;
    case kSwingSoft: segmentLength = wholeSamples(segmentLength * 1.2f); break;
    case kSwingHard: segmentLength = wholeSamples(segmentLength * 1.33333333f); break;
    default: break;
  }
  rhythmStep = 1;
  // Without a buffer nothing is recorded, recPos stays 0 and the replay is silent.
  recording = bufferLength > 0;
  waiting = true;
  segmentPos = 0;
  ampRamp.prepare();
  pitchRatio = 1.0f;
  gate.store(1.0f, std::memory_order_relaxed);
  thirdCounter = 0;
  return 1;
}

void OTPanLooper::clock() {
  const double reciprocal = static_cast<double>(info->controlPeriod);
  ampRamp.clock(reciprocal);
  panRamp.clock(reciprocal);
}

// Counts one sample per call. Subtracting length128 instead of zeroing the phase keeps its
// fraction, so a 128th note of 689.0625 samples does not drift. The count may wrap, because every
// grid unit is a power of two that divides 2^32.
bool OTPanLooper::advance128() {
  phase128 += 1.0;
  if (!(phase128 > length128)) return false;
  phase128 -= length128;
  ++count128;
  if (count128 % gridUnit != 0) return false;
  const uint32_t wanted = gridUnitFor(values[kSize]);
  // A new Size waits for a boundary that fits it, so segments stay aligned to the count. Going
  // from 8 to 16, count 24 keeps 8 and count 32 takes 16; a smaller unit always fits at the next
  // boundary.
  if (count128 % wanted == 0) gridUnit = wanted;
  return true;
}

// Expects segmentLength to hold the plain base length, since the length patterns scale it in
// place. The gate patterns leave the length alone.
void OTPanLooper::patternStep() {
  switch (pattern.load(std::memory_order_relaxed)) {
    case k2nd:
      gate.store(1.0f - gate.load(std::memory_order_relaxed), std::memory_order_relaxed);
      break;
    case k3rdOff:
    case k3rdOn: {
      // Of every three replayed segments, 3rd Off plays the first two and 3rd On only the last.
      const bool third = ++thirdCounter >= 3;
      if (third) thirdCounter = 0;
      const bool sounds = pattern.load(std::memory_order_relaxed) == k3rdOn ? third : !third;
      gate.store(sounds ? 1.0f : 0.0f, std::memory_order_relaxed);
      break;
    }
    case kRhythm1:
      // The lengths cycle through half, half, full. prepare() supplies the first half with
      // rhythmStep at 1, the next step makes it 2 for the second half, and the one after returns
      // to 0 and keeps the full length.
      if (rhythmStep > 1) {
        rhythmStep = 0;
      } else {
        ++rhythmStep;
        segmentLength >>= 1;
      }
      break;
    case kShuffle:
      rhythmStep = rhythmStep == 0 ? 1 : 0;
      // Long and short segments alternate, 1.5 and 0.5 of the base, so each pair still fills two
      // base lengths. The swing patterns do the same with other ratios.
      segmentLength = rhythmStep == 1 ? segmentLength + segmentLength / 2 : segmentLength - segmentLength / 2;
      break;
    case kSwingSoft:
      rhythmStep = rhythmStep == 0 ? 1 : 0;
      segmentLength = wholeSamples(segmentLength * (rhythmStep == 1 ? 1.2f : 0.8f));
      break;
    case kSwingHard:
      rhythmStep = rhythmStep == 0 ? 1 : 0;
      segmentLength = wholeSamples(segmentLength * (rhythmStep == 1 ? 1.33333333f : 0.66666666f));
      break;
    default:
      break;
  }
  // Silent segments do not switch sides, so the audible ones keep alternating when a pattern mutes
  // some in between.
  if (gate.load(std::memory_order_relaxed) > 0.0f) panSide = !panSide;
}

// Ends the pass-through. readPos needs no reset here, because prepare() zeroed it and only the
// replay loop moves it.
void OTPanLooper::startFirstSegment() {
  waiting = false;
  ampRamp.prepare();
  panRamp.prepare();
  const bool grid = timeMode.load(std::memory_order_relaxed) == kSyncX;
  if (!grid) segmentLength = baseLength();
  patternStep();
  // On the grid the boundaries decide how long a segment lasts, so any length set by the pattern
  // is replaced; its gate and side still count.
  if (grid) segmentLength = gridLength();
  pitchRatio = wholeSemitoneRatio();
  segmentPos = 0;
}

void OTPanLooper::startSegment() {
  segmentPos = 0;
  readPos = 0.0;
  // The base length is fetched anew each time, otherwise the pattern factors would pile up from
  // segment to segment.
  segmentLength = baseLength();
  patternStep();
  if (timeMode.load(std::memory_order_relaxed) == kSyncX) segmentLength = gridLength();
  if (tone.load(std::memory_order_relaxed)) pitchRatio = wholeSemitoneRatio();
}

// Only what has been captured since the switch-on is played; a segment reaching past it (longer
// than the one-bar buffer, or longer than what is recorded so far) plays silence there.
float OTPanLooper::captured(const OTArray<float>& buffer, int64_t index, uint64_t held) const {
  return index >= 0 && static_cast<uint64_t>(index) < held ? buffer.data[index] : 0.0f;
}

void OTPanLooper::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;

  // Has to run before the loops below, which overwrite left and right with the output. Recording
  // goes on during the replay until the buffer is full.
  if (recording) {
    const uint64_t held = std::min(bufL.size, bufR.size);
    for (int i = 0; i < n; ++i) {
      const uint32_t at = recPos + static_cast<uint32_t>(i);
      if (at >= held) {
        recPos = at;
        recording = false;
        break;
      }
      bufL.data[at] = left[i];
      bufR.data[at] = right[i];
      // The sample at index bufferLength is still written, so a full recording holds one sample
      // more than the bar.
      if (at + 1 > bufferLength) {
        recPos = at + 1;
        recording = false;
        break;
      }
    }
    if (recording) recPos += static_cast<uint32_t>(n);
  }

  const bool grid = timeMode.load(std::memory_order_relaxed) == kSyncX;
  int k = 0;
  // The first segment passes the input through while it is being captured.
  while (waiting && k < n) {
    // Called in every time mode, so the grid count keeps running and is up to date if SyncX is
    // selected later.
    const bool onGrid = advance128();
    ++segmentPos;
    if (grid ? onGrid : segmentPos >= segmentLength) {
      startFirstSegment();
      break;  // this sample is the first of the replay
    }
    const int64_t len = segmentLength;
    const int64_t pos = segmentPos;
    float f = 1.0f;
    // A grid segment can outlast the truncated segmentLength: 8 units of 689.0625 samples are
    // 5512.5, so some segments last 5513 against a length of 5512. The extra sample is muted.
    if (pos > len)
      f = 0.0f;
    else if (len >= kFadeLength && pos > len - kFadeLength)
      f = 1.0f - static_cast<float>(pos - (len - kFadeLength)) / kFadeLength;
    left[k] *= f;
    right[k] *= f;
    ++k;
  }

  const bool freePitch = !tone.load(std::memory_order_relaxed);
  // Limited by the buffer sizes as well as recPos, because a tempo change may have shrunk the
  // buffers since the recording.
  const uint64_t held = std::min<uint64_t>({recPos, bufL.size, bufR.size});
  for (; k < n; ++k) {
    const float ampValue = static_cast<float>(ampRamp.next());
    const int64_t len = segmentLength;
    float outL = 0.0f;
    float outR = 0.0f;
    float f = 0.0f;
    // The reader does not wrap. Pitched up an octave it reaches the end halfway through the
    // segment, and the rest is silent; pitched down, the segment ends before all of it is read.
    if (readPos < static_cast<double>(len)) {
      const int64_t i = static_cast<int64_t>(readPos);
      // The last sample has no successor inside the segment, so it is interpolated toward the
      // first.
      const int64_t j = i + 1 >= len ? 0 : i + 1;
      const float frac = static_cast<float>(readPos - static_cast<double>(i));
      const float l0 = captured(bufL, i, held);
      const float r0 = captured(bufR, i, held);
      outL = l0 + (captured(bufL, j, held) - l0) * frac;
      outR = r0 + (captured(bufR, j, held) - r0) * frac;
      f = ampValue;
      // Fades by read position, for transposed-up material that runs out before the segment does.
      // The fade below follows elapsed time and covers the segment's own end.
      if (len >= kFadeLength && i > len - kFadeLength)
        f *= 1.0f - static_cast<float>(i - (len - kFadeLength)) / kFadeLength;
    }
    // Segments shorter than the fade get none. With a length of 6000, position 5968 gives 0.5 and
    // 6000 gives 0; the fade-in follows readPos over its first 64 samples.
    if (len >= kFadeLength) {
      const int64_t pos = segmentPos;
      if (pos > len)
        f = 0.0f;
      else if (pos > len - kFadeLength)
        f *= 1.0f - static_cast<float>(pos - (len - kFadeLength)) / kFadeLength;
      if (readPos < kFadeLength) f *= static_cast<float>(readPos / kFadeLength);
    }

    readPos += pitchRatio;
    // Recomputed after each step, so in Free mode a Pitch change takes effect from the next
    // sample, even inside a segment.
    if (freePitch) pitchRatio = ratioFor(unit(values[kPitch]) * 48.0f - 24.0f);

    const bool onGrid = advance128();
    ++segmentPos;
    if (grid ? onGrid : segmentPos >= segmentLength) {
      startSegment();
      // outL and outR still belong to the old segment, while gate and side are already those of
      // the new one. Muting this sample hides the switch.
      f = 0.0f;
    }

    f *= gate.load(std::memory_order_relaxed);
    const float p = static_cast<float>(panRamp.next());
    // Only one channel is turned down, by the Pan amount: 1 silences it, 0.5 halves it and 0
    // leaves both channels equal in gain. The other keeps its full level.
    if (panSide) {
      left[k] = outL * (1.0f - p) * f;
      right[k] = outR * f;
    } else {
      left[k] = outL * f;
      right[k] = outR * (1.0f - p) * f;
    }
  }
}
