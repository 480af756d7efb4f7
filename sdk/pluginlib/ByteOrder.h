// Saved settings are big-endian whatever the processor.
#pragma once

#include <cstdint>

// Packs four bytes, most significant first, into a 32-bit word and unpacks them again by shifts,
// so the processor's own order plays no part: 01 02 03 04 is 0x01020304.
inline uint32_t ReadBigEndian32(const unsigned char* in)
{
    return (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
           (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]);
}

inline void WriteBigEndian32(unsigned char* out, uint32_t word)
{
    out[0] = static_cast<unsigned char>(word >> 24);
    out[1] = static_cast<unsigned char>(word >> 16);
    out[2] = static_cast<unsigned char>(word >> 8);
    out[3] = static_cast<unsigned char>(word);
}
