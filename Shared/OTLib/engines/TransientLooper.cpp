/*
 * Crossfades one of three embedded engines over the input for a limited cycle and otherwise leaves
 * the block alone. blockprocessWet() cuts the block into pieces that fit the scratch buffers, and
 * process() takes each piece through trigger detection, a possible cycle start, the engine
 * settings and then either a full-level or a fading stretch. The cycle lives in running, ending,
 * gain, elapsed and endPos, which carry over from block to block. When a stretch ends inside a
 * piece, process() calls itself for the remaining samples. prepare() puts the cycle back to idle,
 * and onSRATEChange() must have sized the scratch buffers before sound can be processed.
 */
#include "OTLib/engines/TransientLooper.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSync.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/engines/BeatStretcherWD.h"
#include "OTLib/engines/PanLooper.h"

namespace {

const char* const kTriggerNames[] = {"Threshold", "Active"};
const char* const kTimeNames[] = {"Sync", "SyncT", "Free"};
const char* const kEngineNames[] = {"Freeze", "Reverb", "Looper"};

// Beats of a note value of the library's table (whole notes times four).
double beatsOf(OTSyncTypes t) { return 4.0 * OTSyncValues[t]; }

const OTTransientLooper::SyncEntry kStraight[5] = {
    {beatsOf(kSync1_1), "bar"}, {beatsOf(kSync1_2), "1/2"}, {beatsOf(kSync1_4), "1/4"},
    {beatsOf(kSync1_8), "1/8"}, {beatsOf(kSync1_16), "1/16"}};
const OTTransientLooper::SyncEntry kTriplet[10] = {
    {beatsOf(kSync1_1), "bar"},   {beatsOf(kSync1_1T), "1/1T"}, {beatsOf(kSync1_2), "1/2"},
    {beatsOf(kSync1_2T), "1/2T"}, {beatsOf(kSync1_4), "1/4"},   {beatsOf(kSync1_4T), "1/4T"},
    {beatsOf(kSync1_8), "1/8"},   {beatsOf(kSync1_8T), "1/8T"}, {beatsOf(kSync1_16), "1/16"},
    {beatsOf(kSync1_16T), "1/16T"}};

// Entry trunc((count - 1) v + 0.5) of a list, held inside it.
int entryIndex(const OTTransientLooper::SyncList& list, float v) {
  // With five entries, v = 0.5 gives 4 * 0.5 + 0.5 = 2.5 and so entry 2, "1/4"; v = 1 gives 4.5
  // and so entry 4. The negated test below also sends NaN to entry 0, and the min() covers values
  // above 1.
  const float x = (list.countF - 1.0f) * v + 0.5f;
  if (!(x >= 0.0f)) return 0;
  return std::min(static_cast<int>(x), list.count - 1);
}

}  // namespace

// The count, its float copy and its inverse are written out by hand, so they have to change
// together with the arrays above; entryIndex() relies on them to stay inside the array.
const OTTransientLooper::SyncList OTTransientLooper::straightList = {kStraight, 5, 5.0f, 0.2f};
const OTTransientLooper::SyncList OTTransientLooper::tripletList = {kTriplet, 10, 10.0f, 0.1f};

OTTransientLooper::OTTransientLooper(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list), reverb(0, info) {
  // A failed allocation leaves a null pointer instead of throwing, which is why the uses of grains
  // and looper below test for null first.
  grains = new (std::nothrow) OTBeatStretcherWD(0, info, nullptr);
  looper = new (std::nothrow) OTPanLooper(0, info, nullptr);
  // The memory manager and alignment have to be in place before onSRATEChange() further down makes
  // the first resize.
  for (OTArray<float>* scratch : {&scratchL, &scratchR}) {
    scratch->memoryManager = info.memoryManager;
    scratch->alignedFlag = true;
  }
  writeName(name, "TransientLooper");
  const char* const names[kNumParams] = {"Threshold", "HoldTime", "Speed", "Pitch"};
  if (numParams == kNumParams)
    for (unsigned int i = 0; i < kNumParams; ++i) writeName(paramnames[i], names[i]);
  reset();
  onSRATEChange();
  setParameter(kThreshold, 0.5f);
  setParameter(kHoldTime, 0.5f);
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
  reverb.setParameter(OTReverb3::kSize, 0.8f);
  reverb.setParameter(OTReverb3::kWidth, 0.41f);
  reverb.setParameter(OTReverb3::kFreeze, 0.0f);
  // Room follows size as 0.28 * size + 0.7, so the size of 0.8 set above gives 0.924. process()
  // keeps the same relation when it rewrites both values.
  reverb.room = 0.924f;
  reverb.widthTarget = 0.41f;
  reverb.freeze = 0.0f;
  reverb.clock();
}

