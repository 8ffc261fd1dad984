/*
 * Filters audio in place in one of several modes: high-pass, band-pass, low-pass, ladder or comb.
 * clock or prepare stores frequency and resonance, calcFinalCoeff turns them into coefficients,
 * and the block methods then run the loop that mode selects, carrying the filter memories from
 * block to block in the members. High-pass, low-pass and comb add a glide step to their
 * coefficients for each sample, so the step count given to clock must match the samples processed
 * before the next clock. The stereo, mono, pair and series routes share the same members. A
 * sample-rate change must be followed by clock or prepare.
 */
#include "OTLib/dsp/OTDirectFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#include <immintrin.h>
#endif

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTCpuFeatures.h"
#include "OTLib/dsp/OTFilterCurveTables.h"

namespace {

// calcFinalCoeff clamps the indices of the next row to this, because they lie 11 and 12 entries
// past the base entry.
constexpr int kLastCurveEntry = kOTCurveTableEntries - 1;

// Left and right side by side in one SSE register (the upper two lanes idle). Every operation
// acts on both in the order one channel alone would see it, so each channel's result is the
// same to the bit, while the two channels' feedback chains run in one pass instead of two.
using Lanes = OTSeriesFilterRun::Lanes;
inline Lanes pair(float left, float right) { return OTSeriesFilterRun::pair(left, right); }
template <class Coefficient>
inline void stateVariableStep(Lanes& band, Lanes& low, Lanes& high, Lanes in, Coefficient a, Coefficient b) {
  OTSeriesFilterRun::stateVariableStep(band, low, high, in, a, b);
}

// The gliding and fixed loops over two lanes, for a stereo filter (one coefficient for both
// lanes) and for a pair of mono filters (a coefficient per lane); the owners load and store the
// state around them.
template <class Coefficient>
void highpassLanes(Lanes& band, Lanes& low, Lanes& high, Coefficient& a, Coefficient& b, Coefficient sa,
                   Coefficient sb, float* x, float* y, int count) {
  for (int i = 0; i < count; ++i) {
    // Stepping comes before use, so the last sample of a full glide is filtered with the target
    // coefficients, up to rounding.
    a += sa;
    b += sb;
    stateVariableStep(band, low, high, pair(x[i], y[i]), a, b);
    x[i] = high[0];
    y[i] = high[1];
  }
}

// state holds band, low and high of the first stage, then the same of the second; callers must
// pack and unpack in this order.
template <class Coefficient>
void lowpassLanes(Lanes (&state)[6], Coefficient& a, Coefficient& b, Coefficient sa, Coefficient sb, float* x,
                  float* y, int count) {
  Lanes& band1 = state[0];
  Lanes& low1 = state[1];
  Lanes& high1 = state[2];
  Lanes& band2 = state[3];
  Lanes& low2 = state[4];
  Lanes& high2 = state[5];
  for (int i = 0; i < count; ++i) {
    a += sa;
    b += sb;
    stateVariableStep(band1, low1, high1, pair(x[i], y[i]), a, b);
    stateVariableStep(band2, low2, high2, low1, a, b);
    x[i] = low2[0];
    y[i] = low2[1];
  }
}

template <class Coefficient>
void bandpassLanes(Lanes& x1, Lanes& y1, Lanes& y2, Coefficient b0, Coefficient b2, Coefficient a1, Coefficient a2,
                   float* x, float* y, int count) {
  for (int i = 0; i < count; ++i) {
    const Lanes in = pair(x[i], y[i]);
    // The feedback coefficients already carry their signs, so all four products are added.
    const Lanes out = b0 * in + b2 * x1 + a1 * y1 + a2 * y2;
    x1 = in;
    y2 = y1;
    y1 = out;
    x[i] = out[0];
    y[i] = out[1];
  }
}

void zeroLine(OTArray<float>& line, std::uint64_t count) {
  // contructorInit clears the memories before createLines has run, hence the null test.
  if (line.data != nullptr && count > 0) std::memset(line.data, 0, count * sizeof(float));
}

// mapFrequency and scaleResonance, inline for the clock that runs them at every control tick.
inline float hertzOf(float frequency) {
  // Above 1 the value is already in Hz. From 0 to 1 it is a curve: 0 gives 2000 * 0.01 = 20 Hz,
  // 0.5 gives 11000 * 0.3025 = 3327.5 Hz and 1 gives 20000 Hz.
  if (frequency > 1.0f) return frequency;
  const float shape = 0.9f * frequency + 0.1f;
  return (frequency * 18000.0f + 2000.0f) * shape * shape;
}

inline float scaledResonance(int forMode, float resonance) {
  // clock and prepare store this scaled value, so the comparison in clock must use it too.
  if (forMode == OTDirectFilter::kHighpass) return resonance * 0.9f;
  if (forMode == OTDirectFilter::kLowpass) return resonance * 0.75f;
  return resonance;
}

}  // namespace

