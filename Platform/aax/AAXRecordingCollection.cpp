/*
 * Records a plug-in description as it is made. Descriptors are created and owned here, and each
 * gets a pointer to this object's log, so nested calls land in the same list in call order. An
 * effect is listed only if its descriptor came from this collection.
 */
#include "aax/AAXRecordingCollection.h"

AAX_IEffectDescriptor* AAXRecordingCollection::NewDescriptor()
{
    calls.push_back(refuse_ ? "collection: NewDescriptor (refused)" : "collection: NewDescriptor");
    if (refuse_)
        return nullptr;
    // Held by unique_ptr, so the returned address stays valid when the vector grows. The log
    // pointer passed on requires this collection to stay in place.
    made.push_back(std::make_unique<AAXRecordingEffectDescriptor>(&calls));
    return made.back().get();
}

AAX_Result AAXRecordingCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor)
{
    // Logged before the check, so refused additions appear in the log as well.
    calls.push_back(std::string("collection: AddEffect \"") + (effectID ? effectID : "") + "\"");
    for (const auto& own : made) {
        if (own.get() == descriptor) {
            effectList.emplace_back(effectID ? effectID : "", own.get());
            return AAX_SUCCESS;
        }
    }
    return AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAXRecordingCollection::SetManufacturerName(const char* name)
{
    calls.push_back(std::string("collection: SetManufacturerName \"") + (name ? name : "") + "\"");
    manufacturerName = name ? name : "";
    return AAX_SUCCESS;
}

AAX_Result AAXRecordingCollection::AddPackageName(const char* name)
{
    calls.push_back(std::string("collection: AddPackageName \"") + (name ? name : "") + "\"");
    packageNames.emplace_back(name ? name : "");
    return AAX_SUCCESS;
}
