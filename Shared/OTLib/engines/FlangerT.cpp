#include "OTLib/engines/FlangerT.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

const char* const kFlangerTModeNames[] = {"Flanger", "Chorus"};
const char* const kFlangerTPolarityNames[] = {"Normal", "Inverse"};
const char* const kQNames[] = {"Low Q", "Mid Q", "High Q"};
// Per Q option: the filters' resonance and the filter glide time in ms.
constexpr float resmodevalue[OTFlangerT::kNumQ] = {0.02f, 0.45f, 0.83f};
constexpr float smoothtime[OTFlangerT::kNumQ] = {3.0f, 2.0f, 1.0f};

// Filter values of the low-pass (open at 0.5 and above) and the high-pass (open at 0.5 and
// below), squared as the filter block wants its 0..1 positions.
float lowpassValue(float p) {
  const float x = p < 0.5f ? 2.0f * p : 1.0f;
  return x * x;
}
float highpassValue(float p) {
  const float x = p < 0.5f ? 0.0f : 2.0f * p - 1.0f;
  return x * x;
}

}  // namespace

OTFlangerT::OTFlangerT(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list), lowpass(info), highpass(info) {
  writeName(name, "test");
  if (numParams == kNumParams) {
    writeName(paramnames[kDelayLeft], "Delay Left");
    writeName(paramnames[kDelayRight], "Delay Right");
    writeName(paramnames[kFeedback], "Feedback");
    writeName(paramnames[kFilter], "Filter");
  }
  onSRATEChange();
  setParameter(kDelayLeft, 0.0f);
  setParameter(kDelayRight, 0.01f);
  setParameter(kFeedback, 0.58f);
  setParameter(kFilter, 0.5f);
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTFlangerT::~OTFlangerT() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

uint64_t OTFlangerT::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& info, float value) {
  return OTTimeMode::flangerSamples(mode, info, value);
}

const char* OTFlangerT::getTextForSyncMode(unsigned int mode, float value) {
  return OTTimeMode::flangerText(mode, *info, value);
}

void OTFlangerT::setParameter(unsigned int index, float value) { OTEffect::setParameter(index, value); }

void OTFlangerT::setAttribute(int index, int value) {
  switch (index) {
    case kAttrModeLeft: modeLeft.store(std::clamp(value, 0, 1), std::memory_order_relaxed); break;
    case kAttrModeRight: modeRight.store(std::clamp(value, 0, 1), std::memory_order_relaxed); break;
    case kAttrPolarity: polarity.store(std::clamp(value, 0, 1), std::memory_order_relaxed); break;
    case kAttrQ: quality.store(std::clamp(value, 0, kNumQ - 1), std::memory_order_relaxed); break;
    default: break;
  }
}

int OTFlangerT::getAttribute(int index) const {
  switch (index) {
    case kAttrModeLeft: return modeLeft.load(std::memory_order_relaxed);
    case kAttrModeRight: return modeRight.load(std::memory_order_relaxed);
    case kAttrPolarity: return polarity.load(std::memory_order_relaxed);
    case kAttrQ: return quality.load(std::memory_order_relaxed);
    default: return 0;
  }
}

void OTFlangerT::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrModeLeft:
    case kAttrModeRight: out.insert(out.end(), std::begin(kFlangerTModeNames), std::end(kFlangerTModeNames)); break;
    case kAttrPolarity: out.insert(out.end(), std::begin(kFlangerTPolarityNames), std::end(kFlangerTPolarityNames)); break;
    case kAttrQ: out.insert(out.end(), std::begin(kQNames), std::end(kQNames)); break;
    default: break;
  }
}

void OTFlangerT::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kDelayLeft:
    case kDelayRight: {
      const int mode = (index == kDelayLeft ? modeLeft : modeRight).load(std::memory_order_relaxed);
      std::snprintf(out, 32, "%s", getTextForSyncMode(static_cast<unsigned int>(mode), unit(value)));
      break;
    }
    case kFeedback: std::snprintf(out, 32, "%3.2f", value * 100.0f); break;
    case kFilter: std::snprintf(out, 32, "%3.2f", value * 200.0f - 100.0f); break;
    default: break;
  }
}

void OTFlangerT::clock() {
  const double r = info->controlPeriod;
  delayL.setTarget(static_cast<double>(
      getSamplesForSyncMode(modeLeft.load(std::memory_order_relaxed), *info, unit(values[kDelayLeft]))));
  delayL.clock(r);
  delayR.setTarget(static_cast<double>(
      getSamplesForSyncMode(modeRight.load(std::memory_order_relaxed), *info, unit(values[kDelayRight]))));
  delayR.clock(r);

  const float v = unit(values[kFilter]);
  if (v != lastFilterValue) {
    lastFilterValue = v;
    glideTicks = static_cast<int>(ticksPerMs * smoothtime[quality.load(std::memory_order_relaxed)]);
    if (glideTicks < 1) glideTicks = 1;
    glideStep = (glidePos - v) / static_cast<float>(glideTicks);
  }
  if (glidePos != lastFilterValue) {
    glidePos -= glideStep;
    if (--glideTicks <= 0) {
      glidePos = lastFilterValue;
      glideStep = 0.0f;
    }
  }
  filterPos = glidePos;
}

