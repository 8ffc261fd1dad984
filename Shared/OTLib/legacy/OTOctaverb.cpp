/*
 * Builds a reverb from two banks of four delay lanes that feed each other, one of them with a
 * pitch-shifting line in its path. Size and Tail set line lengths and decay time, which the glides
 * approach over several control ticks. clock turns the glided lengths into decay gains, sweep
 * settings and per-sample slopes, and blockprocess runs the lanes with them. A sample's two
 * feedback vectors enter the banks on the next sample. Line sizes, positions and limits depend on
 * the sample rate, so onSRATEChange renews them together.
 */
#include "OTLib/legacy/OTOctaverb.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTPrimeTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

using otlanes::Lane4;
using otlanes::sampleRamp;
using otlanes::held;

// Converts a frequency to a note number, with 0 at about 8.176 Hz and close to 12 notes an octave;
// 440 Hz gives about 69. The small offset keeps the logarithm away from zero.
float octaverbNote(float f)
{
  const float x = 0.122312188f * (f + 1e-8f);
  return static_cast<float>(39.88409423828125 * std::log10(static_cast<double>(x)));
}

// x minus the nearest integer (halves away from zero): back into -0.5..0.5.
float wrapUnitPhase(float x) { return x - std::round(x); }

// Four-lane reflection of the decay outputs: each lane takes its neighbour's value less half the
// sum of all four.
Lane4 reflect(const Lane4& s) { return s.rotated() - 0.5f * s.sum(); }

constexpr PrimeRoundingTables kOctaverbPrimeTables = makePrimeRoundingTables();

}  // namespace

const float (&sDataList_c150table)[kPrimeRoundTableSize] = kOctaverbPrimeTables.index;
const float (&sDataList_c_c151table)[kPrimeListSize + 2] = kOctaverbPrimeTables.list;
const float sPolyvoice131table[4] = {1.0f, 2.0f, 3.0f, 4.0f};

void OTOctaverb::Glide::start(const Lane4& value, float ticksToGo)
{
  for (int k = 0; k < 4; ++k) {
    // A lane whose target is unchanged keeps its running glide. clock calls start for the width on
    // each tick, and restarting the count each time would keep the glide from arriving on time.
    if (value[k] == target[k]) continue;
    target[k] = value[k];
    ticks[k] = ticksToGo;
    // The step is taken away in advance, so it is positive for a falling value: 50 to 20 in 3
    // ticks gives 10.
    step[k] = (current[k] - value[k]) / ticksToGo;
  }
}

void OTOctaverb::Glide::advance()
{
  for (int k = 0; k < 4; ++k) {
    if (current[k] == target[k]) continue;
    current[k] = current[k] - step[k];
    ticks[k] = ticks[k] - 1.0f;
    if (!(ticks[k] > 0.0f)) {
      // Landing exactly on the target removes rounding error and lets the equality test above end
      // the glide.
      current[k] = target[k];
      step[k] = 0.0f;
    }
  }
}

OTOctaverb::OTOctaverb(long type, OTSystemInfo& info, OTPowerSyncList* syncList)
    : OTEffect(static_cast<int>(type), kNumParams, info, syncList)
{
  primeIndex = sDataList_c150table;
  primeList = sDataList_c_c151table;
  ready = true;
  const unsigned long second = static_cast<unsigned long>(info.rateRatio * 44100.0f);
  for (int k = 0; k < 4; ++k) {
    for (OTArray<float>* line : {&apA[k], &longA[k], &apB[k], &pitch[k]}) {
      line->alignedFlag = true;
      otlegacy::registerLine(*line, info.memoryManager);
    }
    ready = apA[k].alloc(second) && longA[k].alloc(second) && apB[k].alloc(second) && pitch[k].alloc(192000) && ready;
  }
  if (!ready) state = 1;
  // Start from a short non-zero length, so the first ticks glide up from there.
  for (Glide* g : {&glideLongA, &glideApA, &glideLongB, &glideApB}) g->current = Lane4::all(50.0f);
  glideWidth.current = Lane4::all(0.000321f);
  pitchLength = 192000;
  // Must run before the defaults are set: Size reads phi and longALength, and Tail divides by
  // noteZero.
  onSRATEChange();
  static const char* const names[kNumParams] = {"Size", "Tail", "Oct", "FX"};
  static const float defs[kNumParams] = {1.0f, 0.9899f, 0.95f, 1.0f};
  otlegacy::setNames(*this, "Octaverb", names, kNumParams);
  otlegacy::setDefaults(*this, defs);
}

