/*
 * Threads claim slots by raising an atomic counter, fill them, then set a ready flag. The readers,
 * events and apply, go from the front and stop at the first slot not yet ready, so records come
 * out in the order of claiming. Slots are reused only after clear.
 */
#include "aax/AAXHostAutomation.h"

#include <algorithm>
#include <cstring>

#include "aax/AAX_CEffectParameters.h"

AAXHostAutomation::AAXHostAutomation() : slots(new Slot[kCapacity]) {}

AAX_Result AAXHostAutomation::TouchParameter(AAX_CParamID identifier)
{
    return record(Kind::Touch, identifier, 0.0);
}

AAX_Result AAXHostAutomation::ReleaseParameter(AAX_CParamID identifier)
{
    return record(Kind::Release, identifier, 0.0);
}

AAX_Result AAXHostAutomation::PostSetValueRequest(AAX_CParamID identifier, double normalizedValue)
{
    return record(Kind::Value, identifier, normalizedValue);
}

AAX_Result AAXHostAutomation::record(Kind kind, AAX_CParamID identifier, double value)
{
    if (!identifier)
        return AAX_ERROR_NULL_OBJECT;
    // The counter keeps rising past the capacity, so readers clamp it: after 8200 records it
    // stands at 8200, with 8 counted as lost.
    const uint32_t index = next.fetch_add(1);
    if (index >= kCapacity) {
        lost.fetch_add(1);
        return AAX_ERROR_FULL;
    }
    Slot& slot = slots[index];
    slot.kind = kind;
    std::strncpy(slot.identifier, identifier, sizeof(slot.identifier) - 1);
    slot.identifier[sizeof(slot.identifier) - 1] = 0;
    slot.value = value;
    // Pairs with the readers' acquire loads: whoever sees true also sees the fields written above.
    slot.ready.store(true, std::memory_order_release);
    return AAX_SUCCESS;
}

std::vector<AAXHostAutomation::Event> AAXHostAutomation::events() const
{
    std::vector<Event> out;
    const uint32_t n = std::min(next.load(), kCapacity);
    for (uint32_t i = 0; i < n && slots[i].ready.load(std::memory_order_acquire); ++i)
        out.push_back(Event{slots[i].kind, slots[i].identifier, slots[i].value});
    return out;
}

int AAXHostAutomation::apply(AAX_CEffectParameters& parameters)
{
    int count = 0;
    // Read once, so requests posted by the updates below wait for the next call.
    const uint32_t n = std::min(next.load(), kCapacity);
    while (applied < n && slots[applied].ready.load(std::memory_order_acquire)) {
        const Slot& slot = slots[applied++];
        if (slot.kind != Kind::Value)
            continue;
        parameters.UpdateParameterNormalizedValue(slot.identifier, slot.value, AAX_eUpdateSource_Automation);
        ++count;
    }
    return count;
}

void AAXHostAutomation::clear()
{
    // Flags drop before the counter restarts, or a newly claimed slot would pass for complete with
    // old contents.
    const uint32_t n = std::min(next.load(), kCapacity);
    for (uint32_t i = 0; i < n; ++i)
        slots[i].ready.store(false);
    next.store(0);
    lost.store(0);
    applied = 0;
}
