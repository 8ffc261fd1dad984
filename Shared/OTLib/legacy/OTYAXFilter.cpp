/*
 * A filter with ten types in two modes: mode 0 works at one cutoff, mode 1 adds parallel paths at
 * two frequencies read from lists as the cutoff moves. setParameter mostly stores targets and
 * resonance rows; clock glides the cutoff, has recomputeCutoff spread it over the networks, and
 * looks up the remaining coefficients for the chosen network alone. blockprocess then picks one
 * instance of run, which filters, blends with the dry input and saturates. Type 6 replaces the
 * filter sections with feedback delay rings, whose lengths fitCombs ties to the sample rate.
 */
#include "OTLib/legacy/OTYAXFilter.h"

#include <cmath>
#include <cstring>

#include "OTLib/base/OTSystemInfo.h"

namespace {

const char* const kFilterNames[OTYAXFilter::kNumParams] = {"cut", "res", "ft10", "vm"};
constexpr float kFilterDefaults[OTYAXFilter::kNumParams] = {0.0f, 1.0f, 0.11f, 0.1499f};
constexpr float kYaxGlideMs = 24.0f;
constexpr float kGainValue[10] = {1, 1, 1, 1, 0.6f, 0.4f, 0.3f, 0.2f, 0.08f, 0.05f};
// Up to the ninth entry these are the differences between neighbouring gains, so the two lists
// must be changed together. The last slope is reached only at full cutoff, where the fraction is
// zero.
constexpr float kGainSlope[10] = {0, 0, 0, -0.4f, -0.2f, -0.1f, -0.1f, -0.12f, -0.03f, 0.05f};
constexpr float kFirstFormant[10] = {320, 500, 700, 1000, 1500, 1650, 1800, 2300, 3200, 3200};
constexpr float kSecondFormant[10] = {800, 1000, 1150, 1400, 500, 320, 700, 500, 320, 320};
// Sections in use by mode, then type. Type 6 has none, as it runs the combs; loops over sections
// rely on these counts.
constexpr int kCount[2][OTYAXFilter::kTypes] = {{1, 2, 1, 2, 1, 2, 0, 2, 1, 1}, {2, 4, 2, 4, 2, 4, 0, 4, 2, 2}};

inline float clampYax(float v, float lo, float hi)
{
  // Written as a negated test so that NaN also ends at lo.
  if (!(v > lo)) return lo;
  return v < hi ? v : hi;
}

// Linear read of a ten-entry list at z in 0..8 (whole positions read one entry alone).
inline float filterListAt(const float* list, float z)
{
  const int i0 = static_cast<int>(z + 1e-7f);
  const int i1 = static_cast<int>(z + 0.99999899f);
  const float u = z - static_cast<float>(static_cast<int>(z));
  return list[i0] + (list[i1] - list[i0]) * u;
}

// The curve reaches 1 at an input of 2 and comes back to 0 at 4; unlike saturate, it does not
// limit its input first.
inline float softClip(float u) { return u * (1.0f - 0.25f * std::fabs(u)); }

inline void reduce(OTYAXFilter::Reducer& r, float inL, float inR)
{
  // Sample-and-hold driven by a counter: new input is taken only when its whole part changes. An
  // increment of 0.1 holds a value for about ten samples. Both channels share the counter, so this
  // must run once per sample, not once per channel.
  r.counter += r.increment;
  if (!(r.counter < 16.0f)) r.counter = 0.0f;
  const int index = static_cast<int>(r.counter);
  if (index != r.last[0]) r.last[0] = index, r.held[0] = inL;
  if (index != r.last[1]) r.last[1] = index, r.held[1] = inR;
}

}  // namespace

float OTYAXFilter::saturate(float s)
{
  // Holding the input at 2, the top of the curve, bounds the result to -1..1 and keeps it rising;
  // an input of 1 gives 0.75.
  s = s > 2.0f ? 2.0f : (s < -2.0f ? -2.0f : s);
  return s * (1.0f - 0.25f * std::fabs(s));
}

