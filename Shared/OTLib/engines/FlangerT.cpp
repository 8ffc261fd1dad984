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
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTCpuFeatures.h"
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

// The vector loops come in six forms, picked once per block: run(gliding, filtering) with
// gliding true while a delay glides, and filtering Unfiltered when the filters already ran
// over the block, Gliding or Held when they run inside the loop with gliding or held
// coefficients. A macro rather than a function: a function built for the plain processor
// could not take in the wide loop's forms, which would then keep their state in memory.
using Unfiltered = std::integral_constant<int, 0>;
using Gliding = std::integral_constant<int, 1>;
using Held = std::integral_constant<int, 2>;
#define FLANGER_RUN_FORM(run, delayGlides, fused, filtersGlide)                                    \
  do {                                                                                             \
    const auto form = [&](auto gliding) __attribute__((always_inline)) {                           \
      if (!(fused))                                                                                \
        run(gliding, Unfiltered{});                                                                \
      else if (filtersGlide)                                                                       \
        run(gliding, Gliding{});                                                                   \
      else                                                                                         \
        run(gliding, Held{});                                                                      \
    };                                                                                             \
    if (delayGlides)                                                                               \
      form(std::true_type{});                                                                      \
    else                                                                                           \
      form(std::false_type{});                                                                     \
  } while (false)

#if defined(__SSE2__)
// The Flanger's line for both channels side by side (left in lane 0, right in lane 1) as the
// vector loops run it one stereo sample at a time: the interpolated reads of the echoes, the
// followers that divide loud echoes down, and the write of the input with the echo's feedback.
// A loop keeps one as a local so that its state stays in registers across the line writes.
class StereoEchoLine {
 public:
  // The followers run in single precision: they only decide how far a loud echo is divided
  // down, and the difference from double precision stays far below what the output can show.
  StereoEchoLine(float* left, float* right, uint32_t n, uint32_t write, float gain, double envL, double envR,
                 double coefficient)
      : bufL(left),
        bufR(right),
        N(n),
        w(write),
        ring(static_cast<int64_t>(n)),
        envelopes(_mm_setr_ps(static_cast<float>(envL), static_cast<float>(envR), 0.0f, 0.0f)),
        c(_mm_set1_ps(static_cast<float>(coefficient))),
        feedback(_mm_set1_ps(gain)),
        maxDelay(_mm_set1_pd(static_cast<double>(n - 1))) {}

  // The two delays in samples, held inside the line (NaN reads as 0).
  __m128d delays(double l, double r) const { return within(l, r, maxDelay); }
  static __m128d within(double l, double r, __m128d longest) {
    return _mm_min_pd(_mm_max_pd(_mm_set_pd(r, l), _mm_setzero_pd()), longest);
  }
  __m128d longest() const { return maxDelay; }

