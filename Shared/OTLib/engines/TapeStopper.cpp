/*
 * Writes the incoming audio onto a linear tape from index 0 and reads it back through a head whose
 * speed changes from sample to sample. onBPMChange sizes the tape and prepare rewinds it.
 * blockprocessWet then records one sample, reads at position, moves the head, applies the fades
 * and counts the cycle. At the end of a cycle the recording index and the head return to the start
 * together. The setters only store values and modes, which the next block picks up.
 */
#include "OTLib/engines/TapeStopper.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

// The index of a text is the attribute value it stands for, so both tables must keep the order of
// the TimeMode and Mode enums.
const char* const kTapeStopperTimeModeNames[] = {"Sync", "SyncTP", "Free"};
const char* const kTapeStopperModeNames[] = {"Stop", "Scratch", "Manual"};

}  // namespace

float gateFunction(float x, float w) {
  if (w <= 0.0f || x <= 1.0f - w) return 1.0f;
  // Below a width of one half the fall takes the whole width and ends at x = 1; from there on it
  // has a fixed slope of 2. With w = 0.25 and x = 0.875 the gain is 0.5; with w = 0.8 the fall
  // starts at 0.2 and reaches 0 at 0.7.
  const float g = w < 0.5f ? 1.0f - (x - (1.0f - w)) / w : 1.0f - 2.0f * (x - (1.0f - w));
  return g < 0.0f ? 0.0f : g;
}

OTTapeStopper::OTTapeStopper(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList()) {
  writeName(name, "TapeStopper");
  writeName(paramnames[kSize], "Size");
  writeName(paramnames[kSlowDown], "Slow Down");
  writeName(paramnames[kDownSlope], "Down Slope");
  writeName(paramnames[kUpSlope], "Up Slope");
  // Sizes the tapes through onBPMChange, so they are ready before the manager registered below can
  // call back.
  onSRATEChange();
  setParameter(kSize, 0.44f);
  setParameter(kDownSlope, 0.23f);
  setParameter(kSlowDown, 0.0f);
  setParameter(kUpSlope, 0.0f);
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTTapeStopper::~OTTapeStopper() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

uint64_t OTTapeStopper::getSamplesForSyncMode(unsigned int m, const OTSystemInfo& context, float v) const {
  return OTTimeMode::vinylizerSamples(m, context, v);
}

const char* OTTapeStopper::getTextForSyncMode(unsigned int m, float v) const { return OTTimeMode::vinylizerText(m, v); }

void OTTapeStopper::onBPMChange() {
  const float beats = std::trunc(16.0f * info->samplesPerBeat);
  // A negative or NaN length fails the test and becomes 0, since casting it to an unsigned type
  // would be undefined.
  const uint64_t wanted = beats > 0.0f ? static_cast<uint64_t>(beats) : 0;
  tapeL.resize(wanted + 1);
  tapeR.resize(wanted + 1);
  // A tape that cannot grow keeps its old length; only what both arrays hold is used.
  const uint64_t held = std::min(tapeL.size, tapeR.size);
  // One element stays spare above the capacity. Sixteen beats of 22050 samples ask for 352801
  // elements and give 352800; if one array holds only 1000, the capacity drops to 999.
  capacity = static_cast<uint32_t>(std::min<uint64_t>({wanted, held > 0 ? held - 1 : 0, 0x7fffffffu}));
}

void OTTapeStopper::onSRATEChange() { onBPMChange(); }

void OTTapeStopper::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  OTEffect::setParameter(index, value);
}

void OTTapeStopper::setAttribute(int index, int value) {
  value = std::max(value, 0);
  switch (index) {
    case kAttrTimeMode: timeMode.store(std::min(value, kNumTimeModes - 1), std::memory_order_relaxed); break;
    case kAttrMode: mode.store(std::min(value, kNumModes - 1), std::memory_order_relaxed); break;
    default: return;
  }
  setParameter(static_cast<unsigned int>(index), values[index]);
}

int OTTapeStopper::getAttribute(int index) const {
  switch (index) {
    case kAttrTimeMode: return timeMode.load(std::memory_order_relaxed);
    case kAttrMode: return mode.load(std::memory_order_relaxed);
    default: return 0;
  }
}

void OTTapeStopper::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrTimeMode: out.assign(std::begin(kTapeStopperTimeModeNames), std::end(kTapeStopperTimeModeNames)); break;
    case kAttrMode: out.assign(std::begin(kTapeStopperModeNames), std::end(kTapeStopperModeNames)); break;
    default: break;
  }
}

void OTTapeStopper::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kSize:
      std::snprintf(out, 32, "%s",
                    getTextForSyncMode(static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), value));
      break;
    case kSlowDown:
    case kDownSlope:
    case kUpSlope: std::snprintf(out, 32, "%3.2f", value * 100.0f); break;
    default: OTEffect::getParameterValueString(index, value, out); break;
  }
}

int OTTapeStopper::prepare() {
  prevInL = prevInR = prevOutL = prevOutR = 0.0f;
  writeIndex = 0;
  position = 0.0;
  speed = 1.0;
  rising = 0;
  cycleCounter = 0;
  cycleLength = static_cast<uint32_t>(std::min<uint64_t>(
      getSamplesForSyncMode(static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), *info, unit(values[kSize])),
      0x7fffffffu));
  // Keeps the fade-in off the first cycle, which has no earlier cycle to join on to.
  firstCycle = 1;
  if (tapeL.data != nullptr) std::memset(tapeL.data, 0, tapeL.size * sizeof(float));
  if (tapeR.data != nullptr) std::memset(tapeR.data, 0, tapeR.size * sizeof(float));
  return 1;
}

