#pragma once
// The library's tempo-locked stereo pitch delay: left and right times synced to note lengths or
// free, a two-tap windowed pitch shifter inside the feedback loop, an optional resonant filter
// on the line input, a limiter on the delayed signal, a rhythmic gate on the line input and a
// dry/wet mixer block. A time change fades the side's taps out, switches and fades back in.
// Also holds the time modes both synced buffer delays share (sync, sync with triplets and
// dotted, free).

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTDSPWindow.h"
#include "OTLib/dsp/OTDirectFilter.h"
#include "OTLib/dsp/OTDryWetMixer.h"
#include "OTLib/effects/OTEffect.h"

class OTSystemInfo;
class OTPowerSyncList;

namespace otlegacy {

// The synced modes of the two buffer delays: mode 0 picks from the 7 straight lengths, mode 1
// from the 21 with triplets and dotted ones, both ordered from the longest, at entry
// trunc((count - 1) * x + 0.5); the entry's length in samples, or its name. -1 (and no name)
// for any other mode.
long syncedSamples(unsigned int mode, const OTSystemInfo& info, float x);
const char* syncedName(unsigned int mode, float x);
// The time-mode options "Sync", "SyncTP", "Free".
void timeModeOptions(std::vector<std::string>& out);

// A control-rate ramp: the step toward the target is set at each tick and added per sample.
struct TickRamp {
  double target = 0.0, current = 0.0, step = 0.0;
  // (target - current) over one control period; a step too small to matter snaps to the target.
  void retarget(double reciprocalControlRate)
  {
    step = (target - current) * reciprocalControlRate;
    if (step > -1e-8 && step < 1e-8) {
      step = 0.0;
      current = target;
    }
  }
  void set(double v)
  {
    target = current = v;
    step = 0.0;
  }
};

// The wet copy of one control period per channel (16-byte aligned). Blocks longer than that run
// through the engine in pieces of its size.
struct WetPeriod {
  float* left = nullptr;
  float* right = nullptr;
  int size = 0;

  WetPeriod() = default;
  WetPeriod(const WetPeriod&) = delete;
  WetPeriod& operator=(const WetPeriod&) = delete;
  ~WetPeriod();
  // One period of the context's control rate; false when memory ran out.
  bool allocate(const OTSystemInfo& info);
  bool ready() const { return left != nullptr && right != nullptr; }

  template <typename Run>
  void inPieces(float* l, float* r, int n, Run run)
  {
    while (n > 0) {
      const int piece = n < size ? n : size;
      run(l, r, piece);
      l += piece;
      r += piece;
      n -= piece;
    }
  }
};

}  // namespace otlegacy

class OTPitchDelayPlexima : public OTEffect, public OTAligned {
 public:
  enum { kDelayLeft, kDelayRight, kFeedback, kPitch, kNumParams };
  enum { kLeftMode, kRightMode, kGateMode, kFilterOption };
  static constexpr int kFilterOptions = 19;

  OTPitchDelayPlexima(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTPitchDelayPlexima() override;

  void onBPMChange() override;
  void onSRATEChange() override { onBPMChange(); }
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void reset() override {}
  void clock() override;
  int prepare() override;
  void unprepare() override {}
  bool needsClock() const override { return false; }
  void setdrywet(float m) override { if (usableUnitValue(m)) mixer.setdrywet(m); }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Samples of a time value x (already inverted) in a time mode: "Free" (2) gives
  // trunc((1 - x) * samples per beat + 64), the synced modes their list entry, others 0.
  static int getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& info, float x);
  // The value text of the same; a static buffer overwritten by the next call.
  const char* getTextForSyncMode(unsigned int mode, float x);

  // The option table's cutoff and resonance for the stored option.
  float filterCutoff() const;
  float filterResonance() const;

  int leftMode = 0, rightMode = 0, filterOption = 0, gateMode = 0, filterMode = 0;
  OTDSPWindow window;
  OTDryWetMixer mixer;
  otlegacy::WetPeriod wet;
  OTArray<float> lineL, lineR;
  unsigned int length = 0, write = 0;
  otlegacy::TickRamp rampA, rampB, rampC;
  float dL = 1024.0f, dR = 1024.0f;
  float gateFade = 1.0f;
  int gateCounter = 0;
  double envL = 0.0, envR = 0.0;
  double attack = 0.0, release = 0.0;
  OTDirectFilter filter;
  double p1 = 1024.0, p2 = 0.0;

 private:
  void run(float* left, float* right, int n);
};
