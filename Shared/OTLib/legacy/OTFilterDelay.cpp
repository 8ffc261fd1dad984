/*
 * Sends each channel through a feedback delay line, a resonant state-variable filter and a dry/wet
 * blend, in place. The feedback is tapped ahead of the filter, so repeats are not filtered again
 * on each pass. setParameter prepares the gains and grid weights, while internalclock, counted out
 * by blockprocess itself, follows the tempo, ramps the delay and completes the damping. The
 * selectors read their sources through pointers, so the filter has to be updated before they are
 * evaluated. If a line cannot be allocated, state is set and blockprocess leaves the audio as it
 * came.
 */
#include "OTLib/legacy/OTFilterDelay.h"

#include <cstring>

#include "OTLib/base/OTPowerSyncList.h"
#include "OTLib/base/OTSyncList.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

// Notes per whole note: an entry e is 4 / e beats.
const float kSizes[16] = {0.25f, 0.3f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f,
                          8.0f, 12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 128.0f};

// Eleven rows for the resonance coordinate by eleven columns for the tone coordinate, so a point
// sits at 11 * row + column. The damping grid has the same layout and shares its indices and
// weights.
const float kFrequencyGrid[121] = {
    0.0000f, 0.2818f, 0.5039f, 0.6739f, 0.7991f, 0.8867f, 0.9438f, 0.9772f, 0.9936f, 0.9993f, 1.0000f,
    0.0000f, 0.2679f, 0.4841f, 0.6536f, 0.7816f, 0.8736f, 0.9353f, 0.9727f, 0.9918f, 0.9989f, 1.0000f,
    0.0000f, 0.2686f, 0.4873f, 0.6597f, 0.7897f, 0.8822f, 0.9428f, 0.9778f, 0.9942f, 0.9994f, 1.0000f,
    0.0000f, 0.2765f, 0.5032f, 0.6820f, 0.8153f, 0.9077f, 0.9648f, 0.9936f, 1.0028f, 1.0018f, 1.0000f,
    0.0000f, 0.2862f, 0.5235f, 0.7112f, 0.8507f, 0.9450f, 0.9993f, 1.0209f, 1.0197f, 1.0079f, 1.0000f,
    0.0000f, 0.2948f, 0.5431f, 0.7422f, 0.8910f, 0.9909f, 1.0457f, 1.0617f, 1.0489f, 1.0212f, 1.0000f,
    0.0000f, 0.3010f, 0.5600f, 0.7721f, 0.9340f, 1.0446f, 1.1053f, 1.1202f, 1.0972f, 1.0491f, 1.0000f,
    0.0000f, 0.3048f, 0.5740f, 0.8009f, 0.9799f, 1.1075f, 1.1820f, 1.2041f, 1.1768f, 1.1064f, 1.0000f,
    0.0000f, 0.3070f, 0.5865f, 0.8304f, 1.0315f, 1.1842f, 1.2836f, 1.3261f, 1.3085f, 1.2246f, 1.0000f,
    0.0000f, 0.3092f, 0.6000f, 0.8642f, 1.0941f, 1.2823f, 1.4223f, 1.5074f, 1.5290f, 1.4688f, 1.0000f,
    0.0000f, 0.3129f, 0.6180f, 0.9080f, 1.1756f, 1.4142f, 1.6180f, 1.7820f, 1.9021f, 1.9754f, 1.0000f,
};

const float kDampingGrid[121] = {
    2.0000f, 1.7182f, 1.4961f, 1.3261f, 1.2009f, 1.1133f, 1.0562f, 1.0228f, 1.0064f, 1.0007f, 1.0000f,
    1.9149f, 1.6758f, 1.4809f, 1.3264f, 1.2082f, 1.1219f, 1.0631f, 1.0270f, 1.0081f, 1.0011f, 1.0000f,
    1.7071f, 1.5310f, 1.3835f, 1.2634f, 1.1691f, 1.0987f, 1.0501f, 1.0203f, 1.0055f, 1.0006f, 1.0000f,
    1.4583f, 1.3413f, 1.2424f, 1.1610f, 1.0968f, 1.0494f, 1.0181f, 1.0014f, 0.9964f, 0.9982f, 1.0000f,
    1.2154f, 1.1452f, 1.0866f, 1.0395f, 1.0041f, 0.9806f, 0.9691f, 0.9690f, 0.9784f, 0.9920f, 1.0000f,
    0.9923f, 0.9559f, 0.9278f, 0.9080f, 0.8968f, 0.8948f, 0.9026f, 0.9204f, 0.9473f, 0.9785f, 1.0000f,
    0.7859f, 0.7730f, 0.7665f, 0.7667f, 0.7741f, 0.7896f, 0.8143f, 0.8494f, 0.8954f, 0.9503f, 1.0000f,
    0.5893f, 0.5910f, 0.5981f, 0.6112f, 0.6309f, 0.6584f, 0.6956f, 0.7447f, 0.8089f, 0.8920f, 1.0000f,
    0.3953f, 0.4039f, 0.4169f, 0.4350f, 0.4592f, 0.4911f, 0.5328f, 0.5880f, 0.6631f, 0.7714f, 1.0000f,
    0.1992f, 0.2072f, 0.2180f, 0.2323f, 0.2509f, 0.2753f, 0.3077f, 0.3521f, 0.4161f, 0.5206f, 1.0000f,
    0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 1.0000f,
};

