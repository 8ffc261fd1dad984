/*
 * Records the input into two long arrays and builds the output from windowed grains read back out
 * of them. Each block is recorded first, then the launch countdown runs, then active readers
 * render, and last the grain start moves. Recording ends when the arrays are full and begins again
 * with prepare(). The readers hold raw pointers into the recording, so pointReaders() has to
 * follow every allocation or resize.
 */
#include "OTLib/engines/BeatStretcherWD.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"

namespace {

const char* const kPositionModeNames[] = {"Amount", "Position"};
const char* const kWindowNames[] = {"Triangle", "Hann", "Sine", "Linear", "Tukey"};
const char* const kBeatStretcherWDDirectionNames[] = {"Forward", "Backward", "Ping Pong"};

// Window option -> table: the five menu shapes (option 3 is the 5 % triangle), then the three
// remaining tables for the stored values 5..7.
const OTDSPWindowTypes kWindowTypes[] = {kOTWindowTriangle, kOTWindowHann,           kOTWindowSine,
                                          kOTWindowTri5Percent, kOTWindowTukey, kOTWindowBlackmanHarris,
                                          kOTWindowKaiser, kOTWindowConst1};

// Whole part of a text value, safe for any float.
int wholeOf(float v) {
  if (!(v > -1e9f && v < 1e9f)) return 0;
  return static_cast<int>(v);
}

int32_t marginFor(const OTSystemInfo& info) {
  return static_cast<int32_t>(5512.0f * info.sampleRate / 44100.0f);
}

// At 120 BPM and 44.1 kHz a beat is 22050 samples, which makes 176400.
int32_t recordLengthFor(const OTSystemInfo& info) { return static_cast<int32_t>(8.0f * info.samplesPerBeat); }

}  // namespace

OTBeatStretcherWD::OTBeatStretcherWD(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList()) {
  writeName(name, "Stretcher");
  writeName(paramnames[kAmount], "Amount");
  writeName(paramnames[kGrainsize], "Grainsize");
  writeName(paramnames[kDistance], "Distance");
  writeName(paramnames[kPitch], "Pitch");
  recordLength = recordLengthFor(info);
  margin = marginFor(info);
  amount = 1.0;
  const float defaultValues[kNumParams] = {0.5f, 0.7f, 0.2f, 0.5f};
  for (unsigned int i = 0; i < kNumParams; ++i) {
    defaults[i] = defaultValues[i];
    setParameter(i, defaultValues[i]);
  }
  recordL.memoryManager = recordR.memoryManager = memManager;
  recordL.registerFlag = recordR.registerFlag = true;
  recordL.alignedFlag = recordR.alignedFlag = true;
  workL.alignedFlag = workR.alignedFlag = true;
  // Twelve beats are allocated though eight are recorded, which at the same sample rate is enough
  // down to two thirds of the starting tempo, such as 80 BPM after 120.
  const unsigned long initial = static_cast<unsigned long>(std::max(0.0f, std::trunc(12.0f * info.samplesPerBeat))) +
                                static_cast<unsigned long>(std::max(margin, 0));
  recordL.alloc(initial);
  recordR.alloc(initial);
  workL.alloc(static_cast<unsigned long>(std::max(info.controlRateI, 1)));
  workR.alloc(static_cast<unsigned long>(std::max(info.controlRateI, 1)));
  // Must come after the allocations, since it copies the data pointers.
  pointReaders();
  reset();
  onSRATEChange();
  // Registered last, so a tempo notice finds the buffers and readers in place.
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTBeatStretcherWD::~OTBeatStretcherWD() {
  // Without this the manager would keep a pointer to a destroyed engine.
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

// Every reader draws from the recording; the window goes back to the sine shape over the margin.
void OTBeatStretcherWD::pointReaders() {
  for (OTGrainReadWD& r : readers) {
    r.left = recordL.data;
    r.right = recordR.data;
    r.margin = margin;
    r.recordLength = recordLength;
    r.window.setSize(static_cast<unsigned int>(margin));
    r.window.table = sinewindow;
  }
}

void OTBeatStretcherWD::onBPMChange() {
  const int32_t wanted = recordLengthFor(*info);
  if (wanted == recordLength) return;
  const int32_t newMargin = marginFor(*info);
  const unsigned long total = static_cast<unsigned long>(std::max(wanted, 0)) + static_cast<unsigned long>(std::max(newMargin, 0));
  // Resizing may move the data, which leaves the readers' pointers stale until pointReaders() runs
  // below.
  recordL.resize(total);
  recordR.resize(total);
  margin = newMargin;
  // Without memory for the new length the recording keeps to what both arrays hold.
  const uint64_t held = std::min(recordL.size, recordR.size);
  // If the arrays hold only 100000 samples and the margin is 5512, the record length becomes 94488
  // whatever the tempo asks for.
  recordLength = static_cast<int32_t>(std::min<int64_t>(wanted, std::max<int64_t>(static_cast<int64_t>(held) - margin, 0)));
  pointReaders();
}

void OTBeatStretcherWD::onSRATEChange() { onBPMChange(); }

void OTBeatStretcherWD::reset() { writeIndex = 0; }

void OTBeatStretcherWD::setParameter(unsigned int index, float value) {
  // A box has no place on the audio thread: the notice is posted and shown later.
  if (index >= kNumParams) {
    notice.post("unknown parameter called in OTBeatStretcherWD");
    return;
  }
  OTEffect::setParameter(index, value);
  const float v = unit(value);
  switch (index) {
    case kAmount:
      amount = v;
      break;
    case kGrainsize:
      // Spans 5 to 100 ms; the default 0.7 gives 71.5 ms, or 3153 samples at 44.1 kHz.
      grainSize = static_cast<uint32_t>((v * 0.095f + 0.005f) * info->sampleRate);
      break;
    case kDistance:
      distance = (v * 0.09f + 0.01f) * info->sampleRate;
      break;
    case kPitch:
      // Two straight pieces that meet at normal speed: 0 gives 0.5, 0.5 gives 1 and 1 gives 2.
      rate = v > 0.5f ? 2.0 * v : v + 0.5;
      break;
    default:
      break;
  }
}

void OTBeatStretcherWD::applyWindow(int option) {
  // The option indexes the table unchecked, so it must be 0 to 7; setAttribute sees to that.
  for (OTGrainReadWD& r : readers) r.window.setWindowType(kWindowTypes[option]);
}

void OTBeatStretcherWD::setAttribute(int index, int value) {
  value = std::max(value, 0);
  switch (index) {
    case kAttrPositionMode:
      positionMode = value != 0 ? 1 : 0;
      writeName(paramnames[kAmount], positionMode ? "Position" : "Amount");
      break;
    case kAttrWindow:
      // 5..7 select the three shapes the menu does not offer; a larger number is only kept.
      windowOption = value;
      if (value <= 7) applyWindow(windowOption);
      break;
    case kAttrDirection:
      direction = std::min(value, kNumDirections - 1);
      break;
    default:
      break;
  }
}

int OTBeatStretcherWD::getAttribute(int index) const {
  switch (index) {
    case kAttrPositionMode: return positionMode;
    case kAttrWindow: return windowOption;
    case kAttrDirection: return direction;
    default: return 0;
  }
}

void OTBeatStretcherWD::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrPositionMode: out.assign(std::begin(kPositionModeNames), std::end(kPositionModeNames)); break;
    case kAttrWindow: out.assign(std::begin(kWindowNames), std::end(kWindowNames)); break;
    case kAttrDirection: out.assign(std::begin(kBeatStretcherWDDirectionNames), std::end(kBeatStretcherWDDirectionNames)); break;
    default: break;
  }
}

