/*
 * Runs a stereo delay with two lines whose loop taps feed back through a rotation between the
 * channels, while a second, separate tap per line is what is heard. Note lengths and groove
 * factors set by attributes become delay targets in samples through retargetChannel, and tempo or
 * sample rate changes recompute them. clock turns targets into per-sample steps, and blockprocess
 * adds those steps while running runChannel for right and then left. Each pass through the loop is
 * shelved, freed of DC, quantized with dither and scaled by the decay.
 */
#include "OTLib/legacy/OTGrooveDelay.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

// Note lengths in sixteenths; the thirds as the table has always held them.
const float kLengths[15] = {0.5f, 0.75f, 0.666f, 1.0f, 1.5f, 1.333f, 2.0f, 3.0f,
                            2.666f, 4.0f, 6.0f, 5.333f, 8.0f, 12.0f, 16.0f};
// Runs parallel to kLengths: the attribute value indexes both, so they must change together. The
// groove factors and their texts below are tied in the same way.
const char* const kLengthTexts[15] = {"1/32", "1/32.", "1/16T", "1/16", "1/16.", "1/8T", "1/8", "1/8.",
                                      "1/4T", "1/4", "1/4.", "1/2T", "1/2", "1/2.", "1/1"};
const float kGrooves[10] = {0.5f, 0.666f, 0.75f, 1.0f, 1.25f, 1.333f, 1.5f, 1.666f, 1.75f, 2.0f};
const char* const kGrooveTexts[10] = {".5", ".67", ".75", "1", "1.25", "1.33", "1.5", "1.67", "1.75", "2"};

using otlegacy::kPi;

// Scales with the sample rate so the line holds the same time, about 4.35 seconds, at each rate.
unsigned long grooveLineLength(float sr) { return static_cast<unsigned long>(192000.0f * (sr / 44100.0f)); }

float clampDelay(float x, float top)
{
  // The negated test also sends NaN to 1.
  if (!(x >= 1.0f)) return 1.0f;
  return x > top ? top : x;
}

// Nearest integer, halves away from zero.
float nearest(float x) { return std::round(x); }

}  // namespace

OTGrooveDelay::OTGrooveDelay(long type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, context, list)
{
  static const char* const names[kNumParams] = {"echoes", "rotate", "tone", "stereo"};
  static const float defs[kNumParams] = {1.0f, 0.35f, 0.7798f, 1.0f};
  otlegacy::setNames(*this, "Macro", names, kNumParams);
  for (otcurve::Glide& g : glide) {
    g.current = 1.0f;
    g.target = 0.000123f;
  }
  for (Channel* ch : {&left, &right}) {
    otlegacy::registerLine(ch->line, memManager);
    if (!ch->line.alloc(grooveLineLength(context.sampleRate))) state = 1;
  }
  // Steps the noise state shared through the context, the same multiplication the dither makes in
  // blockprocess.
  info->creationTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(info->creationTime) * 16807u);
  onSRATEChange();
  for (unsigned int i = 0; i < kNumParams; ++i) {
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
  setAttribute(0, 6);
  setAttribute(1, 6);
  setAttribute(2, 5);
  setAttribute(3, 5);
  otlegacy::addListener(*this);
}

OTGrooveDelay::~OTGrooveDelay() { otlegacy::removeListener(*this); }

void OTGrooveDelay::onSRATEChange()
{
  const float sr = info->sampleRate;
  // Coefficients of the lowpass that runChannel subtracts from the signal. hpA + 2 * hpB is 1, so
  // a constant passes the lowpass at unity and the subtraction removes it. At 44100, hpA is about
  // 0.9950 and hpB about 0.0025.
  const float w = 109.95566f / sr;
  const float t = w + w * w * w * (0.333333f + 1.333333f * w * w);
  hpA = (1.0f - t) / (1.0f + t);
  hpB = t / (1.0f + t);
  // Caps delays just under one second: a whole note at 120 BPM would need 88200 samples at 44100
  // and is held at 44097.
  maxDelay = sr - 3.0f;
  const unsigned long n = grooveLineLength(sr);
  for (Channel* ch : {&left, &right}) {
    if (otlegacy::fitCleared(ch->line, n)) {
      std::memset(ch->line.data, 0, ch->line.capacity * sizeof(float));
      ch->length = static_cast<int>(n);
      if (ch->write >= ch->length) ch->write = 0;
    } else {
      state = 1;
    }
  }
  onBPMChange();
}

void OTGrooveDelay::computeDecay()
{
  // The longer of the two loops sets one decay for both channels. With T = 0.25 s and echoes =
  // 1000 the exponent is about -0.0166 and the decay about 0.984.
  const float T = loopSeconds[0] > loopSeconds[1] ? loopSeconds[0] : loopSeconds[1];
  float x = -4.1446557f * 0.99999934f / (T * echoes);
  // Keeps the decay at or below 1, also when the exponent comes out as NaN.
  if (!(x < 0.0f)) x = 0.0f;
  decay = std::exp(x);
}

