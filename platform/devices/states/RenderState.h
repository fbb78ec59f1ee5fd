#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/states/RenderStates.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class ADrawContext;
class AVirtualDevice;

// Which kinds of state a render state defines (DeviceStateType bits).
enum EDeviceStateType : int
{
    eStateRasterizer = 1,
    eStateDepthStencil = 2,
    eStateBlend = 4,
    eStateAll = 7,
};

constexpr EDeviceStateType operator|(EDeviceStateType a, EDeviceStateType b)
{
    return static_cast<EDeviceStateType>(static_cast<int>(a) | static_cast<int>(b));
}

// A named set of render states: any of rasterizer, depth-stencil and blend states.
// Activating it sets the kinds it defines on the context's device and leaves the
// others alone.
class VYX_DEVICES_API ABaseRenderState : public Vyx::Objects::ARefCounted
{
public:
    ABaseRenderState(Vyx::Objects::UString* name, EDeviceStateType kinds) : mName(name), mKinds(kinds) {}
    ABaseRenderState(const ABaseRenderState& other) = default;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    Vyx::Objects::UString* Name() const { return mName; }
    EDeviceStateType DeviceStateType() const { return mKinds; }
    ARasterizerState& RasterizerState() { return mRaster; }
    ADepthStencilState& DepthStencilState() { return mDepth; }
    ABlendState& BlendState() { return mBlend; }
    void DefineKinds(EDeviceStateType kinds) { mKinds = mKinds | kinds; }

    void Activate(AVirtualDevice& device) const;
    void Activate(ADrawContext& context, bool = false) const;
    // A private copy that may be changed (cached states are shared).
    ABaseRenderState* Clone() const { return new ABaseRenderState(*this); }

private:
    Vyx::Objects::UString* mName;
    EDeviceStateType mKinds;
    ARasterizerState mRaster;
    ADepthStencilState mDepth;
    ABlendState mBlend;
};

} // namespace Vyx::Devices
