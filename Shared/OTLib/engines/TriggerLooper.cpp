/*
 * Records up to one bar of input and plays it back in swung pairs of a long and a short cycle.
 * prepare() starts the first recording and activates playback; after that blockprocessWet() writes
 * input to the buffers, reads them back with gain and fades, and at each cycle end decides on a
 * pending capture, a new length, the next swing half and the direction. setParameter() and
 * setAttribute() leave requests, targets and modes that playback picks up later, so a loop is not
 * cut in the middle. bufferLength bounds both recording and playback.
 */
#include "OTLib/engines/TriggerLooper.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

const char* const kTriggerLooperTimeModeNames[] = {"Sync", "Sync TP", "Free", "Sync X"};
const char* const kTriggerLooperDirectionNames[] = {"Forward", "Backward", "PingPong"};

constexpr float kFadeStep = 1.0f / static_cast<float>(OTTriggerLooper::kFadeLength);

// A cycle position as a buffer index; lengths stay far below the int range at every legal
// tempo and rate, the clamp only keeps a corrupt value from overflowing.
int toIndex(double position) {
  return static_cast<int>(std::clamp(std::trunc(position), -1.0e9, 1.0e9));
}

}  // namespace

OTTriggerLooper::OTTriggerLooper(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList()),
      amp(static_cast<double>(1e-8f)) {
  // The buffers need their manager and alignment before onBPMChange() below resizes them for the
  // first time.
  bufL.memoryManager = bufR.memoryManager = memManager;
  bufL.alignedFlag = bufR.alignedFlag = true;
  writeName(name, "TriggerLooper");
  if (numParams == kNumParams) {
    writeName(paramnames[kSize], "Size");
    writeName(paramnames[kSwing], "Swing");
    writeName(paramnames[kTrigger], "Trigger");
    writeName(paramnames[kAmp], "Amp");
  }
  reset();
  onBPMChange();
  setParameter(kSize, 0.5f);
  setParameter(kSwing, 0.5f);
  setParameter(kAmp, 1.0f);
  // Registration comes last, when the buffers and parameters that a tempo callback touches are
  // already set up.
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTTriggerLooper::~OTTriggerLooper() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

double OTTriggerLooper::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float v) const {
  return OTTimeMode::looperSamples(mode, context, v);
}

const char* OTTriggerLooper::getTextForSyncMode(unsigned int mode, float v) const {
  return OTTimeMode::looperText(mode, *info, v);
}

void OTTriggerLooper::onBPMChange() {
  // The buffer holds one bar of four beats: 22050 samples per beat give 88200. A tempo that yields
  // no positive length leaves bufferLength at 0, which turns recording off and makes playback
  // silent.
  const float bar = std::trunc(4.0f * info->samplesPerBeat);
  const uint32_t wanted = bar > 0.0f ? static_cast<uint32_t>(bar) : 0;
  // A buffer that cannot grow keeps its old size; only what both hold is played or recorded.
  bufL.resize(wanted);
  bufR.resize(wanted);
  bufferLength = static_cast<uint32_t>(std::min<uint64_t>({wanted, bufL.size, bufR.size}));
  if (recPos >= bufferLength) recPos = 0;
}

void OTTriggerLooper::onSRATEChange() { onBPMChange(); }

void OTTriggerLooper::reset() {
  loopLength = 400.0;
  targetLength.store(400.0, std::memory_order_relaxed);
  // An inactive looper returns from blockprocessWet() without touching the block until prepare()
  // is called.
  active = false;
  recPos = 0;
}

void OTTriggerLooper::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  OTEffect::setParameter(index, value);
  switch (index) {
    case kSize:
      // Only the target changes here; loopLength follows at a cycle end in blockprocessWet().
      targetLength.store(getSamplesForSyncMode(static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)),
                                               *info, unit(value)),
                         std::memory_order_relaxed);
      break;
    case kTrigger:
      if (value != lastTrigger) {
        // A capture is requested on the way up through 0.5: 0 to 1 asks for one, while 1 to 0.6 or
        // a repeated 1 does not.
        if (value >= 0.5f && lastTrigger < 0.5f) captureRequest = true;
        lastTrigger = value;
      }
      break;
    case kAmp:
      amp.setTarget(static_cast<double>(unit(value)));
      break;
    default:
      break;  // Swing is read at the start of each long cycle
  }
}