OTTransientLooper::~OTTransientLooper() {
  // Leaving the manager's client list comes first, so no tempo callback can reach an object whose
  // engines are already deleted.
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
  delete grains;
  delete looper;
}

void OTTransientLooper::onSRATEChange() {
  const float inv = rcpNewton(static_cast<float>(info->sampleRateI));
  // Each coefficient is the share of the distance to the input that is left after one detector
  // step. Raised to the power of rate / 100 steps, rise leaves 1 percent; fall needs rate / 66.7
  // steps for the same, so the envelope drops more slowly than it climbs.
  rise = std::pow(0.01, static_cast<double>(99.99999f * inv));
  fall = std::pow(0.01, static_cast<double>(66.666664f * inv));
  const unsigned long period = info->controlRateI > 0 ? static_cast<unsigned long>(info->controlRateI) : 0ul;
  // Buffers grow but do not shrink here. If a resize fails, blockprocessWet() works with whatever
  // capacity there is.
  for (OTArray<float>* scratch : {&scratchL, &scratchR})
    if (scratch->capacity < period) scratch->resize(period);
}

void OTTransientLooper::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  values[index] = value;
  // Speed and Pitch are passed on to the granular engine in whatever mode is selected, so it is up
  // to date when the mode changes. The reverb and the looper get theirs from values[] in
  // process().
  if (grains == nullptr) return;
  if (index == kSpeed) grains->setParameter(OTBeatStretcherWD::kAmount, value);
  if (index == kPitch) grains->setParameter(OTBeatStretcherWD::kPitch, value);
}

void OTTransientLooper::updateNames() {
  if (numParams != kNumParams) return;
  writeName(paramnames[kThreshold], triggerMode.load(std::memory_order_relaxed) == 0 ? "Threshold" : "Active");
  const int mode = engineMode.load(std::memory_order_relaxed);
  writeName(paramnames[kSpeed], mode == kFreeze ? "Speed" : mode == kReverb ? "Mix" : "Size");
  writeName(paramnames[kPitch], mode == kReverb ? "Intensity" : "Pitch");
}

void OTTransientLooper::setAttribute(int index, int value) {
  switch (index) {
    case kAttrTrigger:
      // Values out of range are clamped, which lets the modes be used as list choices later
      // without another check. The labels depend on trigger and engine mode, hence the
      // updateNames() calls in those two cases.
      triggerMode.store(std::clamp(value, 0, 1), std::memory_order_relaxed);
      updateNames();
      break;
    case kAttrTimeMode:
      timeMode.store(std::clamp(value, 0, 2), std::memory_order_relaxed);
      break;
    case kAttrEngine:
      engineMode.store(std::clamp(value, 0, 2), std::memory_order_relaxed);
      updateNames();
      break;
    default:
      break;
  }
}

int OTTransientLooper::getAttribute(int index) const {
  switch (index) {
    case kAttrTrigger: return triggerMode.load(std::memory_order_relaxed);
    case kAttrTimeMode: return timeMode.load(std::memory_order_relaxed);
    case kAttrEngine: return engineMode.load(std::memory_order_relaxed);
    default: return 0;
  }
}

void OTTransientLooper::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == kAttrTrigger) out.insert(out.end(), std::begin(kTriggerNames), std::end(kTriggerNames));
  if (index == kAttrTimeMode) out.insert(out.end(), std::begin(kTimeNames), std::end(kTimeNames));
  if (index == kAttrEngine) out.insert(out.end(), std::begin(kEngineNames), std::end(kEngineNames));
}

