#pragma once
// The X-family choruses: the scaled input, through a one-pole treble emphasis, feeds short lines
// read at four taps whose delays swing around two bases by two sine LFOs in the ratio
// 4 : 3.236068. OTChorusX spreads the left input's taps to two outputs with a width control;
// OTChorusXStereo gives each channel its own tap pair; OTChorusYStereo reads four taps per channel
// and crosses half of them into the other channel by its "ster" control.

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"

class OTSystemInfo;
class OTPowerSyncList;

namespace otchorusx {

// Two sine LFOs with their rates, bases and excursions (samples).
struct LfoSet {
  float r1 = 0.0f, r2 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
  float phase1 = 0.0f, phase2 = 0.0f, l1 = 0.0f, l2 = 0.0f;

  void setRate(float v);
  void setDepth(float v, float spms);
  // One control tick: the four tap targets b1 + l1, b1 - l1, b2 + l2, b2 - l2.
  void tick(const OTSystemInfo& info, float* targets);
};

// Four tap delays ramped toward their targets.
struct alignas(16) Taps {
  float target[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float current[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float step[4] = {0.0f, 0.0f, 0.0f, 0.0f};

  void ramp(float r);
  void advance();
};

}  // namespace otchorusx

class OTChorusX : public OTEffect {
 public:
  enum { kF, kDepth, kSter, kNumParams };

  OTChorusX(int type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTChorusX() override;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) mixTarget = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float spms = 44.1f, g = 0.5773503f;
  OTArray<float> line;
  int length = 0, w = 0;
  float e = 0.0f;
  float mixTarget = 1.0f, mixCur = 0.0f, mixStep = 0.0f;
  float sterTarget = 1.0f, sterCur = 0.0f, sterStep = 0.0f;
  otchorusx::LfoSet lfo;
  otchorusx::Taps taps;
};

class OTChorusXStereo : public OTEffect, public OTAligned {
 public:
  enum { kF, kDepth, kNumParams };

  OTChorusXStereo(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTChorusXStereo() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) mixTarget = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float spms = 44.1f, g = 0.5773503f;
  OTArray<float> lines[4];
  int length = 0, w = 0;
  float eL = 0.0f, eR = 0.0f;
  float mixTarget = 1.0f, mixCur = 0.0f, mixStep = 0.0f;
  otchorusx::LfoSet lfo;
  otchorusx::Taps taps;
};

class OTChorusYStereo : public OTEffect, public OTAligned {
 public:
  enum { kF, kDepth, kSter, kNumParams };

  OTChorusYStereo(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTChorusYStereo() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void reset() override {}
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float m) override { if (usableUnitValue(m)) mixTarget = m; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  float spms = 44.1f, g = 0.5773503f;
  OTArray<float> lineL, lineR;
  int length = 0, wL = 0, wR = 0;
  float eL = 0.0f, eR = 0.0f;
  float mixTarget = 0.5198f, mixA = 0.0f, mixAStep = 0.0f, mixB = 0.0f, mixBStep = 0.0f;
  float sterTarget = 1.0f, sterCur = 0.0f, sterStep = 0.0f;
  otchorusx::LfoSet lfoL, lfoR;
  otchorusx::Taps tapsL, tapsR;
};
