/*
 * Converts between normalised positions and real values along a straight line; both directions
 * clamp the real value with ConstrainRealValue.
 */
#pragma once
// Linear taper between a minimum and a maximum, with real values rounded to 1/Precision.

#include <cmath>

#include "aax/AAX_ITaperDelegate.h"

template <typename T, int32_t Precision = 1000>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CLinearTaperDelegate(T minimum = 0, T maximum = 1) : minimum(minimum), maximum(maximum) {}
    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T NormalizedToReal(double normalized) const override
    {
        const double real = static_cast<double>(minimum) + normalized * (static_cast<double>(maximum) - static_cast<double>(minimum));
        // Rounding comes before clamping, so a rounded step cannot end beyond a limit. With limits
        // 0 and 1 and Precision 1000, 0.12345 becomes 123.45, then 123, then 0.123.
        return ConstrainRealValue(round(real));
    }
    double RealToNormalized(T real) const override
    {
        const double range = static_cast<double>(maximum) - static_cast<double>(minimum);
        // Equal limits would divide by zero below; every real value then maps to 0.
        if (range == 0.0)
            return 0.0;
        return (static_cast<double>(ConstrainRealValue(real)) - static_cast<double>(minimum)) / range;
    }
    T ConstrainRealValue(T value) const override
    {
        if (!(value >= minimum))  // NaN lands on the minimum
            return minimum;
        return value > maximum ? maximum : value;
    }

private:
    static T round(double real)
    {
        // A Precision of zero or less turns rounding off; an integral T then truncates.
        if (Precision <= 0)
            return static_cast<T>(real);
        return static_cast<T>(std::round(real * Precision) / Precision);
    }
    T minimum;
    T maximum;
};
