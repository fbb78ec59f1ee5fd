#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class TraversalState;

// Decides the level of detail of a visited node from its projected size and
// the system pressure: a raw level between 0 and MaxLODCount, mapped to the
// schema level that realized data is keyed by.
class VYX_GRAPHICS_API ILODStrategy : public Objects::ARefCounted
{
public:
    static Objects::UString* InterfaceID();

    virtual int CurObjectCount() = 0;
    virtual void TimeWeight(float w) = 0;
    virtual float TimeWeight() = 0;
    virtual void CacheWeight(float w) = 0;
    virtual float CacheWeight() = 0;
    virtual void TimePressure(float p) = 0;
    virtual float TimePressure() = 0;
    virtual void CachePressure(float p) = 0;
    virtual float CachePressure() = 0;
    virtual float CombinedPressure() = 0;
    virtual void ComplexityWeight(float w) = 0;
    virtual float ComplexityWeight() = 0;
    virtual void MinObjectComplexity(int c) = 0;
    virtual int MinObjectComplexity() = 0;
    virtual void FixedLOD(int lod) = 0;
    virtual int FixedLOD() = 0;
    virtual void ImposterThreshold(int t) = 0;
    virtual int ImposterThreshold() = 0;
    virtual void LowResThreshold(int t) = 0;
    virtual int LowResThreshold() = 0;
    virtual void MidResThreshold(int t) = 0;
    virtual int MidResThreshold() = 0;
    virtual void InvisibleThreshold(int t) = 0;
    virtual int InvisibleThreshold() = 0;
    virtual void BuildLODToSchemaMap() = 0;
    virtual void RawToSchemaMap(int* map, int count) = 0;
    virtual int* RawToSchemaMap() = 0;
    virtual int MaxLODCount() = 0;
    virtual void DrawImpostorsForCells(bool on) = 0;
    virtual bool DrawImpostorsForCells() = 0;
    virtual int MapLODToSchema(float raw) = 0;
    virtual void ComputeLOD(TraversalState* state, int) = 0;
};
} // namespace Graphics
} // namespace Vyx
