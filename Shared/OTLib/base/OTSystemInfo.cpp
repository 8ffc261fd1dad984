/*
 * Holds the timing context and keeps its derived constants in step with tempo, sample rate and
 * control rate. The constructor allocates the buffers, fills both pitch tables and then computes
 * both groups of constants from the default rates. Later a tempo change reruns only the tempo
 * group, while an accepted sample rate reruns both. The pitch tables depend on none of these and
 * are built once.
 */
#include "OTLib/base/OTSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>

#include "OTLib/base/OTAligned.h"

std::atomic<int> instanceCount{0};

namespace {

float* zeroedFloats(int n, bool aligned)
{
  // A block size of zero or less still asks for one float.
  unsigned long count = n > 0 ? static_cast<unsigned long>(n) : 1;
  float* block = aligned ? OTAlocAlignedOTFloat(count) : new (std::nothrow) float[count];
  if (block != nullptr)
    for (unsigned long i = 0; i < count; ++i) block[i] = 0.0f;
  return block;
}

}  // namespace

OTSystemInfo::OTSystemInfo(int blockSizeIn, OTMemoryManager* memoryManagerIn,
                           OTBPMChangeManager* listeners, OTUndoManager* undoManagerIn)
    : creationTime(static_cast<std::int32_t>(std::time(nullptr))),
      blockSize(static_cast<float>(blockSizeIn)),
      scratch(zeroedFloats(blockSizeIn, false)),
      memoryManager(memoryManagerIn),
      bpmChangeManager(listeners),
      undoManager(undoManagerIn),
      instanceNumber(instanceCount.fetch_add(1))
{
  for (float*& buffer : alignedScratch) buffer = zeroedFloats(blockSizeIn, true);
  buildTables();
  computeRateConstants();
  computeTempoConstants();
}

OTSystemInfo::~OTSystemInfo()
{
  delete[] scratch;
  // Aligned blocks go back through their own function, the plain one through delete[]; the
  // managers and listed models are not owned and stay untouched.
  for (float* buffer : alignedScratch) OTDeAlocAligned(buffer);
}

void OTSystemInfo::setCRate(int samples)
{
  if (samples <= 0) return;  // a tick of no samples has no rate
  // Must be stored before recomputing, since both groups of constants read controlRate.
  controlRateI = samples;
  controlRate = static_cast<float>(samples);
  controlPeriod = 1.0f / static_cast<float>(samples);
  if (sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate) computeRateConstants();
  computeTempoConstants();
}

float OTSystemInfo::noteFrequencyAt(float x) const
{
  if (!(x >= 0.0f)) return noteFrequencies[0].value;
  if (x >= static_cast<float>(kNumNotes - 1)) return noteFrequencies[kNumNotes - 1].value;
  int i = static_cast<int>(x);
  // Straight line between two entries: 105.5 gives 440 + 0.5 * 26.16, about 453.1 Hz.
  return noteFrequencies[i].value + (x - static_cast<float>(i)) * noteFrequencies[i].step;
}

float OTSystemInfo::semitoneRatioAt(float x) const
{
  if (!(x >= 0.0f)) return semitoneRatios[0].value;
  if (x >= static_cast<float>(kNumSemitones - 1)) return semitoneRatios[kNumSemitones - 1].value;
  int i = static_cast<int>(x);
  return semitoneRatios[i].value + (x - static_cast<float>(i)) * semitoneRatios[i].step;
}

void OTSystemInfo::computeRateConstants()
{
  sampleRateI = static_cast<int>(sampleRate);
  const float r = 1.0f / sampleRate;
  invSampleRate = r;
  twoInvSampleRate = 2.0f * r;
  twoPiInvSampleRate = 6.2831855f * r;
  piInvSampleRate = 3.1415927f * r;
  tableStep = r * 1024.0f;
  controlFraction = controlRate * r;
  rateRatio = sampleRate * 2.2675737e-5f;
}

void OTSystemInfo::computeTempoConstants()
{
  samplesPerMs = static_cast<float>(sampleRate * 0.001);
  controlTicksPerMs = static_cast<float>(sampleRate / controlRate * 0.001);
  // At 44100 Hz, 120 beats per minute and 200 samples per tick, a beat is 44100 / 2 = 22050
  // samples or 110.25 ticks. The tempo is a divisor and must not be 0.
  samplesPerBeatD = static_cast<double>(sampleRate) / (tempo * (1.0 / 60.0));
  samplesPerBeat = static_cast<float>(samplesPerBeatD);
  controlTicksPerBeatD = samplesPerBeatD / static_cast<double>(controlRate);
  controlTicksPerBeat = samplesPerBeat / controlRate;
  tableStepExact = 1024.0f / sampleRate;
  samplesPerRadian = static_cast<float>(static_cast<double>(sampleRate) * 0.15915494309644432);
}

void OTSystemInfo::buildTables()
{
  // Notes in groups of four semitones: a major third up per group keeps the error of the
  // single-precision products from piling up over sixteen octaves.
  static constexpr float kRatios[4] = {1.0f, 1.0594631f, 1.1224622f, 1.1892073f};
  // Differences between neighbouring ratios; the last one leads to the first note of the next
  // group, 1.2599213 - 1.1892073.
  static constexpr float kSteps[4] = {0.059463143f, 0.06299901f, 0.066745125f, 0.070714004f};
  float base = 1.021975f;  // note -36
  for (int k = 0; k <= 48; ++k) {
    for (int j = 0; j < 4; ++j) {
      int n = 4 * k + j;
      // The last group starts at 192 and the table ends at 193, so only two of its four notes are
      // written.
      if (n >= kNumNotes) break;
      noteFrequencies[n] = {base * kRatios[j], base * kSteps[j]};
    }
    base *= 1.2599213f;
  }

  for (int i = 0; i < kNumSemitones; ++i) {
    double v = i >= kSemitoneZero ? std::pow(1.0594630943592953, i - kSemitoneZero)
                                  : std::pow(0.9438743126816934, kSemitoneZero - i);
    semitoneRatios[i].value = static_cast<float>(v);
  }
  // A slope needs both neighbouring values, so this waits until the whole table is filled.
  for (int i = 0; i < kNumSemitones - 1; ++i)
    semitoneRatios[i].step = semitoneRatios[i + 1].value - semitoneRatios[i].value;
  semitoneRatios[kNumSemitones - 1].step = 0.0f;
}

void OTSystemInfo::addInitInterface(OTInitInterface* model)
{
  initInterfaceList.push_back(model);
}

void OTSystemInfo::removeInitInterface(OTInitInterface* model)
{
  // A model entered twice stays listed once after this; an unknown one is ignored.
  const auto it = std::find(initInterfaceList.begin(), initInterfaceList.end(), model);
  if (it != initInterfaceList.end()) initInterfaceList.erase(it);
}
