#include "OTLib/engines/Ringer.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTWaveTables.h"

namespace {

}  // namespace

OTRinger::OTRinger(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list),
      filterL(0, 0.5f, info),
      filterR(0, 0.5f, info),
      waves{audiotable[eTableSine], audiotable[eTableTri], audiotable[eTableSquareAlias], audiotable[eTableSawAlias],
            audiotable[eTableSawAlias]} {
  writeName(name, "Ringmodulator");
  const char* const names[kNumParams] = {"Pitch", "VCA", "Amt", "Waveform"};
  for (unsigned int i = 0; i < numParams && i < kNumParams; ++i) writeName(paramnames[i], names[i]);
  onSRATEChange();
  for (unsigned int i = 0; i < numParams && i < kNumParams; ++i) {
    defaults[i] = 0.0f;
    setParameter(i, 0.0f);
  }
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTRinger::~OTRinger() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

void OTRinger::onSRATEChange() {
  limiterL.setSampleRate(info->sampleRateI);
  limiterR.setSampleRate(info->sampleRateI);
}

void OTRinger::setParameter(unsigned int index, float value) {
  if (index >= kNumParams) return;
  OTEffect::setParameter(index, value);
  switch (index) {
    case kPitch:
      if (low.load(std::memory_order_relaxed))
        pitchRamp.setTarget(3.0 + 300.0 * static_cast<double>(value));
      else
        pitchRamp.setTarget(info->noteFrequencyAt(48.0f + 84.0f * value));
      break;
    case kVCA:
      vcaRamp.setTarget(value);
      break;
    case kAmt:
      amtRamp.setTarget(value);
      break;
    case kWaveform: {
      const float v2 = value * value;
      filterRamp.setTarget((1.0f - v2 * v2) * 0.92f + 0.08f);
      break;
    }
    default:
      break;
  }
}

void OTRinger::setAttribute(int index, int value) {
  if (index == 0) low.store(value > 0, std::memory_order_relaxed);
  if (index >= 0 && static_cast<unsigned int>(index) < kNumParams) setParameter(index, values[index]);
}

int OTRinger::getAttribute(int index) const {
  return index == 0 ? (low.load(std::memory_order_relaxed) ? kLo : kHi) : 0;
}

void OTRinger::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == 0) {
    out.emplace_back("Hi");
    out.emplace_back("Lo");
  }
}

void OTRinger::getParameterValueString(unsigned int index, float value, char* out) {
  if (index >= kNumParams) return;
  if (index == kPitch && !low.load(std::memory_order_relaxed))
    std::snprintf(out, 32, "%3.2f", 84.0f * value + 12.0f);
  else
    std::snprintf(out, 32, "%3.2f", 100.0f * value);
}

int OTRinger::prepare() {
  for (OTBsmallfilter* f : {&filterL, &filterR}) f->low = f->high = f->band = f->f = f->spare = 0.0;
  phase1 = phase2 = phase3 = 0.0f;
  filterRamp.prepare();
  pitchRamp.prepare();
  amtRamp.prepare();
  vcaRamp.prepare();
  return 1;
}

void OTRinger::clock() {
  const double r = info->controlPeriod;
  filterRamp.clock(r);
  pitchRamp.clock(r);
  amtRamp.clock(r);
  vcaRamp.clock(r);
}

// One morphed wave value at a phase 0..1: waves a and b read with linear interpolation and
// blended by the morph fraction.
float OTRinger::waveAt(const float* a, const float* b, float phase, float morph) {
  const float x = phase * 1023.5f;
  int j = static_cast<int>(x);
  if (!(j >= 0 && j < kWaveTableLength)) j = 0;  // a phase gone astray reads the start
  const float g = x - static_cast<float>(j);
  const float va = a[j] + (a[j + 1] - a[j]) * g;
  const float vb = b[j] + (b[j + 1] - b[j]) * g;
  return va + (vb - va) * morph;
}

// The block works on local copies of every per-sample state (phases, ramps, filter, limiters)
// and writes them back at its end: kept in members, each sample stored them and the next loaded
// them again, and a wrap's narrow store followed by a wide load of the neighbouring phases could
// not be forwarded, which stalled the loop on some blocks and not on others. Both filters see the
// same modulator with the same coefficient from the same state, so one of them runs and the
// other takes its state.
void OTRinger::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  const float s = info->sampleRate;
  const float t = std::min(5.0f * values[kWaveform], 3.0f);
  int k = static_cast<int>(t);
  if (!(k >= 0 && k <= 3)) k = 0;
  const float u = t - static_cast<float>(k);
  const float* const A = waves[k];
  const float* const B = waves[k + 1];

  OTValueRampD amt = amtRamp, pitch = pitchRamp, cutoff = filterRamp, vca = vcaRamp;
  float ph1 = phase1, ph2 = phase2, ph3 = phase3;
  double low = filterL.low, high = filterL.high, band = filterL.band, f = filterL.f;
  const double q = filterL.q;
  const bool lowOutput = filterL.output == &filterL.low;
  OTSoftLimiter limL = limiterL, limR = limiterR;
  // A still pitch gives the same increments every sample.
  const bool gliding = pitch.isRamping();
  float inc1 = 0.0f, inc2 = 0.0f, inc3 = 0.0f;
  if (!gliding) {
    const float p = static_cast<float>(pitch.value());
    inc1 = 1.0f / (s / p);
    inc2 = 1.0f / (s / (2.0f * p));
    inc3 = 1.0f / (s / (3.0f * p));
  }
  auto wrap = [](float& ph) {
    if (ph >= 1.0f) ph -= 1.0f;
    if (!(ph >= 0.0f && ph < 1.0f)) ph = 0.0f;  // keeps a runaway pitch inside the table
  };
  for (int i = 0; i < n; ++i) {
    const float h = static_cast<float>(amt.next());
    const float p = static_cast<float>(pitch.next());
    if (gliding) {
      inc1 = 1.0f / (s / p);
      inc2 = 1.0f / (s / (2.0f * p));
      inc3 = 1.0f / (s / (3.0f * p));
    }
    ph1 += inc1;
    ph2 += inc2;
    ph3 += inc3;
    wrap(ph1);
    wrap(ph2);
    wrap(ph3);
    const float m = waveAt(A, B, ph1, u) + h * (waveAt(A, B, ph2, u) + waveAt(A, B, ph3, u));
    const double c = cutoff.next();
    if (c <= 1.0) f = static_cast<double>(static_cast<float>(c));
    OTBsmallfilter::step(m, low, high, band, f, q);
    const float mod = static_cast<float>(lowOutput ? low : high);
    const float v = static_cast<float>(vca.next());
    float L = left[i], R = right[i];
    L = mod * L + (std::fabs(mod) * L - mod * L) * v;
    R = mod * R + (std::fabs(mod) * R - mod * R) * v;
    left[i] = limL.process(L);
    right[i] = limR.process(R);
  }
  amtRamp = amt;
  pitchRamp = pitch;
  filterRamp = cutoff;
  vcaRamp = vca;
  phase1 = ph1;
  phase2 = ph2;
  phase3 = ph3;
  for (OTBsmallfilter* flt : {&filterL, &filterR}) {
    flt->low = low;
    flt->high = high;
    flt->band = band;
    flt->f = f;
  }
  limiterL = limL;
  limiterR = limR;
}