int OTFlangerT::prepare() {
  writePos = 0;
  for (OTArray<float>* line : {&lineL, &lineR})
    if (line->data != nullptr) std::memset(line->data, 0, line->capacity * sizeof(float));
  delayL.reset(static_cast<double>(
      getSamplesForSyncMode(modeLeft.load(std::memory_order_relaxed), *info, unit(values[kDelayLeft]))));
  delayR.reset(static_cast<double>(
      getSamplesForSyncMode(modeRight.load(std::memory_order_relaxed), *info, unit(values[kDelayRight]))));
  lastFilterValue = glidePos = filterPos = unit(values[kFilter]);
  glideStep = 0.0f;
  glideTicks = 0;
  const float res = resmodevalue[quality.load(std::memory_order_relaxed)];
  lowpass.prepare(OTDirectFilter::kLowpass, lowpassValue(filterPos), res);
  highpass.prepare(OTDirectFilter::kHighpass, highpassValue(filterPos), res);
  return 1;
}

bool OTFlangerT::clockFilters(float* left, float* right, int n) {
  const uint32_t N = lineN;
  if (lineL.data == nullptr || lineR.data == nullptr || N < 2 || lineL.capacity <= N || lineR.capacity <= N) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return false;
  }
  const float res = resmodevalue[quality.load(std::memory_order_relaxed)];
  lowpass.clock(OTDirectFilter::kLowpass, lowpassValue(filterPos), res, n);
  highpass.clock(OTDirectFilter::kHighpass, highpassValue(filterPos), res, n);
  return true;
}

bool OTFlangerT::beginBlock(float* left, float* right, int n) {
  if (!clockFilters(left, right, n)) return false;
  lowpass.blockprocessSeries(highpass, left, right, n);
  return true;
}

float OTFlangerT::feedbackGain() const {
  const float g = unit(values[kFeedback]) * 0.9f;
  return polarity.load(std::memory_order_relaxed) != 0 ? -g : g;
}

void OTFlangerT::blockprocessWet(float* left, float* right, int n) {
#if defined(__SSE2__)
  blockprocessVector(left, right, n);
#else
  blockprocessPortable(left, right, n);
#endif
}

void OTFlangerT::blockprocessPortable(float* left, float* right, int n) {
  if (n < 1 || !beginBlock(left, right, n)) return;
  const uint32_t N = lineN;
  float* const lines[2] = {lineL.data, lineR.data};
  float* const io[2] = {left, right};
  const float g = feedbackGain();
  uint32_t w = writePos <= N ? writePos : 0;
  OTValueRampD ramps[2] = {delayL, delayR};
  double envelopes[2] = {envL, envR};
  const double c = envCoeff;
  const double maxDelay = static_cast<double>(N - 1);
  const int64_t ring = static_cast<int64_t>(N);
  for (int k = 0; k < n; ++k) {
    for (int ch = 0; ch < 2; ++ch) {
      // The comparisons keep the vector loop's answer for a NaN delay: 0.
      double d = ramps[ch].next();
      d = d > 0.0 ? d : 0.0;
      d = d < maxDelay ? d : maxDelay;
      const int32_t whole = static_cast<int32_t>(static_cast<float>(d));
      const float frac = static_cast<float>(d - static_cast<double>(whole));
      int64_t r = static_cast<int64_t>(w) - whole;
      if (r < 0) r += ring;
      const int64_t q = r <= 0 ? ring - 1 : r - 1;
      const float* line = lines[ch];
      const double y = static_cast<double>(line[r] + (line[q] - line[r]) * frac);
      const double level = std::fabs(y);
      envelopes[ch] = (envelopes[ch] - level) * c + level;
      const double divisor = envelopes[ch] + 0.8;
      const float echo = static_cast<float>(y);
      const float out = divisor > 1.0 ? echo / static_cast<float>(divisor) : echo;
      lines[ch][w] = out * g + io[ch][k];
      io[ch][k] = out;
    }
    w = w >= N ? 0 : w + 1;
  }
  delayL = ramps[0];
  delayR = ramps[1];
  envL = envelopes[0];
  envR = envelopes[1];
  writePos = w;
}

