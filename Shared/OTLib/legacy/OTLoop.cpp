/*
 * Records the input into two rings and loops a frozen stretch of it. blockcontinuescall fills the
 * rings; prepare copies one of them into a play buffer as a snapshot of the past and arms a
 * capture that blockcontinuescall writes into the other play buffer, so both sides of the
 * switch-on are at hand to blend the loop seam. blockprocess reads play buffer A at a signed speed
 * and mixes it into the block. onBPMChange resizes everything to four beats. Reads stay in bounds
 * because size is kept below capacity.
 */
#include "OTLib/legacy/OTLoop.h"

#include <cmath>
#include <cstring>
#include <new>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTDelay.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

constexpr const char* kLoopNames[] = {"Size", "Direction", "XFade"};

// Buffer length of four beats: 22050 samples per beat give 88200. The cap of 1 << 28 keeps twice
// the value inside an int.
unsigned int loopFourBeats(const OTSystemInfo& info)
{
  return static_cast<unsigned int>(otlegacy::clampedTrunc(info.samplesPerBeat * 4.0f, 0, 1 << 28));
}

}  // namespace

OTLoop::OTLoop(int type, float* table, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  noteTable = table;
  construct();
}

OTLoop::OTLoop(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  noteTable = nullptr;
  construct();
  onSRATEChange();
  onBPMChange();
}

void OTLoop::construct()
{
  otlegacy::setNames(*this, "Looper", kLoopNames, kNumParams);
  capacity = loopFourBeats(*info);
  declick = 0.0f;
  size = 0;
  capture = 0;
  alloc();
  nullbuffer();
  reset();
  if (capacity == 0) state = 3;
}

OTLoop::~OTLoop() { dealloc(); }

void OTLoop::alloc()
{
  if (capacity == 0) return;
  const std::size_t twice = 2 * static_cast<std::size_t>(capacity);
  float** wide[] = {&playAL, &playAR, &histAL, &histAR};
  float** narrow[] = {&playBL, &playBR, &histBL, &histBR};
  bool ok = true;
  // The allocation stands before && ok, so it runs even after a failure, and each pointer is
  // either valid or null when dealloc cleans up.
  for (float** b : wide) ok = (*b = new (std::nothrow) float[twice]()) != nullptr && ok;
  for (float** b : narrow) ok = (*b = new (std::nothrow) float[capacity]()) != nullptr && ok;
  if (!ok) {
    dealloc();
    state = 1;
    return;
  }
  for (float** b : wide)
    if (!otlegacy::registerBlock(memManager, *b, sizeof(float) * twice)) state = 1;
  for (float** b : narrow)
    if (!otlegacy::registerBlock(memManager, *b, sizeof(float) * capacity)) state = 1;
}

void OTLoop::dealloc()
{
  for (float** b : {&playAL, &playAR, &histAL, &histAR, &playBL, &playBR, &histBL, &histBR}) {
    otlegacy::unregisterBlock(memManager, *b);
    delete[] *b;
    *b = nullptr;
  }
}

void OTLoop::nullbuffer()
{
  if (playAL == nullptr) return;
  const std::size_t twice = 2 * static_cast<std::size_t>(capacity);
  for (float* b : {playAL, playAR, histAL, histAR}) {
    otlegacy::unregisterBlock(memManager, b);
    std::memset(b, 0, sizeof(float) * twice);
  }
  for (float* b : {playBL, playBR, histBL, histBR}) {
    otlegacy::unregisterBlock(memManager, b);
    std::memset(b, 0, sizeof(float) * capacity);
  }
}

void OTLoop::reset()
{
  nullbuffer();
  writeA = writeB = 0;
  direction = 1;
  prevL = prevR = 0.0f;
  position = speed = declick = crossfade = directionValue = 0.0f;
}

void OTLoop::onBPMChange()
{
  state = 2;
  const unsigned int next = loopFourBeats(*info);
  if (next == capacity) {
    state = playAL != nullptr || capacity == 0 ? (capacity == 0 ? 3 : 0) : 1;
    return;
  }
  const unsigned int old = capacity;
  float* keep[] = {playAL, playAR, histAL, histAR, playBL, playBR, histBL, histBR};
  // The members are emptied first because alloc overwrites them and its failure path deletes what
  // they hold. The old buffers survive in keep until the new ones exist.
  for (float** b : {&playAL, &playAR, &histAL, &histAR, &playBL, &playBR, &histBL, &histBR}) *b = nullptr;
  capacity = next;
  alloc();
  if (next != 0 && playAL == nullptr) {
    // Out of memory: play on with the old buffers at the old size.
    float** slots[] = {&playAL, &playAR, &histAL, &histAR, &playBL, &playBR, &histBL, &histBR};
    for (int i = 0; i < 8; ++i) *slots[i] = keep[i];
    capacity = old;
    state = 1;
    return;
  }
  for (float* b : keep) {
    otlegacy::unregisterBlock(memManager, b);
    delete[] b;
  }
  if (capacity > 0) {
    if (size >= capacity) size = capacity - 1;
    if (crossfade >= static_cast<float>(capacity)) crossfade = static_cast<float>(capacity - 1);
  } else {
    size = 0;
    crossfade = 0.0f;
  }
  if (writeA >= 2 * capacity) writeA = 0;
  if (writeB >= capacity) writeB = 0;
  // A capture running into the old buffers cannot continue into the new ones.
  capture = 0;
  if (static_cast<float>(size) <= position) position = 0.0f;
  nullbuffer();
  state = capacity == 0 ? 3 : 0;
}

