#pragma once

#include "platform/devices/meshes/SplitMesh.h"

namespace Vyx::Devices
{
class AVertexBuffer;
class AIndexBuffer;

// A list geometry cut into parts of at most `maxVertices` vertices each, every part
// holding whole primitives and its own vertices (strips are turned into lists first).
class VYX_DEVICES_API CoherentSplitMesh : public ASplitMesh
{
public:
    CoherentSplitMesh(Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
                      AIndexBuffer* indices = nullptr, int maxVertices = 65536);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
};

} // namespace Vyx::Devices
