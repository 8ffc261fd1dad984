/*
 * A resonator of four tuned delay lanes excited by the sum of both channels. Setters and clock()
 * move the size, shape and materia ramps and recalculate what depends on them: lane pitches, the
 * shared shelf, the all-pass dispersion, then the delay targets. clock() turns the results into
 * per-sample delay increments and lane gains. In the sample loop the input is high-passed and
 * shelved, joined with the lanes' feedback, sent through the all-passes and written to the lines,
 * whose reads make both the wet output and the next sample's feedback.
 */
#include "OTLib/legacy/OTCorpus.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

using otlanes::Lane4;
using otlanes::sampleRamp;
using otlanes::held;

using otlegacy::kTwoPi;

}  // namespace

const float sPolyvoice88table[4] = {0.0f, 1.0f, 2.0f, 3.0f};

OTCorpus::OTCorpus(long type, OTSystemInfo& info, OTPowerSyncList* syncList)
    : OTEffect(static_cast<int>(type), kNumParams, info, syncList)
{
  otlegacy::copyName(name, "corpus");
  ready = true;
  for (OTArray<float>& line : lines) {
    line.alignedFlag = true;
    otlegacy::registerLine(line, info.memoryManager);
    ready = line.alloc(44103) && ready;
  }
  if (!ready) state = 1;
  onSRATEChange();
  static const char* const names[kNumParams] = {"size", "tail", "shape", "materia"};
  static const float defs[kNumParams] = {1.0f, 1.0f, 1.0f, 1.0f};
  otlegacy::setNames(*this, "corpus", names, kNumParams);
  otlegacy::setDefaults(*this, defs);
}

void OTCorpus::onSRATEChange()
{
  const float sr = info->sampleRate;
  fmax = 0.47058824f * sr;
  fmin = 0.000040690105f * sr;
  // Used as the lowest lane frequency, about 1 Hz at 44.1 kHz, which holds a period to about 44098
  // samples.
  periodFloor = 0.000022676766f * sr;
  const float x = 109.95566f / sr;
  const float t = x + 0.333333f * x * x * x + 1.333333f * x * x * x * x * x;
  // Twice dcA plus dcB is 1, so this low-pass passes a constant unchanged and subtracting it in
  // blockprocess() removes DC.
  dcA = t / (1.0f + t);
  dcB = (1.0f - t) / (1.0f + t);
  const int wanted = static_cast<int>(44103.0f * info->rateRatio);
  // A power of two lets mask wrap the indexes; a rateRatio of 1 asks for 44103 and gets 65536.
  int length = 1;
  while (length < wanted) length *= 2;
  bool ok = true;
  for (OTArray<float>& line : lines) ok = otlegacy::fitCleared(line, static_cast<unsigned long>(length)) && ok;
  if (!ok) {
    ready = false;
    state = 1;
    return;
  }
  lineLength = length;
  mask = static_cast<unsigned>(length - 1);
  writeIndex &= static_cast<int>(mask);
  // Delays from the old rate are held inside the lines of the new one.
  delayTop = std::fmin(44097.0f, static_cast<float>(length - 2));
  for (int k = 0; k < 4; ++k) {
    Ramp& d = delayRamp[k];
    const float c = held(d.current, 0.0f, delayTop), t2 = held(d.target, 0.0f, delayTop);
    if (c != d.current || t2 != d.target) {
      d.current = c;
      d.target = t2;
      d.step = 0.0f;
    }
    D[k] = held(D[k], 0.0f, delayTop);
    inc[k] = 0.0f;
  }
}

void OTCorpus::baseFrequency()
{
  // Note number to Hz, with note 69 at 440. Q falls as F0 rises, so f * Q depends on a lane's
  // distance from N and not on N itself.
  F0 = static_cast<float>(8.175799 * std::pow(1.059463, static_cast<double>(N)));
  Q = 40.0f * tailFactor / F0;
}

