#pragma once

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Objects
{
class ALocale;
class SharedMatrix;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class ADrawContext;
class AVertexFormat;
class IIntersectionList;
class IRenderItem;
class LineMappings;
class NodeState;
class SelectionContext;

// Drawable geometry of a render item.
class VYX_DEVICES_API IRenderGeom : public Vyx::Objects::ARefCounted
{
public:
    IRenderGeom() = default;
    IRenderGeom(const IRenderGeom& other);
    IRenderGeom& operator=(const IRenderGeom& other);
    ~IRenderGeom() override;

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
    // Tests the geometry, placed in the world by `itemMatrix` (null: the
    // identity), against the draw context's selection region at the level of
    // the node state, adding the hit records to `hits` (made by its record
    // creator, naming the state's node, path and matrix). Answers hit or
    // miss. Geometry without positions never hits.
    virtual ENodeSelectionResult SelectTest(ADrawContext& dc, const SelectionContext& sc, NodeState& ns,
                                            Vyx::Objects::SharedMatrix* itemMatrix,
                                            Vyx::Objects::ALocale* locale, IRenderItem* item,
                                            IIntersectionList* hits);
    // The mapping of this geometry's segments to the source lines they were
    // cut from (held by one reference), or null.
    LineMappings* LineIndexMapping() const { return mLineMappings; }
    void LineIndexMapping(LineMappings* mappings);

    int StampedSubResource() const { return mStampedSubResource; }
    unsigned int SubResourceStamp() const { return mSubResourceStamp; }

private:
    LineMappings* mLineMappings = nullptr;
    int mStampedSubResource = -1;
    unsigned int mSubResourceStamp = 0;
};

} // namespace Vyx::Devices
