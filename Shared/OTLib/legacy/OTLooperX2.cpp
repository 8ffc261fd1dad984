/*
 * Plays captured input in repeating passes, each with its own envelope, length and speed.
 * blockprocess copies the input while capturing is set, scales the block by the dry gain, then
 * adds the wet signal through a cycle of phases: attacking, holding, releasing, waiting. counter
 * measures the pass, sounding sets where its release ends and loop when the next may begin.
 * internalprepare starts the cycle or, while audio sounds, leaves a request that the end of the
 * release completes. Gate aside, setParameter only stores lengths and factors for later passes.
 */
#include "OTLib/legacy/OTLooperX2.h"

#include <cmath>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

const char* const kLooperX2Names[5] = {"Size", "Env", "S.Chng", "P.Chng", "Gate"};

int64_t looper2Bar(const OTSystemInfo& info) { return otlegacy::clampedTrunc(info.samplesPerBeat * 4.0f, 0, 1 << 28); }

}  // namespace

OTLooperX2::OTLooperX2(int type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, context, list != nullptr ? list : getDefaultPowerSyncListOneBeatNoP())
{
  otlegacy::setNames(*this, "Looper", kLooperX2Names, kNumParams);
  bar = looper2Bar(context);
  for (OTArray<float>* a : {&loopL, &loopR}) {
    otlegacy::registerLine(*a, memManager);
    a->alignedFlag = true;
  }
  if (!loopL.alloc(static_cast<unsigned long>(2 * bar)) || !loopR.alloc(static_cast<unsigned long>(2 * bar))) state = 1;
  onSRATEChange();
  if (loopR.data == nullptr) {
    state = 1;
    bar = 0;
  }
  reset();
  const float defs[4] = {0.6f, 1.0f, 0.5f, 0.5f};
  for (unsigned int i = 0; i < 4; ++i) {
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
  otlegacy::addListener(*this);
  // Comes last because the first pass takes its length from nextLoop and envelope, which the
  // parameter calls above have set.
  internalprepare();
}

OTLooperX2::~OTLooperX2() { otlegacy::removeListener(*this); }

void OTLooperX2::onBPMChange()
{
  state = 2;
  const int64_t b = looper2Bar(*info);
  if (b == bar) {
    state = 0;
    return;
  }
  bar = b;
  if (loop >= bar) loop = bar - 1;
  if (!(static_cast<float>(loop) > readPos)) readPos = 0.0f;
  // read interpolates toward i + 1, so a position just below bar needs one sample more than the
  // bar.
  if (!loopL.resize(static_cast<unsigned long>(bar + 1)) || !loopR.resize(static_cast<unsigned long>(bar + 1))) {
    state = 1;
    bar = 0;  // the old buffers may be too small: stand still until a size fits
  } else {
    state = bar == 0 ? 3 : 0;
  }
  if (captureWrite > bar) captureWrite = bar;
  nextLoop = otlegacy::loopLength(*this, values[kSize]);
}

void OTLooperX2::onSRATEChange()
{
  onBPMChange();
  // The captured audio belongs to the old sample rate, so it is cleared even when the bar is
  // unchanged.
  nullbuffer();
}

void OTLooperX2::nullbuffer()
{
  for (OTArray<float>* a : {&loopL, &loopR}) {
    if (a->data == nullptr) continue;
    const auto n = static_cast<std::size_t>(bar + 1) < a->capacity ? static_cast<std::size_t>(bar + 1) : a->capacity;
    std::memset(a->data, 0, n * sizeof(float));
  }
}

void OTLooperX2::reset()
{
  nullbuffer();
  readPos = 0.0f;
  ramp.current = ramp.step = 0.0f;
}

void OTLooperX2::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kSize: nextLoop = otlegacy::loopLength(*this, v); break;
    case kEnv: envelope = 0.1f + 0.899999f * v; break;
    // Values within 0.01 of the centre give exactly 1, which blockprocess tests with ==. The ends
    // give 0.5 and 1.5 for the length and, in the next case, 0.85 and 1.15 for the speed.
    case kSChng: sizeFactor = std::fabs(v - 0.5f) < 0.01f ? 1.0f : v + 0.5f; break;
    case kPChng: pitchFactor = std::fabs(v - 0.5f) < 0.01f ? 1.0f : 1.0f + 0.3f * (v - 0.5f); break;
    case kGate: otlegacy::gate(*this, v, lastGate); break;
    default: break;
  }
}

// Counter value at which the release ends. Length 1040 with envelope 0.5 and extra 40 gives 540:
// holding ends at 500 and the 40-sample release follows.
int64_t OTLooperX2::soundingOf(int64_t length, int extra) const
{
  return otlegacy::clampedTrunc(static_cast<float>(length - 40) * envelope, -(1 << 30), 1 << 30) + extra;
}

void OTLooperX2::start()
{
  counter = 0;
  loop = nextLoop > bar ? bar : (nextLoop < kShortestLoop ? kShortestLoop : nextLoop);
  sounding = soundingOf(loop, 40);
}

// When stopped, the pass begins in holding, without an attack. In the silent gap it begins at once
// with an attack. While audio sounds, that audio is released first and blockprocess completes the
// restart through pending. The capture restarts from 0 in all three cases.
int OTLooperX2::internalprepare()
{
  if (!active) {
    readPos = 0.0f;
    speed = 1.0f;
    attacking = releasing = false;
    holding = true;
    waiting = false;
    active = true;
    pending = false;
  } else if (waiting) {
    releasing = holding = waiting = false;
    attacking = true;
    attackGain = 0.0f;
    readPos = 0.0f;
    speed = 1.0f;
  } else {
    capturing = true;
    captureWrite = 0;
    attacking = holding = waiting = false;
    // A release already running keeps its gain, so the level does not jump back up.
    if (!releasing) releaseGain = 0.999f;
    releasing = true;
    saved = counter;
    pending = true;
    return 1;
  }
  capturing = true;
  captureWrite = 0;
  start();
  return 1;
}

