#pragma once

#include "platform/devices/buffers/MultiDrawInstanceBuffer.h"
#include "platform/devices/meshes/MultiDrawIndirectInventory.h"
#include "platform/devices/meshes/SimpleMesh.h"

namespace Vyx::Devices
{

// Geometry drawn by one indirect multi-draw: every draw of its inventory reads the
// shared vertex and index buffers, and its start instance picks its record of the
// instance buffer.
class VYX_DEVICES_API MultiDrawIndirectMesh : public SimpleMesh
{
public:
    // The inventory is copied; the buffers are referenced. The device and the flag
    // word are kept for the device that draws the mesh; the last word is unused.
    MultiDrawIndirectMesh(Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
                          AIndexBuffer* indices, MultiDrawInstanceBuffer* instances,
                          const AMultiDrawIndirectInventory& inventory,
                          const Vyx::Objects::Box3* box = nullptr, AVirtualDevice* device = nullptr,
                          int flags = 0, int reserved = 0);
    ~MultiDrawIndirectMesh() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    MultiDrawInstanceBuffer* SafeInstanceBuffer() const { return mInstances; }
    void InstanceBuffer(MultiDrawInstanceBuffer* instances);
    const AMultiDrawIndirectInventory& Inventory() const { return mInventory; }
    void Inventory(const AMultiDrawIndirectInventory& inventory) { mInventory = inventory; }
    AVirtualDevice* Device() const { return mDevice; }
    int Flags() const { return mFlags; }
    // One indirect draw of all the inventory's draws; nothing without indices, an
    // instance buffer or draws.
    void Draw(ADrawContext& context, int drawArgument) override;

private:
    MultiDrawInstanceBuffer* mInstances = nullptr;
    AMultiDrawIndirectInventory mInventory;
    AVirtualDevice* mDevice;
    int mFlags;
};

} // namespace Vyx::Devices