// The order matters: createLines reads info, and onSRATEChange sets the scales calcFinalCoeff uses
// but also resets the stored frequency and resonance to -1, so the starting values come after it.
OTDirectFilter::OTDirectFilter(OTSystemInfo& systemInfo) {
  contructorInit();
  info = &systemInfo;
  createLines();
  onSRATEChange();
  storedFrequency = 20.000002f;  // just above 20 Hz, so the first 20 Hz clock is not a no-op
  storedResonance = 0.0f;
  calcFinalCoeff(kHighpass);
  loadGlideFromTargets(kHighpass);
  clearMemories();
  mode = kHighpass;
}

OTDirectFilter::OTDirectFilter() { contructorInit(); }

OTDirectFilter::~OTDirectFilter() = default;

void OTDirectFilter::setSysinfo(OTSystemInfo* systemInfo) {
  info = systemInfo;
  // With no info, clock, prepare, calcFinalCoeff and onSRATEChange do nothing, so the last
  // coefficients stay in force.
  if (info == nullptr) return;
  createLines();
  onSRATEChange();
}

void OTDirectFilter::contructorInit() {
  dampingTable = _ftable222table;
  frequencyTable = _ftable88table;
  lastFrequencyArg = 0.0f;
  glideA = glideStepA = glideB = glideStepB = 0.0f;
  mode = 0;
  hpTargetF = hpTargetQ = 0.0f;
  bpB0 = bpB2 = bpA1 = bpA2 = 0.0f;
  lpTargetF = lpTargetQ = 0.0f;
  ladderR = ladderP = ladderK = 0.0f;
  combFeedback = combTargetDelay = 0.0f;
  writePosition = 0;
  clearMemories();
  lineLength = kBaseLineLength;
  storedFrequency = -1.0f;
  storedResonance = -1.0f;
}

void OTDirectFilter::createLines() {
  for (OTArray<float>* line : {&lineLeft, &lineRight}) {
    // The manager and flags are set before alloc, and the base length is only a start:
    // onSRATEChange sizes the lines for the actual rate.
    line->memoryManager = info->memoryManager;
    line->registerFlag = true;
    line->alignedFlag = true;
    line->alloc(kBaseLineLength);
  }
}

void OTDirectFilter::clearMemories() {
  for (int c = 0; c < 2; ++c) {
    hpBand[c] = hpLow[c] = hpHigh[c] = 0.0f;
    bpX1[c] = bpY1[c] = bpY2[c] = 0.0f;
    lpBand1[c] = lpLow1[c] = lpHigh1[c] = 0.0f;
    lpBand2[c] = lpLow2[c] = lpHigh2[c] = 0.0f;
    ladderY1[c] = ladderY2[c] = ladderY3[c] = ladderY4[c] = 0.0f;
    ladderInPrev[c] = ladderY1Prev[c] = ladderY2Prev[c] = ladderY3Prev[c] = 0.0f;
    loopMemory[c] = outMemory[c] = 0.0f;
  }
  zeroLine(lineLeft, lineLeft.size);
  zeroLine(lineRight, lineRight.size);
}

float OTDirectFilter::mapFrequency(float frequency) { return hertzOf(frequency); }

float OTDirectFilter::scaleResonance(int forMode, float resonance) const { return scaledResonance(forMode, resonance); }


