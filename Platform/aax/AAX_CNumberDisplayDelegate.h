/*
 * Formats a value as fixed-point text that replaces the caller's string; a null string is refused
 * with false.
 */
#pragma once
// Shows a number with Precision decimals and SpaceAfter blanks behind it.

#include <cstdio>
#include <string>

#include "aax/AAX_IDisplayDelegate.h"

template <typename T, unsigned int Precision = 2, unsigned int SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
    bool ValueToString(T value, std::string* text) const override
    {
        if (!text)
            return false;
        char buffer[64];
        // With Precision 2 and SpaceAfter 1, 0.5 becomes "0.50" and then "0.50 "; snprintf cuts
        // text beyond 63 characters.
        std::snprintf(buffer, sizeof(buffer), "%.*f", static_cast<int>(Precision), static_cast<double>(value));
        *text = buffer;
        text->append(SpaceAfter, ' ');
        return true;
    }
};