void OTOctaverb::onSRATEChange()
{
  const float sr = info->sampleRate;
  msPerSample = 999.99994f / sr;
  samplesPerMs = 0.001f * sr;
  minus3OverRate = -3.0f / sr;
  invRate = 1.0f / sr;
  noteZero = info->noteFrequencies[36].value;
  // The all-pass share of a long line's length grows from about 0.22 at m = 0 to 0.38 at m = 7.
  for (int m = 0; m < 8; ++m) phi[m] = 0.381966f * std::exp(-0.0802018866f * static_cast<float>(7 - m));
  // u is pi * 10 / sr, so this tunes the DC blocker in bank B to about 10 Hz.
  const float u = 31.4159012f / sr;
  const float t = u + u * u * u * (0.333333f + 1.333333f * u * u);
  dcInv = 1.0f / (1.0f + t);
  dcTm1 = t - 1.0f;

  const int second = static_cast<int>(info->rateRatio * 44100.0f);
  // The pitch line's size is a power of two so that a mask can wrap its positions. A rateRatio of
  // 1 gives 262144.
  unsigned n = 1;
  while (n < static_cast<unsigned>(info->rateRatio * 192000.0f)) n *= 2;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    // The call stands before ok, so the remaining lines are still fitted after one has failed.
    ok = otlegacy::fitCleared(apA[k], static_cast<unsigned long>(second)) && ok;
    ok = otlegacy::fitCleared(longA[k], static_cast<unsigned long>(second)) && ok;
    ok = otlegacy::fitCleared(apB[k], static_cast<unsigned long>(second)) && ok;
    ok = otlegacy::fitCleared(pitch[k], n) && ok;
  }
  if (!ok) {
    // With ready cleared, blockprocess returns before it touches a line.
    ready = false;
    state = 1;
    return;
  }
  // Positions left over from longer lines would index past the new ends, so they start again at 0.
  apALength = longALength = apBLength = second;
  if (apAPos >= second) apAPos = 0;
  if (longAPos >= second) longAPos = 0;
  if (apBPos >= second) apBPos = 0;
  pitchLength = n;
  pitchMask = n - 1;
  w &= pitchMask;
  pitchLimit = held(static_cast<float>(n) - 2.0f, 0.0f, 191998.0f);
  // Delays from the old rate are held inside the lines of the new one.
  const float top = static_cast<float>(second - 2);
  for (int k = 0; k < 4; ++k) {
    for (Lane4* v : {&DA, &EA, &EB}) (*v)[k] = held((*v)[k], 0.0f, top);
    // The slopes were worked out for the old rate; the next clock sets new ones.
    DAstep[k] = EAstep[k] = EBstep[k] = 0.0f;
    F[k] = held(F[k], 0.0f, pitchLimit);
    Fstep[k] = 0.0f;
    for (Glide* g : {&glideLongA, &glideApA, &glideLongB, &glideApB}) {
      g->current[k] = held(g->current[k], 0.0f, top);
      g->target[k] = held(g->target[k], 0.0f, top);
    }
  }
}