void OTLooperX2::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1) return;
  // With the mix at rest on 0, the capture and the pass stand still as well.
  if (ramp.current == 0.0f && ramp.step == 0.0f) return;
  if (bar < 1 || loopL.data == nullptr || loopR.data == nullptr) return;  // no valid tempo: the input passes
  float* bl = loopL.data;
  float* br = loopR.data;
  // The capture has to precede the dry gain below, which overwrites the input in place. It stops
  // once a bar is full.
  if (capturing) {
    const int64_t room = bar - captureWrite;
    const int64_t k = room < n ? room : n;
    if (k > 0) {
      std::memcpy(bl + captureWrite, left, static_cast<std::size_t>(k) * sizeof(float));
      std::memcpy(br + captureWrite, right, static_cast<std::size_t>(k) * sizeof(float));
    }
    captureWrite = captureWrite + n < bar ? captureWrite + n : bar;
    if (captureWrite >= bar) capturing = false;
  }
  ramp.begin(n);
  float wet = ramp.wet;
  for (int i = 0; i < n; ++i) {
    ramp.next();
    left[i] *= ramp.dry;
    right[i] *= ramp.dry;
  }
  const auto limit = static_cast<float>(bar);
  float lastL = 0.0f, lastR = 0.0f;
  const auto read = [&]() {
    if (readPos >= 0.0f && readPos < limit) {
      const auto i = static_cast<std::size_t>(readPos);
      const float f = readPos - static_cast<float>(i);
      lastL = bl[i] + f * (bl[i + 1] - bl[i]);
      lastR = br[i] + f * (br[i + 1] - br[i]);
    }
    readPos += speed;
  };
  for (int i = 0; i < n; ++i) {
    if (attacking) {
      wet += ramp.wetStep;
      read();
      left[i] += lastL * attackGain * wet;
      right[i] += lastR * attackGain * wet;
      attackGain += 0.025f;
      if (attackGain >= 1.0f) {
        attacking = false;
        holding = true;
        counter += 40;
      }
    } else if (holding) {
      wet += ramp.wetStep;
      read();
      left[i] += lastL * wet;
      right[i] += lastR * wet;
      if (++counter >= sounding - 40) {
        releasing = true;
        holding = false;
        releaseGain = 0.999f;
      }
    } else if (releasing) {
      wet += ramp.wetStep;
      read();
      left[i] += lastL * releaseGain * wet;
      right[i] += lastR * releaseGain * wet;
      releaseGain -= 0.025f;
      ++counter;
      // From 0.999, 40 steps of 0.025 reach -0.001, so a full release lasts 40 samples.
      if (releaseGain <= 0.0001f) {
        releasing = false;
        waiting = true;
        if (pending) {
          // The new loop begins with what was captured since the request.
          pending = false;
          speed = 1.0f;
          // counter - saved is the number of samples since the request, 40 after a full release.
          // Reading from there keeps the new loop in step with the input.
          counter = counter - saved;
          readPos = static_cast<float>(counter);
          loop = nextLoop < kShortestLoop ? kShortestLoop : nextLoop;
          sounding = soundingOf(nextLoop, 40);
          waiting = false;
          attacking = true;
          attackGain = 0.0f;
        }
      }
    } else if (waiting) {
      // A pass that sounds longer than loop restarts as soon as its release ends; a shorter one
      // stays silent until loop samples have gone by.
      if (counter + 1 >= loop) {
        counter = 0;
        readPos = 0.0f;
        attacking = true;
        attackGain = 0.0f;
        waiting = false;
        // The factor builds up from pass to pass: 1.15 gives 1.15, then 1.3225, up to the limit of
        // 4.
        speed = speed * pitchFactor;
        speed = speed < 0.1f ? 0.1f : (speed > 4.0f ? 4.0f : speed);
        int64_t next = 0;
        if (sizeFactor == 1.0f) next = nextLoop;
        else if (loop > 1931 || sizeFactor >= 1.0f) next = otlegacy::clampedTrunc(sizeFactor * static_cast<float>(loop), 0, 1 << 30);
        else {
          // Shorter loops shrink more gently: at 1000 samples a factor of 0.5 gives 750 instead of
          // 500.
          const float s = 1.0f - sizeFactor;
          next = otlegacy::clampedTrunc(static_cast<float>(loop) * (1.0f - s * s), 0, 1 << 30);
        }
        if (next > bar) next = bar;
        if (next <= kShortestLoop) next = kShortestLoop;
        loop = next;
        // Output samples needed to read the loop at this speed, less one: 4000 samples at speed 2
        // give 1999.
        const int64_t h =
            speed > 0.1f ? otlegacy::clampedTrunc(static_cast<float>(loop) / speed, 0, 1 << 30) - 1 : loop;
        sounding = soundingOf(h, 80);
      } else {
        ++counter;
      }
    }
  }
}

void OTLooperX2::getParameterValueString(unsigned int index, float v, char* out)
{
  switch (index) {
    case kSize: otlegacy::loopName(*this, v, out); break;
    case kEnv: otlegacy::percentText(out, v); break;
    case kSChng:
    case kPChng: otlegacy::signedPercentText(out, v); break;
    default: break;
  }
}

void OTLooperX2::fillParamMenu(unsigned int index, std::vector<std::string>& out) const
{
  if (index == kSize) otlegacy::loopMenu(*this, out);
}

float OTLooperX2::getNumSteps(unsigned int index) const { return index == kSize ? otlegacy::loopSteps(*this) : 0.0f; }