void copyGrid(otcurve::GridPoint* to, const float* values)
{
  for (int k = 0; k < 121; ++k) {
    to[k].value = values[k];
    to[k].slope = k < 120 ? values[k + 1] - values[k] : 1.0f;
  }
}

// Index and weight of a grid coordinate: the cell below x - 0.5, held inside the grid.
void cell(float x, int& index, float& weight)
{
  // The weight is measured from the chosen cell and may pass 1: x = 3.2 picks cell 2 with weight
  // 1.2, which carries the line slightly beyond point 3. At cell 10 the weight is 0, as no
  // neighbour follows.
  const int a = otlegacy::clampedTrunc(x - 0.5f, -1, 11);
  index = a < 0 ? 0 : (a > 10 ? 10 : a);
  weight = a < 10 ? x - static_cast<float>(a) : 0.0f;
}

// Rounds to the nearest of the 16 entries: 0.4799 x 15 + 0.5 = 7.7 gives index 7, whose entry 6
// means 4 / 6 of a beat.
int sizeIndex(float v) { return otlegacy::clampedTrunc(v * 15.0f + 0.5f, 0, 15); }

}  // namespace

OTFilterDelayPell::OTFilterDelayPell(int type, OTSystemInfo& context, OTPowerSyncList* syncs)
    : OTEffect(type, kNumParams, context, syncs)
{
  otlegacy::copyName(name, "filterdelay");
  // Starting at the limit makes the first processed sample run internalclock, so q and the delay
  // ramp are set before the filter and the line use them.
  counter = context.controlRateI;
  otlegacy::registerLine(lineL, memManager);
  otlegacy::registerLine(lineR, memManager);
  lineL.alignedFlag = true;
  lineR.alignedFlag = true;
  if (!lineL.alloc(kBaseLength + 1) || !lineR.alloc(kBaseLength + 1)) state = 1;
  otlegacy::registerPair(*this, &dL, &dR, sizeof(float));
  otlegacy::registerPair(*this, &highL, &highR, sizeof(float));
  otlegacy::registerPair(*this, &bandL, &lowL, sizeof(float));
  otlegacy::registerPair(*this, &bandR, &lowR, sizeof(float));
  copyGrid(F, kFrequencyGrid);
  copyGrid(Q, kDampingGrid);
  // These lists point at this object's own fields, so a plain copy of the object would still read
  // the original. The last two entries name the same signal, so blending between them changes
  // nothing.
  toneL.list[0] = &lowOutL;
  toneL.list[1] = toneL.list[2] = &highL;
  toneR.list[0] = &lowOutR;
  toneR.list[1] = toneR.list[2] = &highR;
  wetL.list[0] = &inL;
  wetL.list[1] = wetL.list[2] = &morphL;
  wetR.list[0] = &inR;
  wetR.list[1] = wetR.list[2] = &morphR;
  for (otcurve::Selector* s : {&toneL, &toneR, &wetL, &wetR}) {
    s->lo = s->list[0];
    s->hi = s->list[1];
    s->f = 0.0f;
  }
  // Has to precede the defaults below, since the tone parameter multiplies by rateRatio.
  onSRATEChange();
  static const char* const names[kNumParams] = {"Size", "Feedback", "Tone", "Resonance"};
  static const float defs[kNumParams] = {0.4799f, 0.6898f, 0.37f, 0.8398f};
  for (unsigned int i = 0; i < kNumParams; ++i) {
    otlegacy::copyName(paramnames[i], names[i]);
    setParameter(i, defs[i]);
  }
}

OTFilterDelayPell::~OTFilterDelayPell()
{
  otlegacy::unregisterPair(*this, &dL, &dR);
  otlegacy::unregisterPair(*this, &highL, &highR);
  otlegacy::unregisterPair(*this, &bandL, &lowL);
  otlegacy::unregisterPair(*this, &bandR, &lowR);
}

