#include "OTLib/engines/PatternDelay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

const char* const kTimeModeNames[] = {"Sync", "Sync TP", "Free"};
const char* const kVariantNames[] = {"Off", "Fade", "Pitch Flip 1", "Pitch Flip 2", "Length Flip 1", "Length Flip 2"};
const char* const kTapNames[] = {"Off", "2nd", "3rd"};

// Parameter values arrive as 0..1; anything else (or NaN) is pulled into that range.
float unit(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

void writeName(char* buffer, const char* text) {
  std::strncpy(buffer, text, 31);
  buffer[31] = 0;
}

// A head position brought into 0 .. 2048.
float wrapHead(float h) {
  if (h >= 2048.0f || h < 0.0f) {
    h = std::fmod(h, 2048.0f);
    if (h < 0.0f) h += 2048.0f;
    if (h >= 2048.0f) h = 0.0f;
  }
  return h;
}

}  // namespace

const OTPatternDelay::Step OTPatternDelay::inctable[kNumPatterns + 1][kNumTaps] = {
    {{0, 1}, {0, 1}, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0.1f, 1}, {0.2f, 1}},
    {{0, 0.66f}, {0.5f, 0.66f}, {0, 0.66f}, {0.5f, 0.66f}, {0, 0.66f}, {0.5f, 0.33f}, {0, 0.33f}, {0, 0.33f}},
    {{0, 1}, {1, 1}, {2, 0.5f}, {3, 0.5f}, {4, 0.25f}, {5, 0.25f}, {6, 0.25f}, {7, 0.25f}},
    {{0, 1}, {1, 1}, {2, 0.66f}, {3, 0.66f}, {4, 0.66f}, {5, 0.33f}, {6, 0.33f}, {7, 0.33f}},
    {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}},
    {{1, 1}, {0, 1}, {2, 1}, {4, 1}, {0, 1}, {1, 1}, {6, 1}, {0, 1}},
    {{1, 1}, {1, 1}, {1, 0.5f}, {1, 0.5f}, {1, 0.25f}, {1, 0.25f}, {1, 0.5f}, {1, 0.5f}},
    {{0, 0.25f}, {0.4f, 0.25f}, {0.6f, 0.25f}, {0, 0.25f}, {0.2f, 0.5f}, {0, 0.5f}, {-0.2f, 1}, {0, 1}},
    {{4, 0.25f}, {3, 0.25f}, {2, 0.25f}, {1, 0.25f}, {0, 0.5f}, {0, 0.5f}, {4, 1}, {2, 1}},
    {{4, 0.5f}, {4, 0.5f}, {2, 0.25f}, {1, 0.25f}, {0.5f, 0.25f}, {0, 0.25f}, {4, 1}, {2, 1}},
    {{1, 1}, {2, 0.25f}, {3, 0.25f}, {4, 0.25f}, {5, 0.25f}, {0, 0.5f}, {4, 1}, {2, 1}},
    {{-2, 1}, {-2, 0.1f}, {-2, 1}, {-2, 1}, {-2, 1}, {-2, 1}, {-2, 1}, {-2, 1}},
    {{-2, 1}, {-2, 0.1f}, {-3, 1}, {-4, 1}, {-5, 1}, {-6, 1}, {-7, 1}, {-8, 1}},
    {{-4, 0.25f}, {-3, 0.25f}, {-2, 0.25f}, {-1, 0.25f}, {0, 0.5f}, {0, 0.5f}, {-4, 1}, {-2, 1}},
    {{4, 0.25f}, {8, 0.25f}, {2, 0.25f}, {1, 0.25f}, {3, 0.5f}, {5, 0.5f}, {4, 1}, {2, 1}},
    {{0.1f, 1}, {-0.1f, 1}, {0.1f, 0.5f}, {-0.1f, 0.5f}, {0.1f, 0.5f}, {-0.1f, 0.5f}, {0.1f, 1}, {-0.1f, 1}},
    {{0, 1}, {0, 1}, {0, 0.5f}, {0, 0.5f}, {0, 0.25f}, {0, 0.25f}, {0, 0.25f}, {0, 0.25f}},
};

OTPatternDelay::OTPatternDelay(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList()),
      window(32) {
  window.table = triwindow;
  window.setSize(2048);
  writeName(name, "test");
  writeName(paramnames[kDelayTime], "Delay Time");
  writeName(paramnames[kPattern], "Pattern");
  writeName(paramnames[kAmount], "Amount");
  writeName(paramnames[kDecay], "Decay");
  reset();
  onSRATEChange();
  setParameter(kDelayTime, 0.3f);
  setParameter(kPattern, 0.27f);
  setParameter(kAmount, 1.0f);
  setParameter(kDecay, 0.8f);
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTPatternDelay::~OTPatternDelay() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

uint64_t OTPatternDelay::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float v) {
  return OTTimeMode::patternDelaySamples(mode, context, v);
}

