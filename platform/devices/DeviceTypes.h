#pragma once

#include <cstdint>

namespace Vyx::Devices
{

// Whether a node's world box could be made.
enum EWorldBoxStatus : int
{
    eWorldBoxRealized = 0,
    eWorldBoxNone = 1,
    eWorldBoxDeferred = 2,
};

// Result of a node's selection test.
enum ENodeSelectionResult : int
{
    eSelectionNotHandled = 0,
    eSelectionHit = 1,
    eSelectionMiss = 2,
};

// Blend factors, numbered as Direct3D 11 numbers them.
enum EBlend : int
{
    eBlendZero = 1,
    eBlendOne = 2,
    eBlendSrcColor = 3,
    eBlendInvSrcColor = 4,
    eBlendSrcAlpha = 5,
    eBlendInvSrcAlpha = 6,
    eBlendDestAlpha = 7,
    eBlendInvDestAlpha = 8,
    eBlendDestColor = 9,
    eBlendInvDestColor = 10,
    eBlendSrcAlphaSat = 11,
    eBlendFactor = 14,
    eBlendInvFactor = 15,
    eBlendSrc1Color = 16,
    eBlendInvSrc1Color = 17,
    eBlendSrc1Alpha = 18,
    eBlendInvSrc1Alpha = 19,
};

enum EBlendOperation : int
{
    eBlendOpAdd = 1,
    eBlendOpSubtract = 2,
    eBlendOpRevSubtract = 3,
    eBlendOpMin = 4,
    eBlendOpMax = 5,
};

enum ECompare : int
{
    eCompareNever = 1,
    eCompareLess = 2,
    eCompareEqual = 3,
    eCompareLessEqual = 4,
    eCompareGreater = 5,
    eCompareNotEqual = 6,
    eCompareGreaterEqual = 7,
    eCompareAlways = 8,
};

enum EStencilOperation : int
{
    eStencilKeep = 1,
    eStencilZero = 2,
    eStencilReplace = 3,
    eStencilIncrSat = 4,
    eStencilDecrSat = 5,
    eStencilInvert = 6,
    eStencilIncr = 7,
    eStencilDecr = 8,
};

enum ECull : int
{
    eCullNone = 1,
    eCullFront = 2,
    eCullBack = 3,
};

enum EFillMode : int
{
    eFillWireframe = 2,
    eFillSolid = 3,
};

// Which memory a size query counts; passed through.
enum EMemoryScope : int
{
    eMemoryScopeAll = 0,
    eMemoryScopeSystem = 1,
    eMemoryScopeDevice = 2,
};

enum EFeatureLevel : int
{
    eFeatureLevel30 = 30,
    eFeatureLevel40 = 40,
    eFeatureLevel45 = 45,
    eFeatureLevel50 = 50,
};

// The submission step of a device: hands the commands recorded so far to the
// rasterizer.
enum ESubmitMode : int
{
    eSubmitFlush = 0,
};

// The command-mode calls the library makes: after drawing (at the end of an
// item or a flush), before read-backs and box copies, and before per-thread
// contexts hand out deferred drawing. What each does belongs to the device.
enum ECommandMode : int
{
    eCommandModeDrawn = 0,
    eCommandModeReadBack = 2,
    eCommandModeThreaded = 5,
};

// Samples per pixel of a target.
enum EMultiSampleType : int
{
    eMultiSampleNone = 1,
    eMultiSample2 = 2,
    eMultiSample4 = 4,
    eMultiSample8 = 8,
};

// Clear flags.
enum EClearFlags : unsigned
{
    eClearColor = 1,
    eClearDepth = 2,
    eClearStencil = 4,
    eClearAll = 7,
};

// Stencil operations of one face: fail, depth-fail, pass and the comparison.
struct _SStencilOperation
{
    EStencilOperation fail = eStencilKeep;
    EStencilOperation depthFail = eStencilKeep;
    EStencilOperation pass = eStencilKeep;
    ECompare func = eCompareAlways;
};
static_assert(sizeof(_SStencilOperation) == 16, "four 32-bit fields");

// The kinds of data in a vertex field.
enum EVertexFieldType : int
{
    eFieldFloat1 = 0,
    eFieldFloat2 = 1,
    eFieldFloat3 = 2,
    eFieldFloat4 = 3,
    eFieldUByte4Norm = 4, // colour, four bytes B, G, R, A in memory (a 32-bit ARGB word)
    eFieldUByte4 = 5,
    eFieldShort2 = 6,
    eFieldShort4 = 7,
    eFieldInt1 = 20,
    eFieldInt2 = 21,
    eFieldInt3 = 22,
    eFieldInt4 = 23,
};

// What a vertex field means. The draw-order channel is usage 5.
enum EVertexFieldUsage : int
{
    eUsagePosition = 0,
    eUsageNormal = 1,
    eUsageTexCoord = 2,
    eUsageColor = 3,
    eUsageTangent = 4,
    eUsageDrawOrder = 5,
    eUsageBitangent = 6,
};

// Vertex format codes: a bit set of channels. Texture-coordinate set k (two
// floats) is bit 16 + k.
enum EVertexFormat : uint32_t
{
    eVFPosition = 0x1,
    eVFNormal = 0x2,
    eVFDrawOrder = 0x4,
    eVFTangent = 0x8,
    eVFBitangent = 0x10,
    eVFColor = 0x80,        // one 32-bit ARGB word
    eVFColorFloat4 = 0x100, // four floats
    eVFTexCoord0 = 0x10000,
    eVFTexCoordMask = 0xFF0000,
};

// Resource states of buffers; bit 0x80 marks a dynamic buffer.
enum EResourceState : int
{
    eResourceStatic = 2,
    eResourceDevice = 4,
    eResourceDynamic = 0x80,
};

// Map access.
enum EMapAccess : int
{
    eMapRead = 1,
    eMapWrite = 2,
};

} // namespace Vyx::Devices
