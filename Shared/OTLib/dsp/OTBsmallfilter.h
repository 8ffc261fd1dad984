#pragma once
// Small double-precision state-variable filter (Chamberlin form) with a fixed damping and a
// low-pass or high-pass output. Owners write the frequency coefficient f themselves and run
// the inline per-sample step inside their own sample loops.

class OTSystemInfo;
class OTMemoryManager;

class OTBsmallfilter {
 public:
  // selector: 0 low-pass output, any other value high-pass; c: the damping is 1 - c.
  // Registers its four state words with the context's memory manager when there is one.
  OTBsmallfilter(int selector, float c, OTSystemInfo& info);
  ~OTBsmallfilter();

  OTBsmallfilter(const OTBsmallfilter&) = delete;
  OTBsmallfilter& operator=(const OTBsmallfilter&) = delete;

  // One sample through the filter; returns the selected output. The tiny constant added to
  // the input and band memory and taken from the low memory keeps them clear of denormals.
  double process(float x) {
    step(x, low, high, band, f, q);
    return *output;
  }

  // The same step on state an owner holds in locals across a block, so that a sample loop
  // need not store and reload the members every sample.
  static void step(float x, double& low, double& high, double& band, double f, double q) {
    constexpr double e = static_cast<double>(1e-10f);
    high = (static_cast<double>(x) + e) - low - q * band;
    band = band + e + f * high;
    low = low - e + f * band;
  }

  double low = 0.0;   // low-pass memory
  double high = 0.0;  // high-pass value of the last step
  double band = 0.0;  // band-pass memory
  double f = 0.0;     // frequency coefficient, written by the owner; 0 freezes low and band
  double spare = 0.0; // a state word the step does not use, cleared with the others
  double q;           // damping
  double* output;     // &low or &high
  OTSystemInfo* info;
  OTMemoryManager* memoryManager;
};