const char* OTPatternDelay::getTextForSyncMode(unsigned int mode, float v) const {
  return OTTimeMode::patternDelayText(mode, *info, v);
}

void OTPatternDelay::onSRATEChange() {
  ticksPerMs = info->controlTicksPerMs;
  onBPMChange();
}

void OTPatternDelay::onBPMChange() {
  const float beats = std::trunc(info->samplesPerBeat * 16.0f);
  const uint64_t wanted = beats > 0.0f ? static_cast<uint64_t>(beats) : 0;
  lineL.resize(wanted + 1);
  lineR.resize(wanted + 1);
  // Lines that cannot grow keep their old length; only what both hold is used.
  const uint64_t held = std::min(lineL.size, lineR.size);
  lineLength = static_cast<uint32_t>(std::min<uint64_t>({wanted, held > 0 ? held - 1 : 0, 0x7fffffffu}));
  if (writePosition > lineLength) writePosition = 0;
}

void OTPatternDelay::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  OTEffect::setParameter(index, value);
}

void OTPatternDelay::setAttribute(int index, int value) {
  switch (index) {
    case kAttrTimeMode: timeMode.store(std::clamp(value, 0, kNumTimeModes - 1), std::memory_order_relaxed); break;
    case kAttrVariant: variant.store(std::clamp(value, 0, kNumVariants - 1), std::memory_order_relaxed); break;
    case kAttrFlag: flag.store(value > 0, std::memory_order_relaxed); break;
    case kAttrTaps: tapSelection.store(std::clamp(value, 0, kNumTapSelections - 1), std::memory_order_relaxed); break;
    default: break;
  }
}

int OTPatternDelay::getAttribute(int index) const {
  switch (index) {
    case kAttrTimeMode: return timeMode.load(std::memory_order_relaxed);
    case kAttrVariant: return variant.load(std::memory_order_relaxed);
    case kAttrFlag: return flag.load(std::memory_order_relaxed) ? 1 : 0;
    case kAttrTaps: return tapSelection.load(std::memory_order_relaxed);
    default: return 0;
  }
}

void OTPatternDelay::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrTimeMode: out.assign(std::begin(kTimeModeNames), std::end(kTimeModeNames)); break;
    case kAttrVariant: out.assign(std::begin(kVariantNames), std::end(kVariantNames)); break;
    case kAttrTaps: out.assign(std::begin(kTapNames), std::end(kTapNames)); break;
    default: break;
  }
}

void OTPatternDelay::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kDelayTime:
      std::snprintf(out, 32, "%s",
                    getTextForSyncMode(static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), value));
      break;
    case kPattern:
      if (variant.load(std::memory_order_relaxed) == kFade)
        std::snprintf(out, 32, "%2.2f  ", 15.0f * value + 1.5f);
      else
        std::snprintf(out, 32, "%d  ", static_cast<int>(15.0f * unit(value) + 0.5f) + 1);
      break;
    case kAmount:
    case kDecay: std::snprintf(out, 32, "%3.2f", value * 100.0f); break;
    default: OTEffect::getParameterValueString(index, value, out); break;
  }
}

void OTPatternDelay::clock() {
  const float t = static_cast<float>(getSamplesForSyncMode(
      static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), *info, unit(values[kDelayTime])));
  if (t != lastTarget) {
    // A new spacing glides over 200 ms of control ticks.
    lastTarget = t;
    glideTicks = std::max(static_cast<int>(ticksPerMs * 200.0f), 1);
    glideStep = (glidePosition - t) / static_cast<float>(glideTicks);
  }
  if (glidePosition != lastTarget) {
    glidePosition -= glideStep;
    if (--glideTicks <= 0) {
      glidePosition = lastTarget;
      glideStep = 0.0f;
    }
  }
  delay.setTarget(glidePosition);
  delay.clock(info->controlPeriod);
}

