#pragma once
// A twelve-value scale description; the library builds one major scale, s_durScale, at load.

class OTScaleBase
{
public:
    constexpr OTScaleBase(unsigned int v0, unsigned int v1, unsigned int v2, unsigned int v3,
                          unsigned int v4, unsigned int v5, unsigned int v6, unsigned int v7,
                          unsigned int v8, unsigned int v9, unsigned int v10, unsigned int v11)
        : values{v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11}
    {
        // Each derived entry takes the first smallest given value; the note count grows by
        // the number of nonzero values for every entry.
        unsigned int smallest = values[0];
        unsigned int nonzero = 0;
        for (unsigned int v : values)
        {
            if (v < smallest)
                smallest = v;
            if (v != 0)
                ++nonzero;
        }
        for (unsigned int& d : derived)
        {
            d = smallest;
            noteCount += nonzero;
        }
    }

    unsigned int getValue(int i) const { return i >= 0 && i < 12 ? values[i] : 0; }
    unsigned int getDerived(int i) const { return i >= 0 && i < 12 ? derived[i] : 0; }
    unsigned int getNoteCount() const { return noteCount; }

private:
    unsigned int values[12];
    unsigned int noteCount = 1;
    unsigned int derived[12] = {};
};

extern OTScaleBase s_durScale;
