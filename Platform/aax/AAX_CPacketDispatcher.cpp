/*
 * Keeps a list of registrations under one mutex and posts the dirty ones through the controller.
 * Both RegisterPacket forms end in add, SetDirty marks entries by identifier, and Dispatch fills a
 * packet per dirty entry and clears the mark once the post succeeds. Initialize has to supply a
 * controller before Dispatch can post.
 */
#include "aax/AAX_CPacketDispatcher.h"

#include "aax/AAX_CParameterManager.h"
#include "aax/AAX_IController.h"

void AAX_CPacketDispatcher::Initialize(AAX_IController* hostController, AAX_CParameterManager* manager)
{
    std::lock_guard<std::mutex> lock(mutex);
    controller = hostController;
    parameters = manager;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID identifier, AAX_CFieldIndex port, Handler handler)
{
    // An empty handler is refused here because Dispatch reads one as the request for the
    // parameter's own value.
    if (!handler)
        return AAX_ERROR_NULL_OBJECT;
    return add(identifier, port, std::move(handler));
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID identifier, AAX_CFieldIndex port)
{
    return add(identifier, port, Handler());
}

AAX_Result AAX_CPacketDispatcher::add(AAX_CParamID identifier, AAX_CFieldIndex port, Handler handler)
{
    if (!identifier)
        return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(mutex);
    for (Entry& entry : entries) {
        if (entry.port == port && entry.identifier == identifier) {
            entry.handler = std::move(handler);
            // A replaced handler may produce other bytes, so the entry is due for posting again.
            entry.dirty = true;
            return AAX_SUCCESS;
        }
    }
    entries.push_back(Entry{identifier, port, std::move(handler), true});
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID identifier, bool dirty)
{
    if (!identifier)
        return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(mutex);
    // No match is no error: an identifier without registrations still gives success.
    for (Entry& entry : entries)
        if (entry.identifier == identifier)
            entry.dirty = dirty;
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::Dispatch()
{
    // Held through handlers and posts, so a handler must not call this dispatcher again:
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(mutex);
    if (!controller)
        return AAX_ERROR_NULL_OBJECT;
    AAX_Result result = AAX_SUCCESS;
    for (Entry& entry : entries) {
        if (!entry.dirty)
            continue;
        AAX_CPacket packet(entry.port);
        AAX_Result filled = AAX_SUCCESS;
        if (entry.handler) {
            filled = entry.handler(packet);
        } else {
            AAX_IParameter* parameter = parameters ? parameters->GetParameterByID(entry.identifier.c_str()) : nullptr;
            if (!parameter)
                filled = AAX_ERROR_INVALID_PARAMETER_ID;
            else
                packet.SetDataSize(parameter->GetPacketValue(packet.GetRawData()));
        }
        if (filled != AAX_SUCCESS) {
            // The last failure is what the caller gets; the remaining entries are still tried.
            result = filled;
            continue;  // stays dirty for the next dispatch
        }
        const AAX_Result posted = controller->PostPacket(packet.GetID(), packet.GetRawData(), packet.GetDataSize());
        if (posted == AAX_SUCCESS)
            entry.dirty = false;
        else
            result = posted;
    }
    return result;
}
