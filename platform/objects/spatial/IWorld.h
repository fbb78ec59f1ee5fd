#pragma once

#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/spatial/ISpatialNode.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Bexlar
{
class BexlarWorld;
class IBexlarObjectManager;
} // namespace Vyx::Bexlar

namespace Vyx::Objects
{
// The container a pipeline traverses: reference counted, holds spatial nodes,
// hands out iterators and reports a box.
class VYX_OBJECTS_API IWorld : public ARefCounted
{
public:
    static UString* InterfaceID();
    void* GetInterface(UString* id) override;
    UString* ClassName() override;
    // The live count of worlds; 0 unless a class keeps one.
    virtual int CurObjectCount();

    virtual bool Add(ISpatialNode* node) = 0;
    virtual bool Remove(ISpatialNode* node) = 0;
    virtual int Count() = 0;
    // May answer null.
    virtual IWorldIterator* GetIterator(ESceneFilter filter) = 0;
    // Default: GetIterator with the original scene.
    virtual IWorldIterator* GetIterator();
    virtual unsigned int WorldBoxInvalidateCount() = 0;
    virtual SBox3 WorldBox(double parameter, unsigned int mode) = 0;
    virtual void NodeAboutToChange(ISpatialNode* node, unsigned int flags) = 0;
    virtual void NodeChanged(ISpatialNode* node, unsigned int flags) = 0;
    virtual bool Load() = 0;
    virtual bool Save() = 0;
    virtual void Clear() = 0;
    virtual bool IsConsolidated() = 0;
    virtual bool SupportsNotification() = 0;
    virtual void SupportsNotification(bool enabled) = 0;
    virtual Bexlar::BexlarWorld* IBexlarWorld() = 0;
};
} // namespace Vyx::Objects
