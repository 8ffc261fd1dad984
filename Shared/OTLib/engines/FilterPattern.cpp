/*
 * Runs the audio through a filter whose cutoff moves with the tempo, in one of two ways chosen per
 * block by the set. For the table sets, advance() loads a step with its type, bounds and length,
 * and processSweep() cuts the block into chunks where the sweep turns, a fade starts or the step
 * ends. For the last set, processShape() derives one cutoff per block from running phases. Both
 * use processFilter() and share value, curMode, curType and fadeGain. Changes of length or sweep
 * mode raise a flag that blockprocessWet() consumes before processing, so the rate table and
 * loopLength follow.
 */
#include "OTLib/engines/FilterPattern.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/engines/FXDefines.h"

namespace {

// The index is the set number advance() works with: 0 plays the step types as the table has them,
// 1 to 9 remap them, and the last one selects the second table.
const char* const kSetNames[] = {"Var1", "Var2", "Var3", "Var4", "Var5", "Var6",
                                 "Var7", "Var8", "Var9", "Var10", "Quorrin"};
const char* const kFilterPatternLengthNames[] = {"Normal", "Length*2", "Length*3", "Length*4"};
const char* const kSweepModeNames[] = {"PingPong", "Repeat", "Synced", "SyncedX"};
const char* const kRangeModeNames[] = {"Normal", "Inverse", "Smart"};

constexpr float sweepmult[7] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
constexpr float sweepmult2[12] = {0.5f, 0.6666f, 1.0f, 1.3333f, 1.5f, 2.0f, 2.6666f, 3.0f, 4.0f, 4.5f, 6.0f, 8.0f};
// Morph points for two parallel filters. vowelA() and vowelB() blend between neighbouring entries,
// so 10 entries make 9 morphs.
constexpr float vowelfreqA[10] = {320, 500, 700, 1000, 1500, 1650, 1800, 2300, 3200, 700};
constexpr float vowelfreqB[10] = {800, 1000, 1150, 1400, 500, 320, 700, 500, 320, 1150};

// The last entry gets only half the knob width of the others: 0.5 gives int(3.25) = 3, a
// multiplier of 2, and 1 gives int(6.5) = 6.
int sweepIndex(float speed) { return std::min(static_cast<int>(unit(speed) * 6.5f), 6); }
int sweepIndexX(float speed) { return std::min(static_cast<int>(unit(speed) * 11.5f), 11); }

}  // namespace

// Step types: filter mode, sweep start and end (cutoff positions; 0..1 morphs for vowels).
const OTFilterPattern::StepShape OTFilterPattern::kStepTypes[kNumStepTypes] = {
    {0, 0.01f, 0.6f}, {2, 0.01f, 0.6f}, {2, 0.6f, 0.0f},  {2, 0.1f, 0.8f},   {2, 0.3f, 0.0f},  {0, 0.01f, 1.0f},
    {0, 1.0f, 0.0f},  {3, 0.01f, 0.7f}, {3, 0.7f, 0.0f},  {3, 0.01f, 0.3f},  {3, 0.4f, 0.01f}, {3, 0.01f, 0.1f},
    {3, 0.2f, 0.1f},  {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},   {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},
    {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},  {0, 0.0f, 1.0f},   {3, 0.0f, 1.0f},  {3, 0.0f, 1.0f},
    {3, 0.0f, 1.0f},  {3, 0.0f, 1.0f},  {3, 0.0f, 1.0f},  {3, 0.0f, 1.0f},   {3, 0.0f, 1.0f},  {3, 0.0f, 1.0f},
    {3, 0.0f, 1.0f},  {1, 0.01f, 1.0f}, {1, 1.0f, 0.0f},
};

