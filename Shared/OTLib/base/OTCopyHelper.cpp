/*
 * Keeps table clones in one vector that plain and dimensional copies share. Both copy calls go
 * through replace, which drops the first held clone whose chosen key matches the source's and
 * appends a fresh one. The finders scan that vector from the front and return pointers it still
 * owns, so a later copy of the same group or the destructor ends their life.
 */
#include "OTLib/base/OTCopyHelper.h"

#include "OTLib/base/OTInitInterface.h"

OTCopyHelper::~OTCopyHelper()
{
    for (OTInitInterface* clone : clones)
        delete clone;
    clones.clear();
}

void OTCopyHelper::doCopy(OTInitInterface* source, unsigned long first, unsigned long end)
{
    replace(source, first, end, false);
}

void OTCopyHelper::doDimensionalCopy(OTInitInterface* source, unsigned long first, unsigned long end)
{
    replace(source, first, end, true);
}

void OTCopyHelper::replace(OTInitInterface* source, unsigned long first, unsigned long end, bool dimensional)
{
    if (source == nullptr)
        return;
    const std::int64_t group = dimensional ? source->dimensionalCopyGroup : source->copyGroup;
    for (auto it = clones.begin(); it != clones.end(); ++it)
    {
        const std::int64_t held = dimensional ? (*it)->dimensionalCopyGroup : (*it)->copyGroup;
        if (held == group)
        {
            delete *it;
            clones.erase(it);
            // The erase has invalidated the iterator, so the loop has to stop here.
            break;
        }
    }
    OTInitInterface* clone = source->createClone();
    // The previous clone is already deleted, so a source that yields no clone leaves its group
    // without one.
    if (clone == nullptr)
        return;
    clone->copyRangeStart = first;
    clone->copyRangeEnd = end;
    clones.push_back(clone);
}

OTInitInterface* OTCopyHelper::find(std::int64_t group) const
{
    for (OTInitInterface* clone : clones)
        if (clone->copyGroup == group)
            return clone;
    return nullptr;
}

OTInitInterface* OTCopyHelper::findDimensional(std::int64_t group) const
{
    for (OTInitInterface* clone : clones)
        if (clone->dimensionalCopyGroup == group)
            return clone;
    return nullptr;
}
