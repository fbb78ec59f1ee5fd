#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class ARenderCamera;
class IRenderCamera;
class ATarget;

// One tile: its camera, its colour and depth-stencil targets (the tile plus the margin
// on every side) and its rectangle in the final image (min x, min y, max x, max y).
struct VYX_DEVICES_API TileContext
{
    ARenderCamera* camera = nullptr;
    ATarget* colour = nullptr;
    ATarget* depthStencil = nullptr;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Cuts an image into tiles of a given size, row after row from the top left. Each
// tile has a camera whose projection covers exactly the tile and its margin, and
// targets from the device's target cache (released when the next tile is taken, or
// when the iterator dies); the tile's interior starts `margin` pixels right of and
// below the top-left corner of its targets.
class VYX_DEVICES_API UniformTileIterator
{
public:
    explicit UniformTileIterator(AVirtualDevice* device) : mDevice(device) {}
    ~UniformTileIterator();
    UniformTileIterator(const UniformTileIterator&) = delete;
    UniformTileIterator& operator=(const UniformTileIterator&) = delete;

    // False (and done at once) for a bad size, tile size or camera.
    bool Initialize(IRenderCamera* camera, const vec2<int>& imageSize, Vyx::Objects::EFormat format,
                    int multisampleType, int multisampleQuality, unsigned margin, const vec2<int>& tileSize,
                    bool withDepth = true);
    bool Done() const { return mNext >= mCount; }
    // The next tile; its camera and targets stay valid until the following call.
    TileContext Next();
    int TileCount() const { return mCount; }

private:
    void ReleaseCurrent();

    AVirtualDevice* mDevice;
    ARenderCamera* mCamera = nullptr;
    vec2<int> mSize{0, 0}, mTile{0, 0};
    Vyx::Objects::EFormat mFormat = Vyx::Objects::EFORMAT_B8G8R8A8_UNORM;
    int mSamples = 1;
    int mMargin = 0;
    bool mDepth = true;
    int mColumns = 0, mCount = 0, mNext = 0;
    TileContext mCurrent;
};

} // namespace Vyx::Devices