#if defined(__SSE2__)
void OTFlangerT::blockprocessVector(float* left, float* right, int n) {
  if (n < 1 || !clockFilters(left, right, n)) return;
  const uint32_t N = lineN;
  float* bufL = lineL.data;
  float* bufR = lineR.data;
  const float g = feedbackGain();
  // After a tempo change shortened the ring the write position may lie beyond it.
  uint32_t w = writePos <= N ? writePos : 0;

  // Both channels side by side, left in the low lanes; the loop's state lives in locals so it
  // stays in registers across the line writes. Each sample goes through the filters on its way
  // into the line, so the filters' feedback chains and the follower's overlap.
  OTSeriesFilterRun filters(lowpass, highpass);
  const bool fused = filters.runs();
  if (!fused) lowpass.blockprocessSeries(highpass, left, right, n);
  OTValueRampD rampL = delayL, rampR = delayR;
  // The followers run in single precision: they only decide how far a loud echo is divided
  // down, and the difference from double precision stays far below what the output can show.
  __m128 envelopes = _mm_setr_ps(static_cast<float>(envL), static_cast<float>(envR), 0.0f, 0.0f);
  const __m128 c = _mm_set1_ps(static_cast<float>(envCoeff));
  const __m128d maxDelay = _mm_set1_pd(static_cast<double>(N - 1));
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 feedback = _mm_set1_ps(g);
  const int64_t ring = static_cast<int64_t>(N);
  const auto delays = [&](double l, double r) {
    return _mm_min_pd(_mm_max_pd(_mm_set_pd(r, l), _mm_setzero_pd()), maxDelay);
  };
  // A delay that holds still for the block (no glide: each step would add 0) is read once; the
  // loop for it keeps its whole and fractional parts out of the sample loop.
  // filtering: 0 filters already run over the block, 1 gliding filters, 2 held filters.
  const auto run = [&](auto gliding, auto filtering) {
    __m128d d = delays(rampL.value(), rampR.value());
    for (int k = 0; k < n; ++k) {
      if constexpr (decltype(gliding)::value) d = delays(rampL.next(), rampR.next());
      // Whole samples of the delay rounded to single precision, and what is left of it.
      const __m128i whole = _mm_cvttps_epi32(_mm_cvtpd_ps(d));
      const __m128 frac = _mm_cvtpd_ps(_mm_sub_pd(d, _mm_cvtepi32_pd(whole)));
      // Reads wrap by N, so position 0's partner is N - 1.
      int64_t rL = static_cast<int64_t>(w) - _mm_cvtsi128_si32(whole);
      int64_t rR = static_cast<int64_t>(w) - _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
      if (rL < 0) rL += ring;
      if (rR < 0) rR += ring;
      const int64_t qL = rL <= 0 ? ring - 1 : rL - 1;
      const int64_t qR = rR <= 0 ? ring - 1 : rR - 1;
      const __m128 here = _mm_setr_ps(bufL[rL], bufR[rR], 0.0f, 0.0f);
      const __m128 there = _mm_setr_ps(bufL[qL], bufR[qR], 0.0f, 0.0f);
      const __m128 echoes = _mm_add_ps(here, _mm_mul_ps(_mm_sub_ps(there, here), frac));

      const __m128 level = _mm_and_ps(echoes, magnitude);
      envelopes = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(envelopes, level), c), level);
      const __m128 divisor = _mm_add_ps(envelopes, _mm_set1_ps(0.8f));
      const __m128 loud = _mm_cmpgt_ps(divisor, _mm_set1_ps(1.0f));
      const __m128 out = _mm_or_ps(_mm_and_ps(loud, _mm_div_ps(echoes, divisor)), _mm_andnot_ps(loud, echoes));

      __m128 in = _mm_setr_ps(left[k], right[k], 0.0f, 0.0f);
      if constexpr (decltype(filtering)::value == 1)
        in = filters.step(in);
      else if constexpr (decltype(filtering)::value == 2)
        in = filters.stepHeld(in);
      const __m128 written = _mm_add_ps(_mm_mul_ps(out, feedback), in);
      bufL[w] = _mm_cvtss_f32(written);
      bufR[w] = _mm_cvtss_f32(_mm_shuffle_ps(written, written, _MM_SHUFFLE(1, 1, 1, 1)));
      w = w >= N ? 0 : w + 1;
      left[k] = _mm_cvtss_f32(out);
      right[k] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
    }
  };
  using Unfiltered = std::integral_constant<int, 0>;
  using Gliding = std::integral_constant<int, 1>;
  using Held = std::integral_constant<int, 2>;
  const auto runFiltered = [&](auto gliding) {
    if (!fused)
      run(gliding, Unfiltered{});
    else if (filters.glides())
      run(gliding, Gliding{});
    else
      run(gliding, Held{});
  };
  if (rampL.isRamping() || rampR.isRamping())
    runFiltered(std::true_type{});
  else
    runFiltered(std::false_type{});
  if (fused) filters.store();
  delayL = rampL;
  delayR = rampR;
  envL = _mm_cvtss_f32(envelopes);
  envR = _mm_cvtss_f32(_mm_shuffle_ps(envelopes, envelopes, _MM_SHUFFLE(1, 1, 1, 1)));
  writePos = w;
}
#endif

void OTFlangerT::onSRATEChange() {
  const float q = 357.14285f / static_cast<float>(info->sampleRateI);
  envCoeff = std::pow(0.01, static_cast<double>(q));
  ticksPerMs = info->controlTicksPerMs;
  lowpass.onSRATEChange();
  highpass.onSRATEChange();
  onBPMChange();
}

void OTFlangerT::onBPMChange() {
  const uint32_t n = static_cast<uint32_t>(info->samplesPerBeat * 4.0f);
  // On a failed allocation the old ring and its length stay.
  const bool okL = lineL.resize(static_cast<unsigned long>(n) + 1);
  const bool okR = lineR.resize(static_cast<unsigned long>(n) + 1);
  if (okL && okR) lineN = n;
}
