/*
 * Keeps a character array with an owner flag; owned text is released with delete[], so it must
 * come from new[].
 */
#include "OTLib/base/OTString.h"

#include <new>

OTString::OTString() : text(nullptr), owns(true) {}

OTString::OTString(int n) : text(n > 0 ? new (std::nothrow) char[n] : nullptr), owns(true) {}

OTString::OTString(char* t) : text(t), owns(true) {}

OTString::OTString(char* t, bool o) : text(t), owns(o) {}

OTString::~OTString()
{
    if (owns)
        delete[] text;
    text = nullptr;
}

void OTString::assign(char* t, bool o)
{
    text = t;
    owns = o;
}
