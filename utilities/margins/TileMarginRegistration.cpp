/*
 * Turns a fixed table of constructors into named prototypes that effects can be looked up by. Each
 * table entry is the address of a Make instantiation; InitTileMarginFragments walks the table,
 * calls each entry, and registers the new object under the name its own constructor gave it. The
 * table holds only function addresses, so no fragment is built before that call. To add a margin
 * class, include its header and add one entry to kMakers; the loop and TileMarginFragmentCount
 * follow by themselves, but the number written in the header's comment does not.
 */
#include "utilities/margins/TileMarginRegistration.h"

#include <iterator>

#include "foundation/RetainedVisualEffects.h"
#include "utilities/margins/effects/VEBlurMarginFragment.h"
#include "utilities/margins/effects/VE_BloomMarginFragment.h"
#include "utilities/margins/effects/VE_ExposureMarginFragment.h"
#include "utilities/margins/effects/VE_GaussianBlurPassMarginFragment.h"
#include "utilities/margins/effects/VE_ItemBufferRenderMarginFragment.h"
#include "utilities/margins/effects/VE_SAOFragmentMarginFragment.h"
#include "utilities/margins/effects/VE_SMAAMarginFragment.h"
#include "utilities/margins/effects/VE_SSAOFragmentMarginFragment.h"
#include "utilities/margins/effects/VE_SoftShadows_MapMarginFragment.h"
#include "utilities/margins/effects/VE_SoftShadows_RenderMarginFragment.h"
#include "utilities/margins/effects/VE_SoftShadows_TextureMarginFragment.h"
#include "utilities/margins/npr/NPR_BlurPostPassMarginFragment.h"
#include "utilities/margins/npr/NPR_EdgeCompositeMarginFragment.h"
#include "utilities/margins/npr/NPR_FastBlurPostProcessPassMarginFragment.h"
#include "utilities/margins/npr/NPR_FinalFragmentMarginFragment.h"
#include "utilities/margins/npr/NPR_GeometryMaskHaloPassMarginFragment.h"
#include "utilities/margins/npr/NPR_HorizonHaloPassMarginFragment.h"
#include "utilities/margins/npr/NPR_ModifyHSVPassMarginFragment.h"
#include "utilities/margins/npr/NPR_MonochromePostPassMarginFragment.h"
#include "utilities/margins/npr/NPR_NormalDepthChangesPassMarginFragment.h"
#include "utilities/margins/npr/NPR_NormalDepthIDPassMarginFragment.h"
#include "utilities/margins/npr/NPR_NormalDepthMaxFilterPassMarginFragment.h"
#include "utilities/margins/npr/NPR_ObjectHaloPassMarginFragment.h"
#include "utilities/margins/npr/NPR_PencilWigglePostPassMarginFragment.h"
#include "utilities/margins/npr/NPR_PosterizePostPassMarginFragment.h"
#include "utilities/margins/npr/NPR_SelectionCompositePassMarginFragment.h"
#include "utilities/margins/npr/NPR_SilhouetteOnlyPostPassMarginFragment.h"
#include "utilities/margins/npr/NPR_SilhouettePostPassMarginFragment.h"
#include "utilities/margins/npr/NPR_VerticalHaloPassMarginFragment.h"
#include "utilities/margins/npr/NPR_ZHaloPostPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_BicolorDilationPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_ColorPencilBlendPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_ColorPencilGrayPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_ColorPencilPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_ContrastEnhanceMarginFragment.h"
#include "utilities/margins/passthrough/NPR_DepthIdPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_DilationIdPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_DilationMarginFragment.h"
#include "utilities/margins/passthrough/NPR_DownSampleToBlackWhitePassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_EdgeDarkeningPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_GraphitePassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_HSVtoRGBPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_InkCelShadePassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_MeanShiftPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_PigmentationPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_PosterizeHSVPostPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_RGBtoHSVPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_ScharrEdgePostPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_StrokePassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_WashPassMarginFragment.h"
#include "utilities/margins/passthrough/VE_AutomaticPhotographicToneMappingMarginFragment.h"
#include "utilities/margins/passthrough/VE_BrightPassMarginFragment.h"
#include "utilities/margins/passthrough/VE_CanonInverseMarginFragment.h"
#include "utilities/margins/passthrough/VE_CanonToneMappingMarginFragment.h"
#include "utilities/margins/passthrough/VE_CascadedSoftShadowMapMarginFragment.h"
#include "utilities/margins/passthrough/VE_CopyOpaquePixelsMarginFragment.h"
#include "utilities/margins/passthrough/VE_DOFBlendComplexMarginFragment.h"
#include "utilities/margins/passthrough/VE_DOFBlendSimpleMarginFragment.h"
#include "utilities/margins/passthrough/VE_DOFDepthBlurMarginFragment.h"
#include "utilities/margins/passthrough/VE_DOFDownsampleDepthCOCMarginFragment.h"
#include "utilities/margins/passthrough/VE_DOFDownsampleSceneMarginFragment.h"
#include "utilities/margins/passthrough/VE_DOFMaxBlurMarginFragment.h"
#include "utilities/margins/passthrough/VE_DOFMediumBlurMarginFragment.h"
#include "utilities/margins/passthrough/VE_DeflyMarginFragment.h"
#include "utilities/margins/passthrough/VE_DownsamplePassMarginFragment.h"
#include "utilities/margins/passthrough/VE_ItemBufferGeomRenderMarginFragment.h"
#include "utilities/margins/passthrough/VE_LogToneMappingMarginFragment.h"
#include "utilities/margins/passthrough/VE_LogYUVToRGBBlendMarginFragment.h"
#include "utilities/margins/passthrough/VE_PhotographicInverseMarginFragment.h"
#include "utilities/margins/passthrough/VE_PhotographicToneMappingMarginFragment.h"
#include "utilities/margins/passthrough/VE_SharpShadowMapMarginFragment.h"
#include "utilities/margins/passthrough/VE_UnassociateAlphaMarginFragment.h"
#include "utilities/margins/passthrough/VE_VisualizeAlphaMarginFragment.h"
#include "utilities/margins/zero/NPR_FaceMaskPassMarginFragment.h"
#include "utilities/margins/zero/NPR_LineMaskPassMarginFragment.h"
#include "utilities/margins/zero/VE_ClearFragmentMarginFragment.h"
#include "utilities/margins/zero/VE_DOFCOCMarginFragment.h"
#include "utilities/margins/zero/VE_DepthPeelingFragmentMarginFragment.h"
#include "utilities/margins/zero/VE_DepthStencilMarginFragment.h"
#include "utilities/margins/zero/VE_Draw3DFragmentMarginFragment.h"
#include "utilities/margins/zero/VE_DrawByMaterialFragmentMarginFragment.h"
#include "utilities/margins/zero/VE_GradientMarginFragment.h"
#include "utilities/margins/zero/VE_LinkedListOITFragmentMarginFragment.h"
#include "utilities/margins/zero/VE_NormalDepth32MarginFragment.h"
#include "utilities/margins/zero/VE_PhysicalSkyEffectMarginFragment.h"
#include "utilities/margins/zero/VE_PhysicalSkyMarginFragment.h"
#include "utilities/margins/zero/VE_PointLightingMarginFragment.h"
#include "utilities/margins/zero/VE_ReconstructNormalFromDepthMarginFragment.h"
#include "utilities/margins/zero/VE_SRGBGammaCorrectionMarginFragment.h"
#include "utilities/margins/zero/VE_SimpleRenderMarginFragment.h"
#include "utilities/margins/zero/VE_SkyBoxMarginFragment.h"
#include "utilities/margins/zero/VE_WeightedAverageFragmentMarginFragment.h"
#include "utilities/margins/zero/VE_WeightedProductFragmentMarginFragment.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace
{
// Gives every margin class a factory with the same plain signature, which lets unrelated
// constructors share one array of function pointers. T needs a default constructor and must
// convert implicitly to AProcFragment*, otherwise its table entry does not compile. T must also be
// a complete type here, which is why the header of each listed class is included above. For
// VEBlurMarginFragment, the instantiation builds the object with its two inputs, its output and
// its name already in place, so the caller has nothing left to configure.
template <class T> Devices::AProcFragment* Make()
{
    // The nothrow form returns null when the storage for T cannot be allocated, and the
    // constructor is then not run. The caller must therefore test the result before using it. The
    // new object is handed over as a raw pointer, with no smart pointer holding it in between.
    return new (std::nothrow) T();
}

using Maker = Devices::AProcFragment* (*)();
// One maker per margin class, in registration order.
const Maker kMakers[] = {
    &Make<VEBlurMarginFragment>,
    &Make<VE_SSAOFragmentMarginFragment>,
    &Make<VE_SAOFragmentMarginFragment>,
    &Make<VE_BloomMarginFragment>,
    &Make<VE_ExposureMarginFragment>,
    &Make<VE_GaussianBlurPassMarginFragment>,
    &Make<VE_SoftShadows_RenderMarginFragment>,
    &Make<VE_SoftShadows_MapMarginFragment>,
    &Make<VE_SoftShadows_TextureMarginFragment>,
    &Make<VE_ItemBufferRenderMarginFragment>,
    &Make<NPR_SilhouettePostPassMarginFragment>,
    &Make<NPR_SilhouetteOnlyPostPassMarginFragment>,
    &Make<NPR_NormalDepthChangesPassMarginFragment>,
    &Make<NPR_NormalDepthMaxFilterPassMarginFragment>,
    &Make<NPR_ScharrEdgePostPassMarginFragment>,
    &Make<NPR_EdgeCompositeMarginFragment>,
    &Make<NPR_PosterizePostPassMarginFragment>,
    &Make<NPR_BlurPostPassMarginFragment>,
    &Make<NPR_FastBlurPostProcessPassMarginFragment>,
    &Make<NPR_PencilWigglePostPassMarginFragment>,
    &Make<NPR_MonochromePostPassMarginFragment>,
    &Make<NPR_ModifyHSVPassMarginFragment>,
    &Make<NPR_ZHaloPostPassMarginFragment>,
    &Make<NPR_FinalFragmentMarginFragment>,
    &Make<NPR_NormalDepthIDPassMarginFragment>,
    &Make<NPR_FaceMaskPassMarginFragment>,
    &Make<NPR_LineMaskPassMarginFragment>,
    &Make<NPR_GeometryMaskHaloPassMarginFragment>,
    &Make<NPR_HorizonHaloPassMarginFragment>,
    &Make<NPR_VerticalHaloPassMarginFragment>,
    &Make<NPR_ObjectHaloPassMarginFragment>,
    &Make<NPR_SelectionCompositePassMarginFragment>,
    &Make<NPR_DownSampleToBlackWhitePassMarginFragment>,
    &Make<NPR_DepthIdPassMarginFragment>,
    &Make<NPR_RGBtoHSVPassMarginFragment>,
    &Make<NPR_HSVtoRGBPassMarginFragment>,
    &Make<NPR_PosterizeHSVPostPassMarginFragment>,
    &Make<NPR_ContrastEnhanceMarginFragment>,
    &Make<NPR_InkCelShadePassMarginFragment>,
    &Make<NPR_GraphitePassMarginFragment>,
    &Make<NPR_ColorPencilPassMarginFragment>,
    &Make<NPR_ColorPencilGrayPassMarginFragment>,
    &Make<NPR_ColorPencilBlendPassMarginFragment>,
    &Make<NPR_DilationIdPassMarginFragment>,
    &Make<NPR_DilationMarginFragment>,
    &Make<NPR_BicolorDilationPassMarginFragment>,
    &Make<VE_ItemBufferGeomRenderMarginFragment>,
    &Make<NPR_StrokePassMarginFragment>,
    &Make<VE_DownsamplePassMarginFragment>,
    &Make<VE_BrightPassMarginFragment>,
    &Make<VE_GradientMarginFragment>,
    &Make<VE_LogToneMappingMarginFragment>,
    &Make<VE_PhotographicToneMappingMarginFragment>,
    &Make<VE_PhotographicInverseMarginFragment>,
    &Make<VE_AutomaticPhotographicToneMappingMarginFragment>,
    &Make<VE_CanonToneMappingMarginFragment>,
    &Make<VE_CanonInverseMarginFragment>,
    &Make<VE_SRGBGammaCorrectionMarginFragment>,
    &Make<VE_DeflyMarginFragment>,
    &Make<VE_UnassociateAlphaMarginFragment>,
    &Make<VE_VisualizeAlphaMarginFragment>,
    &Make<VE_CopyOpaquePixelsMarginFragment>,
    &Make<VE_SharpShadowMapMarginFragment>,
    &Make<VE_CascadedSoftShadowMapMarginFragment>,
    &Make<VE_NormalDepth32MarginFragment>,
    &Make<VE_ReconstructNormalFromDepthMarginFragment>,
    &Make<VE_SkyBoxMarginFragment>,
    &Make<VE_ClearFragmentMarginFragment>,
    &Make<VE_DepthStencilMarginFragment>,
    &Make<VE_PointLightingMarginFragment>,
    &Make<VE_Draw3DFragmentMarginFragment>,
    &Make<VE_DrawByMaterialFragmentMarginFragment>,
    &Make<VE_WeightedAverageFragmentMarginFragment>,
    &Make<VE_WeightedProductFragmentMarginFragment>,
    &Make<VE_DepthPeelingFragmentMarginFragment>,
    &Make<VE_SimpleRenderMarginFragment>,
    &Make<VE_PhysicalSkyEffectMarginFragment>,
    &Make<VE_PhysicalSkyMarginFragment>,
    &Make<VE_DOFCOCMarginFragment>,
    &Make<VE_DOFDownsampleSceneMarginFragment>,
    &Make<VE_DOFMediumBlurMarginFragment>,
    &Make<VE_DOFMaxBlurMarginFragment>,
    &Make<VE_DOFDepthBlurMarginFragment>,
    &Make<VE_DOFBlendSimpleMarginFragment>,
    &Make<VE_DOFBlendComplexMarginFragment>,
    &Make<VE_DOFDownsampleDepthCOCMarginFragment>,
    &Make<VE_LinkedListOITFragmentMarginFragment>,
    &Make<VE_SMAAMarginFragment>,
    &Make<NPR_MeanShiftPassMarginFragment>,
    &Make<NPR_WashPassMarginFragment>,
    &Make<NPR_EdgeDarkeningPassMarginFragment>,
    &Make<NPR_PigmentationPassMarginFragment>,
    &Make<VE_LogYUVToRGBBlendMarginFragment>,
};
} // namespace