int OTYAXFilter::sectionCount(int m, int t) { return kCount[m & 1][t < 0 ? 0 : (t > 9 ? 9 : t)]; }

OTYAXFilter::OTYAXFilter(int type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, info, list), table1(getFilterTable1()), table2(getFilterTable2())
{
  otlegacy::copyName(name, "filter");
  for (int t = 0; t < kTypes; ++t) {
    const bool pair = t == 1 || t == 3 || t == 5;
    for (int s = 0; s < kMaxSections; ++s) {
      // Where two sections run in series, the first gets 0.48 of the usual row scale, so resonance
      // moves it less than the second. Mode 1 has two such cascades, starting at sections 0 and 2.
      // The scales must be in place before the resonance default is applied below.
      coef[0][t][s].rowScale = pair && s == 0 ? 4.512f : 9.4f;
      coef[1][t][s].rowScale = pair && (s == 0 || s == 2) ? 4.704f : 9.8f;
    }
  }
  Comb* combs[3] = {&comb0, &comb1[0], &comb1[1]};
  for (int k = 0; k < 3; ++k)
    for (OTArray<float>& b : combs[k]->buffer) {
      b.memoryManager = memManager;
      b.registerFlag = true;
      b.alignedFlag = true;
      if (!b.alloc(k == 0 ? 500 : 512)) state = 1;
    }
  onSRATEChange();
  for (unsigned int i = 0; i < kNumParams; ++i) {
    otlegacy::copyName(paramnames[i], kFilterNames[i]);
    defaults[i] = kFilterDefaults[i];
    setParameter(i, kFilterDefaults[i]);
  }
}

void OTYAXFilter::fitCombs()
{
  const float ratio = info->sampleRate / 44100.0f;
  combLength[0] = static_cast<int>(500.0f * ratio);
  combLength[1] = static_cast<int>(512.0f * ratio);
  Comb* combs[3] = {&comb0, &comb1[0], &comb1[1]};
  for (int k = 0; k < 3; ++k) {
    const int length = combLength[k == 0 ? 0 : 1];
    Comb& c = *combs[k];
    for (OTArray<float>& b : c.buffer) {
      // A ring that already has room is only given its new size, so returning to a lower rate
      // needs no allocation.
      if (b.capacity < static_cast<std::uint64_t>(length)) {
        if (!b.alloc(static_cast<unsigned long>(length))) state = 1;
      } else {
        b.size = static_cast<std::uint64_t>(length);
      }
      // The whole capacity is cleared, not just the size in use, so a later longer ring finds no
      // old samples.
      if (b.data != nullptr) std::memset(b.data, 0, b.capacity * sizeof(float));
    }
    // A lower rate shortens the ring: keep every delay and the write position inside it.
    const float top = static_cast<float>(length - 2);
    c.delay.current = clampYax(c.delay.current, 0.0f, top);
    c.delay.target = clampYax(c.delay.target, 0.0f, top);
    if (c.write >= length) c.write = 0;
  }
  // The targets are held as well, because clock glides towards them and would otherwise carry a
  // delay back outside the ring.
  combTarget[0] = clampYax(combTarget[0], 0.0f, static_cast<float>(combLength[0] - 2));
  for (int k = 1; k < 3; ++k) combTarget[k] = clampYax(combTarget[k], 0.0f, static_cast<float>(combLength[1] - 2));
}

void OTYAXFilter::onSRATEChange()
{
  const float sr = info->sampleRate;
  columnFactor = 20.0f / sr;
  incrementFactor = 2.0f / sr;
  samplesPerMs = sr / 1000.0f;
  const float fc = sr < 6000.0f ? sr : 6000.0f;
  const float x = (3.14159f / sr) * fc;
  const float x2 = x * x, x3 = x2 * x, x5 = x2 * x3;
  // A polynomial stands in for the tangent. The three coefficients below form a low-pass with
  // unity gain at DC that stepComb applies inside its feedback loop.
  const float t = x + 0.333333f * x3 + 1.333333f * x5;
  combA0 = 1.0f / (1.0f + t);
  combB1 = t - 1.0f;
  combGain = t;
  fitCombs();
}