void OTCorpus::tuning()
{
  const float sr = info->sampleRate;
  // The size value arrives inverted, so a setting of 1 gives note 28 and 0 gives note 93.
  N = 65.0f * sizeRamp.current + 28.0f;
  for (int k = 0; k < 4; ++k) {
    offsets[k] = sigma * laneIndex[k];
    notes[k] = N + offsets[k];
    f[k] = 440.0f * std::exp(0.6931472f * (notes[k] - 69.0f) / 12.0f);
    periods[k] = sr / std::fmax(f[k], periodFloor);
    omega[k] = kTwoPi * (f[k] / sr);
  }
  // A +6 dB high shelf 19 semitones above the top lane, shared by both shelves.
  float fs = static_cast<float>(8.175799 * std::pow(1.059463, static_cast<double>(notes[3] + 19.0f)));
  fs = fs > fmax ? fmax : (fs < fmin ? fmin : fs);
  const float Ash = 1.4125375f;
  const float w = kTwoPi * fs / sr, cw = std::cos(w), beta = 2.377004f * std::sin(w) * 1.0f;
  const float a0 = (Ash + 1.0f) - (Ash - 1.0f) * cw + beta;
  b0 = Ash * ((Ash + 1.0f) + (Ash - 1.0f) * cw + beta) / a0;
  b1 = -2.0f * Ash * ((Ash - 1.0f) + (Ash + 1.0f) * cw) / a0;
  b2 = Ash * ((Ash + 1.0f) + (Ash - 1.0f) * cw - beta) / a0;
  // c1 and c2 already carry the minus sign of the feedback side, so the sample loop adds them.
  c1 = -2.0f * ((Ash - 1.0f) - (Ash + 1.0f) * cw) / a0;
  c2 = -((Ash + 1.0f) - (Ash - 1.0f) * cw - beta) / a0;
  dispersion();
}

void OTCorpus::dispersion()
{
  const float sr = info->sampleRate;
  for (int k = 0; k < 4; ++k) {
    const float z = std::exp(Ed * (notes[k] - 20.0f) - Ec);
    dispersionHz[k] = held(sr * std::atan(z) / kTwoPi, fmin, fmax);
    const float w2v = kTwoPi * dispersionHz[k] / sr;
    const float alpha = 0.67f * std::sin(w2v);
    // Numerator A, B, 1 mirrors denominator 1, B, A, so the section changes phase only and leaves
    // the loop's gain to g.
    A[k] = (1.0f - alpha) / (1.0f + alpha);
    B[k] = -2.0f * std::cos(w2v) / (1.0f + alpha);
    C[k] = 1.0f;
    // Phase of the all-pass at the lane's own frequency, in (-2 pi, 0].
    const float om = omega[k];
    const float c1w = std::cos(om), s1w = -std::sin(om), c2w = std::cos(2.0f * om), s2w = -std::sin(2.0f * om);
    const float reN = A[k] + B[k] * c1w + C[k] * c2w, imN = B[k] * s1w + C[k] * s2w;
    const float reD = 1.0f + B[k] * c1w + A[k] * c2w, imD = B[k] * s1w + A[k] * s2w;
    float theta = std::atan2(imN * reD - reN * imD, reN * reD + imN * imD);
    if (theta > 0.0f) theta -= kTwoPi;
    // The line makes up the rest of one period, less the step into the next lane.
    float d = periods[k] * (1.0f + theta / kTwoPi) - 1.0f;
    // A 100-sample period with a phase of -pi / 2 leaves 100 * 0.75 - 1 = 74 samples. The minimum
    // of 8 is applied last, so very high lanes stop following their pitch.
    d = std::fmax(std::fmin(d, delayTop), 8.0f);
    delayRamp[k].retarget(d, 16.0f * info->controlTicksPerMs);
  }
}

void OTCorpus::materia()
{
  // m^(1/6), scaled: the dispersion terms' exponents are quadratic in it.
  const float y = 36.30685f * std::exp(0.1155248f * std::log(materiaRamp.current) / 0.6931472f) - 37.0f;
  // A materia of 1 gives y of about -0.69, Ec 6.82 and Ed 0.0544. At 0 the logarithm is minus
  // infinity and exp() returns 0, so y is -37 and the results stay finite.
  const float c = 1.9679809f + 0.06938715f * y;
  const float d = -2.9274f - 0.02329f * y - 0.001795f * y * y;
  Ec = static_cast<float>(std::pow(2.71828, static_cast<double>(c)));
  Ed = static_cast<float>(std::pow(2.71828, static_cast<double>(d)));
  dispersion();
}

