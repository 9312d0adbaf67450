// Little-endian access to file bytes at any offset, without casting a buffer to a wider type.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t dgnGetU16(const uint8_t* at)
{
    // Bytes 34 12 (hexadecimal) give 0x1234.
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

inline int16_t dgnGetI16(const uint8_t* at)
{
    // The cast reads the 16 bits as two's complement: FF FF gives -1.
    return static_cast<int16_t>(dgnGetU16(at));
}

inline uint32_t dgnGetU32(const uint8_t* at)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

inline int32_t dgnGetI32(const uint8_t* at)
{
    return static_cast<int32_t>(dgnGetU32(at));
}

inline void dgnPutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

inline void dgnPutU32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

inline double dgnGetDouble(const uint8_t* at)
{
    double value;
    // Copying works at any offset, while a read through a double pointer would need an aligned
    // address.
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline void dgnPutDouble(uint8_t* at, double value)
{
    std::memcpy(at, &value, sizeof value);
}
