#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"
#include "platform/objects/ObjectModel.h"

namespace Vyx::Devices
{
class ADrawContext;
class AVertexFormat;

// An axis-aligned box of model space; empty while min > max.
struct VYX_DEVICES_API GeomBox
{
    float min[3] = {1e30f, 1e30f, 1e30f};
    float max[3] = {-1e30f, -1e30f, -1e30f};

    bool IsEmpty() const { return min[0] > max[0]; }
    void Include(const float p[3]);
};

// Drawable geometry of a render item.
class VYX_DEVICES_API IRenderGeom : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    virtual const GeomBox& ModelBox() const = 0;
    virtual void ModelBox(const GeomBox& box) = 0;
    virtual int VertexCount() const = 0;
    virtual AVertexFormat* VertexFormat() const = 0;
    // Only the low 12 bits name the primitive type.
    virtual int PrimitiveType() const = 0;
    virtual int PrimitiveCount() const = 0;
    // Draws the geometry with the effect pass that the device has active.
    virtual void Draw(ADrawContext& context, int drawArgument) = 0;
};

} // namespace Vyx::Devices