OTFilterPattern::OTFilterPattern(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list), filterA(info), filterB(info) {
  // The work buffers need their memory manager before onSRATEChange() below allocates them.
  workL.memoryManager = workR.memoryManager = memManager;
  workL.alignedFlag = workR.alignedFlag = true;
  // Builds the five remappings used by sets 1 to 9. Each entry must stay within 0 to 32, because
  // advance() uses it as an index into kStepTypes. Row 1 reverses the types, row 2 turns type 9
  // into 36 % 33 = 3, and rows 3 and 4 fold all types onto 22 to 29 and 7 to 14.
  for (int t = 0; t < kNumStepTypes; ++t) {
    int row0 = t + 2;
    if (t <= 6) {
      constexpr int low[7] = {0, 5, 6, 5, 6, 1, 2};
      row0 = low[t];
    } else if (t == 31) {
      row0 = 0;
    } else if (t == 32) {
      row0 = 1;
    }
    filtervariations[0][t] = row0;
    filtervariations[1][t] = 32 - t;
    filtervariations[2][t] = (4 * t) % 33;
    filtervariations[3][t] = 22 + t % 8;
    filtervariations[4][t] = 7 + t % 8;
  }
  writeName(name, "OTFilterPattern");
  if (numParams == kNumParams) {
    writeName(paramnames[kPattern], "Pattern");
    writeName(paramnames[kResonance], "Resonance");
    writeName(paramnames[kSweepSpeed], "SweepSpeed");
    writeName(paramnames[kSweepRange], "SweepRange");
  }
  onSRATEChange();
  computeRateTable(kPingPong);
  setParameter(kPattern, 0.0f);
  setParameter(kResonance, 0.5f);
  setParameter(kSweepSpeed, 0.5f);
  setParameter(kSweepRange, 0.0f);
  // Comes after the parameters, since it reads pattern, resonance and range to load the first
  // step.
  prepare();
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTFilterPattern::~OTFilterPattern() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

// Gives 0 unless the full parameter set exists, and otherwise a value within 0 to 1, so callers
// can turn it into table indexes directly.
float OTFilterPattern::param(Param p) const { return numParams == kNumParams ? unit(values[p]) : 0.0f; }

// Rounds to the nearest of the 26 patterns: 0.5 gives int(13.0) = 13. getParameterValueString()
// uses the same formula, so text and sound agree.
int OTFilterPattern::patternFromParameter() const {
  return std::min(static_cast<int>(param(kPattern) * 25.0f + 0.5f), static_cast<int>(kNumFilterPatterns) - 1);
}

float OTFilterPattern::vowelA(int type, float v) {
  const int i = type >= 22 ? type - 22 : type - 13;
  return vowelfreqA[i] + (vowelfreqA[i + 1] - vowelfreqA[i]) * v;
}

float OTFilterPattern::vowelB(int type, float v) {
  const int i = type >= 22 ? type - 22 : type - 13;
  return vowelfreqB[i] + (vowelfreqB[i + 1] - vowelfreqB[i]) * v;
}

void OTFilterPattern::setParameter(unsigned int index, float v) { OTEffect::setParameter(index, v); }

void OTFilterPattern::setAttribute(int index, int v) {
  switch (index) {
    case kAttrSet: {
      const int newSet = std::clamp(v, 0, kNumSets - 1);
      // Leaving the last set requires a fresh step, because processShape() does not keep
      // samplesLeft, the bounds or the increment up to date.
      if (newSet != kQuorrin && set.load(std::memory_order_relaxed) == kQuorrin)
        restartPending.store(true, std::memory_order_relaxed);
      set.store(newSet, std::memory_order_relaxed);
      break;
    }
    case kAttrLength:
      lengthOption.store(std::clamp(v, 0, kNumLengths - 1), std::memory_order_relaxed);
      // The release pairs with the acquire in blockprocessWet(): once the flag is seen there, the
      // option stored above is visible too.
      settingsStale.store(true, std::memory_order_release);
      break;
    case kAttrSweepMode:
      sweepMode.store(std::clamp(v, 0, kNumSweepModes - 1), std::memory_order_relaxed);
      settingsStale.store(true, std::memory_order_release);
      break;
    case kAttrRangeMode:
      rangeMode.store(std::clamp(v, 0, kNumRangeModes - 1), std::memory_order_relaxed);
      break;
    default:
      break;
  }
}

int OTFilterPattern::getAttribute(int index) const {
  switch (index) {
    case kAttrSet: return set.load(std::memory_order_relaxed);
    case kAttrLength: return lengthOption.load(std::memory_order_relaxed);
    case kAttrSweepMode: return sweepMode.load(std::memory_order_relaxed);
    case kAttrRangeMode: return rangeMode.load(std::memory_order_relaxed);
    default: return 0;
  }
}

void OTFilterPattern::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrSet: out.insert(out.end(), std::begin(kSetNames), std::end(kSetNames)); break;
    case kAttrLength: out.insert(out.end(), std::begin(kFilterPatternLengthNames), std::end(kFilterPatternLengthNames)); break;
    case kAttrSweepMode: out.insert(out.end(), std::begin(kSweepModeNames), std::end(kSweepModeNames)); break;
    case kAttrRangeMode: out.insert(out.end(), std::begin(kRangeModeNames), std::end(kRangeModeNames)); break;
    default: break;
  }
}

