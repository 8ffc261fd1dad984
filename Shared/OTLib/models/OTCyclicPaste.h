#pragma once
// The paste rule the library's table models share: a destination range (the whole row when
// its ends are equal) takes a clipboard clone's copied range, repeated cyclically. Both ranges
// are kept within the rows they index, so a clone of another shape never reads past its data.

struct OTCyclicPaste
{
    // first, end: the destination range asked for; count: the destination's length.
    // sourceStart, sourceEnd: the clone's copy range; sourceCount: the clone's length.
    OTCyclicPaste(unsigned long first, unsigned long end, unsigned long count, unsigned long sourceStart,
                  unsigned long sourceEnd, unsigned long sourceCount)
    {
        if (first == end)
        {
            first = 0;
            end = count;
        }
        if (sourceStart == sourceEnd)
        {
            sourceStart = 0;
            sourceEnd = count;
        }
        this->first = first;
        this->end = end < count ? end : count;
        start = sourceStart;
        stop = sourceEnd < sourceCount ? sourceEnd : sourceCount;
    }

    bool empty() const { return end <= first || stop <= start; }

    // Calls copy(destination, source) for every destination index in order.
    template <typename Copy>
    void run(Copy copy) const
    {
        if (empty())
            return;
        unsigned long j = start;
        for (unsigned long x = first; x < end; ++x)
        {
            copy(x, j);
            if (++j >= stop)
                j = start;
        }
    }

    unsigned long first;
    unsigned long end;
    unsigned long start;
    unsigned long stop;
};