void OTTransientLooper::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kThreshold:
      if (triggerMode.load(std::memory_order_relaxed) == kTriggerActive)
        std::snprintf(out, 32, "%s", value > 0.5f ? "On" : "Off");
      else
        std::snprintf(out, 32, "%3.2f", value * 100.0f);
      break;
    case kHoldTime: {
      const int mode = timeMode.load(std::memory_order_relaxed);
      const SyncList& list = mode == 0 ? straightList : tripletList;
      // In free mode this text is a placeholder that the branch below overwrites: 0.5 becomes "505
      // ms", and 1 reaches 1000 ms and switches to "1.00 s".
      std::snprintf(out, 32, "%s", list.entries[entryIndex(list, value)].name);
      if (mode == 2) {
        // The free hold is shown from 10 ms although it holds from 25 ms.
        const float ms = 990.0f * value + 10.0f;
        if (ms < 1000.0f)
          std::snprintf(out, 32, "%3.0f ms", ms);
        else
          std::snprintf(out, 32, "%2.2f s", 0.99f * value + 0.01f);
      }
      break;
    }
    case kSpeed:
      std::snprintf(out, 32, "%3.2f", value * 100.0f);
      break;
    case kPitch:
      // The freeze engine shows pitch as bipolar, so 0.5 reads 0.00 and 0 reads -100.00; the other
      // engines show plain percent.
      if (engineMode.load(std::memory_order_relaxed) == kFreeze)
        std::snprintf(out, 32, "%3.2f", value * 200.0f - 100.0f);
      else
        std::snprintf(out, 32, "%3.2f", value * 100.0f);
      break;
    default:
      break;
  }
}

void OTTransientLooper::reset() {
  if (grains != nullptr) grains->reset();
}

void OTTransientLooper::clock() {
  if (grains != nullptr) grains->clock();
  reverb.clock();
  if (looper != nullptr) looper->clock();
}

int OTTransientLooper::prepare() {
  // With elapsed and hold both zero, the first cycle started by the switch finds no remainder to
  // carry over and begins at 0.
  elapsed = 0.0;
  hold = 0.0;
  running = ending = false;
  if (looper != nullptr) looper->prepare();
  return 1;
}

void OTTransientLooper::runEngine(int mode, float* left, float* right, int n) {
  if (mode == kFreeze) {
    if (grains != nullptr) grains->blockprocessWet(left, right, n);
  } else if (mode == kReverb) {
    reverb.blockprocessWet(left, right, n);
  } else if (looper != nullptr) {
    // An engine that could not be allocated leaves the buffer as it is, so the crossfade then
    // mixes the input with itself.
    looper->blockprocessWet(left, right, n);
  }
}

void OTTransientLooper::blockprocessWet(float* left, float* right, int n) {
  // The scratch buffers hold one control period; a longer block (which the slot never sends)
  // is taken in pieces of that length.
  const int limit = static_cast<int>(std::min(scratchL.capacity, scratchR.capacity));
  if (limit < 1) return;
  while (n > 0) {
    const int m = std::min(n, limit);
    process(left, right, m);
    left += m, right += m, n -= m;
  }
}

