#pragma once
// A control value smoothed across one control period: the owner sets a target, each control
// tick turns the remaining distance into a per-sample step, and the sample loop adds the step.
// Header-only, allocation-free and cheap enough for per-sample use on the audio thread.

#include <cmath>

template <typename T>
class OTValueRamp {
 public:
  // threshold: a step smaller in magnitude than this snaps the value to the target at once
  // (1e-8 for double ramps; owners that need 1e-7 or 1e-10 pass it here).
  explicit OTValueRamp(T threshold = static_cast<T>(1e-8), T initial = T(0))
      : target_(initial), value_(initial), step_(T(0)), threshold_(threshold) {}

  // The value to arrive at by the end of the next control period.
  void setTarget(T target) { target_ = target; }
  T getTarget() const { return target_; }

  // Jumps straight to the target (used when an owner switches on).
  void prepare() {
    value_ = target_;
    step_ = T(0);
  }

  // Jumps to a value and makes it the target too.
  void reset(T value) {
    target_ = value;
    prepare();
  }

  // Control tick: reciprocalPeriod is 1 / control period in samples, so the value arrives
  // after one period. A step too small to matter snaps to the target instead.
  void clock(T reciprocalPeriod) {
    step_ = (target_ - value_) * reciprocalPeriod;
    if (std::fabs(step_) < threshold_) {
      value_ = target_;
      step_ = T(0);
    }
  }

  // Per sample: adds the step once and returns the new value.
  T next() {
    value_ += step_;
    return value_;
  }

  T value() const { return value_; }
  T step() const { return step_; }
  bool isRamping() const { return step_ != T(0); }

  void setThreshold(T threshold) { threshold_ = threshold; }
  T getThreshold() const { return threshold_; }

 private:
  T target_;
  T value_;
  T step_;
  T threshold_;
};

using OTValueRampF = OTValueRamp<float>;
using OTValueRampD = OTValueRamp<double>;
