/*
 * Keeps a one-bar ring of the input and, once started, loops the audio captured from that moment
 * on. blockprocess first calls blockcontinuescall, which feeds the ring and a capture under way;
 * then, if active, it reads the capture at rate through a filter and mixes it with the input.
 * internalprepare unrolls the ring into the pre-roll that covers the loop seam. A new Size waits
 * in nextLoop and a new XFade in crossfadeFraction until the loop wraps or starts afresh. A bar of
 * 0 makes blockprocess pass the input.
 */
#include "OTLib/legacy/OTLooperX.h"

#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

const char* const kLooperXNames[5] = {"Size", "Direction", "XFade", "Decay", "Gate"};

int looperBar(const OTSystemInfo& info) { return otlegacy::clampedTrunc(info.samplesPerBeat * 4.0f, 0, 1 << 28); }

}  // namespace

OTLooperX::OTLooperX(int type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, context, list != nullptr ? list : getDefaultPowerSyncListOneBeatNoP())
{
  otlegacy::setNames(*this, "Looper", kLooperXNames, kNumParams);
  bar = looperBar(context);
  for (OTArray<float>* a : {&captureL, &captureR, &ringL, &ringR, &preL, &preR}) {
    otlegacy::registerLine(*a, memManager);
    a->alignedFlag = true;
  }
  const auto b = static_cast<unsigned long>(bar);
  if (!captureL.alloc(3 * b) || !captureR.alloc(3 * b) || !ringL.alloc(3 * b) || !ringR.alloc(3 * b) ||
      !preL.alloc(b * 3 / 2) || !preR.alloc(b * 3 / 2))
    state = 1;
  otlegacy::addListener(*this);
  onSRATEChange();
  if (preR.data == nullptr) {
    state = 1;
    bar = 0;
  }
  reset();
  const float defs[3] = {0.6f, 1.0f, 0.2f};
  for (unsigned int i = 0; i < 3; ++i) {
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
  // Decay has no default: until it is set, its amount follows the stored value, as after a
  // restore.
  decayAmount = 0.03f + 0.97f * otlegacy::unitValue(values[kDecay]);
}

OTLooperX::~OTLooperX() { otlegacy::removeListener(*this); }

// Queues the length for a Size value and leaves the playing length alone. Differences of up to 32
// samples from the playing loop are ignored.
void OTLooperX::takeSize(float v)
{
  const int length = otlegacy::loopLength(*this, v);
  const int difference = length > loop ? length - loop : loop - length;
  if (difference >= 33) nextLoop = length;
}

void OTLooperX::onBPMChange()
{
  state = 2;
  const int b = looperBar(*info);
  if (b == bar) {
    state = 0;
    return;
  }
  bar = b;
  if (nextLoop >= bar) loop = bar - 1;
  if (ringWrite >= bar) ringWrite = 0;
  const auto n = static_cast<unsigned long>(bar);
  if (!captureL.resize(2 * n) || !captureR.resize(2 * n) || !preL.resize(n) || !preR.resize(n) || !ringL.resize(n) ||
      !ringR.resize(n)) {
    state = 1;
    bar = 0;  // the old buffers may be too small: stand still until a size fits
  }
  if (bar == 0 && state != 1) state = 3;
  // The same Size value means another number of samples at the new tempo.
  takeSize(values[kSize]);
}

void OTLooperX::reset()
{
  for (OTArray<float>* a : {&captureL, &captureR, &ringL, &ringR, &preL, &preR}) otlegacy::clearWhole(*a);
  ringWrite = captureWrite = 0;
  crossfade = 0.0f;
  readPos = 0.0f;
  ramp.current = ramp.step = 0.0f;
  for (int i = 0; i < 3; ++i) toneL[i] = toneR[i] = 0.0f;
  fadeCounter = 1.0f;
  heldL = heldR = 0.0f;
}

void OTLooperX::nullbuffer()
{
  for (OTArray<float>* a : {&captureL, &captureR, &ringL, &ringR, &preL, &preR}) otlegacy::clearWhole(*a);
}

void OTLooperX::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kSize: takeSize(v); break;
    case kDirection: rate = v; break;
    case kXFade: crossfadeFraction = v; break;
    case kDecay:
      // Value 0 gives 0.03 and a fade of 45 ms, 0.5 gives 0.515 and about 0.77 s. From about 0.99
      // on the step is 0 and the level holds.
      decayAmount = 0.03f + 0.97f * v;
      decay = otlegacy::decayStep(decayAmount, *info);
      break;
    case kGate: otlegacy::gate(*this, v, lastGate); break;
    default: break;
  }
}

int OTLooperX::internalprepare()
{
  readPos = 0.0f;
  capturing = true;
  captureWrite = 0;
  // The pre-roll holds the last bar in time order, its newest sample at bar - 1.
  if (bar > 0 && ringWrite < bar && ringL.data != nullptr && preL.data != nullptr) {
    otlegacy::unrollRing(preL.data, ringL.data, static_cast<std::size_t>(ringWrite), static_cast<std::size_t>(bar));
    otlegacy::unrollRing(preR.data, ringR.data, static_cast<std::size_t>(ringWrite), static_cast<std::size_t>(bar));
  }
  // A re-trigger keeps the loop length, filter state and level and fades over from the last
  // output. Only a fresh start takes the queued length at once and resets the rest.
  if (active) {
    fadeCounter = 64.0f;
  } else {
    loop = nextLoop;
    crossfade = static_cast<float>(loop - 1) * crossfadeFraction;
    for (int i = 0; i < 3; ++i) toneL[i] = toneR[i] = 0.0f;
    level = 1.0f;
    decay = otlegacy::decayStep(decayAmount, *info);
    fadeCounter = 0.0f;
  }
  active = true;
  return 1;
}

