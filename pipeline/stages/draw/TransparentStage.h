#pragma once

#include "pipeline/stages/base/IStage.h"
#include "platform/devices/states/StateSetter.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class EffectInstance;
} // namespace Devices

namespace Graphics
{
// The transparent pass of a 3D draw: takes a TraversalStateList as its argument
// "Transparency List", sorts it back to front along the camera's viewing
// direction and draws it blended without depth writes, in one pass (culling
// mode 3) or, with "Transparency Method" 1, in two (culling mode 2, then 3).
class VYX_GRAPHICS_API TransparentStage : public IStage, public Objects::NetObjectCountImpl<TransparentStage>
{
    VYX_NET_OBJECT_COUNT(TransparentStage);

public:
    explicit TransparentStage(Devices::AVirtualDevice* device = nullptr);
    ~TransparentStage() override;

    VYX_CLASS_IDENTITY(TransparentStage, u"Vyx.Gfx.TransparentStage", IStage)

    int CurObjectCount() override { return NetObjectCount(); }
    // False only when "Transparency List" holds no TraversalStateList.
    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    bool GetIsAborted() const override;
    void SetIsAborted(bool b) override;
    Devices::ADrawContext* Context() { return mContext.Get(); }

protected:
    virtual void InitializeParameterSets();
    virtual void InitializeDrawContext();
    virtual void SetTargets();
    virtual bool InterpretParameters();
    // One pass over the list: binds, reads and, with `run` true, draws.
    virtual bool Draw(double time, void* data, bool run);

private:
    // One pass with `cull` as the cull mode: drawn as it is when that is the
    // current mode, else with `states` committed and restored around it.
    void DrawCulled(Devices::StateSetter& states, Devices::ECull cull, int currentCull, double time, void* data,
                    bool run);

    Objects::AutoPtr<Devices::ADrawContext> mContext;
    Objects::AutoPtr<Devices::EffectInstance> mOverrideEffect;
    vec4<float> mExtraColor{0.0f, 0.0f, 0.0f, 1.0f};
    Devices::StateSetter mFrontCull;
    Devices::StateSetter mBackCull;
    Devices::StateSetter mBlend;
};
} // namespace Graphics
} // namespace Vyx
