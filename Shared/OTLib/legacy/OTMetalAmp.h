#pragma once
// OTMetalAmp: a high-gain amp model on the left input: drive, a fixed low cut, a mid bell, a
// treble shelf, a power-law soft clipper, a presence dip, a low bell, a level that makes up for
// drive and low band, and a 4.5 kHz output low-pass. Both outputs carry the mono result; the
// dry/wet setting is ignored, and the output is silent until the first control tick.

#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTAmpSections.h"

class OTMetalAmp : public OTEffect {
 public:
  enum Param { kDrive = 0, kLow = 1, kMid = 2, kTreble = 3, kNumParams = 4 };

  OTMetalAmp(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTMetalAmp() override = default;

  void onSRATEChange() override;
  void blockprocess(float* left, float* right, int n) override;
  void setParameter(unsigned int index, float value) override;
  void clock() override;
  bool needsClock() const override { return true; }
  void setdrywet(float) override {}
  void getParameterValueString(unsigned int index, float value, char* out) override;

  // The clipper: approaches +-1 for large inputs.
  static double clip(double s) { return s / std::pow(1.0 + std::pow(std::fabs(s), 2.5), 0.4); }

  float drive = 0.0f, driveInc = 0.0f, driveTarget = 0.0f;
  float outGain = 0.0f, outInc = 0.0f, outTarget = 0.0f;
  otlegacy::Bilinear lowCut, treble, outLow;
  otlegacy::Bell mid, presence, low;
  float shelf = 0.0f;        // A_T^2 - 1
  float piOverRate = 0.0f;   // for the treble corner
  float levelA = 0.0f, levelB = 0.0f;
  float trebleCorner = 0.0f;  // Hz, before the limit to the rate

 private:
  void setTrebleCorner();
};