void OTFilterPattern::getParameterValueString(unsigned int index, float v, char* out) {
  switch (index) {
    case kPattern: std::snprintf(out, 32, "%d", static_cast<int>(unit(v) * 25.0f + 0.5f)); break;
    case kResonance: std::snprintf(out, 32, "%d", static_cast<int>(v * 100.0f)); break;
    case kSweepSpeed: {
      const int mode = sweepMode.load(std::memory_order_relaxed);
      if (mode == kSynced)
        std::snprintf(out, 32, "%3.2f", sweepmult[sweepIndex(v)]);
      else if (mode == kSyncedX)
        std::snprintf(out, 32, "%3.2f", sweepmult2[sweepIndexX(v)]);
      else
        std::snprintf(out, 32, "%d", static_cast<int>(v * 100.0f));
      break;
    }
    // Shown reversed: 0 reads 100.00, the full sweep, and 1 reads 0.00.
    case kSweepRange: std::snprintf(out, 32, "%3.2f", (1.0f - v) * 100.0f); break;
    default: break;
  }
}

// Fills the cycles per beat for the phases of processShape(). The length multiplier divides them,
// so a multiplier of 2 with "Length*2" gives 1 cycle per beat. In Synced mode the entries from 7
// on are 0, and sweepIndex() cannot select them.
void OTFilterPattern::computeRateTable(int mode) {
  const double f = 1.0 / (lengthOption.load(std::memory_order_relaxed) + 1);
  for (int k = 0; k < 12; ++k)
    rates[k] = mode == kSynced ? (k < 7 ? sweepmult[k] * f : 0.0) : static_cast<double>(sweepmult2[k]) * f;
}

// The result is the length multiplier, 1 to 4, not the mode.
int OTFilterPattern::setrunmode(int mode) {
  computeRateTable(mode);
  return lengthOption.load(std::memory_order_relaxed) + 1;
}

void OTFilterPattern::onBPMChange() {
  // Counts bars of four beats: 24000 samples per beat with "Length*2" give 192000.
  loopLength = static_cast<float>(lengthOption.load(std::memory_order_relaxed) + 1) * info->samplesPerBeat * 4.0f;
}

void OTFilterPattern::onSRATEChange() {
  // At least one element is requested; processFilter() splits chunks longer than the buffers.
  const unsigned long n = static_cast<unsigned long>(std::max(info->controlRateI, 1));
  for (OTArray<float>* w : {&workL, &workR}) {
    if (w->capacity < n)
      w->alloc(n);
    else
      w->resize(n);
  }
  // 0.0078125 is 1/128, so a full fade takes 128 samples at a rateRatio of 1 and 256 at 2.
  fadeStep = 0.0078125f / info->rateRatio;
  glideLength = info->controlTicksPerMs;
  filterA.onSRATEChange();
  filterB.onSRATEChange();
  onBPMChange();
}

void OTFilterPattern::prepareFilters(int mode, int type, float v) {
  const float res = param(kResonance);
  if (isVowel(type)) {
    filterA.prepare(mode, vowelA(type, v), res);
    filterB.prepare(mode, vowelB(type, v), res);
  } else {
    filterA.prepare(mode, v, res);
  }
}

int OTFilterPattern::prepare() {
  loopPos = 0;
  curPattern = static_cast<uint32_t>(patternFromParameter());
  fading = false;
  curStep = 0;
  filterA.prepare(curMode, 0.05f, param(kResonance));
  filterB.prepare(curMode, 0.05f, param(kResonance));
  // Loads step 0 and with it value, which the glide copies next. The gain of 0 set afterwards
  // makes the sound fade in.
  nextSlice(true);
  glideCurrent = glideTarget = value;
  fadeGain = 0.0f;
  // processShape() subtracts 1 only from phases above 1.0, so its first block evaluates the shape
  // at the end of a cycle.
  for (double& p : phases) p = 1.0;
  return 1;
}

void OTFilterPattern::nextSlice(bool restart) { advance(restart, set.load(std::memory_order_relaxed)); }

