/*
 * Runs each channel through either a filter block or one or two biquad stages, picked by the
 * current filter type. setParameter() and setAttribute() turn the 0..1 settings into biquad
 * frequency and Q. clock() passes these, or a smoothed cutoff for the blocks, to the filters of
 * the current type, and blockprocessWet() then runs the audio through the same filters. prepare()
 * skips the glide by putting each smoother at its target. The type and the link state are atomics,
 * so they can be changed while audio is processed.
 */
#include "OTLib/engines/MultiModeFilter.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"

namespace {

const char* const kTypeNames[] = {"Highpass", "Bandpass", "Lowpass", "Comb",    "12dB LP", "12dB HP",
                                  "12dB BR",  "12dB BP",  "24dB LP", "24dB HP", "24dB BR", "24dB BP"};
const char* const kLinkNames[] = {"Unlink", "Link"};

// Both biquad groups list their shapes in the same order, so subtracting the group's first value
// gives 0..3: k12BR (6) and k24BR (10) both become 2. The higher group has to be tested first,
// because its values also pass the second test. Block types give 0.
int biquadType(int filterType) {
  if (filterType >= OTMultiModeFilter::k24LP) return filterType - OTMultiModeFilter::k24LP;
  if (filterType >= OTMultiModeFilter::k12LP) return filterType - OTMultiModeFilter::k12LP;
  return 0;
}

bool hasBandpassGain(int filterType) {
  return filterType == OTMultiModeFilter::kBandpass || filterType == OTMultiModeFilter::k12BP ||
         filterType == OTMultiModeFilter::k24BP;
}

}  // namespace

OTMultiModeFilter::OTMultiModeFilter(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list),
      blockL(info),
      blockR(info),
      stage1L(info),
      stage1R(info),
      stage2L(info),
      stage2R(info) {
  writeName(name, "Multi_Mode_Filter");
  const char* const names[kNumParams] = {"Cutoff L", "Reso L", "Cutoff R", "Reso R"};
  const float defaultValues[kNumParams] = {0.0f, 0.5f, 0.0f, 0.5f};
  if (numParams == kNumParams) {
    for (unsigned int i = 0; i < kNumParams; ++i) {
      writeName(paramnames[i], names[i]);
      defaults[i] = defaultValues[i];
      // Goes through setParameter() so that the derived frequencies and Qs are filled in together
      // with the stored values.
      setParameter(i, defaultValues[i]);
    }
  }
  onSRATEChange();
  // Every mode of both blocks gets coefficients for the default settings; comb comes last.
  for (int mode = OTDirectFilter::kHighpass; mode <= OTDirectFilter::kComb; ++mode) {
    blockL.prepare(mode, values[kCutoffL], values[kResoL]);
    blockR.prepare(mode, values[kCutoffR], values[kResoR]);
  }
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTMultiModeFilter::~OTMultiModeFilter() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

// The cube spends most of the knob's travel on low frequencies: 0 gives 30 Hz, 0.5 gives 2280 Hz
// and 1 gives 18030 Hz.
float OTMultiModeFilter::biquadFrequency(float v) {
  v = unit(v);
  return 18000.0f * v * v * v + 30.0f;
}

// Q runs from 0.1 to 2.6 and never reaches zero; the default 0.5 gives 1.35.
float OTMultiModeFilter::biquadQ(float v) { return 2.5f * unit(v) + 0.1f; }

// While linked, the right side copies the left result but its own parameter value stays stored, so
// unlinking brings the old right cutoff back.
void OTMultiModeFilter::updateRightFrequency() {
  freqR = link.load(std::memory_order_relaxed) != 0 ? freqL : biquadFrequency(values[kCutoffR]);
}

void OTMultiModeFilter::updateRightQ() {
  qR = link.load(std::memory_order_relaxed) != 0 ? qL : biquadQ(values[kResoR]);
}

void OTMultiModeFilter::setParameter(unsigned int index, float value) {
  if (index >= kNumParams) return;
  OTEffect::setParameter(index, value);
  switch (index) {
    case kCutoffL:
      // freqL must be updated before the right side, which copies it while linked.
      freqL = biquadFrequency(value);
      updateRightFrequency();
      break;
    case kResoL:
      qL = biquadQ(value);
      updateRightQ();
      break;
    case kCutoffR:
      updateRightFrequency();
      break;
    case kResoR:
      updateRightQ();
      break;
    default:
      break;
  }
}

void OTMultiModeFilter::setAttribute(int index, int value) {
  switch (index) {
    case kAttrType:
      filterType.store(std::clamp(value, 0, kNumFilterTypes - 1), std::memory_order_relaxed);
      break;
    case kAttrLink:
      // Stored before the two calls below, since they read the link state to choose the source of
      // the right settings.
      link.store(std::clamp(value, 0, 1), std::memory_order_relaxed);
      // The right biquad settings follow the new link state at once.
      setParameter(kCutoffR, values[kCutoffR]);
      setParameter(kResoR, values[kResoR]);
      break;
    default:
      break;
  }
}

int OTMultiModeFilter::getAttribute(int index) const {
  if (index == kAttrType) return filterType.load(std::memory_order_relaxed);
  if (index == kAttrLink) return link.load(std::memory_order_relaxed);
  return 0;
}

void OTMultiModeFilter::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == kAttrType)
    out.insert(out.end(), std::begin(kTypeNames), std::end(kTypeNames));
  else if (index == kAttrLink)
    out.insert(out.end(), std::begin(kLinkNames), std::end(kLinkNames));
}

