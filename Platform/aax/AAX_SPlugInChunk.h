#pragma once
// A state chunk as host and parameters object exchange it: a 56-byte header whose first word is
// the data size, then the data bytes. Chunks are allocated with room for their data.

#include <cstddef>
#include <cstdint>

#include "aax/AAX.h"

struct AAX_SPlugInChunk {
    int32_t fSize;
    int32_t fVersion;
    AAX_CTypeID fManufacturerID;
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    char fName[32];
    char fData[1];  // fSize bytes in practice
};

static_assert(offsetof(AAX_SPlugInChunk, fData) == 56);