void OTLoop::blockcontinuescall(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (state == 2 || n < 1 || !ready()) return;
  const int twice = 2 * static_cast<int>(capacity);
  for (int s = 0; s < n; ++s) {
    const float inL = left[s];
    const float inR = right[s];
    if (capture) {
      if (direction > 0) {
        playAL[captureIndex] = inL;
        playAR[captureIndex] = inR;
        // The last index written is 2 * capacity - 3, which is also the highest that backward play
        // needs: i + size with size = capacity - 1 and i = size - 1.
        if (++captureIndex >= twice - 2) capture = 0;
      } else {
        playBL[captureIndex] = inL;
        playBR[captureIndex] = inR;
        if (--captureIndex < 1) capture = 0;
      }
    }
    histAL[writeA] = inL;
    histAR[writeA] = inR;
    histBL[writeB] = inL;
    histBR[writeB] = inR;
    // Ring A runs downward, so reading it upward goes back in time; ring B runs upward and reads
    // in time order.
    writeA = writeA == 0 ? static_cast<unsigned int>(twice - 1) : writeA - 1;
    writeB = writeB + 1 >= capacity ? 0 : writeB + 1;
  }
}

int OTLoop::prepare()
{
  position = 0.0f;
  capture = 1;
  declick = 0.0f;
  if (!ready()) {
    capture = 0;
    return 1;
  }
  const unsigned int twice = 2 * capacity;
  // Reverse start: playA holds the past running back in time, so a positive speed plays it
  // backward. The capture fills playB from the top down, which puts the first sample after the
  // switch-on at capacity - 1.
  if (directionValue <= 0.5f) {
    direction = -1;
    captureIndex = static_cast<int>(capacity) - 1;
    speed = 2.0f * (0.5f - directionValue);
    for (unsigned int k = 0; k < twice; ++k) {
      const unsigned int from = (writeA + k) % twice;
      playAL[k] = histAL[from];
      playAR[k] = histAR[from];
    }
  } else {
    // Forward start: playB holds the past with its newest sample at capacity - 1, and the capture
    // fills playA from 0 upward.
    direction = 1;
    captureIndex = 0;
    speed = 2.0f * (directionValue - 0.5f);
    for (unsigned int k = 0; k < capacity; ++k) {
      const unsigned int from = (writeB + k) % capacity;
      playBL[k] = histBL[from];
      playBR[k] = histBR[from];
    }
  }
  prevL = playAL[0];
  prevR = playAR[0];
  return 1;
}

