#pragma once
// The host adapter: the effect description the host registers (one effect with a mono and a
// stereo native component), the process procedures, the parameters object and its view.

#include "AAXWrapper/OTAAXWrapperParameters.h"
#include "AAXWrapper/OTAAXWrapper_Alg_Context.h"
#include "aax/AAX.h"

class AAX_ICollection;
class AAX_IEffectDescriptor;
class AAX_IComponentDescriptor;

// The maker's reverse-domain prefix and the effect identity.
inline constexpr const char* kOTAAXEffectIDPrefix = "com.orviktone.aax.";
inline constexpr const char* kOTAAXEffectID = "com.orviktone.aax.Plexima";
inline constexpr const char* kOTAAXManufacturerName = "Orvik Tone";
inline constexpr const char* kOTAAXPackageName = "Plexima";
inline constexpr const char* kOTAAXEffectName = "Plexima";
inline constexpr AAX_CTypeID kOTAAXManufacturerID = AAX_FourCC('O', 'r', 'T', 'n');
inline constexpr AAX_CTypeID kOTAAXProductID = AAX_FourCC('o', 't', 'p', 'x');
inline constexpr AAX_CTypeID kOTAAXMonoPlugInID = AAX_FourCC('H', 'M', 'R', 'F');
inline constexpr AAX_CTypeID kOTAAXStereoPlugInID = AAX_FourCC('H', 'S', 'R', 'F');

// Fills the collection with the one effect; AAX_ERROR_NULL_OBJECT when it gives no descriptor.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
AAX_Result GetPlugInDescription(AAX_IEffectDescriptor& descriptor);
void DescribeAlgComponent(AAX_EStemFormat stemFormat, AAX_IComponentDescriptor& component);

// The native process procedures of the mono (1, 1) and stereo (2, 2) components.
template <int Inputs, int Outputs>
void OTAAXWrapper_ProcessFunction(void* const instancesBegin[], const void* instancesEnd);

extern template void OTAAXWrapper_ProcessFunction<1, 1>(void* const[], const void*);
extern template void OTAAXWrapper_ProcessFunction<2, 2>(void* const[], const void*);