void OTTriggerLooper::setAttribute(int index, int value) {
  switch (index) {
    case kAttrTimeMode:
      timeMode.store(std::clamp(value, 0, kNumTimeModes - 1), std::memory_order_relaxed);
      break;
    case kAttrDirection:
      direction.store(std::clamp(value, 0, kNumDirections - 1), std::memory_order_relaxed);
      break;
    case 1:
    case 2:
      break;
    default:
      return;
  }
  // Sending the stored value again makes a mode change take effect; for Size it recalculates the
  // target length under the new time mode. Other indices have returned above, before values[index]
  // is read.
  setParameter(static_cast<unsigned int>(index), values[index]);
}

int OTTriggerLooper::getAttribute(int index) const {
  switch (index) {
    case kAttrTimeMode: return timeMode.load(std::memory_order_relaxed);
    case kAttrDirection: return direction.load(std::memory_order_relaxed);
    default: return 0;
  }
}

void OTTriggerLooper::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == kAttrTimeMode) out.assign(std::begin(kTriggerLooperTimeModeNames), std::end(kTriggerLooperTimeModeNames));
  if (index == kAttrDirection) out.assign(std::begin(kTriggerLooperDirectionNames), std::end(kTriggerLooperDirectionNames));
}

void OTTriggerLooper::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kSize:
      std::snprintf(out, 32, "%s",
                    getTextForSyncMode(static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), value));
      break;
    case kSwing:
    case kAmp:
      std::snprintf(out, 32, "%3.2f", value * 100.0f);
      break;
    case kTrigger:
      std::snprintf(out, 32, "%s", value >= 0.5f ? "On" : "Off");
      break;
    default:
      OTEffect::getParameterValueString(index, value, out);
      break;
  }
}

int OTTriggerLooper::prepare() {
  const double target = targetLength.load(std::memory_order_relaxed);
  cyclePos = 0.0;
  fadeGain = 1.0f;
  loopLength = target;
  recording = bufferLength > 0;
  // The first block finds a recording that has just begun and drops this request, so the initial
  // take serves as the capture. If recording could not start, the request stays pending.
  captureRequest = true;
  fadingOut = false;
  active = true;
  lastTrigger = values[kTrigger];
  longCycleNext = false;
  recPos = 0;
  swing = unit(values[kSwing]);
  // The first cycle is the long half of a pair. Its full length, fade included, is target * (1 +
  // swing / 2): 12500 samples for a target of 10000 and a swing of 0.5.
  segmentEnd = target - kFadeLength + 0.5 * target * swing;
  playStep = 1;
  playPos = 0;
  amp.prepare();
  tickPhase = 0.0;
  tickCount = 0;
  return 1;
}

void OTTriggerLooper::unprepare() { active = false; }

void OTTriggerLooper::clock() { amp.clock(static_cast<double>(info->controlPeriod)); }

// Only the buffer in use holds captured material: anything beyond it (a cycle longer than a
// bar, or a bar shortened by a tempo change) reads as silence.
float OTTriggerLooper::sampleAt(const OTArray<float>& buffer, int position) const {
  if (position < 0) position = 0;
  return static_cast<uint32_t>(position) < bufferLength ? buffer.data[position] : 0.0f;
}

