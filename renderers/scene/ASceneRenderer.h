#pragma once

#include "renderers/frames/AFrameRenderer.h"

namespace Vyx
{
namespace Objects
{
class SharedMatrix;
}

namespace Graphics
{
class VyxScene;

// A frame renderer of a whole scene, in one piece or tile by tile.
class VYX_GRAPHICS_API ASceneRenderer : public AFrameRenderer, public Objects::NetObjectCountImpl<ASceneRenderer>
{
public:
    // The full image in pixels, the tile grid, and the margin in pixels by
    // which every tile reaches to the left and below.
    struct TileRenderTask
    {
        int imageWidth = 0;
        int imageHeight = 0;
        int columns = 0;
        int rows = 0;
        int marginX = 0;
        int marginY = 0;
    };
    // One tile: its place in the grid, its region in full-image pixels (empty
    // when min > max) and its projection.
    struct TileDescription
    {
        int column = 0;
        int row = 0;
        float region[4] = {2e30f, 2e30f, -2e30f, -2e30f};
        Objects::SharedMatrix* projection = nullptr;
    };
    // Set when the tiled rendering ends.
    struct TileRenderResult
    {
        bool done = false;
    };

    explicit ASceneRenderer(Devices::AVirtualDevice* device);
    ASceneRenderer(const ASceneRenderer& other);
    ASceneRenderer& operator=(const ASceneRenderer& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    virtual bool Initialize() = 0;
    virtual void RenderScene(VyxScene* scene) = 0;
    virtual void TiledRenderBegin(VyxScene* scene, TileRenderTask* task) = 0;
    virtual void TiledRender(TileDescription* tile) = 0;
    virtual void TiledRenderEnd(TileRenderResult* result) = 0;

protected:
    ~ASceneRenderer() override = default;

    VYX_NET_OBJECT_COUNT(ASceneRenderer);
};
} // namespace Graphics
} // namespace Vyx
