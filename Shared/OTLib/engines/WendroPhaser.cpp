/*
 * Sweeps notches through a stereo signal by sending each channel through a chain of all-pass
 * stages and adding the result to the dry input. Phase is turned into one coefficient target per
 * channel, clock ticks the ramps and sets the feedback step, and blockprocessWet advances both on
 * each sample. The last output of each chain is carried over between samples and blocks as
 * feedback. Without ramp targets the output is silent.
 */
#include "OTLib/engines/WendroPhaser.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTSystemInfo.h"

namespace {

const char* const kStageNames[] = {"3 Stages", "4 Stages", "5 Stages", "6 Stages", "7 Stages", "8 Stages"};
const char* const kWendroPhaserPolarityNames[] = {"Normal", "Invert"};

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

// A sine of theta in -pi .. pi from a parabola and one correction step; cheap enough to run
// at every Phase change.
float parabolicSine(float theta) {
  // At theta = pi/4 the parabola gives 0.75 and the correction brings it to 0.7078, against a true
  // sine of 0.7071.
  const float s0 = (1.2732395f - 0.4052847f * std::fabs(theta)) * theta;
  return s0 + 0.225f * (std::fabs(s0) * s0 - s0);
}

}  // namespace

OTWendroPhaser::OTWendroPhaser(int type, OTSystemInfo& info)
    : OTEffect(type, kNumParams, info, nullptr), rampL(info), rampR(info) {
  writeName(name, "Phaser");
  if (numParams == kNumParams) {
    writeName(paramnames[kPhase], "Phase");
    writeName(paramnames[kFeedback], "Feedback");
    writeName(paramnames[kDepth], "Depth");
    writeName(paramnames[kWidth], "Width");
  }
  for (unsigned int i = 0; i < kNumParams; ++i) setParameter(i, i == kPhase ? 0.2f : 0.7f);
  // Width acts only from its next setting on.
  stereoOffset = 0.0f;
  reset();
  onSRATEChange();
  // Addresses of members are registered, so the object has to stay in place until the destructor
  // removes the same four entries.
  if (memManager != nullptr) {
    memManager->addEntry(stateL, sizeof stateL);
    memManager->addEntry(stateR, sizeof stateR);
    memManager->addEntry(&lastL, sizeof lastL);
    memManager->addEntry(&lastR, sizeof lastR);
  }
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTWendroPhaser::~OTWendroPhaser() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
  if (memManager != nullptr) {
    memManager->removeEntry(stateL);
    memManager->removeEntry(stateR);
    memManager->removeEntry(&lastL);
    memManager->removeEntry(&lastR);
  }
}

void OTWendroPhaser::computeTargets(float phase) {
  if (rampL.target == nullptr || rampR.target == nullptr) return;
  // Phase 0 is the middle of the range, 0.25 the lower corner, 0.75 the upper one, and 1 the
  // middle again, so the sweep closes without a jump.
  const float thetaL = kTwoPi * phase - kPi;
  const float offset = kPi * stereoOffset;
  float thetaR = thetaL + offset;
  // The sine approximation holds only within -pi .. pi. Phase 0.9 with an offset of half pi gives
  // 1.3 pi, which becomes -0.7 pi.
  if (thetaR >= kPi) thetaR = kTwoPi * phase - 3.0f * kPi + offset;  // one turn back
  const float span = (upper - lower) * 0.5f;
  const float fL = lower + (parabolicSine(thetaL) + 1.0f) * span;
  const float fR = lower + (parabolicSine(thetaR) + 1.0f) * span;
  // At 44.1 kHz the 880 Hz corner is a fraction of 0.01995 and gives 0.961; 3200 Hz gives 0.865.
  const float aL = (1.0f - fL) / (1.0f + fL);
  const float aR = (1.0f - fR) / (1.0f + fR);
  // The target goes to all eight stages even when fewer run, so a higher stage count finds its
  // coefficients ready.
  for (int k = 0; k < kMaxStages; ++k) {
    rampL.target[k] = aL;
    rampR.target[k] = aR;
  }
}

void OTWendroPhaser::phasecalc() {
  if (numParams == kNumParams) computeTargets(std::clamp(values[kPhase], 0.0f, 1.0f));
}

void OTWendroPhaser::setParameter(unsigned int index, float value) {
  if (index >= kNumParams) return;
  OTEffect::setParameter(index, value);
  // Out-of-range values (and NaN) are read as the nearest end of 0..1.
  const float v = value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
  // Feedback has no case here because clock reads it from the stored values.
  switch (index) {
    case kPhase:
      computeTargets(v);
      break;
    case kDepth:
      depth = v;
      break;
    case kWidth:
      // Only stored: the right channel's target follows at the next Phase change or phasecalc.
      stereoOffset = v * 0.5f;
      break;
    default:
      break;
  }
}

