#pragma once

#include "core/nodes/GeometryNode.h"
#include "core/states/CullState.h"
#include "foundation/Export.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/LightInstance.h"

namespace Vyx
{
namespace Graphics
{
// A geometry node that stands for one light: it carries the device's light
// instance and the culling state that the light-culling agents write.
class VYX_GRAPHICS_API SimpleLightNode : public GeometryNode
{
public:
    SimpleLightNode() = default;
    SimpleLightNode(const SimpleLightNode& other);
    SimpleLightNode(SimpleLightNode&& other);
    SimpleLightNode& operator=(const SimpleLightNode& other);
    SimpleLightNode& operator=(SimpleLightNode&& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    // Holds a reference on the new instance and lets the old one go.
    void SetLightInstance(Devices::LightInstance* light) { mLightInstance = light; }
    Devices::LightInstance* GetLightInstance() const { return mLightInstance.Get(); }
    void SetCullingState(ECullState state) { mCullingState = state; }
    ECullState GetCullingState() const { return mCullingState; }

protected:
    ~SimpleLightNode() override = default;

private:
    Objects::AutoPtr<Devices::LightInstance> mLightInstance;
    ECullState mCullingState = 0;
};
} // namespace Graphics
} // namespace Vyx