void OTFilterPattern::advance(bool restart, int s) {
  // Kept for the whole step: turnAtBound() reads this copy, so a new mode changes how the sweep
  // turns only from the next step on.
  stepSweepMode = sweepMode.load(std::memory_order_relaxed);
  const FilterSweepTable& table = s == kQuorrin ? filterinfo2 : filterinfo;
  if (curPattern >= kNumFilterPatterns) curPattern = 0;
  if (curStep >= kStepsPerFilterPattern) curStep = 0;
  // While steps are playing, a new pattern value is picked up here, when the old pattern has
  // finished, and loopPos restarts with it.
  if (table[curPattern][curStep].lastStep) {
    curStep = 0;
    loopPos = 0;
    curPattern = static_cast<uint32_t>(patternFromParameter());
  } else {
    curStep = restart || curStep + 1 >= kStepsPerFilterPattern ? 0 : curStep + 1;
  }
  const FilterStep& r = table[curPattern][curStep];
  const int length = lengthOption.load(std::memory_order_relaxed) + 1;
  // A quarter bar at 24000 samples per beat is 0.25 * 4 * 24000 = 24000 samples, before the length
  // multiplier. The limit on the next line keeps the conversion to int in range.
  const double stepSamples = std::trunc(r.duration * 4.0 * info->samplesPerBeatD);
  samplesLeft = static_cast<int>(std::min(static_cast<double>(length) * stepSamples, static_cast<double>(INT_MAX / 2)));

  int t = std::clamp(static_cast<int>(r.filterType), 0, kNumStepTypes - 1);
  // Sets 1 to 5 use rows 0 to 4, and sets 6 to 9 use rows 0 to 3 again.
  if (s >= 1 && s <= 9) t = filtervariations[(s - 1) % 5][t];
  curType = t;
  const StepShape& shape = kStepTypes[t];
  curMode = shape.mode;
  start = shape.start;
  end = shape.end;
  value = start;
  downward = start > end;

  const float range = param(kSweepRange);
  switch (rangeMode.load(std::memory_order_relaxed)) {
    case kRangeInverse:
      end = end + (start - end) * 0.9f * range;
      break;
    case kRangeSmart:
      // The end then moves towards the start already moved here, so the two cannot meet: at full
      // range 0.01 to 0.6 becomes about 0.299 to 0.453.
      start = start + (end - start) * 0.49f * range;
      value = start;
      end = end + (start - end) * 0.49f * range;
      break;
    default:
      // At full range a sweep from 0.01 to 0.6 starts at 0.541. The factor 0.9 leaves a tenth of
      // the way, so the direction determined above still holds.
      start = start + (end - start) * 0.9f * range;
      value = start;
      break;
  }
  if (s >= 5 && s <= 9) {
    // These sets run the sweep backwards, after the range was applied to the forward direction.
    // value and downward have to change along with the bounds.
    std::swap(start, end);
    value = start;
    downward = !downward;
  }
  lower = std::min(start, end);
  upper = std::max(start, end);
  // The speed that crosses the range once within the step. It is taken before a last step is
  // lengthened below, so such a step keeps its speed and turns at the bounds instead of slowing
  // down.
  increment = (upper - lower) / static_cast<float>(std::max(samplesLeft, 1));

  prepareFilters(curMode, curType, value);
  if (r.lastStep && static_cast<float>(loopPos) < loopLength)
    samplesLeft = static_cast<int>(loopLength) - loopPos;  // the last step runs to the loop end
  // A step too short for its fade-out starts fading at once, so no chunk runs backwards.
  fading = samplesLeft <= kFadeSamples;
}

void OTFilterPattern::processFilter(float* left, float* right, int count) {
  // Type 0 leaves the audio untouched.
  if (count < 1 || curType == 0) return;
  const float res = param(kResonance);
  if (!isVowel(curType)) {
    filterA.clock(curMode, value, res, count);
    filterA.blockprocessReal(left, right, count);
    return;
  }
  const int room = static_cast<int>(std::min(workL.capacity, workR.capacity));
  // A room below 1 would keep the loop below from advancing, so the output is silenced instead.
  if (workL.data == nullptr || workR.data == nullptr || room < 1) {
    std::fill(left, left + count, 0.0f);
    std::fill(right, right + count, 0.0f);
    return;
  }
  for (int off = 0; off < count; off += room) {
    const int piece = std::min(room, count - off);
    float* l = left + off;
    float* r = right + off;
    // Both vowel filters need the same input and work in place, so one runs on a copy and the
    // other on the original before the two are added.
    std::copy(l, l + piece, workL.data);
    std::copy(r, r + piece, workR.data);
    filterA.clock(curMode, vowelA(curType, value), res, piece);
    filterA.blockprocessReal(workL.data, workR.data, piece);
    filterB.clock(curMode, vowelB(curType, value), res, piece);
    filterB.blockprocessReal(l, r, piece);
    for (int i = 0; i < piece; ++i) {
      l[i] += workL.data[i];
      r[i] += workR.data[i];
    }
  }
}

