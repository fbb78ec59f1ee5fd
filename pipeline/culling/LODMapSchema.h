/*
 * Turns a raw level of detail into the level a strategy hands on to the traversal state.
 * ABandLODStrategy calls a schema's operator() once for each raw level of its band while filling
 * its map, and ApplyRaw calls it directly for a node that has a schema of its own. Results reached
 * through the map are kept until the map is rebuilt, so a schema whose answers change later is not
 * noticed there.
 */
#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// Maps a raw level of detail to the level that a node's realized data is
// keyed by.
class VYX_GRAPHICS_API ILODMapSchema : public Objects::ARefCounted,
                                       public Objects::NetObjectCountImpl<ILODMapSchema>
{
public:
    ILODMapSchema() = default;
    ILODMapSchema(const ILODMapSchema& other) = default;
    ILODMapSchema& operator=(const ILODMapSchema& other) = default;
    ~ILODMapSchema() override = default;

    virtual int CurObjectCount() { return NetObjectCount(); }
    virtual int operator()(int rawLOD) = 0;

    VYX_NET_OBJECT_COUNT(ILODMapSchema);
};

// Leaves operator() pure, so a concrete schema still has to supply the mapping.
class VYX_GRAPHICS_API ALODMapSchema : public ILODMapSchema, public Objects::NetObjectCountImpl<ALODMapSchema>
{
public:
    ALODMapSchema() = default;
    ALODMapSchema(const ALODMapSchema& other) = default;
    ALODMapSchema& operator=(const ALODMapSchema& other) = default;
    ~ALODMapSchema() override = default;

    int CurObjectCount() override { return NetObjectCount(); }

    VYX_NET_OBJECT_COUNT(ALODMapSchema);
};

// Answers one fixed level whatever the raw level.
class VYX_GRAPHICS_API DefaultLODMapSchema : public ALODMapSchema,
                                             public Objects::NetObjectCountImpl<DefaultLODMapSchema>
{
public:
    // The level is stored without a range check; the band strategies pass 4, 8 and 10 or 12.
    explicit DefaultLODMapSchema(int lod) : mLOD(lod) {}
    DefaultLODMapSchema(const DefaultLODMapSchema& other) = default;
    DefaultLODMapSchema& operator=(const DefaultLODMapSchema& other) = default;
    ~DefaultLODMapSchema() override = default;

    int CurObjectCount() override { return NetObjectCount(); }
    int operator()(int) override { return mLOD; }
    int LOD() const { return mLOD; }

private:
    int mLOD;

    VYX_NET_OBJECT_COUNT(DefaultLODMapSchema);
};
} // namespace Graphics
} // namespace Vyx