void OTTransientLooper::process(float* left, float* right, int n) {
  if (n < 1) return;
  const int trigger = triggerMode.load(std::memory_order_relaxed);
  const int mode = engineMode.load(std::memory_order_relaxed);
  const float p0 = values[kThreshold], p1 = values[kHoldTime], p2 = values[kSpeed], p3 = values[kPitch];

  bool triggered;
  if (trigger == kTriggerThreshold) {
    // The detector looks at every fourth sample of the left channel alone. The whole piece is
    // measured before the decision, so a cycle starts at the first sample of the piece in which
    // the envelope ends above the threshold.
    for (int i = 0; i < n; i += 4) {
      const double a = std::fabs(static_cast<double>(left[i]));
      envelope = a + (envelope - a) * (envelope >= a ? fall : rise);
    }
    triggered = envelope > p0;
  } else {
    triggered = p0 > 0.5f;
  }

  // A running cycle ignores further triggers and also the release of the trigger; it plays to its
  // end. The chosen engine is cleared or prepared here so that nothing from the previous cycle
  // sounds.
  if (triggered && !running) {
    if (mode == kReverb)
      reverb.clearFiltersAndBuffers();
    else if (mode == kFreeze && grains != nullptr)
      grains->prepare();
    else if (mode == kLooper && looper != nullptr)
      looper->prepare();
    running = true;
    ending = false;
    if (trigger == kTriggerActive) {
      // While the switch stays on, cycles follow each other, and the rounding remainder is kept so
      // they stay in tempo: a hold of 22050.4 that ended at 22050 starts the next one at -0.4. A
      // difference above 2 samples means no direct succession and starts from 0.
      const double d = elapsed - hold;
      elapsed = std::fabs(d) <= 2.0 ? d : 0.0;
    } else {
      elapsed = 0.0;
    }
    gain = 0.0f;
    const int tm = timeMode.load(std::memory_order_relaxed);
    if (tm == 0)
      hold = straightList.entries[entryIndex(straightList, p1)].beats * info->samplesPerBeatD;
    else if (tm == 1)
      hold = tripletList.entries[entryIndex(tripletList, p1)].beats * info->samplesPerBeatD;
    else
      hold = (990.0f * p1 + 25.0f) * info->samplesPerMs;
    // The fade-out has to fit inside the hold, so it starts one fade length early. If rateRatio *
    // controlRate is 64, the fade takes 384 samples and a hold of 22050 gives 21666.
    endPos = static_cast<int>(hold) - static_cast<int>(info->rateRatio * 6.0f * info->controlRate);
  }

  reverb.wet = 2.4f;
  reverb.clock();
  // Speed doubles as the reverb's size and brightness. At p2 = 0.5 size is 0.6, room 0.868, damp
  // 0.6 and damp1 0.24; room and damp1 are derived from the other two and must be changed along
  // with them.
  reverb.values[OTReverb3::kSize] = 0.8f * p2 + 0.2f;
  reverb.room = 0.224f * p2 + 0.756f;
  reverb.values[OTReverb3::kDamp] = 1.0f - 0.8f * p2;
  reverb.damp1 = 0.4f - 0.32f * p2;
  reverb.clock();
  if (looper != nullptr) {
    looper->setParameter(OTPanLooper::kPitch, p3);
    // The loop runs from 100 samples at p2 = 0 to about half the hold at p2 = 1: a hold of 22050
    // gives 10975 + 100 = 11075. This follows the cycle start so that it uses the new hold, and
    // the clamp keeps the conversion to unsigned in range.
    const double fixed = std::trunc((0.5 * p2) * (hold - 100.0)) + 100.0;
    looper->fixedLength = fixed >= 1.0 ? static_cast<uint32_t>(std::min(fixed, 4294967295.0)) : 1u;
  }

  if (!running) return;

  // The exact comparison works because the fade code sets gain to 1.0f once it reaches or passes
  // it.
  if (gain == 1.0f && !ending) {
    int c = n;
    if (elapsed + n >= endPos) c = static_cast<int>(endPos - elapsed);
    if (c <= 0) {
      // A hold shorter than both fades: the cycle ends at once and this block fades out.
      ending = true;
    } else {
      if (mode == kReverb) {
        std::copy(left, left + c, scratchL.data);
        std::copy(right, right + c, scratchR.data);
        // The reverb freezes once the cycle is older than 1.3 - p3 beats: after half a beat at p3
        // = 0.8, after 1.3 beats at p3 = 0.
        const float frozen = elapsed > (1.3f - p3) * info->samplesPerBeat ? 1.0f : 0.0f;
        reverb.values[OTReverb3::kFreeze] = frozen;
        reverb.freeze = frozen;
        reverb.blockprocessWet(scratchL.data, scratchR.data, c);
        for (int i = 0; i < c; ++i) {
          left[i] = p2 * scratchL.data[i] + (1.0f - p2) * left[i];
          right[i] = p2 * scratchR.data[i] + (1.0f - p2) * right[i];
        }
      } else {
        runEngine(mode, left, right, c);
      }
      if (c < n) {
        ending = true;
        elapsed += c;
        // The rest of the piece goes through process() again, now with ending set, and so enters
        // the fade below at exactly endPos.
        process(left + c, right + c, n - c);
      } else {
        elapsed += n;
      }
      return;
    }
  }

  const float fade = (ending ? 6.0f : 3.0f) * info->rateRatio * info->controlRate;
  const float step = ending ? -1.0f / fade : 1.0f / fade;
  float* sl = scratchL.data;
  float* sr = scratchR.data;
  // The engine works on a copy because the crossfade still needs the dry input.
  std::copy(left, left + n, sl);
  std::copy(right, right + n, sr);
  runEngine(mode, sl, sr, n);
  for (int i = 0; i < n; ++i) {
    if (gain >= 1.0f) gain = 1.0f;
    if (mode == kReverb) {
      sl[i] = p2 * sl[i] + (1.0f - p2) * left[i];
      sr[i] = p2 * sr[i] + (1.0f - p2) * right[i];
    }
    left[i] = gain * sl[i] + (1.0f - gain) * left[i];
    right[i] = gain * sr[i] + (1.0f - gain) * right[i];
    gain += step;
    if (gain < 0.0f) {
      gain = 0.0f;
      running = ending = false;
      elapsed += i;
      // Samples after i still hold the dry input, so they can be handled as a fresh piece; a
      // trigger that is still on starts the next cycle right there. If i was the last sample, the
      // call returns at once.
      process(left + i + 1, right + i + 1, n - 1 - i);
      return;
    }
  }
  if (gain >= 1.0f) gain = 1.0f;
  elapsed += n;
}
