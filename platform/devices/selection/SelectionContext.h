#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
class IIntersection;

// Selection levels of a query.
enum ESelectionLevel : int
{
    eLevelObject = 1,
    eLevelFace = 2,
    eLevelEdge = 4,
    eLevelVertex = 8,
    eLevelByPrimitive = 16,
};

// Which hits a region selects: what lies wholly inside it (window), what its
// outline crosses, or both.
enum ESelectionMode : int
{
    eSelectWindow = 1,
    eSelectOutline = 2,
    eSelectCrossing = 3,
};

// What the hit callback of a selection context receives.
struct VYX_DEVICES_API SelectionCBData
{
    IIntersection* record = nullptr;
    void* userData = nullptr;
    SelectionCBData() = default;
    SelectionCBData(IIntersection* r, void* data) : record(r), userData(data) {}
};

// The settings of one selection query.
class VYX_DEVICES_API SelectionContext
{
public:
    using HitCallback = bool (*)(SelectionCBData& data);

    ESelectionMode mode = eSelectCrossing;
    ESelectionLevel level = eLevelObject;
    bool hardwarePicking = false;
    // Bit 0: the nearest hit only.
    unsigned options = 0;
    bool wholeNode = false;
    bool stopAfterFirstHit = false;
    // Low 4 bits: the kind of hit point asked for (above 1 asks for one).
    int intersectionPoint = 0;
    bool drawUnselectable = false;
    bool keepPickBuffer = false;
    // Each hardware pick record's own level decides how its ids are read.
    bool perRecordLevel = false;
    bool recordAll = false;
    HitCallback callback = nullptr;
    void* userData = nullptr;

    bool ClosestHitOnly() const { return (options & 1u) != 0; }
    // Inclusive bounds of the projected depth of accepted hits.
    vec2<float> NearFarClips() const { return mNearFar; }
    void NearFarClips(float nearClip, float farClip) { mNearFar = {nearClip, farClip}; }

private:
    vec2<float> mNearFar{0.0f, 1.0f};
};

} // namespace Vyx::Devices
