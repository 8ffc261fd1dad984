/*
 * Two effects that replay recorded input at a changing speed. The first records from the moment
 * internalprepare starts it and reads the same tape ever more slowly until it is stopped; clock
 * computes the curve and blockprocess applies it. The second records into a ring whether started
 * or not, copies the ring to a separate loop at the start and swings a read position to and fro
 * over the end of that copy. Its changed settings wait as pending until a block takes them in
 * under a crossfade.
 */
#include "OTLib/legacy/OTTapeFingerX.h"

#include <cmath>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

using otlegacy::kPi;

// The tone filter that darkens as the speed drops: a state-variable low-pass with coefficient c.
inline float tone(float* s, float x, float c)
{
  // s holds the high, band and low states. The low state uses the band value just updated, so the
  // order of these lines matters.
  const float h = x - 0.73f * s[1] - s[2];
  s[0] = h;
  s[1] = s[1] + c * h;
  s[2] = s[2] + c * s[1];
  return s[2];
}

}  // namespace

// ---------------------------------------------------------------------------------------------

OTTapeFingerX::OTTapeFingerX(int type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, context, list != nullptr ? list : getDefaultPowerSyncListOneBeatNoP())
{
  otlegacy::copyName(name, "Tapefinger");
  const unsigned long n = tapeLength(context);
  if (!tapeL.alloc(n) || !tapeR.alloc(n)) state = 1;
  setParameter(kTime, values[kTime]);
  static const char* const kNames[2] = {"Time", "Slope"};
  const float defs[2] = {0.0f, 0.5f};
  for (unsigned int i = 0; i < 2; ++i) {
    otlegacy::copyName(paramnames[i], kNames[i]);
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
  internalprepare();
  setdrywet(0.0f);
  // Registered last, once the tapes and settings are in place.
  otlegacy::addListener(*this);
}

OTTapeFingerX::~OTTapeFingerX() { otlegacy::removeListener(*this); }

// Depends on the sample rate and not on the tempo: at 48 kHz it is 16 * 64000 + 1 = 1024001
// samples, about 21 seconds.
unsigned long OTTapeFingerX::tapeLength(const OTSystemInfo& info)
{
  return 16ul * static_cast<unsigned long>(otlegacy::clampedTrunc(info.sampleRate * 4.0f / 3.0f, 0, 1 << 24)) + 1ul;
}

void OTTapeFingerX::onBPMChange()
{
  const unsigned long n = tapeLength(*info);
  for (OTArray<float>* t : {&tapeL, &tapeR}) {
    // Memory is taken just when the tape has to grow; otherwise the size alone changes and the
    // recording stays.
    if (t->capacity < n) {
      if (!t->alloc(n)) state = 1;
    } else {
      t->size = n;
    }
  }
  if (write >= tapeL.size || write >= tapeR.size) write = 0;
  // The duration is stored in ticks but chosen in beats, so it has to be worked out again.
  setParameter(kTime, values[kTime]);
}

void OTTapeFingerX::onSRATEChange()
{
  onBPMChange();
  // Samples recorded at the old rate would play back at the wrong pitch.
  otlegacy::clearWhole(tapeL);
  otlegacy::clearWhole(tapeR);
}

void OTTapeFingerX::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kTime: {
      timeValue = v;
      const OTSyncListEntry* e = otlegacy::loopEntry(*this, v);
      const float length = e == nullptr ? 0.0f : static_cast<float>(info->samplesPerBeatD * e->beats);
      time = length / (info->sampleRate * 0.001f);
      // One beat at 120 BPM is 500 ms, whatever the sample rate. The tiny addend keeps the divisor
      // in clock above 0; with no list entry the first tick already ends the stop.
      duration = time * info->controlTicksPerMs + 1e-18f;
      break;
    }
    // The exponent is 0.3 at 0, about 1 at 0.5 and 2.5 at 1. A small one drops the speed early, a
    // large one late.
    case kSlope: exponent = (v <= 0.5f ? 0.636f * v : 0.682f * v + 0.318f) * 2.2f + 0.3f; break;
    case kTrigger:
      // Repeating the same trigger value does nothing; a change to 0 ends the effect and a change
      // to another value restarts it.
      if (v == lastTrigger) break;
      lastTrigger = v;
      if (v == 0.0f) unprepare();
      else internalprepare();
      break;
    default: break;
  }
}