void OTLoop::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  switch (index) {
    case kSize: {
      if (capacity < 2) return;
      const int longest = static_cast<int>(capacity) - 1;
      unsigned int next = size;
      if (sizeMode == kFree) {
        // The square spreads out the short lengths: with capacity 88200, value 0.5 gives 22050
        // samples. Results up to 127 become 128, or the longest loop if that is shorter.
        const int n = otlegacy::clampedTrunc(static_cast<float>(capacity - 2) * value * value, 0, longest - 1) + 1;
        next = static_cast<unsigned int>(n > 127 ? n : (128 < longest ? 128 : longest));
      } else if (sizeMode == kSynced) {
        const int k = otlegacy::clampedTrunc(value * 14.0f + 0.5f, 0, 14);
        // e is k / 2 rounded down: even k gives 1/32 beat times 2^e, odd k half as much again.
        // Value 0.7 gives k = 10, e = 5 and one beat; k = 14 gives four beats, cut to longest.
        const int e = static_cast<int>((static_cast<float>(k) + 0.5f) / 2.0f);
        const float part = (k & 1) ? 0.046875f : 0.03125f;
        next = static_cast<unsigned int>(
            otlegacy::clampedTrunc(static_cast<float>(1 << e) * part * info->samplesPerBeat, 0, longest));
      } else if (sizeMode == kNoteTable) {
        // Without a table the size stays; low notes are held to what the buffers can loop.
        if (noteTable == nullptr) return;
        const int entry = otlegacy::clampedTrunc(value * 127.0f + 1.0f, 0, kNoteTableEntries - 1);
        next = static_cast<unsigned int>(otlegacy::clampedTrunc(info->sampleRate / noteTable[entry], 1, longest));
      }
      const unsigned int diff = next > size ? next - size : size - next;
      // Changes of up to 32 samples are dropped, except in note mode, where a single sample
      // already alters the pitch.
      if (diff >= 33 || (sizeMode == kNoteTable && diff > 0)) {
        size = next;
        if (sizeMode == kSynced) declick = 1.0f;
      }
      if (!(static_cast<float>(size) > position)) position = 0.0f;
      break;
    }
    case kDirection:
      // The sign is relative to the layout prepare chose. After a forward start, value 0.25 gives
      // -0.5, half speed backward; after a reverse start it gives +0.5, since playA is already
      // reversed.
      directionValue = value;
      if (value > 0.5f)
        speed = 2.0f * (value - 0.5f) * static_cast<float>(direction);
      else
        speed = 2.0f * (0.5f - value) * static_cast<float>(-direction);
      break;
    case kXFade: crossfade = static_cast<float>(static_cast<int>(size) - 1) * value; break;
    default: break;
  }
}

void OTLoop::setAttribute(int index, int value)
{
  // Changes only how the next Size value is read; the current size stays.
  if (index == 0) sizeMode = value;
}

void OTLoop::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  // At zero wet gain the block is left untouched and position stands still.
  if (wetgain == 0.0f || n < 1 || !ready() || size == 0) return;
  const float s = static_cast<float>(size);
  const float x = crossfade;
  for (int t = 0; t < n; ++t) {
    const int i = (position >= 0.0f && position <= static_cast<float>(capacity)) ? static_cast<int>(position) : 0;
    float wetL, wetR;
    if (speed > 0.0f && static_cast<float>(i) >= s - x) {
      // End zone: the audio from before the switch-on fades in toward the loop start.
      int r = static_cast<int>(size) - i;
      if (r < 1) r = 1;  // keeps the read inside play buffer B
      const float g = (x - static_cast<float>(r)) / x;
      const int b = static_cast<int>(capacity) - r;
      wetL = playBL[b] * g + playAL[i] * (1.0f - g);
      wetR = playBR[b] * g + playAR[i] * (1.0f - g);
    } else if (speed < 0.0f && position < x) {
      // Reading downward, the blend sits at the low end: at position 0 only playA[size] sounds,
      // and the wrap goes on just below it. These reads past size are why the A buffers hold twice
      // the capacity.
      const float g = (x - position) / x;
      wetL = playAL[i + size] * g + playAL[i] * (1.0f - g);
      wetR = playAR[i + size] * g + playAR[i] * (1.0f - g);
    } else {
      wetL = playAL[i];
      wetR = playAR[i];
    }
    if (declick > 0.0f) {
      // The weights add up to 1 and move from the previous output to the new loop over about 100
      // samples.
      wetL = wetL * (1.01f - declick) + prevL * (declick - 0.01f);
      wetR = wetR * (1.01f - declick) + prevR * (declick - 0.01f);
      declick -= 0.01f;
    }
    prevL = wetL;
    prevR = wetR;
    left[t] = wetL * wetgain + left[t] * drygain;
    right[t] = wetR * wetgain + right[t] * drygain;
    position += speed;
    if (position >= s) position -= s;
    // A tiny negative position plus s can round to s itself; the check below folds that to 0.
    if (position < 0.0f) position += s;
    if (!(position >= 0.0f && position < s)) {
      // Speeds beyond one loop per sample (or NaN) land anywhere: fold back into the loop.
      position -= std::floor(position / s) * s;
      if (!(position >= 0.0f && position < s)) position = 0.0f;
    }
  }
}

void OTLoop::getParameterValueString(unsigned int index, float value, char* out)
{
  switch (index) {
    case kSize:
      if (sizeMode == kSynced)
        otlegacy::copyName(out, otlegacy::kSyncedTexts[otlegacy::clampedTrunc(value * 14.0f + 0.5f, 0, 14)]);
      else if (sizeMode == kNoteTable)
        converttonotes(value, out);
      else
        otlegacy::text32(out, "%3.2f", static_cast<double>(value * 100.0f));
      break;
    case kDirection: otlegacy::text32(out, "%8.2f", static_cast<double>(value * 200.0f - 100.0f)); break;
    case kXFade: otlegacy::text32(out, "%3.2f", static_cast<double>(value * 100.0f)); break;
    default: break;
  }
}
