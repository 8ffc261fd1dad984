/*
 * Converts between a control position and a two-state value, snapping both ways so that a round
 * trip ends at exactly 0.0 or 1.0.
 */
#pragma once
// Two-state taper: normalised values from 0.5 up are true.

#include "aax/AAX_ITaperDelegate.h"

template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
    // 0.49 gives false and 0.5 gives true.
    T NormalizedToReal(double normalized) const override { return static_cast<T>(normalized >= 0.5); }
    double RealToNormalized(T real) const override { return real ? 1.0 : 0.0; }
    // Going through bool first turns a value such as 3 into 1.
    T ConstrainRealValue(T value) const override { return static_cast<T>(static_cast<bool>(value)); }
};
