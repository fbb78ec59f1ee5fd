#pragma once

#include "pipeline/stages/draw/Draw3dStage.h"
#include "platform/devices/states/StateSetter.h"

namespace Vyx
{
namespace Devices
{
class TextureInstance;
}

namespace Graphics
{
class ShadowMapStage;

// A 3D stage with shadows: a shadow-map pass into a pair of square targets of
// "Shadow Map Resolution" pixels, drawn from "Light View" with "Shadow Map
// Effect Instance", then the opaque and the transparent pass of Draw3dStage.
// The shadow colour target is handed to the opaque pass as the raster of the
// host's "Shadow Map Texture". The shadow targets live for one run.
class VYX_GRAPHICS_API Draw3dShadowsStage : public Draw3dStage
{
public:
    explicit Draw3dShadowsStage(Devices::AVirtualDevice* device = nullptr);
    ~Draw3dShadowsStage() override;

    VYX_CLASS_IDENTITY(Draw3dShadowsStage, u"Vyx.Gfx.Draw3dShadowsStage", Draw3dStage)

    // Always true; no child's result is looked at.
    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;

    ShadowMapStage* GetShadowStage() const { return mShadow.Get(); }

protected:
    void InitializeParameterSets() override;
    void ExcludeFromChild(bool arguments, IStage* child, Objects::ListOfPUStrings& names) override;
    bool InterpretParameters() override;

private:
    // Runs the shadow pass, with the culling mode flipped when "Shadow Map
    // Second Depth" asks for it and the device culls faces.
    void RunShadowPass(double time, void* data, bool run);

    Objects::AutoPtr<ShadowMapStage> mShadow;
    Devices::TextureInstance* mShadowTexture = nullptr;
    int mResolution = 512;
    bool mSecondDepth = true;
    Devices::StateSetter mStencilOff;
    Devices::StateSetter mCullFlip;
};
} // namespace Graphics
} // namespace Vyx