  // A left and a right sample in lanes 0-1 (2-3 zero), and back.
  static __m128 pairOf(const float* l, const float* r) { return _mm_unpacklo_ps(_mm_load_ss(l), _mm_load_ss(r)); }
  static void put(float* l, float* r, __m128 v) {
    _mm_store_ss(l, v);
    _mm_store_ss(r, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
  }

  // The echoes d samples behind the write position, divided down while loud.
  [[gnu::always_inline]] __m128 echoes(__m128d d) {
    const __m128i whole = wholeOf(d);
    return echoesAt(whole, fractionOf(d, whole));
  }
  // The same for delays already split into whole samples and what is left of them.
  [[gnu::always_inline]] __m128 echoesAt(__m128i whole, __m128 frac) {
    // Reads wrap by N, so position 0's partner is N - 1.
    int64_t rL = static_cast<int64_t>(w) - _mm_cvtsi128_si32(whole);
    int64_t rR = static_cast<int64_t>(w) - _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
    if (rL < 0) rL += ring;
    if (rR < 0) rR += ring;
    const int64_t qL = rL <= 0 ? ring - 1 : rL - 1;
    const int64_t qR = rR <= 0 ? ring - 1 : rR - 1;
    return dividedEchoes(pairOf(bufL + rL, bufR + rR), pairOf(bufL + qL, bufR + qR), frac);
  }

  // Writes the input with the echoes' feedback and moves on a sample.
  [[gnu::always_inline]] void write(__m128 echo, __m128 in) {
    put(bufL + w, bufR + w, _mm_add_ps(_mm_mul_ps(echo, feedback), in));
    w = w >= N ? 0 : w + 1;
  }

  // Whole samples of delays rounded to single precision, and what is left of them.
  static __m128i wholeOf(__m128d d) { return _mm_cvttps_epi32(_mm_cvtpd_ps(d)); }
  static __m128 fractionOf(__m128d d, __m128i whole) { return _mm_cvtpd_ps(_mm_sub_pd(d, _mm_cvtepi32_pd(whole))); }

  // A stretch of samples, from the write position on, along which neither the write nor a read
  // of a held delay wraps: every position steps on by one, and each channel's two interpolated
  // reads lie side by side. `read` points at a channel's older read of the first sample.
  struct Straight {
    const float* readL;
    const float* readR;
    float* writeL;
    float* writeR;
    int length;
  };
  // The straight stretch for held delays of `whole` samples, at most `limit` long; empty when
  // the next sample reads across the ring's end.
  Straight straight(__m128i whole, int limit) const {
    int64_t length = std::min<int64_t>(limit, ring - w + 1);
    int64_t r[2] = {};
    for (int ch = 0; ch < 2; ++ch) {
      const int64_t h = ch == 0 ? _mm_cvtsi128_si32(whole) : _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
      // A read reaches position 0 (its partner N - 1) when the write reaches the delay, and
      // then starts again from the ring's start.
      if (w == h) length = 0;
      if (w < h) length = std::min(length, h - w);
      r[ch] = w < h ? w - h + ring : w - h;
    }
    return {bufL + r[0] - 1, bufR + r[1] - 1, bufL + w, bufR + w, static_cast<int>(std::max<int64_t>(length, 0))};
  }
  // Sample i of a straight stretch: the same echoes, reads and write as echoes() and write().
  [[gnu::always_inline]] __m128 echoesAlong(const Straight& s, int i, __m128 frac) {
    // A pair of floats lies on 4 bytes only, so it is copied out rather than read through an
    // 8-byte type.
    int64_t pairL, pairR;
    std::memcpy(&pairL, s.readL + i, sizeof pairL);
    std::memcpy(&pairR, s.readR + i, sizeof pairR);
    const __m128 older = _mm_castsi128_ps(_mm_set_epi64x(pairR, pairL));  // left q, r, right q, r
    const __m128 here = _mm_shuffle_ps(older, older, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 there = _mm_shuffle_ps(older, older, _MM_SHUFFLE(2, 0, 2, 0));
    return dividedEchoes(here, there, frac);
  }
  [[gnu::always_inline]] void writeAlong(const Straight& s, int i, __m128 echo, __m128 in) {
    put(s.writeL + i, s.writeR + i, _mm_add_ps(_mm_mul_ps(echo, feedback), in));
  }
  // Moves the write position past a stretch.
  void passed(const Straight& s) {
    w += static_cast<uint32_t>(s.length);
    if (w > N) w = 0;
  }

  // Hands the followers and the write position back.
  void store(double& envL, double& envR, uint32_t& writePos) const {
    envL = _mm_cvtss_f32(envelopes);
    envR = _mm_cvtss_f32(_mm_shuffle_ps(envelopes, envelopes, _MM_SHUFFLE(1, 1, 1, 1)));
    writePos = w;
  }

 private:
  // The echoes between the reads here and there, divided down while loud.
  [[gnu::always_inline]] __m128 dividedEchoes(__m128 here, __m128 there, __m128 frac) {
    const __m128 echo = _mm_add_ps(here, _mm_mul_ps(_mm_sub_ps(there, here), frac));
    const __m128 level = _mm_and_ps(echo, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    envelopes = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(envelopes, level), c), level);
    const __m128 divisor = _mm_add_ps(envelopes, _mm_set1_ps(0.8f));
    const __m128 loud = _mm_cmpgt_ps(divisor, _mm_set1_ps(1.0f));
    return _mm_or_ps(_mm_and_ps(loud, _mm_div_ps(echo, divisor)), _mm_andnot_ps(loud, echo));
  }

  float* const bufL;
  float* const bufR;
  const uint32_t N;
  uint32_t w;
  const int64_t ring;
  __m128 envelopes;
  const __m128 c;
  const __m128 feedback;
  const __m128d maxDelay;
};
#endif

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
  const float rate = info->sampleRate;
  const auto delayTarget = [&](DelayTarget& target, int mode, float value) {
    if (mode != target.mode || value != target.value || rate != target.rate)
      target = {mode, value, rate,
                static_cast<double>(getSamplesForSyncMode(static_cast<unsigned int>(mode), *info, value))};
    return target.samples;
  };
  const double r = info->controlPeriod;
  delayL.setTarget(delayTarget(targetL, modeLeft.load(std::memory_order_relaxed), unit(values[kDelayLeft])));
  delayL.clock(r);
  delayR.setTarget(delayTarget(targetR, modeRight.load(std::memory_order_relaxed), unit(values[kDelayRight])));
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
  filtersClocked = false;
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
  // Clocked again with the same settings, filters whose glides rest on their targets would store
  // what they already hold: the same frequency argument and glide targets, no steps, and the
  // stored frequency, resonance and mode the last clock left, which only a prepare or a
  // sample-rate change (both clear filtersClocked) rewrite in between.
  if (filtersClocked && filterPos == clockedPos && res == clockedRes && lowpass.glideRestsOnTargets() &&
      highpass.glideRestsOnTargets())
    return true;
  lowpass.clock(OTDirectFilter::kLowpass, lowpassValue(filterPos), res, n);
  highpass.clock(OTDirectFilter::kHighpass, highpassValue(filterPos), res, n);
  filtersClocked = true;
  clockedPos = filterPos;
  clockedRes = res;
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

// x86-64 processors with AVX2 and FMA get the wide loop.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#define FLANGER_WIDE_LOOP 1
#endif

bool OTFlangerT::wideLoopRuns() {
#if defined(FLANGER_WIDE_LOOP)
  return OTCpuFeatures::avx2Fma();
#else
  return false;
#endif
}

void OTFlangerT::blockprocessWet(float* left, float* right, int n) {
#if defined(FLANGER_WIDE_LOOP)
  if (OTCpuFeatures::avx2Fma()) {
    blockprocessWide(left, right, n);
    return;
  }
#endif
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
  // After a tempo change shortened the ring the write position may lie beyond it.
  StereoEchoLine line(lineL.data, lineR.data, lineN, writePos <= lineN ? writePos : 0, feedbackGain(), envL, envR,
                      envCoeff);
  // Each sample goes through the filters on its way into the line, so the filters' feedback
  // chains and the follower's overlap.
  OTSeriesFilterRun filters(lowpass, highpass);
  const bool fused = filters.runs();
  if (!fused) lowpass.blockprocessSeries(highpass, left, right, n);
  OTValueRampD rampL = delayL, rampR = delayR;
  // A delay that holds still for the block (no glide: each step would add 0) is read once; the
  // loop for it keeps its whole and fractional parts out of the sample loop.
  const auto run = [&](auto gliding, auto filtering) {
    __m128d d = line.delays(rampL.value(), rampR.value());
    for (int k = 0; k < n; ++k) {
      if constexpr (decltype(gliding)::value) d = line.delays(rampL.next(), rampR.next());
      const __m128 out = line.echoes(d);
      __m128 in = StereoEchoLine::pairOf(left + k, right + k);
      if constexpr (decltype(filtering)::value == 1)
        in = filters.step(in);
      else if constexpr (decltype(filtering)::value == 2)
        in = filters.stepHeld(in);
      line.write(out, in);
      StereoEchoLine::put(left + k, right + k, out);
    }
  };
  FLANGER_RUN_FORM(run, rampL.isRamping() || rampR.isRamping(), fused, fused && filters.glides());
  if (fused) filters.store();
  delayL = rampL;
  delayR = rampR;
  line.store(envL, envR, writePos);
}
#endif

#if defined(FLANGER_WIDE_LOOP)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace {

// The clocked low-pass (two stages) and high-pass of the Flanger in one 8-lane register:
// lanes 0-1 the first low-pass stage (left, right), 2-3 the second, 4-5 the high-pass, 6-7
// idle at zero. Each stage runs two samples behind the one before it, so the three stages of a
// step are independent and take one instruction each, and a stage's input (the low-pass of the
// stage before, moved across the register's lanes) comes from two steps back: the lane move
// then stays off the chain from one step to the next. A stage's high-pass output is taken as
// (in - old low) - (a + b) * new band, which is in - b * band - new low rearranged: the chain
// from one sample's band to the next then runs through two fused multiply-adds alone. The
// output stays within about a millionth of full scale of the plain order's. The state lives
// here from load() until store().
class WideSeriesFilters {
 public:
  // Steps from a stage's sample to the next stage's.
  static constexpr int kLag = 2;
  // Steps from a sample into the first stage to its output from the high-pass.
  static constexpr int kLatency = 2 * kLag;

