/*
 * Checks that library start-up registers the tile-margin fragments under their expected names and
 * class ids. A table of name pairs drives the test: each row is looked up in the class factory,
 * and the prototype found there must agree with the row in its name, its class id and its
 * interface lookup. A second start-up and its shut-down then run inside the first, to show that
 * only the first start-up adds the fragments and only the last shut-down removes them. The
 * retained-effect count is followed alongside, as a second measure that nothing is added twice or
 * left behind.
 */
#include "foundation/RetainedVisualEffects.h"
#include "library/GFXToolkit.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "utilities/margins/TileMarginRegistration.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// One expected fragment. In the usual pattern the ending _TileMargin becomes MarginFragment, so
// VE_Bloom_TileMargin goes with VE_BloomMarginFragment. Three rows break it: VE_Blur_TileMargin
// has VEBlurMarginFragment, VE_WeightedProductFragment_TileMargin has an id without the VE_
// prefix, and VE_SMAAMainPass_TileMargin has an id without Pass. The id therefore cannot be worked
// out from the name, and a new row needs both.
struct Registered
{
    // Serves both as the key in the class factory and as the name the prototype itself must carry.
    const char16_t* name;
    const char16_t* classId;
};
// Every margin fragment's registered name and class id, in registration order.
const Registered kMargins[] = {
    {u"VE_Blur_TileMargin", u"VEBlurMarginFragment"},
    {u"VE_SSAOFragment_TileMargin", u"VE_SSAOFragmentMarginFragment"},
    {u"VE_SAOFragment_TileMargin", u"VE_SAOFragmentMarginFragment"},
    {u"VE_Bloom_TileMargin", u"VE_BloomMarginFragment"},
    {u"VE_Exposure_TileMargin", u"VE_ExposureMarginFragment"},
    {u"VE_GaussianBlurPass_TileMargin", u"VE_GaussianBlurPassMarginFragment"},
    {u"VE_SoftShadows_Render_TileMargin", u"VE_SoftShadows_RenderMarginFragment"},
    {u"VE_SoftShadows_Map_TileMargin", u"VE_SoftShadows_MapMarginFragment"},
    {u"VE_SoftShadows_Texture_TileMargin", u"VE_SoftShadows_TextureMarginFragment"},
    {u"VE_ItemBufferRender_TileMargin", u"VE_ItemBufferRenderMarginFragment"},
    {u"NPR_SilhouettePostPass_TileMargin", u"NPR_SilhouettePostPassMarginFragment"},
    {u"NPR_SilhouetteOnlyPostPass_TileMargin", u"NPR_SilhouetteOnlyPostPassMarginFragment"},
    {u"NPR_NormalDepthChangesPass_TileMargin", u"NPR_NormalDepthChangesPassMarginFragment"},
    {u"NPR_NormalDepthMaxFilterPass_TileMargin", u"NPR_NormalDepthMaxFilterPassMarginFragment"},
    {u"NPR_ScharrEdgePostPass_TileMargin", u"NPR_ScharrEdgePostPassMarginFragment"},
    {u"NPR_EdgeComposite_TileMargin", u"NPR_EdgeCompositeMarginFragment"},
    {u"NPR_PosterizePostPass_TileMargin", u"NPR_PosterizePostPassMarginFragment"},
    {u"NPR_BlurPostPass_TileMargin", u"NPR_BlurPostPassMarginFragment"},
    {u"NPR_FastBlurPostProcessPass_TileMargin", u"NPR_FastBlurPostProcessPassMarginFragment"},
    {u"NPR_PencilWigglePostPass_TileMargin", u"NPR_PencilWigglePostPassMarginFragment"},
    {u"NPR_MonochromePostPass_TileMargin", u"NPR_MonochromePostPassMarginFragment"},
    {u"NPR_ModifyHSVPass_TileMargin", u"NPR_ModifyHSVPassMarginFragment"},
    {u"NPR_ZHaloPostPass_TileMargin", u"NPR_ZHaloPostPassMarginFragment"},
    {u"NPR_FinalFragment_TileMargin", u"NPR_FinalFragmentMarginFragment"},
    {u"NPR_NormalDepthIDPass_TileMargin", u"NPR_NormalDepthIDPassMarginFragment"},
    {u"NPR_FaceMaskPass_TileMargin", u"NPR_FaceMaskPassMarginFragment"},
    {u"NPR_LineMaskPass_TileMargin", u"NPR_LineMaskPassMarginFragment"},
    {u"NPR_GeometryMaskHaloPass_TileMargin", u"NPR_GeometryMaskHaloPassMarginFragment"},
    {u"NPR_HorizonHaloPass_TileMargin", u"NPR_HorizonHaloPassMarginFragment"},
    {u"NPR_VerticalHaloPass_TileMargin", u"NPR_VerticalHaloPassMarginFragment"},
    {u"NPR_ObjectHaloPass_TileMargin", u"NPR_ObjectHaloPassMarginFragment"},
    {u"NPR_SelectionCompositePass_TileMargin", u"NPR_SelectionCompositePassMarginFragment"},
    {u"NPR_DownSampleToBlackWhitePass_TileMargin", u"NPR_DownSampleToBlackWhitePassMarginFragment"},
    {u"NPR_DepthIdPass_TileMargin", u"NPR_DepthIdPassMarginFragment"},
    {u"NPR_RGBtoHSVPass_TileMargin", u"NPR_RGBtoHSVPassMarginFragment"},
    {u"NPR_HSVtoRGBPass_TileMargin", u"NPR_HSVtoRGBPassMarginFragment"},
    {u"NPR_PosterizeHSVPostPass_TileMargin", u"NPR_PosterizeHSVPostPassMarginFragment"},
    {u"NPR_ContrastEnhance_TileMargin", u"NPR_ContrastEnhanceMarginFragment"},
    {u"NPR_InkCelShadePass_TileMargin", u"NPR_InkCelShadePassMarginFragment"},
    {u"NPR_GraphitePass_TileMargin", u"NPR_GraphitePassMarginFragment"},
    {u"NPR_ColorPencilPass_TileMargin", u"NPR_ColorPencilPassMarginFragment"},
    {u"NPR_ColorPencilGrayPass_TileMargin", u"NPR_ColorPencilGrayPassMarginFragment"},
    {u"NPR_ColorPencilBlendPass_TileMargin", u"NPR_ColorPencilBlendPassMarginFragment"},
    {u"NPR_DilationIdPass_TileMargin", u"NPR_DilationIdPassMarginFragment"},
    {u"NPR_Dilation_TileMargin", u"NPR_DilationMarginFragment"},
    {u"NPR_BicolorDilationPass_TileMargin", u"NPR_BicolorDilationPassMarginFragment"},
    {u"VE_ItemBufferGeomRender_TileMargin", u"VE_ItemBufferGeomRenderMarginFragment"},
    {u"NPR_StrokePass_TileMargin", u"NPR_StrokePassMarginFragment"},
    {u"VE_DownsamplePass_TileMargin", u"VE_DownsamplePassMarginFragment"},
    {u"VE_BrightPass_TileMargin", u"VE_BrightPassMarginFragment"},
    {u"VE_Gradient_TileMargin", u"VE_GradientMarginFragment"},
    {u"VE_LogToneMapping_TileMargin", u"VE_LogToneMappingMarginFragment"},
    {u"VE_PhotographicToneMapping_TileMargin", u"VE_PhotographicToneMappingMarginFragment"},
    {u"VE_PhotographicInverse_TileMargin", u"VE_PhotographicInverseMarginFragment"},
    {u"VE_AutomaticPhotographicToneMapping_TileMargin", u"VE_AutomaticPhotographicToneMappingMarginFragment"},
    {u"VE_CanonToneMapping_TileMargin", u"VE_CanonToneMappingMarginFragment"},
    {u"VE_CanonInverse_TileMargin", u"VE_CanonInverseMarginFragment"},
    {u"VE_SRGBGammaCorrection_TileMargin", u"VE_SRGBGammaCorrectionMarginFragment"},
    {u"VE_Defly_TileMargin", u"VE_DeflyMarginFragment"},
    {u"VE_UnassociateAlpha_TileMargin", u"VE_UnassociateAlphaMarginFragment"},
    {u"VE_VisualizeAlpha_TileMargin", u"VE_VisualizeAlphaMarginFragment"},
    {u"VE_CopyOpaquePixels_TileMargin", u"VE_CopyOpaquePixelsMarginFragment"},
    {u"VE_SharpShadowMap_TileMargin", u"VE_SharpShadowMapMarginFragment"},
    {u"VE_CascadedSoftShadowMap_TileMargin", u"VE_CascadedSoftShadowMapMarginFragment"},
    {u"VE_NormalDepth32_TileMargin", u"VE_NormalDepth32MarginFragment"},
    {u"VE_ReconstructNormalFromDepth_TileMargin", u"VE_ReconstructNormalFromDepthMarginFragment"},
    {u"VE_SkyBox_TileMargin", u"VE_SkyBoxMarginFragment"},
    {u"VE_ClearFragment_TileMargin", u"VE_ClearFragmentMarginFragment"},
    {u"VE_DepthStencil_TileMargin", u"VE_DepthStencilMarginFragment"},
    {u"VE_PointLighting_TileMargin", u"VE_PointLightingMarginFragment"},
    {u"VE_Draw3DFragment_TileMargin", u"VE_Draw3DFragmentMarginFragment"},
    {u"VE_DrawByMaterialFragment_TileMargin", u"VE_DrawByMaterialFragmentMarginFragment"},
    {u"VE_WeightedAverageFragment_TileMargin", u"VE_WeightedAverageFragmentMarginFragment"},
    {u"VE_WeightedProductFragment_TileMargin", u"WeightedProductFragmentMarginFragment"},
    {u"VE_DepthPeelingFragment_TileMargin", u"VE_DepthPeelingFragmentMarginFragment"},
    {u"VE_SimpleRender_TileMargin", u"VE_SimpleRenderMarginFragment"},
    {u"VE_PhysicalSkyEffect_TileMargin", u"VE_PhysicalSkyEffectMarginFragment"},
    {u"VE_PhysicalSky_TileMargin", u"VE_PhysicalSkyMarginFragment"},
    {u"VE_DOFCOC_TileMargin", u"VE_DOFCOCMarginFragment"},
    {u"VE_DOFDownsampleScene_TileMargin", u"VE_DOFDownsampleSceneMarginFragment"},
    {u"VE_DOFMediumBlur_TileMargin", u"VE_DOFMediumBlurMarginFragment"},
    {u"VE_DOFMaxBlur_TileMargin", u"VE_DOFMaxBlurMarginFragment"},
    {u"VE_DOFDepthBlur_TileMargin", u"VE_DOFDepthBlurMarginFragment"},
    {u"VE_DOFBlendSimple_TileMargin", u"VE_DOFBlendSimpleMarginFragment"},
    {u"VE_DOFBlendComplex_TileMargin", u"VE_DOFBlendComplexMarginFragment"},
    {u"VE_DOFDownsampleDepthCOC_TileMargin", u"VE_DOFDownsampleDepthCOCMarginFragment"},
    {u"VE_LinkedListOITFragment_TileMargin", u"VE_LinkedListOITFragmentMarginFragment"},
    {u"VE_SMAAMainPass_TileMargin", u"VE_SMAAMainMarginFragment"},
    {u"NPR_MeanShiftPass_TileMargin", u"NPR_MeanShiftPassMarginFragment"},
    {u"NPR_WashPass_TileMargin", u"NPR_WashPassMarginFragment"},
    {u"NPR_EdgeDarkeningPass_TileMargin", u"NPR_EdgeDarkeningPassMarginFragment"},
    {u"NPR_PigmentationPass_TileMargin", u"NPR_PigmentationPassMarginFragment"},
    {u"VE_LogYUVToRGBBlend_TileMargin", u"VE_LogYUVToRGBBlendMarginFragment"},
};
} // namespace

