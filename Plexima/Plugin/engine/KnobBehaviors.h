#pragma once
// The 20 knob behaviour curves. A slot knob value is first mapped through the knob threshold to
// a position k (0 at the threshold, 1 at full knob); each destination and modulator setting of
// the slot then adds one curve at k, scaled by its knob amount.

constexpr int kNumKnobBehaviors = 20;

// Position k of knob value v for threshold T: (v - T) * (1 / (1 - T)) in single precision.
float knobPosition(float v, float threshold);

// Fills values[0..19] with every curve at position k.
void computeKnobBehaviors(float k, float* values);

// Curve index at position x (used directly, no threshold); 0 for an index above 19.
float bigknobbehavior(unsigned int index, float x);