void OTDirectFilter::calcFinalCoeff(int forMode) {
  if (info == nullptr) return;
  const float F = storedFrequency;
  const float R = storedResonance;
  const float fs = info->sampleRate;
  // The curve rows, band-pass width and comb feedback all use this bent resonance; 0.5 becomes
  // about 0.536. The ladder uses R itself.
  const float p = static_cast<float>(std::pow(static_cast<double>(R), 0.9));

  if (forMode == kHighpass || forMode == kLowpass) {
    // Column: trunc(x - 0.5), so the fraction runs up to 1.5 and the top column is reached
    // by extrapolating half a column past the next one.
    const float x = F * columnScale;
    // At 48000 Hz a column is 2400 Hz wide: 7680 Hz gives x = 3.2, c = 2 and u = 1.2, which
    // weights columns 2 and 3 by -0.2 and 1.2.
    const float xc = x - 0.5f;
    int column = 10;
    float u = 0.0f;
    if (xc < 10.0f) {  // false for NaN and infinity too: those read the top column
      // The bound keeps the cast to int in range.
      if (xc > -1.0e6f) {
        const int c = static_cast<int>(xc);
        column = std::max(c, 0);
        u = x - static_cast<float>(c);
      } else {
        column = 0;
      }
    }
    const float pc = p > 0.0f ? p : 0.0f;  // NaN resonance reads row 0
    float y;
    if (forMode == kHighpass)
      y = p > 0.96f ? 9.599999f : 10.0f * pc;
    else
      y = p > 0.9f ? 9.0f : 10.0f * pc;
    // Rows split the same way: p = 0.5 gives y = 5, j = 4 and v = 1, so row 5 alone counts. The
    // cap on y keeps j at 9 or below.
    const int j = static_cast<int>(y - 0.5f);
    const float v = y - static_cast<float>(j);

    const int b = column + 11 * j;
    const int b1 = b + 1;
    const int b11 = std::clamp(b + 11, 0, kLastCurveEntry);
    const int b12 = std::clamp(b + 12, 0, kLastCurveEntry);
    // The four weights add up to 1 even when u or v passes 1, so extrapolation leaves a flat
    // region of the table unchanged.
    const float w0 = (1.0f - v) * (1.0f - u);
    const float w1 = (1.0f - v) * u;
    const float w2 = v * (1.0f - u);
    const float w3 = v * u;
    const float* ft = frequencyTable;
    const float* dt = dampingTable;
    // Both tables are read at the same four points with the same weights, which keeps the
    // frequency and damping coefficients matched.
    const float fc = w0 * OTCurveValue(ft, b) + w1 * OTCurveValue(ft, b1) + w2 * OTCurveValue(ft, b11) +
                     w3 * OTCurveValue(ft, b12);
    const float qc = w0 * OTCurveValue(dt, b) + w1 * OTCurveValue(dt, b1) + w2 * OTCurveValue(dt, b11) +
                     w3 * OTCurveValue(dt, b12);
    if (forMode == kHighpass) {
      hpTargetF = fc;
      hpTargetQ = qc;
    } else {
      lpTargetF = fc;
      lpTargetQ = qc;
    }
  }

  // Band-pass angle, for every mode.
  const float fw = std::clamp(F, bpLowerLimit, bpUpperLimit);
  const float w = fw * angularScale;
  const float s = std::sin(w);
  // phaseOffset is a quarter turn, so this is the cosine of w.
  const float co = std::sin(w + phaseOffset);

  // Comb delay: half a period of F.
  combTargetDelay = (F >= 1.0f ? 500.0f / F : 11.111111f) * samplesPerMs;

  if (forMode == kBandpass) {
    // The factor stays at 0.03 or more for p up to 1, so alpha stays positive and bpA2 above -1; a
    // resonance near 1 rings long but decays.
    const float alpha = (1.0f - 0.97f * p) * s;
    const float a = 1.0f / (1.0f + alpha);
    bpB0 = 0.5f * s * a;
    // Opposite feed-forward terms cancel a constant input.
    bpB2 = -bpB0;
    bpA1 = 2.0f * co * a;
    bpA2 = (alpha - 1.0f) * a;
  } else if (forMode == kLadder) {
    const float f = 2.0f * F / fs;
    // ladderK = 2 * ladderP - 1 gives each stage a gain of 1 for a constant input. 12000 Hz at a
    // rate of 48000 Hz makes f = 0.5, ladderP = 0.7 and ladderK = 0.4.
    ladderP = f * (1.8f - 0.8f * f);
    ladderK = 2.0f * ladderP - 1.0f;
    const float t = 1.386249f * (1.0f - ladderP);
    const float t2 = t * t + 12.0f;
    const float d = 8.317493f * (1.0f - ladderP);
    // d is 6t, so the quotient approximates e to the power t: about 1.52 for ladderP = 0.7 and
    // nearly 4 as ladderP nears 0. Low cutoffs thus get more feedback for the same R.
    ladderR = R * (t2 + d) / (t2 - d);
  }

  // The inversion counts as another half period on top of the half-period delay, so the loop
  // reinforces frequencies near F.
  combFeedback = -p;
}

void OTDirectFilter::clock(int newMode, float frequency, float resonance, int steps) {
  if (info == nullptr) return;
  lastFrequencyArg = frequency;
  const float F = hertzOf(frequency);
  // Loaded before new targets are computed, so a glide starts at the previous targets and not at a
  // sum with rounding errors.
  loadGlideFromTargets(newMode);
  const float r = scaledResonance(newMode, resonance);
  // An exact comparison is enough because unchanged arguments map to the same floats. The -1 left
  // by onSRATEChange cannot match a frequency argument of 0 or more, whose mapping is positive.
  if (newMode == mode && F == storedFrequency && r == storedResonance) return;

  storedFrequency = F;
  storedResonance = r;
  calcFinalCoeff(newMode);
  if (steps >= 1) {
    const float factor = static_cast<float>(1.0 / static_cast<double>(steps));
    // Band-pass and ladder coefficients do not glide; they switch at once in calcFinalCoeff.
    if (newMode == kHighpass || newMode == kLowpass || newMode == kComb) {
      float targetA = 0.0f, targetB = 0.0f;
      targetsOf(newMode, targetA, targetB);
      // From 0.10 to 0.42 over 64 samples the step is 0.005.
      glideStepA = (targetA - glideA) * factor;
      glideStepB = (targetB - glideB) * factor;
    }
  } else {
    // No samples to glide over: start at the new targets.
    loadGlideFromTargets(newMode);
  }
  mode = newMode;
}

// For a fresh start: unlike clock it skips the glide and clears the memories and delay lines, so
// no tail of earlier audio survives.
void OTDirectFilter::prepare(int newMode, float frequency, float resonance) {
  if (info == nullptr) return;
  storedFrequency = mapFrequency(frequency);
  storedResonance = scaleResonance(newMode, resonance);
  calcFinalCoeff(newMode);
  loadGlideFromTargets(newMode);
  clearMemories();
  mode = newMode;
}

void OTDirectFilter::blockprocessWet(float* left, float* right, int count, int newMode, float frequency,
                                     float resonance) {
  // count doubles as the step count, so the glide ends with this block.
  clock(newMode, frequency, resonance, count);
  blockprocessReal(left, right, count);
}

