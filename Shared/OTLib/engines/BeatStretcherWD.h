#pragma once
// The Granulizer (effect type 4): records up to eight beats of the input when switched on and
// plays it back as a stream of overlapping windowed grains launched at a fixed distance, each
// forwards, backwards or alternately, at half to twice the recorded speed, from a grain start
// that wanders through the recording (Amount) or sits where the user puts it (Position).
// Ten grain readers take the grains in turn. The Reactor embeds one.

#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/base/OTArray.h"
#include "OTLib/dsp/OTGrainReadWD.h"
#include "OTLib/effects/OTEffect.h"

class OTBeatStretcherWD : public OTEffect {
 public:
  enum Param : unsigned int { kAmount = 0, kGrainsize, kDistance, kPitch, kNumParams };
  enum Attribute : int { kAttrPositionMode = 0, kAttrWindow = 1, kAttrDirection = 2 };
  enum Window : int { kTriangle = 0, kHann, kSine, kLinear, kTukey, kNumWindowOptions };
  enum Direction : int { kForward = 0, kBackward, kPingPong, kNumDirections };
  static constexpr int kNumReaders = 10;

  OTBeatStretcherWD(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTBeatStretcherWD() override;

  void onBPMChange() override;
  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // index 0..3, value 0..1 (see Param); other indices are ignored.
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void reset() override;
  int prepare() override;
  bool needsClock() const override { return false; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Zeroes both recordings over their used size.
  void nullbuffer();
  // The same as prepare.
  int internalprepare();

  // Engine state, read by the Reactor and by tests.
  OTGrainReadWD readers[kNumReaders];
  int windowOption = kTriangle;
  OTArray<float> recordL;      // the recording, record length + margin samples in use
  OTArray<float> recordR;
  OTArray<float> workL;        // one control period, for the second and later grains
  OTArray<float> workR;
  int32_t countdown = 0;       // samples until the next launch
  int nextReader = 0;          // reader the next launch tries
  double rate = 1.0;           // Pitch as a rate, 0.5 .. 2
  double grainStart = 0.0;     // grain start position in samples of the recording
  double distance = 0.0;       // samples between launches
  double amount = 1.0;         // parameter 0
  uint32_t grainSize = 0;      // samples
  int32_t margin = 0;          // 125 ms of samples past the record length
  int32_t recordLength = 0;    // eight beats of samples
  int32_t writeIndex = 0;      // next recording index
  bool recording = false;
  float lastPositionValue = 0.0f;  // parameter 0 as last applied in Position mode
  int direction = kForward;
  uint8_t pingPong = 0;
  uint8_t positionMode = 0;

 private:
  void pointReaders();
  void applyWindow(int option);
  void launch(int n);
  void renderExtra(OTGrainReadWD& reader, float* left, float* right, int n);
};