// fadeGain carries over between calls, so one fade may span several chunks. Fading out holds at 0;
// fading in stops at 1 and leaves the remaining samples as they are.
void OTFilterPattern::applyFade(float* left, float* right, int count) {
  if (fading) {
    for (int i = 0; i < count; ++i) {
      left[i] *= fadeGain;
      right[i] *= fadeGain;
      fadeGain = std::max(fadeGain - fadeStep, 0.0f);
    }
    return;
  }
  for (int i = 0; i < count && fadeGain < 1.0f; ++i) {
    left[i] *= fadeGain;
    right[i] *= fadeGain;
    fadeGain = std::min(fadeGain + fadeStep, 1.0f);
  }
}

void OTFilterPattern::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  // Comes before a pending restart, because advance() needs the current loopLength.
  if (settingsStale.exchange(false, std::memory_order_acquire)) {
    computeRateTable(sweepMode.load(std::memory_order_relaxed));
    onBPMChange();
  }
  if (restartPending.exchange(false, std::memory_order_relaxed)) {
    // Leaving "Quorrin": the restart still reads the table of the set being left.
    advance(true, kQuorrin);
  }
  if (set.load(std::memory_order_relaxed) == kQuorrin)
    processShape(left, right, n);
  else
    processSweep(left, right, n);
}

void OTFilterPattern::processSweep(float* left, float* right, int n) {
  const float speed = param(kSweepSpeed);
  float factor;
  switch (sweepMode.load(std::memory_order_relaxed)) {
    case kSynced: factor = sweepmult[sweepIndex(speed)]; break;
    case kSyncedX: factor = sweepmult2[sweepIndexX(speed)]; break;
    // In the free modes the lower half of the knob gives 0.01 to about 1 crossing per step and the
    // upper half 1 to 8.
    default: factor = speed < 0.5f ? 1.99f * speed + 0.01f : 1.0f + 14.0f * (speed - 0.5f); break;
  }
  const float rate = factor * increment;

  auto turnAtBound = [&] {
    if (stepSweepMode != kPingPong)
      value = start;
    else
      downward = !downward;
  };
  // Samples until the bound ahead; "far" when the sweep stands still.
  auto samplesToBound = [&](int rest) -> int {
    const float distance = downward ? value - lower : upper - value;
    if (!(rate > 0.0f)) return INT_MAX;
    const float q = distance / rate;
    // Keeps the conversion to int in range; the clamp on chunk later cuts the result to the block.
    if (q >= 1.0e9f) return INT_MAX;
    const int t = static_cast<int>(q);
    return t < 0 ? rest : t;
  };

  int pos = 0;
  int idle = 0;  // chunks in a row that moved nothing
  while (pos < n) {
    const int rest = n - pos;
    int toBound = samplesToBound(rest);
    // The sweep may already stand at its bound, for instance when the previous block ended there,
    // so it turns before the chunk is measured.
    if (toBound == 0) {
      turnAtBound();
      toBound = samplesToBound(rest);
    }
    // Samples that remain before the fade-out has to start; zero or negative once inside it.
    const int z = samplesLeft - kFadeSamples;
    int chunk;
    // With 512 samples left in the block, 300 to the bound and z = 1000, the chunk is 300.
    if (z >= rest || z >= toBound)
      chunk = toBound;
    else if (samplesLeft < rest && samplesLeft < toBound)
      chunk = samplesLeft;
    else
      chunk = fading ? toBound : z;
    chunk = std::clamp(chunk, 0, rest);
    // When the rate crosses the range in less than a sample, turning gains nothing and each chunk
    // comes out empty. Without this exit the loop would not end.
    if (chunk == 0 && ++idle > 3) chunk = rest;  // a sweep with no room left: play on unswept
    if (chunk > 0) idle = 0;

    // Moved before filtering, so processFilter() receives the value for the end of the chunk.
    value += downward ? -static_cast<float>(chunk) * rate : static_cast<float>(chunk) * rate;
    if (chunk > 0) {
      processFilter(left + pos, right + pos, chunk);
      applyFade(left + pos, right + pos, chunk);
    }
    samplesLeft -= chunk;
    loopPos += chunk;
    pos += chunk;
    if (pos >= n) break;
    // The step's end goes before the fade start, and that before the bound. A bound passed over
    // here is met by the toBound == 0 test in the next round.
    if (samplesLeft <= 0)
      nextSlice(false);
    else if (samplesLeft <= kFadeSamples)
      fading = true;
    else
      turnAtBound();
  }
  // Covers a step that ended exactly with the block, where the break skipped the change.
  if (samplesLeft <= 0) nextSlice(false);
}