void OTDirectFilter::resetMode(int forMode) {
  // Only the high-pass memories can be cleared here; other modes keep theirs.
  if (forMode != kHighpass) return;
  for (int c = 0; c < 2; ++c) hpBand[c] = hpLow[c] = hpHigh[c] = 0.0f;
}

void OTDirectFilter::onSRATEChange() {
  if (info == nullptr) return;
  const float fs = info->sampleRate;
  // Half the sample rate lands on column 10.
  columnScale = 20.0f / fs;
  bpUpperLimit = fs * 0.47058824f;
  bpLowerLimit = fs * 4.0690105e-5f;
  angularScale = 6.28319f / fs;
  phaseOffset = 1.5707964f;
  // At 48000 Hz this is 48, so a 100 Hz comb gets 500 / 100 * 48 = 240 samples of delay.
  samplesPerMs = fs * 0.001f;

  lineLength = static_cast<unsigned int>(info->rateRatio * static_cast<float>(kBaseLineLength));
  for (OTArray<float>* line : {&lineLeft, &lineRight}) {
    // Allocates only when the line must grow; a lower rate reuses the capacity.
    if (line->capacity < lineLength)
      line->alloc(lineLength);
    else
      line->resize(lineLength);
    // The whole capacity is cleared, since writePosition is not reset and may point past a
    // shortened line.
    zeroLine(*line, line->capacity);
  }

  const float wc = std::min(fs, 6000.0f) * 3.14159f / fs;
  // Coefficients of the one-pole low-pass inside the comb loop. For a constant input s its memory
  // settles at s / (2 * loopG) and its output at s, so it dulls the echoes without changing the
  // feedback at the lowest frequencies.
  loopG = wc + (1.333333f * wc * wc + 0.333333f) * wc * wc * wc;
  loopC1 = 1.0f / (loopG + 1.0f);
  loopC2 = loopG - 1.0f;

  // The targets were computed for the old rate; make the next clock compute them again.
  storedFrequency = -1.0f;
  storedResonance = -1.0f;
}

// One channel of the modes without a shared line. The glide runs on local copies so both
// channels see the same coefficients; the caller keeps the copy of the last channel run.
void OTDirectFilter::processChannel(float* x, int c, int count) {
  float a = glideA, b = glideB;
  const float sa = glideStepA, sb = glideStepB;
  switch (mode) {
    case kHighpass: {
      float band = hpBand[c], low = hpLow[c], high = hpHigh[c];
      for (int i = 0; i < count; ++i) {
        a += sa;
        b += sb;
        // band takes the previous sample's high, low takes the new band, and high is what remains.
        // With a = 0.1, b = 1 and a constant input of 1 from rest, high goes 1, then 1 - 0.1 -
        // 0.01 = 0.89.
        band += a * high;
        low += a * band;
        high = x[i] - b * band - low;
        x[i] = high;
      }
      hpBand[c] = band, hpLow[c] = low, hpHigh[c] = high;
      break;
    }
    case kBandpass: {
      float x1 = bpX1[c], y1 = bpY1[c], y2 = bpY2[c];
      for (int i = 0; i < count; ++i) {
        const float in = x[i];
        const float y = bpB0 * in + bpB2 * x1 + bpA1 * y1 + bpA2 * y2;
        x1 = in;
        y2 = y1;
        y1 = y;
        x[i] = y;
      }
      bpX1[c] = x1, bpY1[c] = y1, bpY2[c] = y2;
      break;
    }
    case kLowpass: {
      float band1 = lpBand1[c], low1 = lpLow1[c], high1 = lpHigh1[c];
      float band2 = lpBand2[c], low2 = lpLow2[c], high2 = lpHigh2[c];
      for (int i = 0; i < count; ++i) {
        a += sa;
        b += sb;
        band1 += a * high1;
        low1 += a * band1;
        high1 = x[i] - b * band1 - low1;
        // The second stage filters the low output just computed, with the same coefficients, which
        // steepens the slope.
        band2 += a * high2;
        low2 += a * band2;
        high2 = low1 - b * band2 - low2;
        x[i] = low2;
      }
      lpBand1[c] = band1, lpLow1[c] = low1, lpHigh1[c] = high1;
      lpBand2[c] = band2, lpLow2[c] = low2, lpHigh2[c] = high2;
      break;
    }
    case kLadder: {
      const float r = ladderR, p = ladderP, k = ladderK;
      float y1 = ladderY1[c], y2 = ladderY2[c], y3 = ladderY3[c], y4 = ladderY4[c];
      float inPrev = ladderInPrev[c], y1Prev = ladderY1Prev[c], y2Prev = ladderY2Prev[c], y3Prev = ladderY3Prev[c];
      for (int i = 0; i < count; ++i) {
        // Resonance feeds back the output of the previous sample, already limited by the cubic
        // below.
        const float in = x[i] - r * y4;
        y1 = (in + inPrev) * p - k * y1;
        y2 = (y1 + y1Prev) * p - k * y2;
        y3 = (y2 + y2Prev) * p - k * y3;
        y4 = (y3 + y3Prev) * p - k * y4;
        // Soft limit: 1 becomes 0.833. The limited value is also what the fourth stage and the
        // feedback see next.
        y4 = y4 - 0.16666667f * y4 * y4 * y4;
        inPrev = in;
        y1Prev = y1;
        y2Prev = y2;
        y3Prev = y3;
        x[i] = y4;
      }
      ladderY1[c] = y1, ladderY2[c] = y2, ladderY3[c] = y3, ladderY4[c] = y4;
      ladderInPrev[c] = inPrev, ladderY1Prev[c] = y1Prev, ladderY2Prev[c] = y2Prev, ladderY3Prev[c] = y3Prev;
      break;
    }
    default:
      return;
  }
  // Band-pass and ladder never step a and b, so there is nothing to write back for them.
  if (mode == kHighpass || mode == kLowpass) {
    glideA = a;
    glideB = b;
  }
}