// Position step of the speed s shaped by a slope value k: k = 0 gives 1 - (1 - s)^3 (holding
// near normal pitch), 0.5 the speed itself, 1 gives s^3 (falling fastest at the start).
double OTTapeStopper::positionStep(double s, double k) const {
  // Both formulas meet at s when k = 0.5, and a speed of 0 gives a step of 0 for every k, so a
  // stopped head stays put. At s = 0.5 the step is 0.875 for k = 0 and 0.125 for k = 1.
  if (k <= 0.5) {
    const double a = 1.0 - (1.0 - s) * (1.0 - s) * (1.0 - s);
    return a + 2.0 * k * (s - a);
  }
  return s + 2.0 * (k - 0.5) * (s * s * s - s);
}

void OTTapeStopper::blockprocessWet(float* left, float* right, int n) {
  if (n <= 0) return;
  if (capacity < 1) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return;
  }
  const uint32_t sizeSamples = static_cast<uint32_t>(std::min<uint64_t>(
      getSamplesForSyncMode(static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), *info, unit(values[kSize])),
      0x7fffffffu));
  const int m = mode.load(std::memory_order_relaxed);
  const double slowDown = unit(values[kSlowDown]);
  const double downSlope = unit(values[kDownSlope]);
  const double upSlope = unit(values[kUpSlope]);
  // Speed change per sample. Slow Down at 0 gives 0.025 per beat, so full speed takes 40 beats to
  // reach rest; at 1 it gives 16 per beat, a sixteenth of a beat.
  const double change = (slowDown * slowDown * 15.975 + 0.025) / info->samplesPerBeat;
  const double floor = m == kStop ? 0.0 : -1.0;
  const double cap = static_cast<double>(capacity);
  for (int s = 0; s < n; ++s) {
    // Recording before reading lets a head at position 0 hear the sample just written. A full tape
    // keeps what it has until a restart resets writeIndex.
    if (writeIndex < capacity) {
      tapeL.data[writeIndex] = left[s];
      tapeR.data[writeIndex] = right[s];
      ++writeIndex;
    }

    double endFactor = 1.0;
    if (cycleLength == 0) {
      // Without a running cycle there is no end to wait for, so a new Size takes hold at once.
      if (sizeSamples != 0) cycleLength = sizeSamples;
      // The end check below keeps position under cap, so this happens only when the tape has
      // become shorter since. The output is silent until a Size restarts the process.
      if (position >= cap) {
        left[s] = right[s] = 0.0f;
        if (sizeSamples != 0) {
          cycleCounter = 0;
          writeIndex = 0;
          position = 0.0;
          speed = 1.0;
          rising = 0;
        }
        continue;
      }
      if (position > cap - 64.0)
        endFactor = 1.0 - (std::trunc(position) - (cap - 64.0)) / 64.0;
    }

    const float p = static_cast<float>(position);
    uint32_t i = static_cast<uint32_t>(p);
    float f = p - static_cast<float>(i);
    // The tape can be shorter than the head's place after a tempo rise.
    if (i >= capacity) {
      i = capacity - 1;
      f = 0.0f;
    }
    const uint32_t j = i + 1 >= capacity ? 0 : i + 1;
    float outL = tapeL.data[i] + (tapeL.data[j] - tapeL.data[i]) * f;
    float outR = tapeR.data[i] + (tapeR.data[j] - tapeR.data[i]) * f;

    if (m == kManual)
      position += slowDown;
    else
      position += positionStep(speed, rising ? upSlope : downSlope);

    speed += rising ? change : -change;
    if (speed < floor) {
      speed = floor;
      rising = m == kStop ? 0 : 1;
    } else if (speed > 1.0) {
      rising = 0;
    }

    if (position >= cap) {
      // At the end of the tape the head is put on the last sample and sent back at a quarter of
      // full speed; the start of the tape mirrors this. In Stop mode the floor then brings the
      // speed to 0 on the next sample.
      position = cap - 1.0;
      rising = 0;
      speed = -0.25;
    } else if (position < 0.0) {
      position = 0.0;
      rising = 1;
      speed = 0.25;
    }

    double g = 1.0;
    const uint32_t L = cycleLength;
    // Fade-out over the last samples of a cycle: with L = 1000 the gain is 63/64 at count 937 and
    // 1/64 at 999. A cycle under 64 samples has none, which also keeps L - 64 from wrapping below
    // zero.
    if (L >= 64 && cycleCounter > L - 64) g = 1.0 - (static_cast<double>(cycleCounter) - (L - 64.0)) / 64.0;
    g *= endFactor;
    if (cycleCounter <= 63 && !firstCycle) g *= cycleCounter / 64.0;
    left[s] = static_cast<float>(outL * g);
    right[s] = static_cast<float>(outR * g);

    if (cycleLength != 0) {
      if (++cycleCounter >= cycleLength) {
        // A Size changed during a cycle takes effect only here, so the running cycle keeps the
        // length its fade-out relies on.
        cycleLength = sizeSamples;
        cycleCounter = 0;
        writeIndex = 0;
        position = 0.0;
        speed = 1.0;
        rising = 0;
        firstCycle = 0;
      }
    }
  }

  for (int s = 0; s < n; ++s) {
    // One-pole high-pass with its corner near 14 Hz at 44100 Hz. Its state lasts across blocks, so
    // block edges leave no step.
    const float yl = left[s] - prevInL + 0.998f * prevOutL;
    prevInL = left[s];
    prevOutL = yl;
    left[s] = yl;
    const float yr = right[s] - prevInR + 0.998f * prevOutR;
    prevInR = right[s];
    prevOutR = yr;
    right[s] = yr;
  }
}