void OTTriggerLooper::blockprocessWet(float* left, float* right, int n) {
  if (!active || n < 1) return;

  bool capturePending = false;
  if (captureRequest) {
    if (!recording)
      capturePending = true;
    else if (static_cast<double>(recPos) < loopLength)
      captureRequest = false;
    else
      capturePending = true;
  }

  // Recording has to come before playback: the loop below overwrites the input, and in a first
  // cycle it reads samples stored here in the same block.
  if (recording) {
    for (int i = 0; i < n; ++i) {
      const uint32_t at = recPos + static_cast<uint32_t>(i);
      if (at >= bufferLength) {
        recPos = bufferLength;
        recording = false;
        break;
      }
      bufL.data[at] = left[i];
      bufR.data[at] = right[i];
      // A full buffer ends the take. With 88200 samples of room, recPos 88000 and a block of 256,
      // 200 samples are stored and the rest is left out.
      if (at + 1 >= bufferLength) {
        recPos = at + 1;
        recording = false;
        break;
      }
    }
    if (recording) recPos += static_cast<uint32_t>(n);
  }

  const float spb = info->samplesPerBeat;
  const float tickLength = spb / 32.0f;
  for (int k = 0; k < n; ++k) {
    // The input of this sample is needed again if a capture starts at this sample.
    const float inL = left[k];
    const float inR = right[k];
    const float g = static_cast<float>(amp.next()) * fadeGain;
    left[k] = sampleAt(bufL, playPos) * g;
    right[k] = sampleAt(bufR, playPos) * g;

    fadeGain += fadingOut ? -kFadeStep : kFadeStep;
    if (fadeGain >= 1.0f) fadeGain = 1.0f;

    tickPhase += 1.0;
    if (tickPhase >= tickLength) {
      ++tickCount;
      // Subtracting keeps the fraction, so ticks of, say, 689.0625 samples do not drift against
      // the tempo.
      tickPhase -= tickLength;
    }

    playPos += playStep;
    cyclePos += 1.0;
    // The last kFadeLength samples of a cycle fade out and the next cycle fades back in, which
    // hides the jump in the play position.
    if (cyclePos > segmentEnd) fadingOut = true;
    if (cyclePos >= segmentEnd + kFadeLength) {
      bool captured = false;
      if (capturePending) {
        capturePending = false;
        captured = true;
        // This must run before the loop moves on, because the input after sample k has not been
        // overwritten yet.
        startCapture(left, right, k, n, inL, inR);
      }
      // The part of a sample by which the cycle ran over counts towards the next one, so
      // fractional lengths stay in time.
      cyclePos -= segmentEnd + kFadeLength;

      const double target = targetLength.load(std::memory_order_relaxed);
      bool isLong = longCycleNext;
      if (target != loopLength) {
        bool apply = true;
        if (timeMode.load(std::memory_order_relaxed) == kSyncX) {
          // In this mode a new length waits until a swing pair is complete. A shorter one is then
          // taken at once; a longer one also needs the grid: a target of one beat gives q = 64, so
          // tick 128 passes and tick 96 has to wait for a later pair.
          if (!longCycleNext) {
            apply = false;
          } else if (target > loopLength) {
            // The grid in 1/32-beat ticks that a length spans twice; dividing last keeps whole
            // values whole (a float 32 / spb would make 32 ticks 31).
            const double q = std::trunc(64.0 * static_cast<double>(target) / static_cast<double>(spb));
            apply = q < 1.0 || (q < 4294967296.0 && tickCount % static_cast<uint32_t>(q) == 0);
          }
        }
        if (apply) {
          loopLength = target;
          isLong = true;
          cyclePos = tickPhase;  // the new loop starts in step with the 1/32-beat grid
        }
      }

      fadingOut = false;
      // Long and short cycles alternate, and a new length always restarts the pair with the long
      // one.
      longCycleNext = !isLong;
      if (isLong) {
        // Swing is read just for the long cycle, so both halves use the same value and add up to
        // two loop lengths: 12500 + 7500 for a loop of 10000 at 0.5. The lower limit in the short
        // branch leaves room for a fade in and a fade out.
        swing = unit(values[kSwing]);
        segmentEnd = loopLength - kFadeLength + 0.5 * loopLength * swing;
      } else {
        segmentEnd = std::max(loopLength - kFadeLength - 0.5 * loopLength * swing, static_cast<double>(kFadeLength));
      }

      // Backward playback starts on the last sample of the new cycle, so a cycle of 12500 samples
      // runs from 12499 down to about 0.
      const int lastSample = toIndex(segmentEnd) + kFadeLength - 1;
      switch (direction.load(std::memory_order_relaxed)) {
        case kBackward:
          playStep = -1;
          playPos = lastSample;
          break;
        case kPingPong:
          // Ping-pong turns round whatever the last cycle did, including a forward cycle forced by
          // a capture.
          if (playStep == 1) {
            playStep = -1;
            playPos = lastSample;
          } else {
            playStep = 1;
            playPos = 0;
          }
          break;
        default:
          playStep = 1;
          playPos = 0;
          break;
      }
      // A new take has just begun at the start of the buffer, so it must be played forward behind
      // the write position; backward playback would read material not yet replaced.
      if (captured) {
        playStep = 1;
        playPos = 0;
      }
    }
  }
}

// A capture starting at sample k of the block takes the block's input from k on. Sample k
// itself has already been replaced by output, so its input comes from the copy taken before.
void OTTriggerLooper::startCapture(const float* left, const float* right, int k, int n, float inL, float inR) {
  // The request is cleared even when there is no buffer to record into, so it is not tried again
  // at each cycle end.
  captureRequest = false;
  recPos = 0;
  recording = bufferLength > 0;
  if (!recording) return;
  // A capture at k = 40 in a block of 64 stores 24 samples, the saved one and the 23 after it, and
  // the next block goes on recording at index 24.
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(n - k), bufferLength);
  bufL.data[0] = inL;
  bufR.data[0] = inR;
  for (uint32_t i = 1; i < count; ++i) {
    bufL.data[i] = left[k + static_cast<int>(i)];
    bufR.data[i] = right[k + static_cast<int>(i)];
  }
  recPos = count;
  if (recPos >= bufferLength) recording = false;
}
