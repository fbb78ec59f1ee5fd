#pragma once

namespace Vyx
{
namespace Utilities
{
// The switches of a rendering graph. Each is a 32-bit integer whose values
// are defined by what the graph builders do with them; a value without a
// name here is still valid and takes the branch its builder gives it.

// Ambient occlusion behind the beauty pass: none, the screen-space pass
// chained behind it, the screen-space pass fed with its normals and depth;
// every other value the scalable ambient obscurance.
enum ESSAOAlgorithm : int
{
    eSSAONone = 0,
    eSSAOChained = 1,
    eSSAOFromNormalDepth = 2,
    eSSAOScalableObscurance = 3,
};

// The beauty fragment: 0 none, 1 to 7 the fragments of the beauty table;
// above 7 none.
enum EGraphFillMode : int
{
    eGraphFillNone = 0,
    eGraphFillDraw3D = 1,
    eGraphFillLinkedListOIT = 7,
};

// 1 FXAA, 2 SMAA; every other value none.
enum EAntiAliasingAlgorithm : int
{
    eAntiAliasingNone = 0,
    eAntiAliasingFXAA = 1,
    eAntiAliasingSMAA = 2,
};

// 0 no pastel composite, 2 the composite with the paper parameter set,
// every other value the composite with its own values.
enum EGraphPaperMode : int
{
    eGraphPaperNone = 0,
    eGraphPaperComposite = 1,
    eGraphPaperWithParameters = 2,
};

// 0 off, 1 applied to the fill, 2 applied to the whole image; other values off.
enum EGraphEffectExtent : int
{
    eGraphEffectOff = 0,
    eGraphEffectOnFill = 1,
    eGraphEffectOnImage = 2,
};

// The builders' record of the image built so far: 2 once it is gray.
enum EGraphColorSpace : int
{
    eGraphColorSpaceColour = 0,
    eGraphColorSpaceGray = 2,
};

// A standalone ambient-occlusion graph: screen-space from front faces, from
// front and back faces, or scalable ambient obscurance; others refused.
enum EAmbientOcclusionType : int
{
    eAmbientOcclusionFrontFaces = 0,
    eAmbientOcclusionDoubleSided = 1,
    eAmbientOcclusionScalable = 2,
};

// How a screen-space occlusion graph gets its normals and depth: not at all
// (left to the caller), reconstructed from the depth buffer, or from a
// normal-and-depth pass; others refused.
enum ENormalDepthAutoBuildMethod : int
{
    eNormalDepthNone = 0,
    eNormalDepthReconstructed = 1,
    eNormalDepthPass = 2,
};
} // namespace Utilities
} // namespace Vyx
