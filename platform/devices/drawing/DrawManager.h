#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Objects
{
struct Box3;
struct _Box2;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class ADrawContext;
class AVirtualDevice;
class EffectInstance;
class IRenderGeom;

// Immediate drawing helpers of the device layer.
class VYX_DEVICES_API DrawManager
{
public:
    DrawManager() = default;

    // Draws a box in a colour (rgba, may be null for white), or with an effect
    // instance, in the context's world space: its twelve edges, or with `solid` its
    // six faces (as occlusion queries need).
    virtual void DrawBox(ADrawContext& context, const Vyx::Objects::Box3& box, bool solid = false,
                         bool = false, const float* rgba = nullptr);
    virtual void DrawBox(ADrawContext& context, const Vyx::Objects::Box3& box, bool solid, bool,
                         EffectInstance* instance);
    // Draws a quad over the whole viewport with an effect instance (identity matrices;
    // texture coordinates (0, 0) at the top-left corner, (1, 1) at the bottom-right).
    virtual void DrawScreenQuad(ADrawContext& context, EffectInstance* instance);
    // The same at depth `depth`. With `useDefault` the quad is drawn with the
    // states of full-screen passes (no blending, no depth test or writes, no
    // culling, no scissor), the device's own states being put back afterwards;
    // without, with the device's current states.
    virtual void DrawScreenQuad(ADrawContext& context, bool, EffectInstance* instance, float depth,
                                bool useDefault);
    // A quad over part of the bound target: `x`, `y` its top-left pixel, `width`
    // and `height` its size in pixels of bound target 0, its texture
    // coordinates running over `texCoords` (minimum at the top-left corner).
    // States as above. Nothing is drawn without a bound target or for an
    // empty size.
    virtual void DrawScreenQuad(ADrawContext& context, bool, EffectInstance* instance, int x, int y, int width,
                                int height, float depth, bool useDefault, const Vyx::Objects::_Box2& texCoords);
    // The unit box [0, 1]^3 of a device as triangles with face normals (kind 1), made
    // once per device and kept by the manager.
    virtual IRenderGeom* GetBoxData(AVirtualDevice* device, int kind = 1);
    // Draws a geometry with an effect instance on the context's device (every pass
    // of the instance's effect, with the context's matrices).
    static void DrawGeometry(ADrawContext& context, const EffectInstance& instance, IRenderGeom& geometry);
    // The standard draw of the context's active item: its active geometry (else the
    // item's) with the override instance, else the active instance, else the item's.
    static void StdDraw(ADrawContext& context);
    // The same with a given instance (the draw-pass form of the callbacks).
    static void StdDrawPass(ADrawContext& context, const EffectInstance& instance);
    // Reserves a pool of `count` dynamic buffers of `size` bytes for immediate drawing
    // on a device. Our devices give every buffer its own GL buffer, so the reservation
    // is only remembered (the largest asked for). False for a null device.
    virtual bool ReserveDynamicBufferPool(AVirtualDevice* device, size_t size, int count, int = 2,
                                          bool = true);
    size_t ReservedPoolBytes() const { return mReservedBytes; }
    // The number of boxes drawn so far (for tests and statistics).
    int BoxCount() const { return mBoxes.load(std::memory_order_relaxed); }

    virtual ~DrawManager();

private:
    // The states of full-screen passes while it lives; the device's own
    // states are put back when it goes.
    class FullScreenStates
    {
    public:
        explicit FullScreenStates(AVirtualDevice& device);
        ~FullScreenStates();
        FullScreenStates(const FullScreenStates&) = delete;
        FullScreenStates& operator=(const FullScreenStates&) = delete;

    private:
        AVirtualDevice& mDevice;
    };

    // A quad between clip-space corners at a depth, with texture coordinates
    // (u0, v0) at its left-top corner and (u1, v1) at its right-bottom one.
    void DrawClipQuad(ADrawContext& context, EffectInstance* instance, float left, float top, float right,
                      float bottom, float depth, float u0, float v0, float u1, float v1);

    std::atomic<int> mBoxes{0};
    size_t mReservedBytes = 0;
    std::mutex mLock;
    std::vector<std::pair<uint64_t, IRenderGeom*>> mBoxMeshes;
};

} // namespace Vyx::Devices