void OTYAXFilter::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  switch (index) {
    case kCut:
      // Only stored: clock glides towards it and recomputes the frequencies on the way.
      cut = v;
      break;
    case kResonance:
      resonance = v;
      shape = otyax::shapeResonance(v);
      for (int m = 0; m < 2; ++m)
        for (int t = 0; t < kTypes; ++t) {
          // The networks not in use are updated too, so a change of type or mode finds the current
          // resonance.
          for (Coef& k : coef[m][t]) k.row = otyax::row(k.rowScale * shape);
          Coef& first = coef[m][t][0];
          // clock looks up F only for sections from 1 up, so section 0 needs it wherever its row
          // or column changes: here and in setSectionFrequencies.
          first.F = otyax::lookup(table1, first.col, first.row);
        }
      break;
    case kType: {
      // The small offset stops a product that rounds just below a whole number from falling to the
      // type beneath. 0.11 gives 1.101 and so type 1; 1.0 is held at 9.
      const float x = 10.0f * v + 0.001f;
      filterType = static_cast<int>(x < 9.0f ? x : 9.0f);
      break;
    }
    default: {
      const float x = 2.0f * v + 0.001f;
      mode = static_cast<int>(x < 1.0f ? x : 1.0f);
      break;
    }
  }
}

void OTYAXFilter::setSectionFrequencies(int m, int t, const float* hz)
{
  // hz must hold as many entries as kCount gives for this mode and type.
  for (int s = 0; s < kCount[m][t]; ++s) coef[m][t][s].col = otyax::column(hz[s] * columnFactor);
  Coef& first = coef[m][t][0];
  first.F = otyax::lookup(table1, first.col, first.row);
}

void OTYAXFilter::recomputeCutoff()
{
  const float c = clampYax(cutoff.current, 0.0f, 1.0f);
  // Cubic map: c = 0 gives about 23 Hz, 0.5 about 2636 Hz and 1 about 15213 Hz.
  const float k = 0.87f * (c + 0.13f);
  const float k3 = (k * k) * k;
  cutoffHz = 16011.0f * k3;
  const int gi = otlegacy::clampedTrunc(9.0f * c, 0, 9);
  // Interpolated gain: c = 0.5 gives position 4.5 and so 0.6 - 0.5 * 0.2 = 0.5.
  gainTarget = kGainValue[gi] + (9.0f * c - static_cast<float>(gi)) * kGainSlope[gi];

  const float f = cutoffHz;
  for (int t = 0; t < kTypes; ++t) {
    if (t == 6) continue;
    if (t == 7) {
      // A high-pass at twice the cutoff and a low-pass at half of it; run adds them, which leaves
      // a dip in between. At c = 0.5 they stand near 5273 and 1318 Hz.
      const float pair[2] = {clampYax(32022.0f * k3, 0.0f, 16000.0f), 8005.5f * k3};
      setSectionFrequencies(0, t, pair);
    } else {
      const float same[2] = {f, f};
      setSectionFrequencies(0, t, same);
    }
  }
  // 500 / f is half a period in milliseconds, since stepComb feeds back with a minus sign. 441 Hz
  // at 44100 gives 50 samples. The 45 Hz floor asks for about 490 samples there, which still fits
  // the ring of 500.
  combTarget[0] = clampYax((500.0f / (f > 45.0f ? f : 45.0f)) * samplesPerMs, 0.0f, static_cast<float>(combLength[0] - 2));
  reducer0.increment = incrementFactor * f;

  const float z = 8.0f * c;
  formant1 = filterListAt(kFirstFormant, z);
  formant2 = filterListAt(kSecondFormant, z);
  const float F1 = formant1, F2 = formant2;
  const float sideBySide[2] = {F1, F2};
  const float pairs[4] = {F1, F1, F2, F2};
  // Two high-pass and low-pass pairs, one around either frequency, in the order in which run reads
  // their outputs.
  const float four[4] = {1.2f * F1, 0.8f * F1, 2.0f * F2, 0.5f * F2};
  // Swapped because in types 8 and 9 section 0 reads reducer2, which runs at F2, and section 1
  // reads reducer1 at F1.
  const float swapped[2] = {F2, F1};
  for (int t : {0, 2, 4}) setSectionFrequencies(1, t, sideBySide);
  for (int t : {1, 3, 5}) setSectionFrequencies(1, t, pairs);
  setSectionFrequencies(1, 7, four);
  for (int t : {8, 9}) setSectionFrequencies(1, t, swapped);
  const float top1 = static_cast<float>(combLength[1] - 2);
  combTarget[1] = clampYax((500.0f / (F1 > 45.0f ? F1 : 45.0f)) * samplesPerMs, 0.0f, top1);
  combTarget[2] = clampYax((500.0f / (F2 > 45.0f ? F2 : 45.0f)) * samplesPerMs, 0.0f, top1);
  reducer1.increment = incrementFactor * F1;
  reducer2.increment = incrementFactor * F2;
}

