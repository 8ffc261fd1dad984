/*
 * Records one effect: its components, factories, categories, names and properties. Components and
 * maps are created here first and must then be handed back, and only objects made by this
 * descriptor are accepted. Creating a component therefore does not list it; AddComponent does. The
 * searches by plug-in id run over the listed components only.
 */
#include "aax/AAXRecordingEffectDescriptor.h"

AAX_IComponentDescriptor* AAXRecordingEffectDescriptor::NewComponentDescriptor()
{
    note("NewComponentDescriptor");
    // The component shares this effect's log, so its lines appear between the effect's own in call
    // order.
    made.push_back(std::make_unique<AAXRecordingComponentDescriptor>(log));
    return made.back().get();
}

AAX_Result AAXRecordingEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component)
{
    // Compared by address, so null and descriptors made elsewhere fall through to the refusal.
    // Adding the same component twice lists it twice.
    for (const auto& own : made) {
        if (own.get() == component) {
            // The logged number is the size before the append, hence the component's index: the
            // first one is 0.
            note("AddComponent " + std::to_string(added.size()));
            added.push_back(own.get());
            return AAX_SUCCESS;
        }
    }
    note("AddComponent of a foreign descriptor, refused");
    return AAX_ERROR_NULL_OBJECT;
}

AAX_IPropertyMap* AAXRecordingEffectDescriptor::NewPropertyMap()
{
    note("NewPropertyMap");
    maps.push_back(std::make_unique<AAXRecordingPropertyMap>(log, "effect: "));
    return maps.back().get();
}

AAX_Result AAXRecordingEffectDescriptor::AddProcPtr(AAX_CreateEffectParametersProc factory, int32_t procID)
{
    note("AddProcPtr parameters factory, id " + std::to_string(procID));
    // The overload already fixes the factory type, but the id must agree with it. A refused call
    // is logged and leaves the earlier factory in place.
    if (procID != kAAX_ProcPtrID_Create_EffectParameters || !factory)
        return AAX_ERROR_NULL_OBJECT;
    parameters = factory;
    return AAX_SUCCESS;
}

AAX_Result AAXRecordingEffectDescriptor::AddProcPtr(AAX_CreateEffectGUIProc factory, int32_t procID)
{
    note("AddProcPtr view factory, id " + std::to_string(procID));
    // The same pairing of id and type applies to the view factory.
    if (procID != kAAX_ProcPtrID_Create_EffectGUI || !factory)
        return AAX_ERROR_NULL_OBJECT;
    view = factory;
    return AAX_SUCCESS;
}

AAX_Result AAXRecordingEffectDescriptor::AddCategory(uint32_t category)
{
    // Logged in the readable form but stored as the raw number. Repeated calls accumulate instead
    // of replacing.
    note("AddCategory " + AAXPropertyText(static_cast<AAX_CPropertyValue>(category)));
    categoryList.push_back(category);
    return AAX_SUCCESS;
}

AAX_Result AAXRecordingEffectDescriptor::AddName(const char* name)
{
    note(std::string("AddName \"") + (name ? name : "") + "\"");
    // Each call adds another name, so an effect can carry several; a null name still takes an
    // entry.
    nameList.emplace_back(name ? name : "");
    return AAX_SUCCESS;
}

AAX_Result AAXRecordingEffectDescriptor::SetProperties(AAX_IPropertyMap* properties)
{
    note("SetProperties");
    // Only a map made by this effect's NewPropertyMap can match; a component's map is not in this
    // list.
    for (const auto& map : maps)
        if (map.get() == properties)
            effectProperties = map.get();
    return effectProperties ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

const AAXRecordingComponentDescriptor* AAXRecordingEffectDescriptor::componentWithPlugInID(AAX_CPropertyValue id) const
{
    // Each component is judged by the first procedure's map alone. If several components share an
    // id, the one added first is returned.
    for (const AAXRecordingComponentDescriptor* component : added) {
        AAX_CPropertyValue value = 0;
        // The lookup must succeed before the value counts; otherwise the initial 0 would match a
        // search for id 0.
        if (component->procedureProperty(AAX_eProperty_PlugInID_Native, &value) && value == id)
            return component;
    }
    return nullptr;
}
