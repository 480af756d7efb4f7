// The chunk record a host saves a process's settings in: a 56-byte header,
// whose first word is the total size, and the data right after it.
#pragma once

#include "PlugInTypes.h"

#include <cstddef>
#include <cstdint>

struct SFicPlugInChunk
{
    int32_t fSize; // header and data together
    int32_t fVersion;
    OSType fManufacturerID;
    OSType fProductID;
    OSType fPlugInID;
    OSType fChunkID;
    char fName[32];
    // the data follows
};
static_assert(sizeof(SFicPlugInChunk) == 56);

constexpr long kChunkHeaderSize = sizeof(SFicPlugInChunk);

inline unsigned char* ChunkData(SFicPlugInChunk* chunk)
{
    return reinterpret_cast<unsigned char*>(chunk) + kChunkHeaderSize;
}

inline const unsigned char* ChunkData(const SFicPlugInChunk* chunk)
{
    return reinterpret_cast<const unsigned char*>(chunk) + kChunkHeaderSize;
}
