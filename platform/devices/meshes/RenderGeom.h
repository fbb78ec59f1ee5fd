#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class ADrawContext;
class AVertexFormat;

// Drawable geometry of a render item.
class VYX_DEVICES_API IRenderGeom : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    // The model-space box (empty when the geometry has no positions).
    virtual const Vyx::Objects::Box3& ModelBox() const = 0;
    virtual void ModelBox(const Vyx::Objects::Box3& box) = 0;
    virtual int VertexCount() const = 0;
    virtual AVertexFormat* VertexFormat() const = 0;
    // Only the low 12 bits name the primitive type.
    virtual Vyx::Objects::EPrimitiveType PrimitiveType() const = 0;
    virtual int PrimitiveCount() const = 0;
    // Draws the geometry with the effect pass that the device has active.
    virtual void Draw(ADrawContext& context, int drawArgument) = 0;
    // Adds the channels of a format that the vertices lack (normals from the faces,
    // white colours, draw order 1, zero texture coordinates); false when it cannot.
    virtual bool ComputeMissingVertexData(AVertexFormat* format, float lod = 1.0f);
    // Turns strips into lists; false when the conversion is not offered.
    virtual bool ConvertPrimitiveType(Vyx::Objects::EPrimitiveType primitiveType);
    // The object by which items of this geometry may be drawn together (compared by
    // identity), or null.
    virtual Vyx::Objects::ARefCounted* GroupingKey() const { return nullptr; }
    // Whether geometry of this primitive type may be merged with other
    // geometry (point, line and triangle lists and strips, and kind 14).
    virtual bool CanConsolidatePrimitiveType() const;
    // A paging request for a sub-resource. Our devices keep the data and only
    // record the last stamp, so that a caller can see the request was made.
    virtual void StampSubResource(int subResource, unsigned int stamp)
    {
        mStampedSubResource = subResource;
        mSubResourceStamp = stamp;
    }
    int StampedSubResource() const { return mStampedSubResource; }
    unsigned int SubResourceStamp() const { return mSubResourceStamp; }

private:
    int mStampedSubResource = -1;
    unsigned int mSubResourceStamp = 0;
};

} // namespace Vyx::Devices