void OTCorpus::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  if (!(value == value)) return;  // not a number: nothing follows
  const float v = otlegacy::unitValue(value);
  const float ticks = 22.0f * info->controlTicksPerMs;
  switch (index) {
    case kSize:
      if (!sizeRamp.retarget(1.0f - v, ticks)) return;
      tuning();
      baseFrequency();
      // tuning() sets N for baseFrequency(), which sets Q, so X can only be formed after both.
      X = f * Q;
      break;
    case kTail:
      tailFactor = info->noteFrequencyAt(36.0f * v + 12.0f) / info->noteFrequencies[36].value;
      Q = 40.0f * tailFactor / F0;
      X = f * Q;
      break;
    case kShape:
      if (!shapeRamp.retarget(v, ticks)) return;
      sigma = 18.75f * shapeRamp.current + 0.75f;
      tuning();
      X = f * Q;
      break;
    case kMateria:
      if (!materiaRamp.retarget(v, ticks)) return;
      materia();
      break;
    default:
      break;
  }
}

void OTCorpus::getParameterValueString(unsigned int index, float, char* out) { otlegacy::todoText(*this, index, out); }

void OTCorpus::clock()
{
  if (sizeRamp.advance()) {
    tuning();
    baseFrequency();
    X = f * Q;
  }
  if (shapeRamp.advance()) {
    sigma = 18.75f * shapeRamp.current + 0.75f;
    tuning();
    X = f * Q;
  }
  if (materiaRamp.advance()) materia();
  const float period = info->controlPeriod;
  for (int k = 0; k < 4; ++k) {
    delayRamp[k].advance();
    sampleRamp(D[k], inc[k], delayRamp[k].current, period);
    // An X of 40 gives g of about 0.855, and larger values ring longer. Zero would divide, so it
    // mutes the lane's feedback instead, and a negative X is held at a gain of 1.
    if (X[k] == 0.0f) {
      g[k] = 0.0f;
    } else {
      const double e = -6.2831 / static_cast<double>(X[k]);
      g[k] = e > 0.0 ? 1.0f : static_cast<float>(std::pow(2.718, e));
    }
  }
  sampleRamp(mixPos, mixInc, mixTarget, period);
}

void OTCorpus::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0 || !ready) return;
  float* line[4] = {lines[0].data, lines[1].data, lines[2].data, lines[3].data};
  const float lastIndex = static_cast<float>(lineLength - 1);
  for (int i = 0; i < n; ++i) {
    const float L = left[i], R = right[i];
    const float m = L + R;
    const float y = dcA * (m + mPrev) + dcB * y2;
    y2 = y1;
    y1 = y;
    mPrev = m;
    const float h = m - y;
    const float s = b0 * h + b1 * s1h1 + b2 * s1h2 + c1 * s1s1 + c2 * s1s2;
    s1h2 = s1h1;
    s1h1 = h;
    s1s2 = s1s1;
    s1s1 = s;
    const float back = fb.sum() * 0.125f;
    // Same coefficients as the input shelf with a separate history; subtracting u from every lane
    // couples the four.
    const float u = b0 * back + b1 * s2h1 + b2 * s2h2 + c1 * s2s1 + c2 * s2s2;
    s2h2 = s2h1;
    s2h1 = back;
    s2s2 = s2s1;
    s2s1 = u;
    const Lane4 e = fb.rotated() + (s * 0.125f - u);
    const Lane4 w = A * (e - w2) + B * (e1 - w1) + C * e2;
    e2 = e1;
    e1 = e;
    w2 = w1;
    w1 = w;
    D += inc;
    for (int k = 0; k < 4; ++k) {
      // lastIndex keeps the position positive before masking: D is held to at most lineLength - 2,
      // so even at writeIndex 0 the result is 1 or more.
      const float pos = static_cast<float>(writeIndex) - held(D[k], 0.0f, delayTop) + lastIndex;
      r[k] = otlanes::hermiteRead(line[k], mask, pos);
      line[k][writeIndex] = w[k];
    }
    writeIndex = static_cast<int>((static_cast<unsigned>(writeIndex) + 1u) & mask);
    // Only the fed-back copy is scaled by g, for use on the next sample; the wet output takes the
    // reads as they are.
    fb = r * g;
    const float wet = r.sum();
    mixPos += mixInc;
    const otlanes::SineMix mix = otlanes::sineMix(mixPos, halfPi);
    left[i] = L * mix.dry + wet * mix.wet;
    right[i] = R * mix.dry + wet * mix.wet;
  }
}