void OTYAXFilter::clock()
{
  // With the mix at rest on zero the glides stand still too; they resume from where they were.
  if (mixCurrent == 0.0f && mixTarget == 0.0f && mixStep == 0.0f) return;
  const float inv = info->controlPeriod;
  const float ticksPerMs = info->controlTicksPerMs;
  otcurve::tickRamp(mixCurrent, mixStep, mixTarget, inv, 1e-7f);
  cutoff.retarget(cut, kYaxGlideMs, ticksPerMs);
  // Tested before the tick, so the step that lands on the target is recomputed as well; a test
  // afterwards would miss it.
  const bool moving = cutoff.current != cutoff.target;
  cutoff.tick();
  if (moving) recomputeCutoff();
  if (mode == 0) otcurve::tickRamp(gainCurrent, gainStep, gainTarget, inv, 1e-8f);

  const int m = mode & 1, t = filterType;
  for (int s = 0; s < kCount[m][t]; ++s) {
    Coef& k = coef[m][t][s];
    // Only the chosen network is looked up; another one gets its current values at the first tick
    // after it is selected.
    k.D = otyax::lookup(table2, k.col, k.row);
    if (s > 0) k.F = otyax::lookup(table1, k.col, k.row);
  }
  if (t == 6) {
    if (m == 0) {
      comb0.delay.retarget(combTarget[0], kYaxGlideMs, ticksPerMs);
      comb0.delay.tick();
    } else {
      for (int j = 0; j < 2; ++j) {
        comb1[j].delay.retarget(combTarget[1 + j], kYaxGlideMs, ticksPerMs);
        comb1[j].delay.tick();
      }
    }
  }
}

void OTYAXFilter::stepComb(Comb& c, int length, float inL, float inR, float& outL, float& outR)
{
  const float fb = -shape;
  const float uL = inL + fb * c.lastOut[0];
  const float sL = softClip(uL);
  // The right channel filters the tap saved in the sample before, while the left filters its new
  // tap at the end and keeps the result in lastOut. The feedback is one sample late in both, but
  // the right output comes one sample after the left.
  const float vR = (c.lastTapRight - combB1 * c.lp[1]) * combA0;
  const float yR = combGain * (vR + c.lp[1]);
  c.lp[1] = vR;
  const float uR = inR + fb * yR;
  const float sR = softClip(uR);

  // With write 10, delay 50.25 and length 500 this is -40.25, wrapped to 459.75: entries 459 and
  // 460 are blended with phi 0.75.
  float r = static_cast<float>(c.write) - c.delay.current;
  if (!(r > -1.0f)) r += static_cast<float>(length);
  int i0 = static_cast<int>(r);
  if (i0 < 0) i0 += length;
  if (i0 >= length) i0 -= length;
  const int i1 = i0 + 1 >= length ? i0 + 1 - length : i0 + 1;
  const float phi = r - static_cast<float>(static_cast<int>(r));
  float* bl = c.buffer[0].data;
  float* br = c.buffer[1].data;
  // Stored before the read, so a delay below one sample can include the value just written.
  bl[c.write] = sL;
  const float dL = bl[i0] + (bl[i1] - bl[i0]) * phi;
  br[c.write] = sR;
  c.lastTapRight = br[i0] + (br[i1] - br[i0]) * phi;
  c.write = c.write + 1 >= length ? 0 : c.write + 1;

  const float vL = (dL - combB1 * c.lp[0]) * combA0;
  const float yL = combGain * (vL + c.lp[0]);
  c.lp[0] = vL;
  c.lastOut[0] = yL;
  outL = yL;
  outR = yR;
}