void OTBeatStretcherWD::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kAmount: std::snprintf(out, 32, "%3.2f", value * 100.0f); break;
    case kGrainsize: std::snprintf(out, 32, "%d ms", wholeOf(value * 95.0f + 5.0f)); break;
    case kDistance: std::snprintf(out, 32, "%d ms", wholeOf(value * 90.0f + 10.0f)); break;
    case kPitch: std::snprintf(out, 32, "%d", wholeOf(value * 24.0f - 12.0f)); break;
    default: OTEffect::getParameterValueString(index, value, out); break;
  }
}

void OTBeatStretcherWD::nullbuffer() {
  if (recordL.data != nullptr) std::memset(recordL.data, 0, recordL.size * sizeof(float));
  if (recordR.data != nullptr) std::memset(recordR.data, 0, recordR.size * sizeof(float));
}

int OTBeatStretcherWD::prepare() {
  grainStart = 0.0;
  writeIndex = 0;
  recording = true;
  for (OTGrainReadWD& r : readers) r.active = 0;
  nullbuffer();
  // Above normal speed the first launch waits so that the recording gets a lead: a grain of 3000
  // at rate 1.5 waits 750 samples. Otherwise the first block launches at once.
  countdown = rate > 1.0 ? static_cast<int32_t>(static_cast<double>(grainSize / 2) * (rate - 1.0)) : 0;
  nextReader = 0;
  pingPong = 0;
  return 1;
}

// The qualified call bypasses virtual dispatch, so an override of prepare() in a derived class is
// not run.
int OTBeatStretcherWD::internalprepare() { return OTBeatStretcherWD::prepare(); }