  void load(const OTDirectFilter& lp, const OTDirectFilter& hp) {
    band = lanes(lp.lpBand1, lp.lpBand2, hp.hpBand);
    low = lanes(lp.lpLow1, lp.lpLow2, hp.hpLow);
    lowBefore = low;
    high = lanes(lp.lpHigh1, lp.lpHigh2, hp.hpHigh);
    a = _mm256_setr_ps(lp.glideA, lp.glideA, lp.glideA, lp.glideA, hp.glideA, hp.glideA, 0.0f, 0.0f);
    b = _mm256_setr_ps(lp.glideB, lp.glideB, lp.glideB, lp.glideB, hp.glideB, hp.glideB, 0.0f, 0.0f);
    sa = _mm256_setr_ps(lp.glideStepA, lp.glideStepA, lp.glideStepA, lp.glideStepA, hp.glideStepA,
                        hp.glideStepA, 0.0f, 0.0f);
    sb = _mm256_setr_ps(lp.glideStepB, lp.glideStepB, lp.glideStepB, lp.glideStepB, hp.glideStepB,
                        hp.glideStepB, 0.0f, 0.0f);
  }

  bool glides() const {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 moving = _mm256_or_ps(_mm256_cmp_ps(sa, zero, _CMP_NEQ_UQ), _mm256_cmp_ps(sb, zero, _CMP_NEQ_UQ));
    return _mm256_movemask_ps(moving) != 0;
  }