// Mode and Type are template arguments, so the branches are settled at compile time. Each
// combination has its own section states, which stay frozen while another runs.
template <int Mode, int Type>
void OTYAXFilter::run(float* left, float* right, int n)
{
  const Coef* k = coef[Mode][Type];
  for (int i = 0; i < n; ++i) {
    const float in[2] = {left[i], right[i]};
    mixCurrent += mixStep;
    float y[2] = {0.0f, 0.0f};
    if constexpr (Mode == 0) {
      gainCurrent += gainStep;
      if constexpr (Type == 6) {
        stepComb(comb0, combLength[0], in[0], in[1], y[0], y[1]);
      } else {
        if constexpr (Type == 8 || Type == 9) reduce(reducer0, in[0], in[1]);
        for (int ch = 0; ch < 2; ++ch) {
          otyax::Section& s0 = states[0][Type][0][ch];
          otyax::Section& s1 = states[0][Type][1][ch];
          // The falling gain applies to types 0 to 3; the others take the input unscaled.
          const float scaled = gainCurrent * in[ch];
          if constexpr (Type == 0) { s0.step(scaled, k[0].F, k[0].D); y[ch] = s0.high; }
          if constexpr (Type == 1) { s0.step(scaled, k[0].F, k[0].D); s1.step(s0.high, k[1].F, k[1].D); y[ch] = s1.high; }
          if constexpr (Type == 2) { s0.step(scaled, k[0].F, k[0].D); y[ch] = s0.band; }
          if constexpr (Type == 3) { s0.step(scaled, k[0].F, k[0].D); s1.step(s0.band, k[1].F, k[1].D); y[ch] = s1.band; }
          if constexpr (Type == 4) { s0.step(in[ch], k[0].F, k[0].D); y[ch] = s0.low; }
          if constexpr (Type == 5) { s0.step(in[ch], k[0].F, k[0].D); s1.step(s0.low, k[1].F, k[1].D); y[ch] = s1.low; }
          if constexpr (Type == 7) {
            s0.step(in[ch], k[0].F, k[0].D);
            s1.step(in[ch], k[1].F, k[1].D);
            y[ch] = s0.high + s1.low;
          }
          if constexpr (Type == 8) { s0.step(reducer0.held[ch], k[0].F, k[0].D); y[ch] = s0.band; }
          if constexpr (Type == 9) { s0.step(reducer0.held[ch], k[0].F, k[0].D); y[ch] = s0.low; }
        }
      }
    } else {
      if constexpr (Type == 6) {
        float aL, aR, bL, bR;
        stepComb(comb1[0], combLength[1], in[0], in[1], aL, aR);
        stepComb(comb1[1], combLength[1], in[0], in[1], bL, bR);
        y[0] = aL + bL;
        y[1] = aR + bR;
      } else {
        if constexpr (Type == 8 || Type == 9) {
          reduce(reducer1, in[0], in[1]);
          // Fed by the held output of the first reducer, so the second path carries the steps of
          // both.
          reduce(reducer2, reducer1.held[0], reducer1.held[1]);
        }
        for (int ch = 0; ch < 2; ++ch) {
          otyax::Section& s0 = states[1][Type][0][ch];
          otyax::Section& s1 = states[1][Type][1][ch];
          otyax::Section& s2 = states[1][Type][2][ch];
          otyax::Section& s3 = states[1][Type][3][ch];
          const float x = in[ch];
          if constexpr (Type == 0) { s0.step(x, k[0].F, k[0].D); s1.step(x, k[1].F, k[1].D); y[ch] = s0.high + s1.high; }
          if constexpr (Type == 1) {
            s0.step(x, k[0].F, k[0].D); s1.step(s0.high, k[1].F, k[1].D);
            s2.step(x, k[2].F, k[2].D); s3.step(s2.high, k[3].F, k[3].D);
            y[ch] = s1.high + s3.high;
          }
          if constexpr (Type == 2 || Type == 4) { s0.step(x, k[0].F, k[0].D); s1.step(x, k[1].F, k[1].D); y[ch] = s0.band + s1.band; }
          if constexpr (Type == 3) {
            s0.step(x, k[0].F, k[0].D); s1.step(s0.band, k[1].F, k[1].D);
            s2.step(x, k[2].F, k[2].D); s3.step(s2.band, k[3].F, k[3].D);
            y[ch] = s1.band + s3.band;
          }
          if constexpr (Type == 5) {
            s0.step(x, k[0].F, k[0].D); s1.step(s0.low, k[1].F, k[1].D);
            s2.step(x, k[2].F, k[2].D); s3.step(s2.low, k[3].F, k[3].D);
            y[ch] = s1.low + s3.low;
          }
          if constexpr (Type == 7) {
            s0.step(x, k[0].F, k[0].D); s1.step(x, k[1].F, k[1].D);
            s2.step(x, k[2].F, k[2].D); s3.step(x, k[3].F, k[3].D);
            y[ch] = s0.high + s1.low + s2.high + s3.low;
          }
          if constexpr (Type == 8 || Type == 9) {
            s0.step(reducer2.held[ch], k[0].F, k[0].D);
            s1.step(reducer1.held[ch], k[1].F, k[1].D);
            y[ch] = Type == 8 ? s0.band + s1.band : s0.low + s1.low;
          }
        }
      }
      // Lowers the sum of the parallel paths: two outputs of 0.5 give 0.7.
      y[0] *= 0.7f;
      y[1] *= 0.7f;
    }
    const float w = mixCurrent;
    // The dry part is shaped too: at w = 0 an input of 0.5 leaves as 0.4375.
    left[i] = saturate(in[0] + w * (y[0] - in[0]));
    right[i] = saturate(in[1] + w * (y[1] - in[1]));
  }
}

