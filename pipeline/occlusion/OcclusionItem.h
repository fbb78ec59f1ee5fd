#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/states/RenderState.h"

namespace Vyx
{
namespace Devices
{
class ADeviceQuery;
}

namespace Graphics
{
// Draws given geometry (a symbol's quad) inside a query that its agent has
// already begun to acquire, without writing depth or colour.
class VYX_GRAPHICS_API OcclusionItem : public Devices::RenderItem
{
public:
    OcclusionItem() = default;
    OcclusionItem(const OcclusionItem& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    // A new empty item.
    Objects::IClone* Clone() override;

    Devices::ADeviceQuery* Query() const { return mQuery; }
    void Query(Devices::ADeviceQuery* query) { mQuery = query; }

    void Draw(Devices::ADrawContext& dc, bool activate = false) override;

private:
    Devices::ADeviceQuery* mQuery = nullptr;
};
} // namespace Graphics
} // namespace Vyx