  // One step: the first stage takes the stereo sample in lanes 0-1 of x, the second the first
  // stage's low-pass from two steps before, the high-pass the second stage's. Lanes outside
  // `active` (all ones where a stage runs) keep their state: at a block's first four and last
  // four steps some stages have no sample. Returns the high-pass output in lanes 4-5.
  template <bool kGliding, bool kMasked>
  __m256 step(__m256 x, __m256 active = __m256{}) {
    const __m256i fromStageBefore = _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 6, 7);
    const __m256 in = _mm256_blend_ps(_mm256_permutevar8x32_ps(lowBefore, fromStageBefore), x, 0x03);
    lowBefore = low;
    if constexpr (kGliding) {
      a = _mm256_add_ps(a, kMasked ? _mm256_and_ps(sa, active) : sa);
      b = _mm256_add_ps(b, kMasked ? _mm256_and_ps(sb, active) : sb);
    }
    const __m256 nextBand = _mm256_fmadd_ps(a, high, band);
    const __m256 nextLow = _mm256_fmadd_ps(a, nextBand, low);
    const __m256 nextHigh = _mm256_fnmadd_ps(_mm256_add_ps(a, b), nextBand, _mm256_sub_ps(in, low));
    if constexpr (kMasked) {
      band = _mm256_blendv_ps(band, nextBand, active);
      low = _mm256_blendv_ps(low, nextLow, active);
      high = _mm256_blendv_ps(high, nextHigh, active);
    } else {
      band = nextBand;
      low = nextLow;
      high = nextHigh;
    }
    return high;
  }

  // Lanes of the stages that have a sample at step k of a block of n: stage s runs sample
  // k - kLag * s.
  static __m256 activeAt(int k, int n) {
    const __m256i stage = _mm256_setr_epi32(0, 0, kLag, kLag, 2 * kLag, 2 * kLag, 0, 0);
    const __m256i waiting = _mm256_cmpgt_epi32(stage, _mm256_set1_epi32(k));
    const __m256i done = _mm256_cmpgt_epi32(_mm256_set1_epi32(k - n + 1), stage);
    return _mm256_castsi256_ps(_mm256_andnot_si256(_mm256_or_si256(waiting, done), _mm256_set1_epi32(-1)));
  }