// Builds the prototypes one at a time and passes each on before making the next, so a failure for
// one class does not stop the rest. The first entry shows the path: Make<VEBlurMarginFragment>
// runs the constructor, which sets the name "VE_Blur_TileMargin", and the object is then
// registered under that name. Nothing is returned or reported, so a caller cannot tell from this
// function whether a name was left out. The function keeps no list of its own; after the call, the
// prototypes are reachable only through the registration.
void InitTileMarginFragments()
{
    // Table order is registration order. Because a name that is already held keeps its prototype,
    // the earlier of two entries with the same name would win, and moving entries matters only in
    // that case.
    for (Maker make : kMakers)
    {
        // A fresh object is made on every call of this function; nothing is cached between calls,
        // which is one reason to run it just once at start-up.
        Devices::AProcFragment* prototype = make();
        // The key is read from the object and not from the table, so each listed class must have
        // set its name by the end of its constructor. BaseByPassMarginFragment and
        // EmptyMarginFragment set none, so a subclass of either has to do it. A name that differs
        // from the one used for lookup still compiles and registers, but the lookup will not find
        // it. The cast selects the cloning interface at compile time, and adjusts the pointer if
        // that base does not lie at the start of the object.
        if (prototype) // out of memory: that name stays unknown
            RegisterRetainedVisualEffect(prototype->Name(), static_cast<Objects::IClone*>(prototype));
    }
}

// Derived from the table and not from what was registered, so it can be called before
// InitTileMarginFragments and gives the same number then. An entry whose allocation failed, or
// whose name was already taken, is still counted.
int TileMarginFragmentCount()
{
    // std::size yields the element count as an unsigned size_t, here 93, and the cast brings it to
    // the int of the interface. It is taken from the array type, so it cannot drift from the table
    // when entries are added or removed.
    return static_cast<int>(std::size(kMakers));
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