void OTLooperX::blockcontinuescall(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || bar < 1) return;
  const int captureEnd = 2 * bar - 2;
  for (int i = 0; i < n && capturing; ++i) {
    if (captureWrite >= captureEnd) {  // a tempo change shortened the capture under way
      capturing = false;
      break;
    }
    captureL.data[captureWrite] = left[i];
    captureR.data[captureWrite] = right[i];
    if (++captureWrite >= captureEnd) capturing = false;
  }
  for (int i = 0; i < n; ++i) {
    ringL.data[ringWrite] = left[i];
    ringR.data[ringWrite] = right[i];
    if (++ringWrite >= bar) ringWrite = 0;
  }
}

void OTLooperX::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  // Without a bar (no valid tempo) the input passes.
  if (n < 1 || bar < 1) return;
  // Runs before the mix because left and right are overwritten in place, and before the active
  // test so that the ring also fills while the looper is stopped. A loop just started reads sample
  // 0 of its capture in this same block.
  blockcontinuescall(left, right, n);
  if (!active) return;
  ramp.begin(n);
  // Filter coefficient: 1 at full rate, 0.325 at half rate, 0.1 at rate 0.
  const float c = 0.1f + 0.9f * rate * rate;
  const float* capL = captureL.data;
  const float* capR = captureR.data;
  // One step of a state-variable filter. The order matters: the low-pass s[2] uses the band-pass
  // s[1] just updated.
  const auto tone = [c](float* s, float x) {
    const float h = x - 0.73f * s[1] - s[2];
    s[0] = h;
    s[1] = s[1] + c * h;
    s[2] = s[2] + c * s[1];
    return s[2];
  };
  for (int i = 0; i < n; ++i) {
    ramp.next();
    const int index = readPos >= 0.0f && readPos <= static_cast<float>(bar) ? static_cast<int>(readPos) : 0;
    float xl = capL[index], xr = capR[index];
    if (rate > 0.0f && crossfade > 0.0f && static_cast<float>(loop) - crossfade <= static_cast<float>(index)) {
      // k stays at least 1, so the seam's last read is the pre-roll's newest sample, never one
      // past it.
      const int k = loop - index > 1 ? loop - index : 1;
      // The pre-roll's end ran straight into capture sample 0, so fading to it hides the jump
      // back. Loop 1001 with crossfade 200: index 901 gives k = 100, a = 0.5 and p = bar - 100.
      const float a = (crossfade - static_cast<float>(k)) / crossfade;
      const int p = bar - k < 0 ? 0 : bar - k;
      xl = xl * (1.0f - a) + preL.data[p] * a;
      xr = xr * (1.0f - a) + preR.data[p] * a;
    }
    float ol = tone(toneL, xl), orr = tone(toneR, xr);
    // heldL and heldR stay frozen during the fade, whose weight a runs from 63/64 down to 0. level
    // climbs by 1/64 a sample alongside, which brings a decayed loop back up.
    if (fadeCounter > 0.0f) {
      fadeCounter -= 1.0f;
      const float a = fadeCounter / 64.0f;
      ol = ol * (1.0f - a) + heldL * a;
      orr = orr * (1.0f - a) + heldR * a;
      level = level + 1.0f / 64.0f < 1.0f ? level + 1.0f / 64.0f : 1.0f;
    } else {
      heldL = ol;
      heldR = orr;
    }
    left[i] = ol * level * ramp.wet + left[i] * ramp.dry;
    right[i] = orr * level * ramp.wet + right[i] * ramp.dry;
    readPos += rate;
    // The queued length and blend take over only at the seam, so a change never cuts a pass short.
    // Subtracting loop instead of zeroing keeps the fractional part of readPos.
    if (readPos >= static_cast<float>(loop)) {
      readPos -= static_cast<float>(loop);
      loop = nextLoop;
      crossfade = static_cast<float>(loop - 1) * crossfadeFraction;
    }
    level = level + decay > 0.0f ? level + decay : 0.0f;
  }
}

void OTLooperX::getParameterValueString(unsigned int index, float v, char* out)
{
  // Decay and Gate write no text here, so out is left as it was.
  switch (index) {
    case kSize: otlegacy::loopName(*this, v, out); break;
    case kDirection: otlegacy::signedPercentText(out, v); break;
    case kXFade: otlegacy::percentText(out, v); break;
    default: break;
  }
}

void OTLooperX::fillParamMenu(unsigned int index, std::vector<std::string>& out) const
{
  if (index == kSize) otlegacy::loopMenu(*this, out);
}

float OTLooperX::getNumSteps(unsigned int index) const { return index == kSize ? otlegacy::loopSteps(*this) : 0.0f; }
