/*
 * Records the input into a stereo loop and, in the same pass, plays it back as slices whose start,
 * length, speed and gain come from the pattern table. prepare() resets everything and starts the
 * recording; blockprocessWet then records, counts down the segment, reads and shapes the level for
 * each sample. When the countdown ends, startFillRepeat or startNextSlice sets up the next segment
 * and startSegment restarts its envelope, which needs the new samplesLeft. A new slice also passes
 * through applyVariation and setUpFill. Tempo changes come in through onBPMChange, which resizes
 * the buffers.
 */
#include "OTLib/engines/Slicearranger.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/engines/FXDefines.h"

namespace {

const char* const kVariationNames[] = {"Normal",     "More Bass",  "More Snare", "Pitch Down",
                                       "Pitch Up",   "Pitch Flip", "Reverse",    "ReRecord"};
const char* const kFillModeNames[] = {"Repeat", "Up", "Down", "Hard", "Pong", "Soft"};
const char* const kSlicearrangerLengthNames[] = {"Bar", "2 Bars"};

int clampOption(int value, int count) { return std::clamp(value, 0, count - 1); }

// Samples of a fraction of the loop, truncated toward zero and kept in the counter's range.
int32_t fractionToSamples(double fraction, uint64_t loop) {
  const double s = std::trunc(fraction * static_cast<double>(loop));
  // The negated test also sends NaN here, since casting it to an integer below would be undefined.
  if (!(s > -2147483648.0)) return INT32_MIN;
  if (s > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(s);
}

}  // namespace

OTSliceArranger::OTSliceArranger(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList()) {
  // Has to happen before onSRATEChange() below, which leads to the first resize of both buffers.
  bufL.memoryManager = bufR.memoryManager = memManager;
  bufL.alignedFlag = bufR.alignedFlag = true;
  writeName(name, "SliceLooper");
  if (numParams == kNumParams) {
    writeName(paramnames[kPattern], "Pattern");
    writeName(paramnames[kFill1], "Fill 1");
    writeName(paramnames[kFill2], "Fill 2");
    writeName(paramnames[kDecay], "Decay");
  }
  onSRATEChange();
  setParameter(kPattern, 0.0f);
  setParameter(kFill1, 0.0f);
  setParameter(kFill2, 0.0f);
  setParameter(kDecay, 1.0f);
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTSliceArranger::~OTSliceArranger() {
  // Without this the manager would keep a pointer to a destroyed client.
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

void OTSliceArranger::onBPMChange() {
  // The fraction of a sample is dropped. At 22050 samples per beat a bar is 88200 samples and each
  // buffer gets 176401.
  const uint64_t bar = static_cast<uint64_t>(info->samplesPerBeat * 4.0);
  // Both buffers hold two bars from the start, so switching the length never reallocates.
  // When memory runs out the old buffers and lengths stay, and every access is bounded anyway.
  const bool grownL = bufL.resize(2 * bar + 1);
  const bool grownR = bufR.resize(2 * bar + 1);
  if (!grownL || !grownR) return;
  barLength = bar;
  loopLength = lengthOption.load(std::memory_order_relaxed) != kOneBar ? 2 * bar : bar;
}

void OTSliceArranger::onSRATEChange() {
  // Step of fadeGain per sample, so a segment's fade-in lasts controlRate * rateRatio samples.
  fadeStep = 1.0f / (info->controlRate * info->rateRatio);
  onBPMChange();
}

void OTSliceArranger::setParameter(unsigned int index, float value) {
  OTEffect::setParameter(index, value);
}

void OTSliceArranger::setAttribute(int index, int value) {
  switch (index) {
    case kAttrVariation:
      variation.store(clampOption(value, kNumVariations), std::memory_order_relaxed);
      break;
    case kAttrFill1Mode:
      fill1Mode.store(clampOption(value, kNumFillModes), std::memory_order_relaxed);
      break;
    case kAttrFill2Mode:
      fill2Mode.store(clampOption(value, kNumFillModes), std::memory_order_relaxed);
      break;
    case kAttrLength:
      lengthOption.store(clampOption(value, kNumLengths), std::memory_order_relaxed);
      // The loop length is not touched here. blockprocessWet picks the request up at the next
      // segment end, so a menu change does not alter the loop in the middle of a segment.
      lengthChangePending.store(true, std::memory_order_relaxed);
      break;
    case kAttrReRecord:
      reRecord.store(value != 0, std::memory_order_relaxed);
      break;
    default:
      break;
  }
}

int OTSliceArranger::getAttribute(int index) const {
  switch (index) {
    case kAttrVariation: return variation.load(std::memory_order_relaxed);
    case kAttrFill1Mode: return fill1Mode.load(std::memory_order_relaxed);
    case kAttrFill2Mode: return fill2Mode.load(std::memory_order_relaxed);
    case kAttrLength: return lengthOption.load(std::memory_order_relaxed);
    case kAttrReRecord: return reRecord.load(std::memory_order_relaxed) ? 1 : 0;
    default: return 0;
  }
}

void OTSliceArranger::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrVariation:
      out.assign(std::begin(kVariationNames), std::end(kVariationNames));
      break;
    case kAttrFill1Mode:
    case kAttrFill2Mode:
      out.assign(std::begin(kFillModeNames), std::end(kFillModeNames));
      break;
    case kAttrLength:
      out.assign(std::begin(kSlicearrangerLengthNames), std::end(kSlicearrangerLengthNames));
      break;
    default:
      break;
  }
}

void OTSliceArranger::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kPattern:
      std::snprintf(out, 32, "%d", static_cast<int>(unit(value) * 49.0f + 0.5f) + 1);
      break;
    case kFill1:
    case kFill2:
      std::snprintf(out, 32, "%d", static_cast<int>(unit(value) * 7.5f) + 1);
      break;
    case kDecay:
      std::snprintf(out, 32, "%3.2f", value * 100.0f);
      break;
    default:
      break;
  }
}

