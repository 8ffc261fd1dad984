/*
 * Connects an engine to two lists of its context, the memory manager's blocks and the tempo
 * listeners, and fills its name buffers. Either list may be absent; the call then does nothing and
 * counts as success. A list that cannot grow throws std::bad_alloc, which is caught here and
 * turned into a false result or a state of 1.
 */
#include "OTLib/legacy/OTLegacyFrame.h"

#include <cstring>
#include <new>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTSystemInfo.h"

namespace otlegacy {

bool registerBlock(OTMemoryManager* manager, void* block, std::size_t bytes)
{
    if (manager == nullptr || block == nullptr) return true;
    try {
        manager->addEntry(block, bytes);
    } catch (const std::bad_alloc&) {
        // The list lives outside this library and grows by its own allocator.
        return false;
    }
    return true;
}

void unregisterBlock(OTMemoryManager* manager, void* block)
{
    if (manager != nullptr && block != nullptr) manager->removeEntry(block);
}

void registerPair(OTEffect& fx, void* left, void* right, std::size_t bytes)
{
    const bool ok = registerBlock(fx.memManager, left, bytes);
    // The right block's call stands first, so it is registered even when the left one failed.
    if (!(registerBlock(fx.memManager, right, bytes) && ok)) fx.state = 1;
}

void unregisterPair(OTEffect& fx, void* left, void* right)
{
    unregisterBlock(fx.memManager, left);
    unregisterBlock(fx.memManager, right);
}

void addListener(OTEffect& fx)
{
    OTBPMChangeManager* list = fx.info->bpmChangeManager;
    if (list == nullptr) return;
    try {
        list->addClient(&fx);
    } catch (const std::bad_alloc&) {
        fx.state = 1;
    }
}

void removeListener(OTEffect& fx)
{
    OTBPMChangeManager* list = fx.info->bpmChangeManager;
    if (list != nullptr) list->removeClient(&fx);
}

void copyName(char* out, const char* text)
{
    // strncpy writes no terminator when the text has 31 characters or more, so the last byte is
    // set separately.
    std::strncpy(out, text, 31);
    out[31] = 0;
}

void setNames(OTEffect& fx, const char* name, const char* const* paramNames, unsigned int count)
{
    copyName(fx.name, name);
    for (unsigned int i = 0; i < count && i < fx.numParams; ++i) {
        if (fx.paramnames[i] != nullptr) copyName(fx.paramnames[i], paramNames[i]);
    }
}

}  // namespace otlegacy
