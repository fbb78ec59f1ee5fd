#pragma once

#include <memory>

#include "foundation/Export.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/UniformTileIterator.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/textures/Image.h"
#include "platform/objects/Formats.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Objects
{
class IWorld;
}
namespace Devices
{
class ARenderCamera;
}

namespace Graphics
{
class ScriptInterpreter;

namespace Utilities
{
// Renders one frame of a fragment graph tile by tile, in the device's
// recommended tile size, through a script interpreter, into one image of the
// requested size. Each tile is drawn with a border on every side, as wide as
// the graph's own float2 output "TileMargin" says (the larger of x and y,
// truncated), so that passes reading neighbouring pixels show no seams; only
// each tile's interior is copied into the final image.
//
// Use: construct on a device, Initialize, Run with the world, then
// GetFinalImage. A renderer can be moved, not copied (its tile iterator has
// one owner); a moved-from renderer refuses Initialize and Run.
class VYX_GRAPHICS_API FragmentTileRender
{
public:
    // The widest tile border accepted from a graph, in pixels.
    static constexpr int kMaxTileMargin = 4096;

    explicit FragmentTileRender(Devices::AVirtualDevice& device);
    ~FragmentTileRender();
    FragmentTileRender(const FragmentTileRender&) = delete;
    FragmentTileRender& operator=(const FragmentTileRender&) = delete;
    FragmentTileRender(FragmentTileRender&& other) noexcept;
    FragmentTileRender& operator=(FragmentTileRender&& other) noexcept;

    // Prepares one tiled rendering of the graph seen through the camera at
    // `size` pixels: evaluates the graph's "TileMargin", binds the camera to
    // its input "cameraFull" and sets its "maxTileSize" (the tile size, at
    // most the image size), lays out the tiles and creates an empty final
    // image. A plain fragment is rendered with margin 0 and nothing bound.
    // False, with a warning, without a graph or interpreter, for a margin
    // beyond kMaxTileMargin, or when the tiles or the image cannot be made:
    // the renderer then keeps its previous state whole. A success starts a
    // new frame (the previous image is no longer the result).
    bool Initialize(Devices::ARenderCamera& camera, const vec2<int>& size, Devices::AFragment* graph,
                    ScriptInterpreter* interpreter, Objects::EFormat format = Objects::EFORMAT_B8G8R8A8_UNORM,
                    int multiSampleType = 1, int multiSampleQuality = 0);
    // Renders every tile and fills the final image; true when every tile was
    // rendered now or by an earlier call (a second call draws nothing).
    // False when not initialised; a tile without target gives the warning
    // "invalid tile context" and false until Initialize succeeds again.
    bool Run(Objects::IWorld* world);
    // The final image once Run has completed, else null. The renderer keeps
    // its reference.
    Devices::IImage* GetFinalImage() const { return mDone ? mFinalImage.Get() : nullptr; }

    bool IsInitialized() const { return mInitialized; }
    int TileMargin() const { return mTileMargin; }
    const vec2<int>& TileSize() const { return mTileSize; }

private:
    std::unique_ptr<Devices::UniformTileIterator> mTileIterator;
    Objects::AutoPtr<Devices::IImage> mFinalImage;
    bool mDone = false;
    bool mInitialized = false;
    Objects::AutoPtr<Devices::AFragment> mGraph;
    int mTileMargin = 0;
    vec2<int> mTileSize{0, 0};
    ScriptInterpreter* mInterpreter = nullptr;
    Objects::AutoPtr<Devices::AVirtualDevice> mDevice;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