int OTPatternDelay::prepare() {
  writePosition = 0;
  if (lineL.data != nullptr) std::memset(lineL.data, 0, lineL.capacity * sizeof(float));
  if (lineR.data != nullptr) std::memset(lineR.data, 0, lineR.capacity * sizeof(float));
  for (int k = 0; k < kNumTaps; ++k) {
    headA[k] = 1024.0f;
    headB[k] = 0.0f;
  }
  const float t = static_cast<float>(getSamplesForSyncMode(
      static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), *info, unit(values[kDelayTime])));
  delay.reset(t);
  lastTarget = glidePosition = t;
  glideStep = 0.0f;
  glideTicks = 0;
  inputFade = 0.0f;
  return 1;
}

void OTPatternDelay::blockprocessWet(float* left, float* right, int n) {
  if (n <= 0) return;
  if (lineLength < 2) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return;
  }
  if (writePosition > lineLength) writePosition = 0;
  const float P = unit(values[kPattern]);
  const int row = static_cast<int>(15.0f * P + 0.5f);
  const int v = variant.load(std::memory_order_relaxed);
  const float fraction = v == kFade ? 15.0f * P + 0.5f - static_cast<float>(row) : 0.0f;
  const float amount = unit(values[kAmount]);
  const float q = 0.66f * (1.0f - unit(values[kDecay]));
  const int selection = tapSelection.load(std::memory_order_relaxed);
  const float r = info->controlPeriod;

  // Per tap: spacing factor, head speed and weight (0 for a dropped tap); fixed for the block.
  float spacing[kNumTaps], speed[kNumTaps], weight[kNumTaps];
  for (int k = 0; k < kNumTaps; ++k) {
    const Step& a = inctable[row][k];
    const Step& b = inctable[row + 1][k];
    const bool even = (k & 1) == 0;
    float m = a.spacing;
    if (v == kLengthFlip1) m = even ? 2.0f * m : m / 2.0f;
    if (v == kLengthFlip2) m = even ? 0.75f * m : 0.25f * m;
    float p = a.pitch + (b.pitch - a.pitch) * fraction;
    if (v == kPitchFlip1) p = even ? p - 1.0f : p + 1.0f;
    if (v == kPitchFlip2) p = even ? -2.0f : p - 2.0f;
    spacing[k] = m;
    speed[k] = p * amount;
    const float g = std::max(1.0f - static_cast<float>(k) * q, 0.0f);
    weight[k] = k == 0 ? 1.0f : g * g;
    if (selection == k2nd && !even) weight[k] = 0.0f;
    if (selection == k3rd && (k == 3 || k == 6)) weight[k] = 0.0f;
  }

  // Reads wrap by the whole ring (N + 1 samples), the span the write position runs through.
  const uint32_t ring = lineLength + 1;
  const double ringD = static_cast<double>(ring);
  float* const lines[2] = {lineL.data, lineR.data};
  for (int s = 0; s < n; ++s) {
    const float d = static_cast<float>(delay.next());
    float inL = left[s], inR = right[s];
    if (inputFade < 1.0f) {
      inputFade = std::min(inputFade + r, 1.0f);
      inL *= inputFade;
      inR *= inputFade;
    }
    lines[0][writePosition] = inL;
    lines[1][writePosition] = inR;

    double base = static_cast<double>(writePosition) - 1024.0 - d;
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < kNumTaps; ++k) {
      if (weight[k] != 0.0f) {
        float tapL = 0.0f, tapR = 0.0f;
        for (const float h : {headA[k], headB[k]}) {
          double x = h + base;
          if (x < 0.0) {
            x += ringD;
            if (x < 0.0) x = std::fmod(x, ringD) + ringD;
          } else if (x >= ringD) {
            x -= ringD;
          }
          uint32_t j = static_cast<uint32_t>(x);
          if (j >= ring) j = 0;
          const float frac = static_cast<float>(x - j);
          const uint32_t j2 = j + 1 >= ring ? 0 : j + 1;
          float u = static_cast<float>(static_cast<double>(h) * (1.0 / 2048.0)) * 255.0f;
          if (u > 255.0f) u = 255.0f;
          const int t = static_cast<int>(u);
          const float w = window.table[t] + (window.table[t + 1] - window.table[t]) * (u - static_cast<float>(t));
          tapL += (lines[0][j] + (lines[0][j2] - lines[0][j]) * frac) * w;
          tapR += (lines[1][j] + (lines[1][j2] - lines[1][j]) * frac) * w;
        }
        sumL += tapL * weight[k];
        sumR += tapR * weight[k];
      }
      headA[k] = wrapHead(headA[k] + speed[k]);
      headB[k] = wrapHead(headB[k] + speed[k]);
      base -= spacing[k] * d;
    }
    left[s] = sumL;
    right[s] = sumR;
    writePosition = writePosition >= lineLength ? 0 : writePosition + 1;
  }
}
