#pragma once

namespace Vyx::Objects
{
// Pixel formats, by number. The device layer interprets them.
enum EFormat : int
{
    EFORMAT_UNKNOWN = 0,
    // Depth-stencil formats.
    EFORMAT_D24_UNORM_S8_UINT = 1,
    EFORMAT_D32_FLOAT_S8X24_UINT = 2,
    EFORMAT_D32_FLOAT = 3,
    EFORMAT_D16_UNORM = 71,
    EFORMAT_D24_UNORM_X8_UINT = 79,
    // One byte per pixel.
    EFORMAT_A8_UNORM = 20,
    EFORMAT_R8_UNORM = 21,
    EFORMAT_R8G8_UNORM = 22,
    // Floating-point channels.
    EFORMAT_R16_FLOAT = 36,
    EFORMAT_R16G16_FLOAT = 37,
    EFORMAT_R32_FLOAT = 38,
    EFORMAT_R32_UINT = 39,
    EFORMAT_R32G32_FLOAT = 55,
    EFORMAT_R16G16B16A16_FLOAT = 58,
    EFORMAT_R32G32B32_FLOAT = 62,
    EFORMAT_R32G32B32A32_FLOAT = 66,
    // Four 8-bit channels: 46 holds R, G, B, A in memory order; 52 holds B, G, R, A.
    EFORMAT_R8G8B8A8_UNORM = 46,
    EFORMAT_R8G8B8A8_UNORM_SRGB = 47,
    EFORMAT_R10G10B10A2_UNORM = 48,
    EFORMAT_B8G8R8A8_UNORM = 52,
    EFORMAT_B8G8R8A8_UNORM_SRGB = 53,
    EFORMAT_B8G8R8X8_UNORM = 54,
};

// Primitive types of index and vertex data. Only the low 12 bits of a value
// name the type.
enum EPrimitiveType : int
{
    EPRIMITIVE_UNDEFINED = 0,
    EPRIMITIVE_POINTLIST = 1,
    EPRIMITIVE_LINELIST = 2,
    EPRIMITIVE_LINESTRIP = 3,
    EPRIMITIVE_TRIANGLELIST = 4,
    EPRIMITIVE_TRIANGLESTRIP = 5,
    EPRIMITIVE_TRIANGLEFAN = 6,
    EPRIMITIVE_POINTSPRITE = 7,
    EPRIMITIVE_LINELIST_ADJ = 10,
    EPRIMITIVE_LINESTRIP_ADJ = 11,
    EPRIMITIVE_TRIANGLELIST_ADJ = 12,
    EPRIMITIVE_TRIANGLESTRIP_ADJ = 13,
    EPRIMITIVE_PATCHLIST = 14,
};

constexpr int kPrimitiveTypeMask = 0xFFF;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
// The same enumerations, under the device library's name.
using Vyx::Objects::EFormat;
using Vyx::Objects::EPrimitiveType;
} // namespace Vyx::Devices