void OTDirectFilter::blockprocessReal(float* left, float* right, int count) {
  if (count < 1) return;
  // The comb runs apart because both channels share one write position.
  if (mode == kComb) {
    processComb(left, right, count);
    return;
  }
  processStereo(left, right, count);
}

// Both channels at once; the per-channel loops stay for mono.
void OTDirectFilter::processStereo(float* left, float* right, int count) {
  float a = glideA, b = glideB;
  const float sa = glideStepA, sb = glideStepB;
  switch (mode) {
    case kHighpass: {
      Lanes band = pair(hpBand[0], hpBand[1]), low = pair(hpLow[0], hpLow[1]), high = pair(hpHigh[0], hpHigh[1]);
      highpassLanes(band, low, high, a, b, sa, sb, left, right, count);
      hpBand[0] = band[0], hpLow[0] = low[0], hpHigh[0] = high[0];
      hpBand[1] = band[1], hpLow[1] = low[1], hpHigh[1] = high[1];
      break;
    }
    case kBandpass: {
      Lanes x1 = pair(bpX1[0], bpX1[1]), y1 = pair(bpY1[0], bpY1[1]), y2 = pair(bpY2[0], bpY2[1]);
      bandpassLanes(x1, y1, y2, bpB0, bpB2, bpA1, bpA2, left, right, count);
      for (int c = 0; c < 2; ++c) bpX1[c] = x1[c], bpY1[c] = y1[c], bpY2[c] = y2[c];
      break;
    }
    case kLowpass: {
      Lanes st[6] = {pair(lpBand1[0], lpBand1[1]), pair(lpLow1[0], lpLow1[1]), pair(lpHigh1[0], lpHigh1[1]),
                     pair(lpBand2[0], lpBand2[1]), pair(lpLow2[0], lpLow2[1]), pair(lpHigh2[0], lpHigh2[1])};
      lowpassLanes(st, a, b, sa, sb, left, right, count);
      for (int c = 0; c < 2; ++c) {
        lpBand1[c] = st[0][c], lpLow1[c] = st[1][c], lpHigh1[c] = st[2][c];
        lpBand2[c] = st[3][c], lpLow2[c] = st[4][c], lpHigh2[c] = st[5][c];
      }
      break;
    }
    case kLadder: {
      const float r = ladderR, p = ladderP, k = ladderK;
      Lanes y1 = pair(ladderY1[0], ladderY1[1]), y2 = pair(ladderY2[0], ladderY2[1]);
      Lanes y3 = pair(ladderY3[0], ladderY3[1]), y4 = pair(ladderY4[0], ladderY4[1]);
      Lanes inPrev = pair(ladderInPrev[0], ladderInPrev[1]), y1Prev = pair(ladderY1Prev[0], ladderY1Prev[1]);
      Lanes y2Prev = pair(ladderY2Prev[0], ladderY2Prev[1]), y3Prev = pair(ladderY3Prev[0], ladderY3Prev[1]);
      for (int i = 0; i < count; ++i) {
        // These lines must match the ladder in processChannel step for step, or mono and stereo
        // would drift apart.
        const Lanes in = pair(left[i], right[i]) - r * y4;
        y1 = (in + inPrev) * p - k * y1;
        y2 = (y1 + y1Prev) * p - k * y2;
        y3 = (y2 + y2Prev) * p - k * y3;
        y4 = (y3 + y3Prev) * p - k * y4;
        y4 = y4 - 0.16666667f * y4 * y4 * y4;
        inPrev = in;
        y1Prev = y1;
        y2Prev = y2;
        y3Prev = y3;
        left[i] = y4[0];
        right[i] = y4[1];
      }
      for (int c = 0; c < 2; ++c) {
        ladderY1[c] = y1[c], ladderY2[c] = y2[c], ladderY3[c] = y3[c], ladderY4[c] = y4[c];
        ladderInPrev[c] = inPrev[c], ladderY1Prev[c] = y1Prev[c], ladderY2Prev[c] = y2Prev[c], ladderY3Prev[c] = y3Prev[c];
      }
      break;
    }
    default:
      return;
  }
  if (mode == kHighpass || mode == kLowpass) {
    glideA = a;
    glideB = b;
  }
}