TEST(TileMarginStartup, RegistersEveryMarginFragmentOnceAndRemovesThemAtTheLastShutdown)
{
    // Guards the table itself: a row lost by accident would otherwise just mean one fragment fewer
    // checked, with the loops below still passing.
    ASSERT_EQ(std::size(kMargins), 93u);
    // The library's own count is compared as well, because a fragment added there but not here
    // would go unnoticed by loops that walk only this table. It is read before start-up, so it
    // must not depend on registration. A new fragment means a new row and a new number in both
    // lines.
    ASSERT_EQ(Utilities::TileMarginFragmentCount(), 93);
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    ASSERT_TRUE(GFXToolkit::Initialize());
    // Read after the first start-up as the baseline for the second. Its value is not fixed here,
    // only that it stays the same and falls to 0 at the end.
    const int retained = RetainedVisualEffectCount();
    for (const Registered& r : kMargins)
    {
        const std::string text = OS::Utf16ToUtf8(r.name);
        const Objects::ClassFactoryEntry* entry = factory->Find(Objects::Intern(r.name));
        ASSERT_NE(entry, nullptr) << text;
        // The entry holds its prototype under a more general type, so the cast also proves that a
        // fragment was registered. The prototype is examined in place and not cloned, so there is
        // nothing to release afterwards.
        auto* prototype = dynamic_cast<Devices::AFragment*>(entry->prototype);
        ASSERT_NE(prototype, nullptr) << text;
        // Registering a fragment under the wrong key would pass the lookup above; comparing the
        // key with the fragment's own name catches that.
        EXPECT_EQ(prototype->Name(), Objects::Intern(r.name)) << text;
        // Tells apart fragments that were registered with the right name but built from the wrong
        // class, for example when two neighbouring rows are swapped.
        EXPECT_EQ(prototype->ClassName(), Objects::Intern(r.classId)) << text;
        // Asked for its own class id, the fragment must answer with its own address. The pointer
        // is turned into void* from the AFragment type, so that is the address expected.
        EXPECT_EQ(prototype->GetInterface(Objects::Intern(r.classId)), static_cast<void*>(prototype)) << text;
    }
    // A second start-up adds nothing; its shut-down removes nothing.
    const Objects::ClassFactoryEntry* first = factory->Find(Objects::Intern(kMargins[0].name));
    // The caller count is now 2, so it takes two shut-downs to bring the library down.
    ASSERT_TRUE(GFXToolkit::Initialize());
    EXPECT_EQ(RetainedVisualEffectCount(), retained);
    // The same entry must still be there. Checking only that the name is present would also pass
    // if the second start-up had removed the entry and added a new one elsewhere.
    EXPECT_EQ(factory->Find(Objects::Intern(kMargins[0].name)), first);
    EXPECT_TRUE(GFXToolkit::Shutdown());
    // The shut-down just above succeeded but took the count only from 2 to 1, so the fragment must
    // still be registered. One row stands for the table here.
    EXPECT_TRUE(factory->Contains(Objects::Intern(kMargins[0].name)));
    EXPECT_TRUE(GFXToolkit::Shutdown());
    // After the last shut-down the whole table is walked again, since a single name left in the
    // factory would still be found there by the next start-up in this process.
    for (const Registered& r : kMargins)
        EXPECT_FALSE(factory->Contains(Objects::Intern(r.name))) << OS::Utf16ToUtf8(r.name);
    // The retained list must be empty as well, not merely back to some earlier size, so nothing
    // start-up put on it outlives the last caller.
    EXPECT_EQ(RetainedVisualEffectCount(), 0);
}