void OTTapeFingerX::setAttribute(int index, int value)
{
  if (index == 0) afterStop = static_cast<float>(value);
}

int OTTapeFingerX::getAttribute(int index) const
{
  if (index == 0) return afterStop != 0.0f ? 1 : 0;
  return -1;
}

// Write and read both start at 0. The tapes need no clearing, because each sample is written
// before it is read and the speed does not exceed 1. A restart while active blends from the last
// wet output over four control ticks; a first start has nothing to blend from.
int OTTapeFingerX::internalprepare()
{
  write = 0;
  readPos = 0.0f;
  ticks = 0;
  phase = shaped = 0.0f;
  for (int i = 0; i < 3; ++i) toneL[i] = toneR[i] = 0.0f;
  if (active) {
    declick = 1.0f;
    declickStep = -0.25f * info->controlPeriod;
  } else {
    declick = 0.0f;
    heldL = heldR = 0.0f;
  }
  gain = 1.0f;
  stopped = false;
  active = true;
  return 1;
}

// Mix and declick are handled before the stopped test, so they go on moving after the tape has
// come to rest.
void OTTapeFingerX::clock()
{
  const float rc = info->controlPeriod;
  mixStep = (wetgain - mixCurrent) * rc;
  if (mixStep > -1e-7f && mixStep < 1e-7f) {
    mixStep = 0.0f;
    mixCurrent = wetgain;
  }
  if (declick <= 1e-7f) declick = declickStep = 0.0f;
  if (stopped) return;
  if (static_cast<float>(++ticks) >= duration) {
    stopped = true;
    return;
  }
  phase = static_cast<float>(ticks) / duration;
  shaped = static_cast<float>(std::pow(static_cast<double>(phase), static_cast<double>(exponent)));
  // The level stays at 1 until two thirds of the speed is lost, then falls with it: shaped = 0.9
  // gives 0.3.
  const float g = 3.0f * (1.0f - shaped);
  if (g >= 1.0f) {
    gain = 1.0f;
    gainStep = 0.0f;
  } else {
    gainStep = (g - gain) * rc;
    if (gainStep > -1e-7f && gainStep < 1e-7f) {
      gainStep = 0.0f;
      gain = g;
    }
  }
}

void OTTapeFingerX::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || (wetgain == 0.0f && mixStep == 0.0f)) return;
  const auto length = static_cast<uint32_t>(tapeL.size < tapeR.size ? tapeL.size : tapeR.size);
  const float r = 1.0f - shaped;
  // Full speed gives c = 1, half speed 0.325 and standstill 0.1. Both r and c hold for the block,
  // since shaped changes in clock.
  const float c = 0.1f + 0.9f * r * r;
  const bool wasStopped = stopped || length < 2;
  float* tl = tapeL.data;
  float* tr = tapeR.data;
  for (int i = 0; i < n; ++i) {
    mixCurrent += mixStep;
    gain += gainStep;
    declick += declickStep;
    const float dry = 1.0f - mixCurrent;
    // A stop longer than the tape ends as stopped rather than reading past its end, and so does
    // a read that a slope below 0 drives back before its start.
    if (!wasStopped && !(readPos >= 0.0f && readPos + 1.0f < static_cast<float>(length))) stopped = true;
    if (wasStopped || stopped) {
      // With afterStop at 0 the wet share falls silent and the dry share remains; otherwise the
      // input passes at full level.
      if (afterStop == 0.0f) {
        left[i] *= dry;
        right[i] *= dry;
      }
      continue;
    }
    tl[write] = left[i];
    tr[write] = right[i];
    if (++write >= length) write = 0;
    const auto k = static_cast<uint32_t>(readPos);
    const float f = readPos - static_cast<float>(k);
    const float xl = tl[k] + (tl[k + 1] - tl[k]) * f;
    const float xr = tr[k] + (tr[k + 1] - tr[k]) * f;
    float yl = tone(toneL, xl, c) * gain * mixCurrent;
    float yr = tone(toneR, xr, c) * gain * mixCurrent;
    yl = yl * (1.0f - declick) + heldL * declick;
    yr = yr * (1.0f - declick) + heldR * declick;
    // The held values are the last wet output, already scaled by the mix, and serve as the source
    // of the next restart's blend.
    heldL = yl;
    heldR = yr;
    left[i] = left[i] * dry + yl;
    right[i] = right[i] * dry + yr;
    readPos += r;
  }
}