void OTMultiModeFilter::getParameterValueString(unsigned int index, float value, char* out) {
  if (index < kNumParams) std::snprintf(out, 32, "%3.2f", value * 100.0f);
}

// Called once per control tick. A new target restarts the full glide from wherever the cutoff is
// now. With 2 ticks per ms a move from 0 to 0.6 takes 30 ticks; step is -0.02 and is subtracted,
// so current rises by 0.02 per tick, beginning with this one.
void OTMultiModeFilter::CutoffSmoother::run(float value) {
  if (value != target) {
    target = value;
    remaining = static_cast<int>(15.0f * ticksPerMs);
    // Keeps the division below valid when ticksPerMs is 0 or very small; the cutoff then jumps
    // within one tick.
    if (remaining <= 0) remaining = 1;
    step = (current - target) / static_cast<float>(remaining);
  }
  if (current != target) {
    current -= step;
    if (--remaining <= 0) {
      // Landing exactly on the target removes the rounding error of the steps, which would
      // otherwise keep the two unequal and the glide running.
      current = target;
      step = 0.0f;
    }
  }
}

void OTMultiModeFilter::clock() {
  const int t = filterType.load(std::memory_order_relaxed);
  // The smoothers run only while a block type is selected; the biquads take their frequency
  // unsmoothed from setParameter().
  if (t <= kComb) {
    smooth[0].run(unit(values[kCutoffL]));
    smooth[1].run(unit(values[kCutoffR]));
    blockL.clock(t, smooth[0].current, unit(values[kResoL]), info->controlRateI);
    blockR.clock(t, smooth[1].current, unit(values[kResoR]), info->controlRateI);
    return;
  }
  const int bt = biquadType(t);
  stage1L.clock(bt, freqL, qL, false);
  stage1R.clock(bt, freqR, qR, false);
  // The second stage repeats the first one's settings, and the two in series double the slope from
  // 12 to 24 dB per octave.
  if (t >= k24LP) {
    stage2L.clock(bt, freqL, qL, false);
    stage2R.clock(bt, freqR, qR, false);
  }
}

int OTMultiModeFilter::prepare() {
  const int t = filterType.load(std::memory_order_relaxed);
  for (int side = 0; side < 2; ++side) {
    const float v = unit(values[side == 0 ? kCutoffL : kCutoffR]);
    // Current and target are set together, so the next run() sees no difference and starts no
    // glide.
    smooth[side].current = smooth[side].target = v;
    smooth[side].step = 0.0f;
    smooth[side].remaining = 0;
  }
  blockL.prepare(t, smooth[0].current, unit(values[kResoL]));
  blockR.prepare(t, smooth[1].current, unit(values[kResoR]));
  // With a block type selected this is 0, so the biquads are still set up with a valid type.
  const int bt = biquadType(t);
  stage1L.clock(bt, freqL, qL, true);
  stage1R.clock(bt, freqR, qR, true);
  stage2L.clock(bt, freqL, qL, true);
  stage2R.clock(bt, freqR, qR, true);
  return 1;
}

void OTMultiModeFilter::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  // Loaded once, so a type change from another thread cannot switch filters or gain in the middle
  // of a block.
  const int t = filterType.load(std::memory_order_relaxed);
  if (t <= kComb) {
    // Linked, the left block filters both channels and the right block's settings go unheard,
    // although clock() keeps feeding them.
    if (link.load(std::memory_order_relaxed) != 0) {
      blockL.blockprocessReal(left, right, n);
    } else {
      OTDirectFilter::blockprocessMonoPair(blockL, left, blockR, right, n);
    }
  } else {
    stage1L.process(left, n);
    stage1R.process(right, n);
    if (t >= k24LP) {
      stage2L.process(left, n);
      stage2R.process(right, n);
    }
  }
  if (hasBandpassGain(t)) {
    for (int i = 0; i < n; ++i) {
      left[i] *= kBandpassGain;
      right[i] *= kBandpassGain;
    }
  }
}

void OTMultiModeFilter::onSRATEChange() {
  // Only later glides use the new tick rate; one already under way keeps its step and tick count.
  for (CutoffSmoother& s : smooth) s.ticksPerMs = info->controlTicksPerMs;
  blockL.onSRATEChange();
  blockR.onSRATEChange();
  for (biquad_d1* s : {&stage1L, &stage1R, &stage2L, &stage2R}) {
    s->clearState();
    // Coefficients made for the old rate would put every cutoff in the wrong place.
    s->invalidate();
  }
}