void OTOctaverb::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  const float sr = info->sampleRate;
  switch (index) {
    case kSize: {
      // E is 10^(v + 0.2), from about 1.58 to 15.8. T is the decay time in seconds and depends on
      // both Size and Tail, so each of them recomputes it from the other's stored factor.
      E = std::exp((v + 0.2f) * 2.30258489f);
      T = 0.11976048f * E * R;
      const float t0 = E * 0.002994012f;
      // The two notes bound the eight line lengths. The last frequency is the first divided by
      // 1.4375, and equal note steps between them space the lengths by a constant ratio.
      const float n0 = octaverbNote(1.0f / t0), n1 = octaverbNote(1.0f / (1.4375f * t0));
      const float delta = (n1 - n0) / 7.0f;
      Lane4 longs[2], aps[2];
      for (int bank = 0; bank < 2; ++bank)
        for (int k = 0; k < 4; ++k) {
          // With lane numbers 1 to 4, bank 0 takes the even steps and bank 1 the odd ones, so the
          // banks interleave and m stays within phi's eight entries.
          const int m = static_cast<int>(2.0f * laneNumbers[k] - 2.0f) + bank;
          const float f = info->noteFrequencyAt(n0 + static_cast<float>(m) * delta + 36.0f);
          const float len = (1.0f / f) * 0.5f * sr;
          // Prime lengths share no common factor, so the echoes of different lanes seldom
          // coincide. The cap also bounds the table lookup.
          longs[bank][k] = roundToPrimeLength(primeIndex, primeList, len < 44099.0f ? len : 44099.0f);
          aps[bank][k] = roundToPrimeLength(primeIndex, primeList, held(len * phi[m], 0.0f, 44099.0f));
        }
      // A length is never read beyond its line.
      const float top = static_cast<float>(longALength - 2);
      for (int bank = 0; bank < 2; ++bank)
        for (int k = 0; k < 4; ++k) {
          longs[bank][k] = held(longs[bank][k], 0.0f, top);
          aps[bank][k] = held(aps[bank][k], 0.0f, top);
        }
      const float ticksA = info->controlTicksPerMs * 22.0f, ticksB = info->controlTicksPerMs * 16.0f;
      glideLongA.start(longs[0], ticksA);
      glideApA.start(aps[0], ticksA);
      glideLongB.start(longs[1], ticksB);
      glideApB.start(aps[1], ticksB);
      break;
    }
    case kTail: {
      // Tail scales the decay time by a ratio of note frequencies, so equal moves of the control
      // multiply it equally. The note is 36, noteZero's own entry, at v = 0.25.
      R = info->noteFrequencyAt(48.0f * v + 24.0f) / noteZero;
      T = R * E * 0.11976048f;
      break;
    }
    case kOct: {
      // The cast cuts to whole semitones towards zero: v = 0.95 gives 10.8 and so 10, and a small
      // range around 0.5 gives 0.
      const float s = static_cast<float>(static_cast<int>(24.0f * v - 12.0f));
      ratioPlus1 = std::exp(s * 0.05775939f) + 1.0f;
      break;
    }
    case kFX:
      // The two weights add up to 1; v = 0.5 gives 0.25 shifted and 0.75 unshifted.
      fxPitched = v * v;
      fxFixed = 1.0f - v * v;
      break;
    default:
      break;
  }
}

void OTOctaverb::setdrywet(float x)
{
  if (!usableUnitValue(x)) return;
  mixValue = x;
  mixTarget = x * x;
}

void OTOctaverb::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }

