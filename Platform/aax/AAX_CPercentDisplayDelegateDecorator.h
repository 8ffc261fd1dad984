/*
 * Multiplies the value by 100, lets its own clone of another display write the text and appends
 * the sign.
 */
#pragma once
// Decorates another display: the value times 100 shown by it, followed by "%".

#include <memory>
#include <string>

#include "aax/AAX_IDisplayDelegate.h"

template <typename T>
class AAX_CPercentDisplayDelegateDecorator : public AAX_IDisplayDelegate<T> {
public:
    explicit AAX_CPercentDisplayDelegateDecorator(const AAX_IDisplayDelegate<T>& inner) : inner(inner.Clone()) {}
    // A unique_ptr cannot be copied, so a copy clones the inner display; Clone relies on this.
    AAX_CPercentDisplayDelegateDecorator(const AAX_CPercentDisplayDelegateDecorator& other) : inner(other.inner->Clone()) {}
    AAX_CPercentDisplayDelegateDecorator* Clone() const override { return new AAX_CPercentDisplayDelegateDecorator(*this); }
    bool ValueToString(T value, std::string* text) const override
    {
        // With an inner display of two decimals, 0.5 gives "50.00", then "50.00%".
        if (!text || !inner->ValueToString(static_cast<T>(value * 100), text))
            return false;
        text->append("%");
        return true;
    }

private:
    std::unique_ptr<AAX_IDisplayDelegate<T>> inner;
};
