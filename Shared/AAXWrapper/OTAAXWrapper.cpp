/*
 * Describes the plug-in to an AAX host and gives it the audio callback. Control runs downwards:
 * the collection entry point fills one effect descriptor, which takes a mono and a stereo
 * algorithm component plus the factories for parameters and view. The component step ties a stem
 * format to an instance of the process template. At run time the host calls that instance with a
 * list of contexts, and the audio work is handed to OTAAXWrapperParameters::processContext.
 */
#include "AAXWrapper/OTAAXWrapper.h"

#include "aax/AAX_ICollection.h"
#include "aax/AAX_IComponentDescriptor.h"
#include "aax/AAX_IEffectDescriptor.h"
#include "aax/AAX_IPropertyMap.h"

// The results of the single description calls are not looked at: a host that refuses one part
// still gets the rest.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    // A null collection yields a null descriptor, so the single check below covers both cases.
    AAX_IEffectDescriptor* descriptor = collection ? collection->NewDescriptor() : nullptr;
    if (!descriptor)
        return AAX_ERROR_NULL_OBJECT;
    // The descriptor is filled before it is added to the collection under the effect's ID.
    GetPlugInDescription(*descriptor);
    collection->AddEffect(kOTAAXEffectID, descriptor);
    collection->SetManufacturerName(kOTAAXManufacturerName);
    collection->AddPackageName(kOTAAXPackageName);
    return AAX_SUCCESS;
}

AAX_Result GetPlugInDescription(AAX_IEffectDescriptor& descriptor)
{
    // One effect carries both widths. If the host makes no descriptor for one format, that format
    // is skipped and the other is still offered.
    for (AAX_EStemFormat format : {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo}) {
        AAX_IComponentDescriptor* component = descriptor.NewComponentDescriptor();
        if (!component)
            continue;
        DescribeAlgComponent(format, *component);
        descriptor.AddComponent(component);
    }
    AAX_IPropertyMap* properties = descriptor.NewPropertyMap();
    if (properties) {
        properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(kOTAAXManufacturerID));
        properties->AddProperty(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(kOTAAXProductID));
        properties->AddProperty(AAX_eProperty_60, 1);
        properties->AddProperty(AAX_eProperty_151, 0);
    }
    descriptor.AddProcPtr(&OTAAXWrapperParameters::Create, kAAX_ProcPtrID_Create_EffectParameters);
    descriptor.AddProcPtr(&OTAAXWrapperParameters::OTAAXWrapperCustomView::Create, kAAX_ProcPtrID_Create_EffectGUI);
    descriptor.AddCategory(AAX_ePlugInCategory_Effect);
    descriptor.AddName(kOTAAXEffectName);
    descriptor.SetProperties(properties);
    return AAX_SUCCESS;
}

void DescribeAlgComponent(AAX_EStemFormat stemFormat, AAX_IComponentDescriptor& component)
{
    AAX_IPropertyMap* properties = component.NewPropertyMap();
    // The process function reads the host's context block as an OTAAXWrapper_Alg_Context, so these
    // field indexes must agree with the layout of that struct.
    component.AddAudioIn(kOTFieldAudioIn);
    component.AddAudioOut(kOTFieldAudioOut);
    component.AddAudioBufferLength(kOTFieldBufferLength);
    // The second argument is the packet size in bytes: 4 for the bypass value, 8 for the adapter
    // value. Data posted to these ports must have the same size.
    component.AddDataInPort(kOTFieldBypass, 4, AAX_eDataInPortType_Buffered);
    component.AddDataInPort(kOTFieldAdapter, 8, AAX_eDataInPortType_Buffered);
    // The last argument is a channel mask: 0x1 sets only bit 0, for channel 1, while 0xFFFF on the
    // output covers all 16 channels.
    component.AddMIDINode(kOTFieldMidiIn, AAX_eMIDINodeType_LocalInput, kOTAAXEffectName, 0x1);
    component.AddMIDINode(kOTFieldMidiOut, AAX_eMIDINodeType_LocalOutput, kOTAAXEffectName, 0xFFFF);
    if (properties)
        properties->AddProperty(AAX_eProperty_60, 1);

    AAX_CProcessProc procedure = nullptr;
    if (stemFormat == AAX_eStemFormat_Mono) {
        if (properties) {
            properties->AddProperty(AAX_eProperty_InputStemFormat, AAX_eStemFormat_Mono);
            properties->AddProperty(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Mono);
            properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(kOTAAXMonoPlugInID));
        }
        procedure = &OTAAXWrapper_ProcessFunction<1, 1>;
    } else if (stemFormat == AAX_eStemFormat_Stereo) {
        if (properties) {
            properties->AddProperty(AAX_eProperty_InputStemFormat, AAX_eStemFormat_Stereo);
            properties->AddProperty(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Stereo);
            properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(kOTAAXStereoPlugInID));
        }
        procedure = &OTAAXWrapper_ProcessFunction<2, 2>;
    } else {
        // Any other format leaves without a process procedure being registered.
        return;
    }
    component.AddProcessProc_Native(procedure, properties, nullptr, nullptr, nullptr);
}

template <int Inputs, int Outputs>
void OTAAXWrapper_ProcessFunction(void* const instancesBegin[], const void* instancesEnd)
{
    static_assert(Inputs == Outputs && (Inputs == 1 || Inputs == 2));
    if (!instancesBegin)
        return;
    // The end pointer is one past the last entry: with three instances the loop runs three times,
    // and with begin equal to end not at all. Inputs can stand for both directions because the
    // assertion keeps the two counts equal.
    for (void* const* walk = instancesBegin; static_cast<const void*>(walk) < instancesEnd; ++walk)
        OTAAXWrapperParameters::processContext(static_cast<OTAAXWrapper_Alg_Context*>(*walk), Inputs);
}

template void OTAAXWrapper_ProcessFunction<1, 1>(void* const[], const void*);
template void OTAAXWrapper_ProcessFunction<2, 2>(void* const[], const void*);
