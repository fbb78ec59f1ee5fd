#pragma once

#include "foundation/Export.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Devices
{
class EffectInstance;
class GraphicScheme;
} // namespace Devices
namespace Graphics
{
// `Call "GILightingCallback" "<command>" "<effect variable>"` for the passes of
// the global-illumination fragment library, which light the world
// themselves:
//   "BindSun" effect   writes the sun of the draw context's active scheme
//                      (its first light of the sun type) into the effect:
//                      "SunDirection", "SunColor", "AmbientLight", and its
//                      shadow map when it carries a ShadowMapShadower with a
//                      map: "ShadowMap", "ShadowMatrix", "ShadowKind" and
//                      "ShadowMapSize" (the inputs "shadowKind" and
//                      "shadowMapSize" of the shadower's fragment),
//                      "ShadowDensity", "CascadeSplits" and
//                      "CascadeMatrix0" to "CascadeMatrix3" (the shadower's
//                      parameters "shadowDensity", "splits" and
//                      "lightViewProj"). No sun: no light and no shadow
//                      (ShadowKind -1). False without such an effect.
//   "MaterialDraw"     saves the context's draw method and installs
//                      MaterialDraw; "RestoreDrawMethod" puts the saved
//                      one back.
//   "Barrier"          makes what the passes so far wrote into images
//                      visible to the draws after it.
// Other words warn and answer false. A copy starts with no saved method.
class VYX_GRAPHICS_API GILightingCallback : public AScriptCallback
{
public:
    GILightingCallback();
    GILightingCallback(const GILightingCallback& other);
    GILightingCallback& operator=(const GILightingCallback& other);

    VYX_CLASS_IDENTITY(GILightingCallback, u"Vyx.Gfx.GILightingCallback", AScriptCallback)
    VYX_CLONE_COPY(GILightingCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;

    // Writes the scheme's sun and its shadow into the effect instance
    // (names the effect does not have are skipped).
    static void BindSun(Devices::GraphicScheme* scheme, Devices::EffectInstance& effect);
    // Draws the active geometry with the active (override) effect, its
    // "Albedo" first set to the item's own material's "DiffuseColor"
    // (0.8 grey when the material has none).
    static void MaterialDraw(Devices::ADrawContext& context);

private:
    Devices::ADrawContext::DrawMethod mSaved = nullptr;
    bool mInstalled = false;
};
} // namespace Graphics
} // namespace Vyx