unsigned int OTSliceArranger::patternFromParameter() const {
  const unsigned int p = static_cast<unsigned int>(unit(values[kPattern]) * 49.0f + 0.5f);
  return std::min(p, kNumSlicePatterns - 1);
}

// A fill of 1 means no fill. The value 0.5 gives 3.75, truncated to 3, so 4 repeats; 2 repeats
// start at about 0.134, and 8 need at least 0.934.
int OTSliceArranger::fillCount(unsigned int param) const {
  return static_cast<int>(unit(values[param]) * 7.5f) + 1;
}

// One index serves both channels, and the sizes can differ when only one resize in onBPMChange
// succeeded, so the smaller one is the limit.
uint64_t OTSliceArranger::bufferCapacity() const { return std::min(bufL.size, bufR.size); }

int32_t OTSliceArranger::samplesToLoopEnd() const {
  // Signed, because loopPos can lie beyond a loop that has just been shortened. The negative
  // result then ends the segment on the next sample.
  const int64_t d = static_cast<int64_t>(loopLength) - static_cast<int64_t>(loopPos);
  return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

// Recording and playback restart together, so the first pass plays the input while it is being
// captured. The opening slice runs from position 0 at normal speed and full gain, whatever its
// table entry says. blockprocessWet also calls this each time a re-recorded loop is full.
int OTSliceArranger::prepare() {
  sliceGain = 1.0f;
  fillSlice = kNoFillSlice;
  curSlice = 0;
  recording = true;
  recPos = 0;
  readPos = 0.0;
  readSpeed = 1.0;
  curPattern = patternFromParameter();
  samplesLeft = fractionToSamples(sliceinfo[curPattern][0].length, loopLength);
  fadeGain = 1.0f;
  loopPos = 0;
  loopLength = lengthOption.load(std::memory_order_relaxed) != kOneBar ? 2 * barLength : barLength;
  lengthChangePending.store(false, std::memory_order_relaxed);
  decayPhase = 0.0f;
  decayStep = 1.0f / static_cast<float>(std::max<int32_t>(samplesLeft, 1));
  repeatLength = samplesLeft;
  setUpFill(sliceinfo[curPattern][0], false);
  return 1;
}

// Cuts the current segment for a fill of count repeats.
void OTSliceArranger::split(int count, int mode) {
  // With 11025 samples and a count of 4, Hard gives 4 hits of 2756. The other modes play 5512
  // samples and then 4 repeats of 1378. Samples lost to the integer divisions are made up by the
  // last slice, which runs to the loop end.
  if (mode == kFillHard) {
    // The whole slice becomes count equal hits from its start.
    samplesLeft = samplesLeft / count;
    repeatLength = samplesLeft;
    // The segment about to play is already the first hit.
    repeatsLeft = count - 1;
  } else {
    // The first half plays, the second half is filled with count repeats.
    samplesLeft = samplesLeft / 2;
    repeatLength = samplesLeft / count;
    repeatsLeft = count;
  }
  fillSlice = curSlice;
}

// A slice with useFill1 equal to 1 can take only fill 1, and one with 0 only fill 2. The last
// slice is stretched to the loop end before split(), so its fill divides the corrected length.
// repeatsLeft is set even when nothing is split; fillSlice then stays at kNoFillSlice, which keeps
// the repeats from starting.
void OTSliceArranger::setUpFill(const SliceInfo& s, bool lastSliceRunsToLoopEnd) {
  fillSlice = kNoFillSlice;
  const int count1 = fillCount(kFill1);
  repeatsLeft = count1;
  if (lastSliceRunsToLoopEnd && s.lastSlice) samplesLeft = samplesToLoopEnd();
  if (count1 >= 2 && s.useFill1 == 1) {
    split(count1, fill1Mode.load(std::memory_order_relaxed));
    return;
  }
  const int count2 = fillCount(kFill2);
  repeatsLeft = count2;
  if (s.useFill1 == 0 && count2 >= 2) split(count2, fill2Mode.load(std::memory_order_relaxed));
}

void OTSliceArranger::startFillRepeat() {
  const SliceInfo& s = sliceinfo[curPattern][curSlice];
  const double loop = static_cast<double>(loopLength);
  samplesLeft = repeatLength;
  // The mode is read again for every repeat, so a menu change during a fill alters where the
  // repeats read, while their length stays as split() left it.
  const int mode = s.useFill1 ? fill1Mode.load(std::memory_order_relaxed)
                              : fill2Mode.load(std::memory_order_relaxed);
  if (mode == kFillPong) {
    // Bounces back from wherever the previous segment ended.
    readSpeed = -readSpeed;
  } else {
    readPos = s.start * loop;
    switch (mode) {
      case kFillRepeat: readPos += 0.25 * s.length * loop; break;
      case kFillUp:
        readPos += 0.25 * s.length * loop;
        // The speed builds up over the repeats: 1.1, 1.21, 1.331 for a slice of speed 1.
        readSpeed *= 1.1;
        break;
      case kFillDown:
        readPos += 0.25 * s.length * loop;
        readSpeed *= 0.9;
        break;
      case kFillSoft: readPos += 0.5 * s.length * loop; break;
      default: break;  // Hard: every repeat from the slice start
    }
  }
  // The caller has already counted this repeat down, so 0 marks the last one.
  if (repeatsLeft == 0 && s.lastSlice) samplesLeft = samplesToLoopEnd();
}

// The slice of a newly selected pattern whose start lies within 7 samples of the loop
// position, or kNoFillSlice when none does.
unsigned int OTSliceArranger::findAlignedSlice(unsigned int pattern) const {
  // Sums the same truncated lengths as normal playback does. Fills can put loopPos slightly behind
  // these sums: a Hard fill of 8 loses up to 7 samples to its division.
  int64_t start = 0;
  for (unsigned int k = 0; k < kSlicesPerPattern; ++k) {
    const SliceInfo& s = sliceinfo[pattern][k];
    if (std::llabs(start - static_cast<int64_t>(loopPos)) <= 7) return k;
    if (s.lastSlice) break;
    start += fractionToSamples(s.length, loopLength);
  }
  return kNoFillSlice;
}

void OTSliceArranger::startNextSlice() {
  if (sliceinfo[curPattern][curSlice].lastSlice || curSlice + 1 >= kSlicesPerPattern) {
    curSlice = 0;
    loopPos = 0;
    curPattern = patternFromParameter();
  } else {
    curSlice += 1;
    const unsigned int wanted = patternFromParameter();
    // A pattern whose first slice is also its last has no inner boundary to join at, so it waits
    // for the loop to wrap.
    if (wanted != curPattern && !sliceinfo[wanted][0].lastSlice) {
      const unsigned int k = findAlignedSlice(wanted);
      if (k != kNoFillSlice) {
        curPattern = wanted;
        curSlice = k;
      }
    }
  }
  const SliceInfo& s = sliceinfo[curPattern][curSlice];
  samplesLeft = fractionToSamples(s.length, loopLength);
  sliceGain = s.gain;
  readSpeed = s.speed;
  // A slice that starts at 0 gives -1 here; the end of applyVariation raises it to 0.
  readPos = s.start * static_cast<double>(loopLength) - 1.0;
  applyVariation(s);
  setUpFill(s, true);
}

// Overrides the read position or speed that startNextSlice has just taken from the table, so it
// must run after that and before the segment plays. Most choices depend on the slice index j and
// on the position p in the loop. With a loop of 88200 samples quarterBack is 22049.
void OTSliceArranger::applyVariation(const SliceInfo& s) {
  const uint64_t loop = loopLength;
  const double quarterBack = static_cast<double>(loop) * 0.25 - 1.0;
  const uint32_t j = curSlice;
  const uint64_t p = loopPos;
  switch (variation.load(std::memory_order_relaxed)) {
    case kMoreBass:
      // Forward slices 1, 4, 7 and so on read from the loop start, or from an eighth into the loop
      // if they already begin at 0.
      if (j % 3 == 1 && readSpeed > 0.0)
        readPos = s.start == 0.0 ? static_cast<double>(loop) * 0.125 - 1.0 : 0.0;
      break;
    case kMoreSnare:
      if (p <= loop / 4 || !(readSpeed > 0.0))
        readSpeed = 1.0;
      else
        readPos = (j % 3 == 1 && s.start == 0.25) ? 0.0 : quarterBack;
      break;
    case kPitchDown:
      if (j % 2 == 1) readSpeed *= 0.5;
      break;
    case kPitchUp:
      if (j % 2 == 1) {
        // An odd slice that runs backwards is turned forward at normal speed. In the second half
        // of the loop a forward one doubles its speed if it is taken from the first quarter, and
        // halves it otherwise.
        if (!(readSpeed > 0.0))
          readSpeed = 1.0;
        else if (p > loop / 2)
          readSpeed *= s.start <= 0.25 ? 2.0 : 0.5;
      }
      break;
    case kPitchFlip:
      if (j % 3 == 1 && readSpeed > 0.0) {
        if (s.start != 0.0)
          readPos = 0.0;
        else
          readSpeed *= 0.5;
      } else if (p > loop / 2 && readSpeed > 0.0) {
        readPos = quarterBack;
      } else {
        readSpeed *= 0.75;
      }
      break;
    case kReverse:
      // Only slices that start further in than their own length are reversed, so there is material
      // behind them: a start of 0.5 with a length of 0.125 runs back to about 0.375.
      if (s.start > s.length)
        readSpeed = static_cast<double>(-0.999f);
      else if (p > loop / 2 && readSpeed > 0.0)
        readPos = quarterBack;
      break;
    default:  // Normal, ReRecord
      break;
  }
  if (readPos < 0.0) readPos = 0.0;
  // During recording nothing beyond the newest sample may be read. recPos is at least 1 here,
  // because blockprocessWet counts the current sample first, so the limit cannot go below 0.
  if (recording && readPos > static_cast<double>(recPos) - 1.0) readPos = static_cast<double>(recPos) - 1.0;
}

void OTSliceArranger::startSegment() {
  decayPhase = 0.0f;
  // The envelope phase runs from 0 to 1 over this one segment, so each fill repeat decays on its
  // own. The minimum of 1 guards the division against an empty or negative segment.
  decayStep = 1.0f / static_cast<float>(std::max<int32_t>(samplesLeft, 1));
  fadeGain = 0.0f;
}

void OTSliceArranger::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  const float decay = unit(values[kDecay]);
  const float undecayed = 1.0f - decay;
  const float invUndecayed = undecayed > 0.0f ? 1.0f / undecayed : 0.0f;
  const uint64_t capacity = bufferCapacity();
  float* const bl = bufL.data;
  float* const br = bufR.data;

  for (int i = 0; i < n; ++i) {
    // A. Recording.
    if (recording) {
      // Samples that do not fit are dropped, but recPos still counts them, so the recording ends
      // on time.
      if (recPos < capacity) {
        bl[recPos] = left[i];
        br[recPos] = right[i];
      }
      ++recPos;
      if (recPos >= loopLength) {
        if (variation.load(std::memory_order_relaxed) == kReRecord || reRecord.load(std::memory_order_relaxed)) {
          prepare();
          if (capacity > 0) {
            // prepare() has reset recPos, so the current sample becomes the first of the new
            // recording.
            bl[0] = left[i];
            br[0] = right[i];
          }
          recPos = 1;
        } else {
          recording = false;
        }
      }
    }

    // B, C. Segment countdown; a new segment starts when this one is used up.
    ++loopPos;
    const int32_t c = samplesLeft;
    samplesLeft = c - 1;
    // A count of 1 means this sample is the boundary. A segment set up with 0 or fewer samples
    // ends on the next one.
    if (c < 2) {
      if (lengthChangePending.exchange(false, std::memory_order_relaxed))
        loopLength = lengthOption.load(std::memory_order_relaxed) != kOneBar ? 2 * barLength : barLength;
      const int32_t r = repeatsLeft;
      repeatsLeft = r - 1;
      // The slice test is needed because repeatsLeft also holds a count for slices without a fill.
      // After a Hard split into 4, r runs 3, 2, 1 for the repeats and 0 moves on.
      if (r >= 1 && fillSlice == curSlice)
        startFillRepeat();
      else
        startNextSlice();
      startSegment();
    }

    // D. Reading.
    if (recording) {
      if (readPos >= static_cast<double>(recPos)) readPos = static_cast<double>(recPos) - 1.0;
    } else if (readPos < 0.0) {
      readPos = 0.0;
    }
    if (readPos >= 0.0 && readPos < static_cast<double>(loopLength)) {
      const float x = static_cast<float>(readPos);
      const uint64_t i0 = static_cast<uint64_t>(x);
      uint64_t i1 = i0 + 1;
      // Interpolation at the last sample blends into the first one of the loop.
      if (i1 >= loopLength) i1 = 0;
      // When the position cannot be read, the input sample stays in place and only gets the level
      // below.
      if (i0 < capacity && i1 < capacity) {
        const float f = x - static_cast<float>(i0);
        left[i] = bl[i0] + (bl[i1] - bl[i0]) * f;
        right[i] = br[i0] + (br[i1] - br[i0]) * f;
      }
    }

    // E. Level: decay envelope, slice gain, release before the segment end, fade-in.
    float env = 1.0f;
    // Full level holds until the phase passes decay, then falls over half a segment or what
    // remains, whichever is shorter. With decay 0.2 silence is reached at phase 0.7; with 0.8 the
    // level at phase 0.9 is 0.5. A decay of 1 leaves the level alone.
    if (undecayed > 0.0f && decayPhase > decay) {
      if (undecayed >= 0.5f) {
        const float d = 2.0f * (decayPhase - decay);
        env = d > 1.0f ? 0.0f : 1.0f - d;
      } else {
        env = (decay - decayPhase) * invUndecayed + 1.0f;
      }
    }
    env *= sliceGain;
    decayPhase = std::min(decayPhase + decayStep, 1.0f);
    // The factor is 1/64: 32 samples before the end the level is halved and at 0 it is silent,
    // which avoids a click at the cut.
    if (samplesLeft < 64) env *= static_cast<float>(std::max<int32_t>(samplesLeft, 0)) * 0.015625f;
    if (fadeGain < 1.0f) fadeGain = std::min(fadeGain + fadeStep, 1.0f);
    const float g = fadeGain * env;
    left[i] *= g;
    right[i] *= g;

    // F.
    readPos += readSpeed;
  }
}