void OTOctaverb::clock()
{
  const float period = info->controlPeriod;
  const float sr = info->sampleRate;
  const float invT = 1.0f / T;
  // The glides move first, since everything below is derived from their current lengths.
  glideLongA.advance();
  glideApA.advance();
  glideLongB.advance();
  glideApB.advance();
  const float top = static_cast<float>(longALength - 2);
  for (int k = 0; k < 4; ++k) {
    // The long delay is the glided length less 1 ms, so 1046 samples at 44100 Hz become about
    // 1002. Lengths under 1 ms are held at 0.
    sampleRamp(DA[k], DAstep[k], held((glideLongA.current[k] * msPerSample - 1.0f) * samplesPerMs, 0.0f, top), period);
    sampleRamp(EA[k], EAstep[k], held(glideApA.current[k], 0.0f, top), period);
    sampleRamp(EB[k], EBstep[k], held(glideApB.current[k], 0.0f, top), period);
  }
  Lane4 widthTarget;
  for (int k = 0; k < 4; ++k) {
    // exp(uA * 2.3025851) is 10^uA, the loss that adds up to 60 dB over T seconds. A length of
    // 1046 at 44100 Hz with T = 1.898 gives uA = -0.0375 and a factor of about 0.917.
    const float uA = glideLongA.current[k] * minus3OverRate * invT;
    // The filter subtracts its last output, so the highest frequencies keep the full factor while
    // low ones are damped more. Longer lines get more damping, in step with their larger loss.
    cA[k] = held(uA * -0.35394377f, 0.0f, 1.0f);
    bA[k] = (1.0f - cA[k]) * std::exp(uA * 2.3025851f);
    // The pitch line's centre sits a long line's length (in milliseconds' worth of seconds)
    // behind the write position; its phase turns once per that many samples / 1515.
    const float db = (glideLongB.current[k] * msPerSample - 1.0f) * samplesPerMs;
    M[k] = 0.001f * db;
    // Right after a large rate rise a short length can leave no centre at all; the phase then
    // stands still rather than divide by zero.
    dp[k] = db > 0.0f ? invRate * 1515.1514f / db : 0.0f;
    // Multiplied by dp and the rate, this width makes the delay grow by ratioPlus1 samples per
    // sample. The tap therefore moves at 1 - ratioPlus1, which is minus the pitch ratio: it plays
    // backwards at the shifted speed. At +12 semitones the width is 1.98 times the centre M, so
    // half of it still fits in front of the centre.
    widthTarget[k] = ratioPlus1 * 0.00066f * db;
  }
  glideWidth.start(widthTarget, info->controlTicksPerMs * 22.0f);
  glideWidth.advance();
  for (int k = 0; k < 4; ++k) {
    sampleRamp(W[k], Wstep[k], glideWidth.current[k], period);
    sampleRamp(F[k], Fstep[k], held(sr * M[k], 0.0f, pitchLimit), period);
    const float uB = glideLongB.current[k] * minus3OverRate * invT;
    // Same decay rule as bank A, but from bank B's lengths.
    cB[k] = held(uB * -0.35394377f, 0.0f, 1.0f);
    bB[k] = (1.0f - cB[k]) * std::exp(uB * 2.3025851f);
  }
  sampleRamp(mixPos, mixStep, mixTarget, period);
}