void OTDirectFilter::blockprocessSeries(OTDirectFilter& next, float* left, float* right, int count) {
  if (count < 1) return;
  // Only low-pass into high-pass has a combined loop. Other pairings run one whole block after the
  // other, in the same order of filters.
  if (mode != kLowpass || next.mode != kHighpass) {
    blockprocessReal(left, right, count);
    next.blockprocessReal(left, right, count);
    return;
  }
  OTSeriesFilterRun run(*this, next);
  for (int i = 0; i < count; ++i) {
    const Lanes y = run.step(pair(left[i], right[i]));
    left[i] = y[0];
    right[i] = y[1];
  }
  // Follows the last step, so the filters get the state after the whole block.
  run.store();
}

void OTDirectFilter::blockprocessRealMono(float* samples, int count) {
  if (count < 1) return;
  // Mono uses channel 0 and, for the comb, the left line; the memories of channel 1 stay as they
  // were.
  if (mode == kComb)
    processCombMono(samples, count);
  else
    processChannel(samples, 0, count);
}

void OTDirectFilter::blockprocessMonoPairPortable(OTDirectFilter& f, float* x, OTDirectFilter& g, float* y, int count) {
  if (count < 1) return;
  const int m = f.mode;
  // Both lanes run the same loop, so the modes must agree; ladder, comb and mixed pairs go through
  // the mono route one at a time.
  if (m != g.mode || !(m == kHighpass || m == kLowpass || m == kBandpass)) {
    f.blockprocessRealMono(x, count);
    g.blockprocessRealMono(y, count);
    return;
  }
  // Lane 0 is the first filter's channel 0, lane 1 the second's.
  Lanes a = pair(f.glideA, g.glideA), b = pair(f.glideB, g.glideB);
  // Each lane has its own glide, so the two filters may head for different targets.
  const Lanes sa = pair(f.glideStepA, g.glideStepA), sb = pair(f.glideStepB, g.glideStepB);
  switch (m) {
    case kHighpass: {
      Lanes band = pair(f.hpBand[0], g.hpBand[0]), low = pair(f.hpLow[0], g.hpLow[0]);
      Lanes high = pair(f.hpHigh[0], g.hpHigh[0]);
      highpassLanes(band, low, high, a, b, sa, sb, x, y, count);
      f.hpBand[0] = band[0], f.hpLow[0] = low[0], f.hpHigh[0] = high[0];
      g.hpBand[0] = band[1], g.hpLow[0] = low[1], g.hpHigh[0] = high[1];
      break;
    }
    case kLowpass: {
      Lanes st[6] = {pair(f.lpBand1[0], g.lpBand1[0]), pair(f.lpLow1[0], g.lpLow1[0]),
                     pair(f.lpHigh1[0], g.lpHigh1[0]), pair(f.lpBand2[0], g.lpBand2[0]),
                     pair(f.lpLow2[0], g.lpLow2[0]),   pair(f.lpHigh2[0], g.lpHigh2[0])};
      lowpassLanes(st, a, b, sa, sb, x, y, count);
      f.lpBand1[0] = st[0][0], f.lpLow1[0] = st[1][0], f.lpHigh1[0] = st[2][0];
      f.lpBand2[0] = st[3][0], f.lpLow2[0] = st[4][0], f.lpHigh2[0] = st[5][0];
      g.lpBand1[0] = st[0][1], g.lpLow1[0] = st[1][1], g.lpHigh1[0] = st[2][1];
      g.lpBand2[0] = st[3][1], g.lpLow2[0] = st[4][1], g.lpHigh2[0] = st[5][1];
      break;
    }
    default: {  // band-pass: fixed coefficients, no glide
      const Lanes b0 = pair(f.bpB0, g.bpB0), b2 = pair(f.bpB2, g.bpB2);
      const Lanes a1 = pair(f.bpA1, g.bpA1), a2 = pair(f.bpA2, g.bpA2);
      Lanes x1 = pair(f.bpX1[0], g.bpX1[0]), y1 = pair(f.bpY1[0], g.bpY1[0]), y2 = pair(f.bpY2[0], g.bpY2[0]);
      bandpassLanes(x1, y1, y2, b0, b2, a1, a2, x, y, count);
      f.bpX1[0] = x1[0], f.bpY1[0] = y1[0], f.bpY2[0] = y2[0];
      g.bpX1[0] = x1[1], g.bpY1[0] = y1[1], g.bpY2[0] = y2[1];
      // Leaves before the glide is stored, because band-pass never moved it.
      return;
    }
  }
  f.glideA = a[0], f.glideB = b[0];
  g.glideA = a[1], g.glideB = b[1];
}

// x86-64 processors with AVX2 and FMA get the wide pair loop.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#define DIRECT_FILTER_WIDE_PAIR 1
#endif

bool OTDirectFilter::widePairRuns() {
#if defined(DIRECT_FILTER_WIDE_PAIR)
  // Answered at run time, so one build serves processors with and without these instructions.
  return OTCpuFeatures::avx2Fma();
#else
  return false;
#endif
}

void OTDirectFilter::blockprocessMonoPair(OTDirectFilter& f, float* x, OTDirectFilter& g, float* y, int count) {
  // The wide loop fuses and regroups operations, so its results can differ from the portable one
  // in the last bits.
  if (widePairRuns())
    blockprocessMonoPairWide(f, x, g, y, count);
  else
    blockprocessMonoPairPortable(f, x, g, y, count);
}