void OTFilterDelayPell::onSRATEChange()
{
  const float r = info->sampleRate / 44100.0f;
  const double needed = static_cast<double>(kBaseLength) * static_cast<double>(r);
  if (needed > static_cast<double>(lineL.capacity)) {
    const auto size = static_cast<unsigned long>(needed + 1.0);
    for (OTArray<float>* line : {&lineL, &lineR}) {
      // Each line is checked on its own. One that is already large enough keeps its memory and is
      // only resized and cleared.
      if (line->capacity < size) {
        if (!line->alloc(size)) state = 1;
      } else {
        line->size = size;
        std::memset(line->data, 0, line->capacity * sizeof(float));
      }
    }
  }
  length = static_cast<unsigned int>(static_cast<double>(kBaseLength) * static_cast<double>(r));
  if (lineL.capacity < length + 1 || lineR.capacity < length + 1) {
    // The lines could not grow: keep to what they hold.
    const auto held = lineL.capacity < lineR.capacity ? lineL.capacity : lineR.capacity;
    // One entry stays in reserve. With 4 or fewer held the length becomes 0, which blockprocess
    // refuses because it needs at least 4.
    length = held > 4 ? static_cast<unsigned int>(held - 1) : 0;
  }
  lengthD = static_cast<double>(length);
  // A lower rate shortens the ring, and an old write index could otherwise lie past its end.
  if (write >= length) write = 0;
  rateRatio = r;
  halfRate = 0.5f * info->sampleRate;
}

const OTSyncList* OTFilterDelayPell::list() const
{
  return syncList != nullptr ? syncList->getList(static_cast<int>(syncMode)) : nullptr;
}

// Returns the delay in samples, preferring the sync list when it has entries. Without one, the
// default size of 4 / 6 beat at 120 BPM and 44100 Hz is 0.667 x 22050 = 14700 samples.
float OTFilterDelayPell::sizeTarget() const
{
  const OTSyncList* l = list();
  if (l != nullptr && l->count > 0)
    return static_cast<float>(info->samplesPerBeatD * l->entryFor(sizeMirror)->beats);
  return 4.0f / kSizes[sizeIndex(sizeMirror)] * info->samplesPerBeat;
}

void OTFilterDelayPell::gridTerms()
{
  cell(u, cx, wx);
  cell(v, cy, wy);
  i00 = 11 * cy + cx;
  // The bounds only prevent a read past the grid: in the last row wy is 0, so the held points add
  // nothing.
  i11 = i00 + 11 > 120 ? 120 : i00 + 11;
  i12 = i00 + 12 > 120 ? 120 : i00 + 12;
  const int i01 = i00 + 1 > 120 ? 120 : i00 + 1;
  w00 = (1.0f - wx) * (1.0f - wy);
  w01 = wx * (1.0f - wy);
  w10 = (1.0f - wx) * wy;
  w11 = wx * wy;
  f = F[i00].value * w00 + F[i01].value * w01 + F[i11].value * w10 + F[i12].value * w11;
  // Only the upper row's share of the damping is summed here. internalclock adds the lower row
  // with the same indices and weights, so f changes at once and q at the next control tick.
  qRowTerms = Q[i00].value * w00 + Q[i01].value * w01;
}

void OTFilterDelayPell::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  switch (index) {
    case kSize:
      sizeMirror = value;
      delayTarget = sizeTarget();
      break;
    case kFeedback:
      feedbackMirror = value;
      // Keeps the loop gain at 0.9 or less for values up to 1, so the echoes die away.
      feedback = 0.9f * value;
      break;
    case kTone:
      toneMirror = value;
      m = 0.8f * value * value * value;
      // Column 0 of the frequency grid is all zeros, and the added 0.01 keeps the coordinate off
      // it: at value 0 and 44100 Hz u is 0.1, so the filter still moves.
      u = 10.0f * (m + 0.01f) * rateRatio;
      gridTerms();
      toneL.set(m, 1e-6f);
      toneR.set(m, 1e-6f);
      break;
    case kResonance:
      resonanceMirror = value;
      // The full value gives 8, which lands in cell 7 with weight 1, that is on row 8. Values up
      // to 1 therefore never reach the two rows of lowest damping.
      v = 8.0f * value;
      gridTerms();
      break;
    default:
      break;
  }
}

void OTFilterDelayPell::setdrywet(float mixValue)
{
  if (!usableUnitValue(mixValue)) return;
  mixMirror = mixValue;
  wetL.set(mixValue, 1e-6f);
  wetR.set(mixValue, 1e-6f);
}

void OTFilterDelayPell::getParameterValueString(unsigned int index, float value, char* out)
{
  if (index == kSize) {
    const OTSyncList* l = list();
    if (l != nullptr && l->count > 0) {
      otlegacy::copyName(out, l->entryFor(value)->name);
    } else {
      otlegacy::text32(out, "%g beats", static_cast<double>(4.0f / kSizes[sizeIndex(value)]));
    }
  } else if (index < numParams) {
    otlegacy::text32(out, "%3.2f %%", static_cast<double>(value * 100.0f));
  }
}