void OTTapeFingerX::getParameterValueString(unsigned int index, float v, char* out)
{
  if (index == kTime) otlegacy::loopName(*this, v, out);
  else if (index == kSlope) otlegacy::signedPercentText(out, v);
}

void OTTapeFingerX::fillParamMenu(unsigned int index, std::vector<std::string>& out) const
{
  if (index == kTime) otlegacy::loopMenu(*this, out);
}

float OTTapeFingerX::getNumSteps(unsigned int index) const { return index == kTime ? otlegacy::loopSteps(*this) : 0.0f; }

// ---------------------------------------------------------------------------------------------

namespace {

const char* const kScratchNames[6] = {"Size", "Fwd Spin", "Fwd Slope", "Bwd Spin", "Bwd Slope", "Gate"};
const float kScratchDefaults[6] = {1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f};

// Two beats: 48000 samples at 120 BPM and 48 kHz.
int scratchRing(const OTSystemInfo& info) { return otlegacy::clampedTrunc(info.samplesPerBeat * 2.0f, 0, 1 << 28); }

}  // namespace

OTScratchLooper::OTScratchLooper(int type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, context, list != nullptr ? list : getDefaultPowerSyncListOneQuarterNoP())
{
  for (OTArray<float>* a : {&ringL, &ringR, &loopL, &loopR}) a->alignedFlag = true;
  otlegacy::registerLine(ringL, memManager);
  otlegacy::registerLine(ringR, memManager);
  const auto n = static_cast<unsigned long>(otlegacy::clampedTrunc(context.samplesPerBeat * 3.0f, 0, 1 << 28)) + 2ul;
  if (!ringL.alloc(n) || !ringR.alloc(n) || !loopL.alloc(n) || !loopR.alloc(n)) state = 1;
  ringLength = scratchRing(context);
  otlegacy::setNames(*this, "ScratchLooper", kScratchNames, kNumParams);
  wetgain = 0.0f;
  drygain = 1.0f;
  if (ringLength < 1024) ringLength = 1024;
  onSRATEChange();
  // loopR is allocated last and the chain of allocations stops at the first failure, so testing it
  // covers the others. The two extra samples are the guard cells that interpolation reads.
  if (loopR.data == nullptr || loopR.capacity < static_cast<std::uint64_t>(ringLength) + 2) {
    state = 1;
    ringLength = 0;  // no room for the ring: the input passes
  }
  for (unsigned int i = 0; i < kNumParams; ++i) {
    defaults[i] = kScratchDefaults[i];
    setParameter(i, kScratchDefaults[i]);
  }
  otlegacy::addListener(*this);
}

OTScratchLooper::~OTScratchLooper() { otlegacy::removeListener(*this); }

// A ring below 1024 samples would silence the effect in blockprocess, so at such a tempo the
// former length stays. Size is set again because the loop length follows the tempo.
void OTScratchLooper::onBPMChange()
{
  const int r = scratchRing(*info);
  if (r == ringLength || r < 1024) return;
  ringLength = r;
  alloc();
  setParameter(kSize, values[kSize]);
}

void OTScratchLooper::alloc()
{
  const auto n = static_cast<unsigned long>(ringLength) + 2ul;
  for (OTArray<float>* a : {&ringL, &ringR, &loopL, &loopR}) {
    if (!a->resize(n)) state = 1;
  }
  // Length 0 makes recording and playback return early, so the input passes.
  if (ringL.size < n || ringR.size < n || loopL.size < n || loopR.size < n) ringLength = 0;
  if (ringWrite >= ringLength) ringWrite = 0;
}

