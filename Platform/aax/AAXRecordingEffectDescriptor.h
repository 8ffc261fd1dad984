/*
 * Lets a description be written through the interface and read back through const accessors.
 * Creation and registration are separate steps: the New methods hand out objects owned here, and
 * AddComponent and SetProperties then select among them. Everything the accessors return is tied
 * to this object's lifetime. All steps report to one optional log that is passed on to the
 * children.
 */
#pragma once
// Host side of a description: an effect descriptor that records its components, factories,
// category, name and properties.

#include <memory>
#include <string>
#include <vector>

#include "aax/AAXRecordingComponentDescriptor.h"
#include "aax/AAXRecordingPropertyMap.h"
#include "aax/AAX_IEffectDescriptor.h"

class AAXRecordingEffectDescriptor : public AAX_IEffectDescriptor {
public:
    // The log is borrowed and must outlive this object; null switches logging off here and in the
    // children.
    explicit AAXRecordingEffectDescriptor(std::vector<std::string>* log = nullptr) : log(log) {}

    // The result belongs to this descriptor and must not be deleted by the caller.
    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddProcPtr(AAX_CreateEffectParametersProc factory, int32_t procID) override;
    AAX_Result AddProcPtr(AAX_CreateEffectGUIProc factory, int32_t procID) override;
    AAX_Result AddCategory(uint32_t category) override;
    AAX_Result AddName(const char* name) override;
    AAX_Result SetProperties(AAX_IPropertyMap* properties) override;

    // The components in the order added.
    const std::vector<const AAXRecordingComponentDescriptor*>& components() const { return added; }
    // The component whose procedure has that native plug-in id; null when none.
    const AAXRecordingComponentDescriptor* componentWithPlugInID(AAX_CPropertyValue id) const;
    // Null until a matching AddProcPtr call has succeeded; a later successful call replaces the
    // factory.
    AAX_CreateEffectParametersProc parametersFactory() const { return parameters; }
    AAX_CreateEffectGUIProc viewFactory() const { return view; }
    const std::vector<uint32_t>& categories() const { return categoryList; }
    const std::vector<std::string>& names() const { return nameList; }
    // Null until SetProperties has been given a map made here.
    const AAXRecordingPropertyMap* properties() const { return effectProperties; }

private:
    void note(const std::string& line)
    {
        if (log)
            log->push_back("effect: " + line);
    }
    // Every component created, listed or not. Owning through pointers keeps addresses stable while
    // the vector grows.
    std::vector<std::unique_ptr<AAXRecordingComponentDescriptor>> made;
    // Non-owning pointers into made, in the order of registration.
    std::vector<const AAXRecordingComponentDescriptor*> added;
    std::vector<std::unique_ptr<AAXRecordingPropertyMap>> maps;
    AAX_CreateEffectParametersProc parameters = nullptr;
    AAX_CreateEffectGUIProc view = nullptr;
    std::vector<uint32_t> categoryList;
    std::vector<std::string> nameList;
    // Points into maps, so it needs no release of its own.
    const AAXRecordingPropertyMap* effectProperties = nullptr;
    std::vector<std::string>* log;
};
