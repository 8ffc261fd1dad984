#pragma once
// Basic types, result codes and numeric identifiers of our AAX-shaped plug-in interface: the
// values the effect description, the parameters object and the host exchange.

#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CFieldIndex = int32_t;
using AAX_CSampleRate = float;
using AAX_CParamID = const char*;
using AAX_CPropertyValue = int32_t;
using AAX_CSelector = uint32_t;

constexpr AAX_Result AAX_SUCCESS = 0;
constexpr AAX_Result AAX_ERROR_INVALID_PARAMETER_ID = -20001;
constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_ID = -20007;
constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_DATA = -20008;
constexpr AAX_Result AAX_ERROR_UNIMPLEMENTED = -20009;
constexpr AAX_Result AAX_ERROR_FULL = -20010;

// Four-character codes: the first character in the most significant byte.
constexpr AAX_CTypeID AAX_FourCC(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

// The host's own control-state chunk, handled by the parameters base.
constexpr AAX_CTypeID AAX_ControlStateChunkID = AAX_FourCC('e', 'l', 'c', 'k');

enum AAX_EStemFormat : int32_t {
    AAX_eStemFormat_Mono = 1,
    AAX_eStemFormat_Stereo = 0x10002,
    AAX_eStemFormat_None = -100,
};

// Property identifiers of effect and component descriptions.
enum AAX_EProperty : int32_t {
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_60 = 60,    // a flag both levels of the description set to 1
    AAX_eProperty_151 = 151,  // a flag the effect level sets to 0
};

enum AAX_EDataInPortType : int32_t { AAX_eDataInPortType_Unbuffered = 0, AAX_eDataInPortType_Buffered = 1 };

enum AAX_EMIDINodeType : int32_t { AAX_eMIDINodeType_LocalInput = 0, AAX_eMIDINodeType_LocalOutput = 1 };

enum AAX_EProcPtrID : int32_t { kAAX_ProcPtrID_Create_EffectParameters = 0, kAAX_ProcPtrID_Create_EffectGUI = 1 };

enum AAX_EPlugInCategory : uint32_t { AAX_ePlugInCategory_Effect = 0x2000 };

enum AAX_EParameterType : int32_t { AAX_eParameterType_Discrete = 0, AAX_eParameterType_Continuous = 1 };

enum AAX_EUpdateSource : int32_t { AAX_eUpdateSource_Unspecified = 0, AAX_eUpdateSource_Automation = 1, AAX_eUpdateSource_Chunk = 2 };

// The native process procedure: one call processes every instance context in [begin, end).
using AAX_CProcessProc = void (*)(void* const instancesBegin[], const void* instancesEnd);
using AAX_CInstanceInitProc = int32_t (*)(const void* instance, int32_t action);
using AAX_CBackgroundProc = int32_t (*)();

class AAX_CEffectParameters;
class AAX_CEffectGUI;
using AAX_CreateEffectParametersProc = AAX_CEffectParameters* (*)();
using AAX_CreateEffectGUIProc = AAX_CEffectGUI* (*)();

// View geometry in floats: a size (vertical first) and a rectangle.
struct AAX_Point {
    float vert = 0.0f;
    float horz = 0.0f;
};

struct AAX_Rect {
    float top = 0.0f;
    float left = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};
