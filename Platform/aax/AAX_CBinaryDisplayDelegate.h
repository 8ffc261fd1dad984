/*
 * Turns a two-state value into text by testing it as a condition and copying one of two strings
 * owned by the delegate.
 */
#pragma once
// Shows one text for false and another for true.

#include <string>

#include "aax/AAX_IDisplayDelegate.h"

template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    // The texts are copied, so the caller's strings need not outlive this; neither may be null.
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText) : falseText(falseText), trueText(trueText) {}
    // The caller owns the copy.
    AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
    bool ValueToString(T value, std::string* text) const override
    {
        if (!text)
            return false;
        *text = value ? trueText : falseText;
        return true;
    }

private:
    std::string falseText;
    std::string trueText;
};