// The menu counts from 0 while stages holds the real number: option 0 is 3 stages, option 5 is 8.
// getAttribute subtracts the minimum again.
void OTWendroPhaser::setAttribute(int index, int value) {
  if (index == kAttrStages)
    stages.store(std::clamp(value, 0, kMaxStages - kMinStages) + kMinStages, std::memory_order_relaxed);
  else if (index == kAttrPolarity)
    polarity.store(std::clamp(value, 0, 1), std::memory_order_relaxed);
}

int OTWendroPhaser::getAttribute(int index) const {
  if (index == kAttrStages) return stages.load(std::memory_order_relaxed) - kMinStages;
  if (index == kAttrPolarity) return polarity.load(std::memory_order_relaxed);
  return 0;
}

void OTWendroPhaser::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == kAttrStages)
    out.insert(out.end(), std::begin(kStageNames), std::end(kStageNames));
  else if (index == kAttrPolarity)
    out.insert(out.end(), std::begin(kWendroPhaserPolarityNames), std::end(kWendroPhaserPolarityNames));
}

void OTWendroPhaser::getParameterValueString(unsigned int index, float value, char* out) {
  // The fifth parameter has no knob and no text: the buffer keeps what the caller put there.
  if (index <= kWidth) std::snprintf(out, 32, "%3.2f", value * 100.0f);
}

void OTWendroPhaser::reset() {
  std::fill(std::begin(stateL), std::end(stateL), 0.0f);
  std::fill(std::begin(stateR), std::end(stateR), 0.0f);
  lastL = lastR = 0.0f;
}

void OTWendroPhaser::clock() {
  rampL.clock();
  rampR.clock();
  const double r = info->controlPeriod;
  // All-pass stages have gain one at every frequency, so the factor 0.9 is what makes the feedback
  // die away for settings up to 1.
  fbTarget = static_cast<double>(values[kFeedback]) * 0.9;
  // Measured from where the feedback really stands, so rounding from earlier steps does not build
  // up. A tiny step is replaced by a snap to the target.
  fbStep = r * (fbTarget - fbCurrent);
  if (fbStep > -1e-8 && fbStep < 1e-8) {
    fbStep = 0.0;
    fbCurrent = fbTarget;
  }
}

int OTWendroPhaser::prepare() {
  // reset clears the filter memories but not the ramps, which are reset separately.
  reset();
  rampL.reset();
  rampR.reset();
  // The first control period starts from the raw Feedback value; the next clock retargets it.
  fbTarget = fbCurrent = values[kFeedback];
  fbStep = 0.0;
  return 1;
}

void OTWendroPhaser::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  if (rampL.target == nullptr || rampR.target == nullptr) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return;
  }
  const int count = stages.load(std::memory_order_relaxed);
  const float sign = polarity.load(std::memory_order_relaxed) != 0 ? -1.0f : 1.0f;
  const float* aL = rampL.current;
  const float* aR = rampR.current;
  float lL = lastL, lR = lastR;
  for (int i = 0; i < n; ++i) {
    fbCurrent += fbStep;
    const float g = static_cast<float>(fbCurrent) * sign;
    // The tiny offset keeps the recirculating values from decaying into denormal floats, which can
    // slow the loop badly.
    const float inL = left[i] + 1e-10f;
    const float inR = right[i] + 1e-10f;
    float uL = inL + g * lL;
    float uR = inR + g * lR;
    // aL and aR point into the ramps' current arrays, so advancing first gives the stages this
    // sample's coefficients.
    rampL.process();
    rampR.process();
    for (int k = 0; k < count; ++k) {
      // A first-order all-pass with one memory: low frequencies pass unchanged and those near half
      // the sample rate come out inverted. Where the whole chain inverts a tone, the dry mix
      // cancels part of it.
      const float yL = stateL[k] - aL[k] * uL;
      stateL[k] = aL[k] * yL + uL + 1e-10f;
      uL = yL;
      const float yR = stateR[k] - aR[k] * uR;
      stateR[k] = aR[k] * yR + uR + 1e-10f;
      uR = yR;
    }
    lL = uL;
    lR = uR;
    left[i] = depth * lL + 0.75f * inL;
    right[i] = depth * lR + 0.75f * inR;
  }
  // The first sample of the next block feeds back these outputs.
  lastL = lL;
  lastR = lR;
}

void OTWendroPhaser::onSRATEChange() {
  // Only the corners change here; the coefficient targets take them up at the next Phase change or
  // phasecalc.
  lower = kLowerCorner / info->sampleRate;
  upper = kUpperCorner / info->sampleRate;
}