#if defined(DIRECT_FILTER_WIDE_PAIR)
namespace {

// One state-variable step of both lanes with the high-pass output taken as (in - old low) -
// (a + b) * new band, which is in - b * band - new low rearranged: band, then high, each one fused
// multiply-add from the last.
__attribute__((target("avx2,fma"))) inline void wideStateVariableStep(__m128& band, __m128& low, __m128& high, __m128 in, __m128 a, __m128 ab) {
  // Taken before low changes: in - old low - (a + b) * band equals in - b * band - new low because
  // new low is old low + a * band. The 0.89 of the example in processChannel comes out again as 1
  // - 1.1 * 0.1.
  const __m128 rest = _mm_sub_ps(in, low);
  band = _mm_fmadd_ps(a, high, band);
  low = _mm_fmadd_ps(a, band, low);
  high = _mm_fnmadd_ps(ab, band, rest);
}

__attribute__((target("avx2,fma"))) inline __m128 widePair(float first, float second) { return _mm_setr_ps(first, second, 0.0f, 0.0f); }

}  // namespace

__attribute__((target("avx2,fma"))) void OTDirectFilter::blockprocessMonoPairWide(OTDirectFilter& f, float* x,
                                                                               OTDirectFilter& g, float* y,
                                                                               int count) {
  const int m = f.mode;
  // Band-pass has no wide loop and goes to the portable one with the other cases.
  if (count < 1 || m != g.mode || !(m == kHighpass || m == kLowpass)) {
    blockprocessMonoPairPortable(f, x, g, y, count);
    return;
  }
  __m128 a = widePair(f.glideA, g.glideA), b = widePair(f.glideB, g.glideB);
  const __m128 sa = widePair(f.glideStepA, g.glideStepA), sb = widePair(f.glideStepB, g.glideStepB);
  __m128 ab = _mm_add_ps(a, b);
  // One filter's nonzero step is enough to move both lanes, since a zero step adds nothing. With
  // neither gliding, the additions are skipped for the whole block.
  const bool gliding = _mm_movemask_ps(_mm_cmpneq_ps(_mm_or_ps(sa, sb), _mm_setzero_ps())) != 0;
  auto advance = [&] {
    if (!gliding) return;
    a = _mm_add_ps(a, sa);
    b = _mm_add_ps(b, sb);
    // high is computed from the sum, so ab has to follow each step of a and b.
    ab = _mm_add_ps(a, b);
  };
  if (!gliding) ab = _mm_add_ps(a, b);
  if (m == kHighpass) {
    __m128 band = widePair(f.hpBand[0], g.hpBand[0]), low = widePair(f.hpLow[0], g.hpLow[0]);
    __m128 high = widePair(f.hpHigh[0], g.hpHigh[0]);
    for (int i = 0; i < count; ++i) {
      advance();
      wideStateVariableStep(band, low, high, widePair(x[i], y[i]), a, ab);
      x[i] = _mm_cvtss_f32(high);
      // The shuffle brings lane 1 down to lane 0, the only one _mm_cvtss_f32 returns.
      y[i] = _mm_cvtss_f32(_mm_shuffle_ps(high, high, 1));
    }
    // _mm_store_ps needs 16-byte alignment.
    alignas(16) float v[3][4];
    _mm_store_ps(v[0], band);
    _mm_store_ps(v[1], low);
    _mm_store_ps(v[2], high);
    f.hpBand[0] = v[0][0], f.hpLow[0] = v[1][0], f.hpHigh[0] = v[2][0];
    g.hpBand[0] = v[0][1], g.hpLow[0] = v[1][1], g.hpHigh[0] = v[2][1];
  } else {
    __m128 band1 = widePair(f.lpBand1[0], g.lpBand1[0]), low1 = widePair(f.lpLow1[0], g.lpLow1[0]);
    __m128 high1 = widePair(f.lpHigh1[0], g.lpHigh1[0]);
    __m128 band2 = widePair(f.lpBand2[0], g.lpBand2[0]), low2 = widePair(f.lpLow2[0], g.lpLow2[0]);
    __m128 high2 = widePair(f.lpHigh2[0], g.lpHigh2[0]);
    for (int i = 0; i < count; ++i) {
      advance();
      wideStateVariableStep(band1, low1, high1, widePair(x[i], y[i]), a, ab);
      wideStateVariableStep(band2, low2, high2, low1, a, ab);
      x[i] = _mm_cvtss_f32(low2);
      y[i] = _mm_cvtss_f32(_mm_shuffle_ps(low2, low2, 1));
    }
    alignas(16) float v[6][4];
    // The order here fixes the row numbers used below: 0 to 2 for the first stage, 3 to 5 for the
    // second.
    const __m128 all[6] = {band1, low1, high1, band2, low2, high2};
    for (int k = 0; k < 6; ++k) _mm_store_ps(v[k], all[k]);
    f.lpBand1[0] = v[0][0], f.lpLow1[0] = v[1][0], f.lpHigh1[0] = v[2][0];
    f.lpBand2[0] = v[3][0], f.lpLow2[0] = v[4][0], f.lpHigh2[0] = v[5][0];
    g.lpBand1[0] = v[0][1], g.lpLow1[0] = v[1][1], g.lpHigh1[0] = v[2][1];
    g.lpBand2[0] = v[3][1], g.lpLow2[0] = v[4][1], g.lpHigh2[0] = v[5][1];
  }
  alignas(16) float av[4], bv[4];
  _mm_store_ps(av, a);
  _mm_store_ps(bv, b);
  f.glideA = av[0], f.glideB = bv[0];
  g.glideA = av[1], g.glideB = bv[1];
}
#else
// Keeps the function callable in builds without the wide loop, where widePairRuns answers false.
void OTDirectFilter::blockprocessMonoPairWide(OTDirectFilter& f, float* x, OTDirectFilter& g, float* y, int count) {
  blockprocessMonoPairPortable(f, x, g, y, count);
}
#endif