// Tries to start one grain. An early return leaves the countdown negative and the turn unchanged,
// so the next block tries again; a busy reader or a grain too close to the end instead uses up its
// turn.
void OTBeatStretcherWD::launch(int n) {
  const bool backward = direction == kPingPong ? pingPong != 0 : direction != kForward;
  double s = grainStart;
  if (recording) {
    // A grain must not reach audio that is not recorded yet.
    const double w = static_cast<double>(rate > 1.0 ? writeIndex - n : writeIndex);
    // The lead the recording needs over the grain start. A backward grain begins at its far end
    // and needs its whole length; a fast forward one gains on the writer, so 3000 samples at rate
    // 1.5 need 3000 - 2000 = 1000.
    double room = 0.0;
    if (backward)
      room = grainSize;
    else if (rate > 1.0)
      room = grainSize - std::trunc(grainSize / rate);
    // With too little lead the start slides back by the missing room, for this grain only;
    // grainStart itself is left alone.
    if (!(w - s > room)) {
      if (s > room)
        s -= room;
      else
        return;
    }
  }
  if (s < 0.0) return;
  OTGrainReadWD& r = readers[nextReader];
  if (!r.active && static_cast<float>(grainSize) + static_cast<float>(s) < static_cast<float>(recordLength) &&
      grainSize > 0) {
    r.window.setSize(grainSize);
    r.length = grainSize;
    r.rate = backward ? -rate : rate;
    // A backward grain starts on its last sample and runs down with a negative rate.
    r.position = backward ? grainSize - 1.0 : 0.0;
    r.offset = static_cast<float>(s);
    r.active = 1;
  }
  nextReader = (nextReader + 1) % kNumReaders;
  // Added rather than assigned, so the overshoot of a block carries over: -100 plus a distance of
  // 1234 leaves 1134, and the average spacing holds.
  countdown += static_cast<int32_t>(distance);
  pingPong ^= 1;
}

void OTBeatStretcherWD::renderExtra(OTGrainReadWD& reader, float* left, float* right, int n) {
  // The work arrays hold one control period; longer blocks are rendered in pieces.
  float spareL[64];
  float spareR[64];
  // When a work array could not be allocated, small stack buffers stand in and the grain is
  // rendered in pieces of 64.
  float* wl = workL.data != nullptr ? workL.data : spareL;
  float* wr = workR.data != nullptr ? workR.data : spareR;
  const int piece = workL.data != nullptr && workR.data != nullptr
                        ? static_cast<int>(std::min(std::min(workL.size, workR.size), uint64_t{1} << 20))
                        : 64;
  // A piece of 0 would keep the loop below from ever advancing.
  if (piece < 1) return;
  for (int done = 0; done < n;) {
    const int c = std::min(piece, n - done);
    reader.blockProcess(wl, wr, c);
    for (int i = 0; i < c; ++i) {
      left[done + i] += wl[i];
      right[done + i] += wr[i];
    }
    done += c;
  }
}

void OTBeatStretcherWD::blockprocessWet(float* left, float* right, int n) {
  if (n <= 0) return;
  if (recordL.data == nullptr || recordR.data == nullptr) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return;
  }

  // The same arrays carry input and output, so the input must be saved before the first reader
  // overwrites it.
  if (recording) {
    // Indices 0 .. record length + margin - 2 are recorded; a tempo rise may already have put the
    // write index at or beyond that end.
    const int64_t limit = std::min<int64_t>(static_cast<int64_t>(recordLength) + margin - 1,
                                            static_cast<int64_t>(std::min(recordL.capacity, recordR.capacity)));
    int i = 0;
    for (; i < n && writeIndex + i < limit; ++i) {
      recordL.data[writeIndex + i] = left[i];
      recordR.data[writeIndex + i] = right[i];
    }
    if (writeIndex + i >= limit) {
      recording = false;
      writeIndex = static_cast<int32_t>(std::max<int64_t>(limit, 0));
    } else {
      writeIndex += n;
    }
  }

  countdown -= n;
  if (countdown < 0) launch(n);

  bool first = true;
  for (OTGrainReadWD& r : readers) {
    if (!r.active) continue;
    if (first) {
      // The first active grain replaces the input in place; later ones go through the work arrays
      // and are added.
      r.blockProcess(left, right, n);
      first = false;
    } else {
      renderExtra(r, left, right, n);
    }
  }
  // With no active grain the wet output is silence, not the input.
  if (first) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
  }

  if (!positionMode) {
    // Amount slows the walk through the recording: at 0 it advances in real time, at 0.5 a block
    // of 512 moves it by 256, and at 1 it stands still.
    grainStart += (1.0 - amount) * n;
  } else if (static_cast<float>(amount) != lastPositionValue) {
    // Applied only when the value changes. While recording, the position is a share of what has
    // been written so far; the cap leaves out the margin.
    grainStart = std::min(writeIndex, recordLength) * amount;
    lastPositionValue = static_cast<float>(amount);
  }
  // A start exactly at the record length, as Position 1 gives on a full recording, wraps to 0.
  if (grainStart >= recordLength) grainStart -= recordLength;
}