// Converts one channel's note length to seconds and then to two delay targets, loop and groove. At
// 120 BPM, 44100 and length 2.0 the loop is 0.25 s or 11024 samples, and a groove of 1.333 gives
// about 14695.
void OTGrooveDelay::retargetChannel(int c)
{
  const float sr = info->sampleRate;
  const float t = lengthFactor[c] * sigma;
  loopSeconds[c] = t;
  const float tpm = info->controlTicksPerMs;
  glide[2 * c].retarget(clampDelay(sr * t - 1.0f, maxDelay), 16.0f, tpm);
  glide[2 * c + 1].retarget(clampDelay(sr * t * grooveFactor[c] - 1.0f, maxDelay), 16.0f, tpm);
}

void OTGrooveDelay::onBPMChange()
{
  // Seconds per sixteenth note: a quarter of 60 / tempo, so 0.125 at 120 BPM.
  sigma = static_cast<float>(14.999999 / info->tempo);
  retargetChannel(0);
  retargetChannel(1);
  computeDecay();
}

void OTGrooveDelay::setAttribute(int index, int value)
{
  if (index == 0 || index == 1) {
    if (value < 0) return;
    const int v = value > 14 ? 14 : value;
    lengthOption[index] = v;
    lengthFactor[index] = kLengths[v];
    retargetChannel(index);
    computeDecay();
  } else if (index == 2 || index == 3) {
    // Negative values are ignored and values past the table take its last entry. The decay needs
    // no update here, as the groove factor leaves loopSeconds unchanged.
    if (value < 0) return;
    const int v = value > 9 ? 9 : value;
    grooveOption[index - 2] = v;
    grooveFactor[index - 2] = kGrooves[v];
    retargetChannel(index - 2);
  }
}

void OTGrooveDelay::getAttributeOptions(int index, std::vector<std::string>& out)
{
  if (index == 0 || index == 1) {
    for (const char* t : kLengthTexts) out.emplace_back(t);
  } else if (index == 2 || index == 3) {
    for (const char* t : kGrooveTexts) out.emplace_back(t);
  }
}

void OTGrooveDelay::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kEchoes:
      echoes = std::pow(10.0f, 0.1f + 2.9f * v);
      computeDecay();
      break;
    case kRotate: {
      // At 0 each channel feeds the other, at 1 each feeds itself. The squares of sine and cosine
      // add up to 1, so the rotation leaves the loop's energy alone and the decay sets the loss.
      const float theta = v * kPi * 0.5f;
      sinT = std::sin(theta);
      cosT = std::cos(theta);
      break;
    }
    case kTone: {
      // Centres the control and squares it with its sign kept, which gives finer steps around 0.5,
      // where k is 0 and the shelf is flat.
      const float s = 2.0f * v - 1.0f;
      const float k = s * std::fabs(s);
      const float note = 89.32164f - 19.932562f * k;
      const float f = 8.175799f * std::pow(1.0594630f, note);
      // The biquad is a low shelf of -6 k dB. When it boosts the lows, shelfGain takes the same
      // amount off again, so the shelf stage does not raise the loop above unity.
      const float boost = -6.0f * k;
      shelfGain = std::pow(10.0f, -(boost > 0.0f ? boost : 0.0f) / 20.0f);
      const float A = std::sqrt(std::pow(10.0f, -0.3f * k));
      const float w0 = 2.0f * kPi * f / info->sampleRate;
      const float turns = w0 / (2.0f * kPi);
      const float wrapped = w0 - 2.0f * kPi * std::round(turns);
      // For a corner below half the sample rate wrapped equals w0, the ratio gives 0.589 and the
      // floor applies. The negated test also catches NaN.
      float beta = 0.5891755f * w0 / wrapped;
      if (!(beta > 1.5707995f)) beta = 1.5707995f;
      const float alpha = std::sin(wrapped) * std::sinh(0.99999934f * beta);
      const float cw = std::cos(w0);
      const float sa = 2.0f * std::sqrt(A) * alpha;
      const float a0 = (A + 1.0f) + (A - 1.0f) * cw + sa;
      b0 = A * ((A + 1.0f) - (A - 1.0f) * cw + sa) / a0;
      b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cw) / a0;
      b2 = A * ((A + 1.0f) - (A - 1.0f) * cw - sa) / a0;
      a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cw) / a0;
      a2 = ((A + 1.0f) + (A - 1.0f) * cw - sa) / a0;
      break;
    }
    case kStereo:
      // Maps 0..1 to 0.5..1, from an equal blend of both taps, which is mono, to fully separate
      // channels.
      stereoTarget = 0.5f + 0.5f * v;
      break;
    default:
      break;
  }
}

void OTGrooveDelay::setdrywet(float m)
{
  if (!usableUnitValue(m)) return;
  mixValue = m;
  // Squaring gives finer control at low mixes: 0.5 becomes 0.25.
  mixTarget = m * m;
}