void OTOctaverb::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0 || !ready) return;
  float* apAL[4];
  float* longL[4];
  float* apBL[4];
  float* pitchL[4];
  for (int k = 0; k < 4; ++k) {
    apAL[k] = apA[k].data;
    longL[k] = longA[k].data;
    apBL[k] = apB[k].data;
    pitchL[k] = pitch[k].data;
  }
  const float sr = info->sampleRate;
  const float nMinus1 = static_cast<float>(pitchLength) - 1.0f;
  for (int i = 0; i < n; ++i) {
    const float L = left[i], Rin = right[i];
    DA += DAstep;
    const float x = -0.125f * (L + Rin);
    // Bank A: all-pass, then the fractional long delay and the decay filter.
    Lane4 a = fbA + x;
    // The all-pass output uses the value read on the previous sample, which makes the real delay
    // EA + 1 and lets the loop be computed without waiting for itself.
    Lane4 y = a * 0.666666f + apAReads;
    EA += EAstep;
    const Lane4 apIn = a - y * 0.66666597f;
    for (int k = 0; k < 4; ++k) {
      apAL[k][apAPos] = apIn[k];
      apAReads[k] = apAL[k][otlanes::wrapIndex(static_cast<int>(static_cast<float>(apAPos) - EA[k]), apALength)];
    }
    apAPos = apAPos + 1 >= apALength ? 0 : apAPos + 1;
    Lane4 o;
    for (int k = 0; k < 4; ++k) {
      // Writing before reading lets a delay of 0 return the current sample. The fraction u blends
      // with the next older one.
      longL[k][longAPos] = y[k];
      const int d = static_cast<int>(DA[k]);
      const float u = DA[k] - static_cast<float>(d);
      const int ii = otlanes::wrapIndex(longAPos - d, longALength);
      const int jj = otlanes::wrapIndex(ii - 1, longALength);
      o[k] = longL[k][ii] * (1.0f - u) + longL[k][jj] * u;
    }
    longAPos = longAPos + 1 >= longALength ? 0 : longAPos + 1;
    sA = bA * o - cA * sA;
    const Lane4 hA = reflect(sA);
    // Bank B: all-pass, then the pitch line with its fixed tap and two sweeping taps.
    a = fbB + x;
    y = a * 0.666667f + apBReads;
    EB += EBstep;
    const Lane4 apBIn = a - y * 0.666667f;
    for (int k = 0; k < 4; ++k) {
      apBL[k][apBPos] = apBIn[k];
      apBReads[k] = apBL[k][otlanes::wrapIndex(static_cast<int>(static_cast<float>(apBPos) - EB[k]), apBLength)];
    }
    apBPos = apBPos + 1 >= apBLength ? 0 : apBPos + 1;
    Lane4 z;
    const unsigned wNow = w;
    w = (w + 1) & pitchMask;
    for (int k = 0; k < 4; ++k) {
      p[k] = wrapUnitPhase(p[k] + dp[k]);
      W[k] += Wstep[k];
      F[k] += Fstep[k];
      const float fixedD = held(F[k], 0.0f, pitchLimit);
      // nMinus1 keeps the position above zero, because the delay is at most n - 2; after the mask
      // it lies one sample further back.
      const float fixedTap = otlanes::hermiteRead(pitchL[k], pitchMask, static_cast<float>(wNow) - fixedD + nMinus1);
      pitchL[k][wNow] = y[k];
      // The second tap runs half a turn away from the first, so their jumps at the wrap never fall
      // together.
      const float p2 = p[k] >= 0.0f ? p[k] - 0.5f : p[k] + 0.5f;
      const float d1 = held(sr * (W[k] * p[k] + M[k]), 0.0f, pitchLimit);
      const float d2 = held(sr * (W[k] * p2 + M[k]), 0.0f, pitchLimit);
      // w has already moved on by one, which cancels the sample lost through nMinus1: a delay of 0
      // lands on the value just written.
      const float tap1 = otlanes::hermiteRead(pitchL[k], pitchMask, static_cast<float>(w) - d1 + nMinus1);
      const float tap2 = otlanes::hermiteRead(pitchL[k], pitchMask, static_cast<float>(w) - d2 + nMinus1);
      const float q = p[k] >= 0.25f ? p[k] - 0.75f : p[k] + 0.25f;
      // This triangle equals 1 - 4 |p|. A tap is silent where its own phase wraps, which hides the
      // jump, and the two gains add up to 1: p = 0.1 gives v = 0.6 and gains of 0.8 and 0.2.
      float v = q > 0.25f ? 4.0f * (0.5f - q) : (q < -0.25f ? 4.0f * (-0.5f - q) : 4.0f * q);
      v = held(v, -1.0f, 1.0f);
      const float shifted = (0.5f + 0.5f * v) * tap1 + (0.5f - 0.5f * v) * tap2;
      z[k] = fxPitched * shifted + fxFixed * fixedTap;
    }
    // Removes DC from the pitch line's output before the decay filter, since a constant would
    // otherwise circulate in the loop.
    const Lane4 yNew = (z - dcY * dcTm1) * dcInv;
    const Lane4 h = yNew - dcY;
    dcY = yNew;
    sB = bB * h - cB * sB;
    const Lane4 hB = reflect(sB);
    // reflect keeps the energy of its four lanes, and so does this sum and difference once scaled
    // by 0.707107. The loss per pass thus comes from the decay filters; a larger scale could make
    // the loop grow.
    const Lane4 D = hA - hB, S = hA + hB;
    fbA = D * 0.707107f;
    fbB = S * 0.707107f;
    mixPos += mixStep;
    const otlanes::SineMix g = otlanes::sineMix(mixPos, halfPi);
    // Each side takes two lanes of the difference and two of the sum, so left and right share no
    // lane.
    left[i] = (D[0] + D[1] + S[2] + S[3]) * g.wet + L * g.dry;
    right[i] = (D[2] + D[3] + S[0] + S[1]) * g.wet + Rin * g.dry;
  }
}