// The delay may run longer than the line (a frequency in Hz below about 14 Hz, or a glide that
// started before a sample-rate change shortened the line): it is held at the longest delay the
// line can give both channels, the right one being a sample longer.
static inline float limitCombDelay(float d, float maxDelay) {
  if (!(d <= maxDelay)) d = maxDelay;  // NaN too
  if (!(d >= 0.0f)) d = 0.0f;
  return d;
}

// Writes the input plus inverted feedback into the line, reads the line back at the gliding delay,
// smooths that with the one-pole and outputs it. When a line is unallocated or too short the audio
// passes through untouched.
void OTDirectFilter::processComb(float* left, float* right, int count) {
  if (lineLeft.data == nullptr || lineRight.data == nullptr || lineLength < 2 ||
      lineLeft.capacity < lineLength || lineRight.capacity < lineLength)
    return;
  const unsigned int len = lineLength;
  // Leaves room for the right channel's extra sample: its delay then reaches at most len - 1.
  const float maxDelay = static_cast<float>(len - 2);
  float* lineL = lineLeft.data;
  float* lineR = lineRight.data;
  // A write position left beyond a shortened line still lies inside the old capacity.
  unsigned int w = writePosition < lineLeft.capacity && writePosition < lineRight.capacity ? writePosition : 0;
  float a = glideA;
  const float fb = combFeedback;
  float mL = loopMemory[0], mR = loopMemory[1];
  float oL = outMemory[0], oR = outMemory[1];
  for (int i = 0; i < count; ++i) {
    // Limits the input to the loop; processCombMono takes its samples as they come.
    const float xl = std::clamp(left[i], -1.0f, 1.0f);
    const float xr = std::clamp(right[i], -1.0f, 1.0f);
    left[i] = xl;
    right[i] = xr;
    a += glideStepA;
    const float d = limitCombDelay(a, maxDelay);

    float v = xl + fb * oL;
    // With w = 10 and d = 4 the read is at 6; with w = 2 it is -2, which becomes len - 2. One
    // addition is enough because d never exceeds len - 2.
    int rp = static_cast<int>(static_cast<float>(w) - d);
    if (rp < 0) rp += static_cast<int>(len);
    // A loud loop saturates: 1 is stored as 0.75 and 2 as 1. The write precedes the read, so a
    // delay of 0 returns the sample just stored.
    lineL[w] = v * (1.0f - 0.25f * std::fabs(v));
    if (++w >= len) w = 0;
    float s = lineL[rp];
    float m = (s - loopC2 * mL) * loopC1;
    float y = loopG * (m + mL);
    mL = m;
    oL = y;
    left[i] = y;

    v = xr + fb * oR;
    // w has already moved on, so the right sample lands one place further than the left while rp
    // is shared: its delay is d + 1.
    lineR[w] = v * (1.0f - 0.25f * std::fabs(v));
    s = lineR[rp];
    m = (s - loopC2 * mR) * loopC1;
    y = loopG * (m + mR);
    mR = m;
    oR = y;
    right[i] = y;
  }
  // Stored without the limit, so the glide keeps its course towards the target.
  glideA = a;
  writePosition = w;
  loopMemory[0] = mL, loopMemory[1] = mR;
  outMemory[0] = oL, outMemory[1] = oR;
}

void OTDirectFilter::processCombMono(float* samples, int count) {
  if (lineLeft.data == nullptr || lineLength < 2 || lineLeft.capacity < lineLength) return;
  const unsigned int len = lineLength;
  const float maxDelay = static_cast<float>(len - 2);
  float* line = lineLeft.data;
  unsigned int w = writePosition < lineLeft.capacity ? writePosition : 0;
  float a = glideA;
  const float fb = combFeedback;
  float mem = loopMemory[0], out = outMemory[0];
  for (int i = 0; i < count; ++i) {
    a += glideStepA;
    const float d = limitCombDelay(a, maxDelay);
    const float v = samples[i] + fb * out;
    int rp = static_cast<int>(static_cast<float>(w) - d);
    if (rp < 0) rp += static_cast<int>(len);
    // Same loop as the left channel of processComb; only the left line is written, although
    // writePosition is shared with the right.
    line[w] = v * (1.0f - 0.25f * std::fabs(v));
    if (++w >= len) w = 0;
    const float s = line[rp];
    const float m = (s - loopC2 * mem) * loopC1;
    const float y = loopG * (m + mem);
    mem = m;
    out = y;
    samples[i] = y;
  }
  glideA = a;
  writePosition = w;
  loopMemory[0] = mem;
  outMemory[0] = out;
}