void OTGrooveDelay::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTGrooveDelay::clock()
{
  const float r = info->controlPeriod;
  otcurve::tickRamp(mixCur, mixStep, mixTarget, r);
  otcurve::tickRamp(stereoCur, stereoStep, stereoTarget, r);
  for (int i = 0; i < 4; ++i) {
    // The glide has to tick first, because the ramp chases its current value; the delay is thus
    // smoothed twice and changes without jumps.
    glide[i].tick();
    otcurve::tickRamp(delayCur[i], delayStep[i], glide[i].current, r);
  }
}

// Filters u, writes it to the line and refreshes both taps. The loop tap is read before the write
// index advances and the groove tap after it; the former loop tap is kept in loopTapBefore for the
// feedback mix.
void OTGrooveDelay::runChannel(Channel& ch, float u, float loopDelay, float grooveDelay)
{
  const float y = b0 * u + b1 * ch.sx1 + b2 * ch.sx2 - a1 * ch.sy1 - a2 * ch.sy2;
  ch.sx2 = ch.sx1;
  ch.sx1 = u;
  ch.sy2 = ch.sy1;
  ch.sy1 = y;
  const float v = y * shelfGain;
  const float p = hpB * (v + ch.hpPrev) + hpA * ch.hp2;
  ch.hpPrev = v;
  ch.hp2 = ch.hp1;
  ch.hp1 = p;
  float* line = ch.line.data;
  line[ch.write] = v - p;
  ch.loopTapBefore = ch.loopTap;
  ch.loopTap = otcurve::readMinusOne(line, ch.length, ch.write, otlegacy::limitDelay(loopDelay, ch.length));
  otcurve::lineAdvance(ch.length, ch.write);
  ch.grooveTap = otcurve::readMinusOne(line, ch.length, ch.write, otlegacy::limitDelay(grooveDelay, ch.length));
}

void OTGrooveDelay::blockprocess(float* outL, float* outR, int n)
{
  // A tone outside 0..1 can turn the shelf unstable; the reset keeps lines and states.
  const otlegacy::BlockGuard guard(*this, outL, outR, n, [](OTEffect& fx) {
    auto& e = static_cast<OTGrooveDelay&>(fx);
    for (Channel* c : {&e.left, &e.right}) {
      otlegacy::clearLine(c->line);
      c->sx1 = c->sx2 = c->sy1 = c->sy2 = c->hpPrev = c->hp1 = c->hp2 = 0.0f;
      c->loopTap = c->loopTapBefore = c->grooveTap = 0.0f;
    }
    e.feedRight = e.qL = e.qR = 0.0f;
  });
  if (state != 0 || left.line.data == nullptr || right.line.data == nullptr) return;
  for (int k = 0; k < n; ++k) {
    mixCur += mixStep;
    stereoCur += stereoStep;
    for (int i = 0; i < 4; ++i) delayCur[i] += delayStep[i];
    const float xL = outL[k];
    const float xR = outR[k];
    // Taken before either channel runs, so both outputs use the groove taps of the previous
    // sample.
    const float gL = left.grooveTap;
    const float gR = right.grooveTap;
    runChannel(right, xR + decay * feedRight, delayCur[kRightLoop], delayCur[kRightGroove]);
    // The dither advances the context's shared noise state.
    const auto s = static_cast<std::uint32_t>(info->creationTime) * 16807u;
    info->creationTime = static_cast<std::int32_t>(s);
    // Scales the 32-bit noise to about -0.71..0.71 of one quantizing step.
    const float dither = static_cast<float>(static_cast<std::int32_t>(s)) * 4.656612873e-10f * 0.7071068f;
    // Rounds the feedback to steps of 1/2048: 0.3 without dither gives 614.4, then 614 / 2048 =
    // 0.2998. The channels take the dither with opposite signs.
    qL = nearest(2048.0f * left.loopTapBefore - dither) * (1.0f / 2048.0f);
    qR = nearest(2048.0f * right.loopTap + dither) * (1.0f / 2048.0f);
    // Kept for the right channel's next run, while the left channel uses its share at once.
    feedRight = qL * cosT + qR * sinT;
    runChannel(left, xL + decay * (qL * sinT - qR * cosT), delayCur[kLeftLoop], delayCur[kLeftGroove]);
    // Sine pairs keep the power constant in both blends: a mixCur of 0.25 gives 0.38 wet and 0.92
    // dry.
    const float S = std::sin(stereoCur * kPi * 0.5f);
    const float C = std::sin((1.0f - stereoCur) * kPi * 0.5f);
    const float W = std::sin(mixCur * kPi * 0.5f);
    const float V = std::sin((1.0f - mixCur) * kPi * 0.5f);
    outL[k] = (S * gL + C * gR) * W + V * xL;
    outR[k] = (S * gR + C * gL) * W + V * xR;
  }
}