void OTScratchLooper::setParameter(unsigned int index, float v)
{
  if (index >= kNumParams) {
    // A box has no place on the audio thread: the notice is posted and shown later.
    notice.post("unknown parameter called in OTScratchLooper::setParameter");
    return;
  }
  if (!otlegacy::storeValue(*this, index, v)) return;
  // Marks a change for the next block; setting the value already targeted starts no crossfade.
  const auto target = [&](float& t) {
    if (v != t) {
      t = v;
      pending = true;
    }
  };
  switch (index) {
    case kSize:
      nextLoop = otlegacy::loopLength(*this, v);
      if (nextLoop != loop) pending = true;
      break;
    case kFwdSpin: target(targetFwdSpin); break;
    case kFwdSlope: target(targetFwdSlope); break;
    case kBwdSpin: target(targetBwdSpin); break;
    case kBwdSlope: target(targetBwdSlope); break;
    case kGate: otlegacy::gate(*this, v, lastGate); break;
    default: break;
  }
}

void OTScratchLooper::takeSettings(float f)
{
  // The strokes need a loop of two samples at least, and never more than the ring.
  loop = nextLoop < 2 ? 2 : (nextLoop > ringLength ? ringLength : nextLoop);
  fwdSpin = targetFwdSpin;
  fwdSlope = targetFwdSlope;
  bwdSpin = targetBwdSpin;
  bwdSlope = targetBwdSlope;
  // At base speed a quarter turn takes half a loop and covers half a loop, so the average speed is
  // the original one. Spin 0.5 gives exactly this, spin 0 half of it, and spin 1 with f = 3 gives
  // 3.5 times it.
  const float base = (kPi / 2.0f) / static_cast<float>(loop / 2);
  const auto step = [&](float spin) { return (spin <= 0.5f ? base * spin : f * base * spin) + 0.5f * base; };
  fwdStep = step(fwdSpin);
  bwdStep = step(bwdSpin);
}

// The ring is copied with its oldest sample first, so the newest lies at L - 1 and recording can
// go on without disturbing playback.
int OTScratchLooper::internalprepare()
{
  if (active) {
    pending = true;
  } else {
    active = true;
    pending = false;
    takeSettings(3.75f);
  }
  const int L = ringLength;
  if (L >= 800 && ringL.data != nullptr && loopL.data != nullptr) {
    otlegacy::unrollRing(loopL.data, ringL.data, static_cast<std::size_t>(ringWrite), static_cast<std::size_t>(L));
    otlegacy::unrollRing(loopR.data, ringR.data, static_cast<std::size_t>(ringWrite), static_cast<std::size_t>(L));
    loopL.data[L] = loopL.data[L + 1] = loopR.data[L] = loopR.data[L + 1] = 0.0f;
    // Fades the last 800 samples to 0 at the end of the copy: index L - 1 is scaled by 0.00125 and
    // L - 799 by 0.99875.
    for (int k = 0; k < 800; ++k) {
      loopL.data[L - k] *= 0.00125f * static_cast<float>(k);
      loopR.data[L - k] *= 0.00125f * static_cast<float>(k);
    }
  }
  // A quarter turn is the newest end of the loop, so the first stroke runs backward.
  motion = kPi / 2.0f;
  return 1;
}

void OTScratchLooper::recordAlwaysBuffer(float* left, float* right, int n)
{
  if (ringLength < 1 || ringL.data == nullptr) return;
  for (int i = 0; i < n; ++i) {
    ringL.data[ringWrite] = left[i];
    ringR.data[ringWrite] = right[i];
    if (++ringWrite >= ringLength) ringWrite = 0;
  }
}

