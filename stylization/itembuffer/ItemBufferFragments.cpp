/*
 * Builds the two scripts that the item buffer stage runs in turn: one draws the lines' ids into an
 * image, the other draws a quad that looks the segments up in that image. Each script is a table
 * of declared inputs followed by commands that run in order, where a text beginning with "@"
 * refers to a parameter. The names of the inputs and of the "segmentCount" output must match those
 * the stage looks up when it binds its targets, textures and pass number.
 */
#include "stylization/itembuffer/ItemBufferFragments.h"

#include <new>

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"
#include "script/standard/ScriptFragmentBuilder.h"

namespace Vyx::Graphics
{
using Devices::AParameter;

// The line count is fetched only after the world has been rendered, since it is the drawing that
// numbers the lines. sRGB writes and blending stay off because either would change the id bytes.
Objects::IClone* MakeItemBufferRenderFragment()
{
    // The agents meet the segments as the stage's numbering traversals do;
    // the line-id agent writes each line's id into its vertices' texture
    // coordinates, which the effect turns into the id colour.
    ScriptFragment* f = ScriptFragmentBuilder::MakeScript(
        u"VE_ItemBufferRender", u"draw the id image of all lines", ScriptFragment::kScriptFragmentType,
        {{u"ItemBuffer", AParameter::eTarget},
         {u"depthstencil", AParameter::eTarget},
         {u"lineInputType", AParameter::eString},
         {u"world", AParameter::eWorld},
         {u"camera", AParameter::eCamera}},
        {
            {u"SetRenderer", u"ScriptPipeRenderer",
             u"RealizeBoxAgent,FrustumAgent,SwapAgent,LinesOnlyAgent,LineIDAgent,DrawAgent"},
            {u"SetRenderParameter", u"ScriptPipeRenderer", u"InputType", u"@lineInputType"},
            {u"SetState", u"RenderState", u"FillZNoBlendCullCCW"},
            {u"EnableSRGBWrite", u"false"},
            {u"SetTarget", u"0", u"@ItemBuffer"},
            {u"SetDepthStencil", u"@depthstencil"},
            {u"SetCamera", u"@camera"},
            {u"Clear", u"0,0,0,0", u"1.0", u"0"},
            {u"SetEffect", u"itemBufferId.fx"},
            {u"Render", u"@world"},
            {u"GetRenderParameter", u"ScriptPipeRenderer", u"LineCount", u"@segmentCount"},
            {u"SetParameter", u"@output", u"@ItemBuffer"},
            {u"RestoreOverrideEffect"},
        });
    if (!f)
        return nullptr;
    Objects::AutoPtr<Devices::OutParameter> count =
        new (std::nothrow) Devices::OutParameter(f, Objects::Intern(u"segmentCount"), AParameter::eInt, 0);
    // A fragment without this output is refused as a whole: the stage gives up its run when it
    // finds no integer "segmentCount" to size its textures from.
    if (!count || !f->Outputs().Add(count.Get()))
    {
        f->AddRef();
        f->ReleaseRef();
        return nullptr;
    }
    return f;
}

// Both results come from one quad, with the part starts in target 0 and the part ends in target 1.
// Point sampling keeps neighbouring texels, and so neighbouring segments and ids, from being
// mixed. The four textures are unbound after the draw because the stage swaps targets between
// passes: what one pass samples as "start" the next one writes as "vbufend".
Objects::IClone* MakeItemBufferGeomRenderFragment()
{
    // An unbinding SetTexture gives its value and texture as empty texts.
    const wchar* const none = u"";
    return ScriptFragmentBuilder::MakeScript(
        u"VE_ItemBufferGeomRender", u"march the segments through the id image", ScriptFragment::kScriptFragmentType,
        {{u"start", AParameter::eTexture},
         {u"end", AParameter::eTexture},
         {u"col", AParameter::eTexture},
         {u"vbufstart", AParameter::eTarget},
         {u"vbufend", AParameter::eTarget},
         {u"ItemBuffer", AParameter::eTarget},
         {u"passNum", AParameter::eInt}},
        {
            {u"SetState", u"RenderState", u"FillNoZNoBlendNoCull"},
            {u"EnableSRGBWrite", u"false"},
            {u"SetTarget", u"0", u"@vbufstart"},
            {u"SetTarget", u"1", u"@vbufend"},
            {u"Clear", u"0,0,0,0", u"1.0", u"0"},
            {u"SetEffect", u"itemBufferMarch.fx"},
            {u"SetTexture", u"itemBufferMarch.fx", u"start", u"PointClamp", u"@start"},
            {u"SetTexture", u"itemBufferMarch.fx", u"end", u"PointClamp", u"@end"},
            {u"SetTexture", u"itemBufferMarch.fx", u"col", u"PointClamp", u"@col"},
            {u"SetTexture", u"itemBufferMarch.fx", u"ItemBuffer", u"PointClamp", u"@ItemBuffer"},
            {u"SetEffectParameter", u"passNum", u"@passNum"},
            {u"Render", u"Quad"},
            {u"SetTexture", u"itemBufferMarch.fx", u"start", none, none},
            {u"SetTexture", u"itemBufferMarch.fx", u"end", none, none},
            {u"SetTexture", u"itemBufferMarch.fx", u"col", none, none},
            {u"SetTexture", u"itemBufferMarch.fx", u"ItemBuffer", none, none},
            {u"SetParameter", u"@output", u"@vbufend"},
            {u"RestoreOverrideEffect"},
        });
}
} // namespace Vyx::Graphics