void OTFilterDelayPell::fillParamMenu(unsigned int index, std::vector<std::string>& out) const
{
  if (index != kSize) return;
  const OTSyncList* l = list();
  if (l != nullptr && l->count > 0) {
    out.reserve(out.size() + static_cast<std::size_t>(l->count));
    for (int i = 0; i < l->count; ++i) out.emplace_back(l->entries[i].name);
    return;
  }
  char text[32];
  for (float e : kSizes) {
    otlegacy::text32(text, "%g beats", static_cast<double>(4.0f / e));
    out.emplace_back(text);
  }
}

float OTFilterDelayPell::getNumSteps(unsigned int index) const
{
  if (index != kSize) return 0.0f;
  const OTSyncList* l = list();
  // The 16 must match the length of kSizes, as must the 15 in sizeIndex, or the steps and the menu
  // drift apart.
  return l != nullptr && l->count > 0 ? l->countF : 16.0f;
}

void OTFilterDelayPell::internalclock()
{
  // Slow tempos ask for more than the line holds: the delay stays inside it.
  delayTarget = otlegacy::limitDelay(sizeTarget(), static_cast<int>(length));
  // The target is worked out afresh on each tick, so a tempo change is followed without the size
  // being set again, and the ramp spreads the move over the samples.
  otcurve::tickRamp(delayCur, delayStep, delayTarget, info->controlPeriod);
  q = qRowTerms + Q[i11].value * w10 + Q[i12].value * w11;
}

float OTFilterDelayPell::readLine(const float* line, float posF) const
{
  double pos = static_cast<double>(posF);
  // Wraps a read that falls behind the start: write 10 less a delay of 100 is -90, which in a line
  // of 1000 becomes 910.
  if (pos < -1.0) pos = pos + lengthD;
  const auto len = static_cast<long>(length);
  long i = static_cast<long>(pos);
  double frac = pos - static_cast<double>(i);
  // A backstop for an index outside the line: it is taken back by one length, or set to entry 0 if
  // that does not help.
  if (i >= len || i < 0) {
    i = i - len;
    if (i < 0 || i >= len) i = 0;
    if (frac > 1.0) frac = 0.0;
    if (frac < 0.0) frac = 0.0;
  }
  long j = i + 1;
  if (j >= len) j = j - len;
  const float a = line[i];
  return a + (line[j] - a) * static_cast<float>(frac);
}

void OTFilterDelayPell::blockprocess(float* left, float* right, int n)
{
  // The reset keeps the lines and the filters, so a fault clears them here.
  const otlegacy::BlockGuard guard(*this, left, right, n, [](OTEffect& fx) {
    auto& e = static_cast<OTFilterDelayPell&>(fx);
    otlegacy::clearLine(e.lineL);
    otlegacy::clearLine(e.lineR);
    // The taps must go with the lines, because the next sample's feedback would write a bad dL
    // straight back.
    e.dL = e.dR = e.inL = e.inR = 0.0f;
    e.highL = e.bandL = e.lowL = e.bandOutL = e.lowOutL = e.morphL = 0.0f;
    e.highR = e.bandR = e.lowR = e.bandOutR = e.lowOutR = e.morphR = 0.0f;
  });
  if (n < 1 || state != 0 || lineL.data == nullptr || lineR.data == nullptr || length < 4) return;
  float* a = lineL.data;
  float* b = lineR.data;
  for (int k = 0; k < n; ++k) {
    counter = counter + 1;
    if (counter >= info->controlRateI) {
      counter = 0;
      internalclock();
    }
    delayCur = delayCur + delayStep;
    inL = left[k];
    inR = right[k];
    // dL still holds the previous sample's tap here, so repeats come round one sample later than
    // the read delay.
    a[write] = inL + feedback * dL;
    b[write] = inR + feedback * dR;
    const float pos = static_cast<float>(write) - otlegacy::limitDelay(delayCur, static_cast<int>(length));
    dL = readLine(a, pos);
    dR = readLine(b, pos);
    write = write + 1;
    if (write >= length) write = 0;
    // The order matters: band takes the previous sample's high, low takes the new band, and high
    // is then formed from both. highL is therefore state that must survive between samples.
    bandL = bandL + f * highL;
    lowL = lowL + f * bandL;
    highL = dL - q * bandL - lowL;
    bandOutL = bandL;
    lowOutL = lowL;
    bandR = bandR + f * highR;
    lowR = lowR + f * bandR;
    highR = dR - q * bandR - lowR;
    bandOutR = bandR;
    lowOutR = lowR;
    morphL = toneL.value();
    morphR = toneR.value();
    left[k] = wetL.value();
    right[k] = wetR.value();
  }
}