void OTScratchLooper::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || ringLength < 1024) return;
  // Recording comes before the dry gain is applied, so the ring keeps the plain input.
  recordAlwaysBuffer(left, right, n);
  if (!active) return;
  ramp.begin(n);
  float wet = ramp.wet;
  for (int i = 0; i < n; ++i) {
    ramp.next();
    left[i] *= ramp.dry;
    right[i] *= ramp.dry;
  }
  // A change during a crossfade waits for its end, because the held samples it fades from are
  // still in use.
  if (pending && crossfade == 0) {
    crossfade = 1024;
    pending = false;
    takeSettings(3.0f);
  }
  constexpr float k2Pi = 2.0f * kPi;
  constexpr float kToUnit = 2.0f / kPi;
  const auto loopF = static_cast<float>(loop);
  const float origin = static_cast<float>(ringLength - loop);
  const float* bl = loopL.data;
  const float* br = loopR.data;
  for (int i = 0; i < n; ++i) {
    const float phi = motion;
    // t is a triangle over one turn: 0, 1, 0, -1 at the quarters. The polynomial below
    // approximates the sine of the same phase.
    float t;
    if (phi < kPi / 2.0f) t = phi * kToUnit;
    else if (phi < kPi) t = 1.0f - (phi - kPi / 2.0f) * kToUnit;
    else if (phi < 1.5f * kPi) t = -(phi - kPi) * kToUnit;
    else t = (phi - 1.5f * kPi) * kToUnit - 1.0f;
    const float x = kPi - phi;
    const float ax = x < 0.0f ? -x : x;
    const float y = (1.2732395f - 0.4052847f * ax) * x;
    const float ay = y < 0.0f ? -y : y;
    const float s = y + 0.225f * (y * ay - y);
    const bool backward = phi >= kPi / 2.0f && phi < 1.5f * kPi;
    const float k = backward ? bwdSlope : fwdSlope;
    // Slope 0 gives the sine, 0.5 the triangle and 1 the sine mirrored about the triangle: at
    // phase pi / 4 that is about 0.707, 0.5 and 0.293. The curves meet at 1 and -1, so the two
    // strokes may have different slopes without a jump.
    const float w = s * (1.0f - k) + (2.0f * t - s) * k;
    motion += backward ? bwdStep : fwdStep;
    if (motion >= k2Pi) motion -= k2Pi;
    if (!(motion >= 0.0f && motion < k2Pi)) motion = 0.0f;  // out-of-range settings only
    const float d = (0.5f * w + 0.5f) * loopF;
    float p = origin + d;
    // At the upper limit j is ringLength and j + 1 the second guard cell, both 0.
    p = p < 0.0f ? 0.0f : (p > static_cast<float>(ringLength) ? static_cast<float>(ringLength) : p);
    const auto j = static_cast<std::size_t>(p);
    const float f = p - static_cast<float>(j);
    wet += ramp.wetStep;
    float l = (bl[j] + (bl[j + 1] - bl[j]) * f) * wet;
    float r = (br[j] + (br[j + 1] - br[j]) * f) * wet;
    // Fades the oldest end of the loop, where the read turns round; the 800-sample fade of the
    // copy does this for the newest end.
    if (d < 512.0f) {
      l *= d / 512.0f;
      r *= d / 512.0f;
    }
    if (crossfade > 0) {
      --crossfade;
      const float a = static_cast<float>(crossfade) / 1024.0f;
      l = l * (1.0f - a) + heldL * a;
      r = r * (1.0f - a) + heldR * a;
    }
    // The held pair is frozen during a crossfade, so the new motion fades in from one fixed sample
    // value.
    if (crossfade == 0) {
      heldL = l;
      heldR = r;
    }
    left[i] += l;
    right[i] += r;
  }
}

void OTScratchLooper::getParameterValueString(unsigned int index, float v, char* out)
{
  switch (index) {
    case kSize: otlegacy::loopName(*this, v, out); break;
    case kFwdSpin:
    case kBwdSpin: otlegacy::signedPercentText(out, v); break;
    case kFwdSlope:
    case kBwdSlope: otlegacy::percentText(out, v); break;
    case kGate: otlegacy::copyName(out, "TODO"); break;
    default: break;
  }
}

void OTScratchLooper::fillParamMenu(unsigned int index, std::vector<std::string>& out) const
{
  if (index == kSize) otlegacy::loopMenu(*this, out);
}

float OTScratchLooper::getNumSteps(unsigned int index) const { return index == kSize ? otlegacy::loopSteps(*this) : 0.0f; }