void OTYAXFilter::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  // At a resting mix of zero the buffers are left as they came, without saturation. A rising mix
  // starts with clock, which sets mixStep.
  if (mixCurrent == 0.0f && mixStep == 0.0f) return;
  if (n < 1 || left == nullptr || right == nullptr || state != 0) return;
  // The network is chosen once per block, so each loop runs without a type switch inside.
  switch ((mode & 1) * 10 + filterType) {
    // The tens digit is the mode and the units digit the type: mode 1 with type 6 is 16. A new
    // type needs a case in both groups.
    case 0: run<0, 0>(left, right, n); break;
    case 1: run<0, 1>(left, right, n); break;
    case 2: run<0, 2>(left, right, n); break;
    case 3: run<0, 3>(left, right, n); break;
    case 4: run<0, 4>(left, right, n); break;
    case 5: run<0, 5>(left, right, n); break;
    case 6: run<0, 6>(left, right, n); break;
    case 7: run<0, 7>(left, right, n); break;
    case 8: run<0, 8>(left, right, n); break;
    case 9: run<0, 9>(left, right, n); break;
    case 10: run<1, 0>(left, right, n); break;
    case 11: run<1, 1>(left, right, n); break;
    case 12: run<1, 2>(left, right, n); break;
    case 13: run<1, 3>(left, right, n); break;
    case 14: run<1, 4>(left, right, n); break;
    case 15: run<1, 5>(left, right, n); break;
    case 16: run<1, 6>(left, right, n); break;
    case 17: run<1, 7>(left, right, n); break;
    case 18: run<1, 8>(left, right, n); break;
    case 19: run<1, 9>(left, right, n); break;
    default: break;
  }
}