void OTFilterPattern::processShape(float* left, float* right, int n) {
  const int mode = sweepMode.load(std::memory_order_relaxed);
  const float speed = param(kSweepSpeed);
  const int phaseIndex = mode == kSynced ? sweepIndex(speed) : mode == kSyncedX ? sweepIndexX(speed) : 0;

  const float r = param(kSweepRange);
  float low, high;
  // low stays below high at full range too: 0.05 to 0.0925 in the default case, 0.525 to 0.7 for
  // Inverse and 0.265 to 0.39625 for Smart.
  switch (rangeMode.load(std::memory_order_relaxed)) {
    case kRangeInverse: low = 0.025f + 0.5f * r, high = 0.7f; break;
    case kRangeSmart: low = 0.025f + 0.24f * r, high = 0.7f - 0.30375f * r; break;
    default: low = 0.05f, high = 0.7f - 0.6075f * r; break;
  }

  const int p = patternFromParameter();
  curPattern = static_cast<uint32_t>(p);
  // The pattern number combines five shapes with six filter groups: 17 is shape 2, the triangle,
  // in group 3 with vowel type 29. The top pattern 25 gives group 5, the last array entry.
  const int shape = p % 5;
  static constexpr int kGroupMode[6] = {0, 2, 1, 1, 3, 3};
  static constexpr int kGroupType[6] = {1, 2, 1, 29, 7, 7};
  targetMode = kGroupMode[p / 5];
  targetType = kGroupType[p / 5];

  for (double& ph : phases)
    if (ph > 1.0) ph -= 1.0;
  const double x = phases[phaseIndex];
  double s;
  switch (shape) {
    case 0: s = x * x; break;
    case 1: s = (1.0 - x) * (1.0 - x); break;
    case 2: s = x <= 0.5 ? 2.0 * x : 2.0 - 2.0 * x; break;
    case 3: s = 0.5 + 0.5 * std::sin(6.2831854820251465 * x); break;
    default: s = x > 0.5 ? 1.0 : 0.0; break;
  }
  const float v = low + (high - low) * static_cast<float>(s);

  if (v != glideTarget) {
    glideTarget = v;
    // Each new value restarts a glide of 6.5 ms worth of ticks, advanced once per call, so the
    // cutoff trails the shape and the jumps of the square are softened.
    glideCount = static_cast<int>(6.5f * glideLength);
    if (glideCount <= 0) glideCount = 1;
    glideStep = (glideCurrent - v) / static_cast<float>(glideCount);
  }
  if (glideCurrent != glideTarget) {
    glideCurrent -= glideStep;
    if (--glideCount <= 0) {
      glideCurrent = glideTarget;
      glideStep = 0.0f;
    }
  }
  value = glideCurrent;

  processFilter(left, right, n);

  if (curMode == targetMode && curType == targetType) {
    fading = false;
    applyFade(left, right, n);
  } else {
    // The old filter plays on until the gain has run out, and only then are mode, type and filters
    // switched. The rest of the block is blanked; once a block finds the target already in place,
    // it fades in.
    for (int i = 0; i < n; ++i) {
      left[i] *= fadeGain;
      right[i] *= fadeGain;
      fadeGain -= fadeStep;
      if (fadeGain < 0.0f) {
        fadeGain = 0.0f;
        curMode = targetMode;
        curType = targetType;
        // Both filters start from the sweep value itself, vowel pair or not.
        filterA.prepare(curMode, value, param(kResonance));
        filterB.prepare(curMode, value, param(kResonance));
        std::fill(left + i + 1, left + n, 0.0f);
        std::fill(right + i + 1, right + n, 0.0f);
        break;
      }
    }
  }

  const float beats = static_cast<float>(n) / info->samplesPerBeat;
  if (mode == kSynced || mode == kSyncedX) {
    // Phases that are not selected advance as well, so a change of speed joins a cycle that has
    // been running with the beat.
    for (int k = 0; k < 12; ++k) phases[k] += rates[k] * beats;
  } else {
    // Gives 0.5 to 6.5 cycles per beat, independent of the rate table.
    phases[0] += (6.0 * speed + 0.5) * beats;
  }
}
