#pragma once

#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AAttachable.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IBaseInterface.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Graphics
{
class ISpatialCell;
} // namespace Vyx::Graphics

namespace Vyx::Objects
{
// A node of a spatial structure: render nodes, cells, occurrences.
class VYX_OBJECTS_API ISpatialNode : public IBaseInterface, public AAttachable
{
public:
    ISpatialNode() = default;
    ISpatialNode(const ISpatialNode& other) : IBaseInterface(), AAttachable(other) {}
    ISpatialNode& operator=(const ISpatialNode& other)
    {
        AAttachable::operator=(other);
        return *this;
    }
    ~ISpatialNode() override = default;

    virtual bool IsCell() = 0;
    virtual SBox3 WorldBox() = 0;
    virtual IWorldIterator* GetIterator(ESceneFilter filter) = 0;
    // Default: GetIterator with the original scene.
    virtual IWorldIterator* GetIterator();
    virtual bool HasChildren() = 0;
    // Default: true for a node that is not a cell.
    virtual bool IsOriginal();
    // Default: null (a node that is not a cell).
    virtual Graphics::ISpatialCell* SpatialCell();
};
} // namespace Vyx::Objects