  void store(OTDirectFilter& lp, OTDirectFilter& hp) const {
    alignas(32) float v[8];
    const auto spread = [&v](__m256 from, float* first, float* second, float* third) {
      _mm256_store_ps(v, from);
      first[0] = v[0], first[1] = v[1], second[0] = v[2], second[1] = v[3], third[0] = v[4], third[1] = v[5];
    };
    spread(band, lp.lpBand1, lp.lpBand2, hp.hpBand);
    spread(low, lp.lpLow1, lp.lpLow2, hp.hpLow);
    spread(high, lp.lpHigh1, lp.lpHigh2, hp.hpHigh);
    _mm256_store_ps(v, a);
    lp.glideA = v[0], hp.glideA = v[4];
    _mm256_store_ps(v, b);
    lp.glideB = v[0], hp.glideB = v[4];
  }

 private:
  static __m256 lanes(const float* first, const float* second, const float* third) {
    return _mm256_setr_ps(first[0], first[1], second[0], second[1], third[0], third[1], 0.0f, 0.0f);
  }

  // lowBefore: low as it stood a step earlier.
  __m256 band{}, low{}, lowBefore{}, high{}, a{}, b{}, sa{}, sb{};
};

// The delays of gliding ramps worked out ahead of the sample loop, up to a stretch of samples at
// a time: per sample the ramps' next values, held inside the line and split into whole samples
// and what is left, the same operations in the same order as the loop's own. The loop then
// reads along the runs whose whole delays hold still as it reads along held delays, and keeps
// the scalar work of placing each read out of most samples.
class GlidingDelays {
 public:
  static constexpr int kStretch = 64;

  GlidingDelays(const OTValueRampD& left, const OTValueRampD& right, __m128d longest, int n)
      : rampL(left), rampR(right), longest(longest), n(n) {}
  // The ramps as far as the samples made ready.
  const OTValueRampD& left() const { return rampL; }
  const OTValueRampD& right() const { return rampR; }

  // Makes sample j's delays ready; j runs through the block in order.
  [[gnu::always_inline]] void reach(int j) {
    if (j >= end) fill(j);
  }
  __m128i whole(int j) const { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&wholes[j - begin])); }
  __m128 fraction(int j) const { return _mm_castpd_ps(_mm_load_sd(&fractions[j - begin])); }
  // How many samples from j on, at most `limit`, have sample j's whole delays (j reached).
  int holding(int j, int limit) const {
    const int last = std::min(end, j + limit);
    int k = j + 1;
    while (k < last && wholes[k - begin] == wholes[j - begin]) ++k;
    return k - j;
  }

 private:
  void fill(int j) {
    begin = j;
    end = std::min(n, j + kStretch);
    // The ramps step in locals: the stores below may alias the members, which would then make
    // a trip through memory at every step.
    OTValueRampD left = rampL, right = rampR;
    const int count = end - begin;
    for (int i = 0; i < count; ++i) {
      const __m128d d = StereoEchoLine::within(left.next(), right.next(), longest);
      const __m128i w = StereoEchoLine::wholeOf(d);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&wholes[i]), w);
      _mm_store_sd(&fractions[i], _mm_castps_pd(StereoEchoLine::fractionOf(d, w)));
    }
    rampL = left;
    rampR = right;
  }

  OTValueRampD rampL;
  OTValueRampD rampR;
  const __m128d longest;
  const int n;
  int begin = 0, end = 0;
  // Per sample: the left and right whole delays (two int32 side by side), and the two fractions.
  int64_t wholes[kStretch];
  double fractions[kStretch];
};

}  // namespace

