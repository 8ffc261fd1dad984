#pragma once
// A clipboard of table clones: one clone per copy group, replaced by the next copy of the same
// group. Owns its clones. Used from the editor's thread only.

#include <cstdint>
#include <vector>

class OTInitInterface;

class OTCopyHelper
{
public:
    // Constant-initialised, so a static clipboard is ready before any initialiser runs.
    constexpr OTCopyHelper() = default;
    virtual ~OTCopyHelper();
    OTCopyHelper(const OTCopyHelper&) = delete;
    OTCopyHelper& operator=(const OTCopyHelper&) = delete;

    // Replaces the clone of the source's copy group by a new clone of the source holding the
    // step range first .. end.
    void doCopy(OTInitInterface* source, unsigned long first, unsigned long end);
    // The same, keyed by the dimensional copy group.
    void doDimensionalCopy(OTInitInterface* source, unsigned long first, unsigned long end);

    // The held clone of a copy group (dimensional: of a dimensional copy group); null if none.
    OTInitInterface* find(std::int64_t group) const;
    OTInitInterface* findDimensional(std::int64_t group) const;

    std::vector<OTInitInterface*> clones;

private:
    void replace(OTInitInterface* source, unsigned long first, unsigned long end, bool dimensional);
};
