#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
// The marker a point node or point-array node draws at its points, held by
// the node under the attachment "Vyx.Graphics.PointStyle". A changed value
// reaches a node only when it is realized again (through a change packet).
class VYX_GRAPHICS_API PointStyle : public Objects::ARefCounted,
                                    public Objects::NetObjectCountImpl<PointStyle>
{
    VYX_NET_OBJECT_COUNT(PointStyle);

public:
    enum EPOINTSTYLE : int32_t
    {
        // A dot at each point.
        eDot = 0,
        // A circle outline of radius 10 (model units, in the plane normal to
        // +Z) around each point, then a dot at each point.
        eCircle = 1,
    };
    // Radius of the circle marker, in model units.
    static constexpr double kCircleRadius = 10.0;
    // Samples of one circle marker (the last repeats the first).
    static constexpr int kCircleSamples = 32;

    // Dots.
    PointStyle();
    explicit PointStyle(EPOINTSTYLE style);
    PointStyle(const PointStyle& other);
    PointStyle& operator=(const PointStyle& other);
    ~PointStyle() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int CurObjectCount() const { return NetObjectCount(); }

    EPOINTSTYLE Style() const { return mStyle.load(std::memory_order_acquire); }
    void Style(EPOINTSTYLE style) { mStyle.store(style, std::memory_order_release); }

private:
    std::atomic<EPOINTSTYLE> mStyle{eDot};
};

} // namespace Graphics
} // namespace Vyx