void OTFlangerT::blockprocessWide(float* left, float* right, int n) {
  if (n < 1 || !clockFilters(left, right, n)) return;
  // After a tempo change shortened the ring the write position may lie beyond it.
  StereoEchoLine line(lineL.data, lineR.data, lineN, writePos <= lineN ? writePos : 0, feedbackGain(), envL, envR,
                      envCoeff);
  const bool fused = lowpass.mode == OTDirectFilter::kLowpass && highpass.mode == OTDirectFilter::kHighpass;
  if (!fused) lowpass.blockprocessSeries(highpass, left, right, n);
  WideSeriesFilters filters;
  if (fused) filters.load(lowpass, highpass);
  OTValueRampD rampL = delayL, rampR = delayR;
  const auto pairAt = [&](int k) { return StereoEchoLine::pairOf(left + k, right + k); };

  // The lambdas are kept inline: a call would take the line's and the filters' state out of
  // registers.
  const auto run = [&](auto gliding, auto filtering) __attribute__((always_inline)) {
    const __m128d d = line.delays(rampL.value(), rampR.value());
    constexpr bool kGlides = decltype(gliding)::value;
    // Only the gliding forms have one.
    auto glide = [&]() __attribute__((always_inline)) {
      if constexpr (kGlides)
        return GlidingDelays(rampL, rampR, line.longest(), n);
      else
        return 0;
    }();
    // Sample j's echoes into the outputs, its filtered input with their feedback into the line.
    const auto flange = [&](__m128 in, int j) __attribute__((always_inline)) {
      __m128 out;
      if constexpr (kGlides) {
        glide.reach(j);
        out = line.echoesAt(glide.whole(j), glide.fraction(j));
      } else {
        out = line.echoes(d);
      }
      line.write(out, in);
      StereoEchoLine::put(left + j, right + j, out);
    };
    constexpr int filtering_ = decltype(filtering)::value;
    if constexpr (filtering_ == 0) {
      for (int j = 0; j < n; ++j) flange(pairAt(j), j);
    } else {
      constexpr bool kGlidingFilters = filtering_ == 1;
      // Step k takes sample k into the first stage and hands sample k - kLatency, out of the
      // high-pass, to the line.
      constexpr int kLatency = WideSeriesFilters::kLatency;
      // A step with every stage running, and one of the block's first or last kLatency steps,
      // where the stages without a sample hold still: both return the high-pass's sample
      // k - kLatency.
      const auto filter = [&](int k) __attribute__((always_inline)) {
        const __m256 y = filters.template step<kGlidingFilters, false>(_mm256_castps128_ps256(pairAt(k)));
        return _mm256_extractf128_ps(y, 1);
      };
      const auto edge = [&](int k) __attribute__((always_inline)) {
        const __m256 x = _mm256_castps128_ps256(k < n ? pairAt(k) : _mm_setzero_ps());
        const __m256 y = filters.template step<kGlidingFilters, true>(x, WideSeriesFilters::activeAt(k, n));
        return _mm256_extractf128_ps(y, 1);
      };
      for (int k = 0; k < kLatency; ++k) edge(k);
      // The delays are read along straight stretches, their positions stepping with the sample:
      // held delays all the block, gliding ones while their whole samples hold still.
      const __m128i held = StereoEchoLine::wholeOf(d);
      const __m128 heldFraction = StereoEchoLine::fractionOf(d, held);
      for (int j = 0; j < n;) {
        const int k = j + kLatency;
        const StereoEchoLine::Straight s = [&]() __attribute__((always_inline)) {
          if constexpr (kGlides) {
            glide.reach(j);
            return line.straight(glide.whole(j), glide.holding(j, n - j));
          } else {
            return line.straight(held, n - j);
          }
        }();
        if (s.length == 0) {
          flange(k < n ? filter(k) : edge(k), j);
          ++j;
          continue;
        }
        const auto along = [&](int i, __m128 in) __attribute__((always_inline)) {
          __m128 frac = heldFraction;
          if constexpr (kGlides) frac = glide.fraction(j + i);
          const __m128 out = line.echoesAlong(s, i, frac);
          line.writeAlong(s, i, out, in);
          StereoEchoLine::put(left + j + i, right + j + i, out);
        };
        // The stretch's samples whose step still takes a sample in, then those of the last
        // kLatency steps: the block's last samples then run along the stretch as well.
        const int fed = std::clamp(n - k, 0, s.length);
        for (int i = 0; i < fed; ++i) along(i, filter(k + i));
        for (int i = fed; i < s.length; ++i) along(i, edge(k + i));
        line.passed(s);
        j += s.length;
      }
    }
    if constexpr (kGlides) {
      rampL = glide.left();
      rampR = glide.right();
    }
  };
  FLANGER_RUN_FORM(run, rampL.isRamping() || rampR.isRamping(), fused, fused && filters.glides());
  if (fused) filters.store(lowpass, highpass);
  delayL = rampL;
  delayR = rampR;
  line.store(envL, envR, writePos);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else
void OTFlangerT::blockprocessWide(float* left, float* right, int n) { blockprocessWet(left, right, n); }
#endif

void OTFlangerT::onSRATEChange() {
  filtersClocked = false;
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
