#pragma once
// Interface of the library's editable tables: initialise, copy, paste, randomise and shift a
// range of steps, with the clipboard keys (copy groups) the clipboards match clones by.

#include <cstdint>

class OTInitInterface
{
public:
    virtual ~OTInitInterface() = default;
    virtual void doFullInit() {}
    virtual void doDimensionalInit() {}
    virtual void doDimensionalCopy(unsigned long first, unsigned long end) {}
    virtual void doDimensionalPaste(unsigned long first, unsigned long end) {}
    virtual void doDimensionalRandomize() {}
    virtual void doDimensionalLeftShift(unsigned long first, unsigned long end) {}
    virtual void doDimensionalRightShift(unsigned long first, unsigned long end) {}
    virtual void doDimensionalMutate() {}
    virtual void doDimensionalMorphReset() {}
    virtual void setInitLayer(unsigned long layer) { initLayer = layer; }
    // A new copy of the table for a clipboard (owned by the caller); null when not copyable.
    virtual OTInitInterface* createClone() { return nullptr; }

    std::uint64_t initLayer = 0;         // the layer an initialisation applies to
    std::int64_t copyGroup = -1;         // whole-table clipboard key; -1 takes no part
    std::int64_t dimensionalCopyGroup = -1;  // dimensional clipboard key; -1 none
    std::uint64_t copyRangeStart = 0;    // step range a clipboard clone was copied from
    std::uint64_t copyRangeEnd = 0;
};
