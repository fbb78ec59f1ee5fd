/*
 * Walks an image tile by tile, left to right and then down, giving each tile a camera narrowed to
 * its part of the picture and render targets to draw into. Initialize sets up the grid and must
 * succeed before Next is used. The iterator owns the current tile's camera and targets and gives
 * them up on the next call of Next or Initialize or on destruction, so a caller must finish with a
 * tile before moving on.
 */
#include "platform/devices/drawing/UniformTileIterator.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{

UniformTileIterator::~UniformTileIterator()
{
    ReleaseCurrent();
    if (mCamera)
        mCamera->ReleaseRef();
}

bool UniformTileIterator::Initialize(IRenderCamera* camera, const vec2<int>& imageSize,
                                     Vyx::Objects::EFormat format, int multisampleType, int, unsigned margin,
                                     const vec2<int>& tileSize, bool withDepth)
{
    ReleaseCurrent();
    if (mCamera)
        mCamera->ReleaseRef();
    mCamera =
        camera ? static_cast<ARenderCamera*>(camera->GetInterface(ARenderCamera::InterfaceID())) : nullptr;
    if (mCamera)
        mCamera->AddRef();
    // Cleared before the checks, so a failed Initialize leaves no tiles from an earlier run.
    mCount = mNext = 0;
    if (!mCamera || !mDevice || imageSize.x <= 0 || imageSize.y <= 0 || tileSize.x <= 0 || tileSize.y <= 0 ||
        margin > 0x10000u)
        return false;
    mSize = imageSize;
    mTile = tileSize;
    mFormat = format;
    mSamples = multisampleType < 1 ? 1 : multisampleType;
    // The limit checked above keeps this conversion within the range of int.
    mMargin = static_cast<int>(margin);
    mDepth = withDepth;
    // Rounds up so that a partial tile is counted: 1000 pixels in tiles of 256 make 4 columns, the
    // last 232 wide.
    mColumns = (imageSize.x + tileSize.x - 1) / tileSize.x;
    const int rows = (imageSize.y + tileSize.y - 1) / tileSize.y;
    mCount = mColumns * rows;
    return true;
}

void UniformTileIterator::ReleaseCurrent()
{
    if (mCurrent.camera)
        mCurrent.camera->ReleaseRef();
    if (mCurrent.colour)
        mCurrent.colour->Release();
    if (mCurrent.depthStencil)
        mCurrent.depthStencil->Release();
    // Blanking the context keeps a second call from releasing the same objects again; Next also
    // returns this blank once the tiles run out.
    mCurrent = TileContext();
}

TileContext UniformTileIterator::Next()
{
    ReleaseCurrent();
    if (Done())
        return mCurrent;
    const int column = mNext % mColumns, row = mNext / mColumns;
    ++mNext;
    TileContext t;
    t.left = column * mTile.x;
    t.top = row * mTile.y;
    t.right = t.left + mTile.x < mSize.x ? t.left + mTile.x : mSize.x;
    t.bottom = t.top + mTile.y < mSize.y ? t.top + mTile.y : mSize.y;
    // The targets include the margin on both sides, while left, top, right and bottom describe the
    // tile without it.
    const int w = t.right - t.left + 2 * mMargin, h = t.bottom - t.top + 2 * mMargin;

    // The part of the image's clip space the tile (with its margin) covers, stretched
    // over the whole clip space: clip' = clip S, S scaling and moving x and y with w.
    const float W = static_cast<float>(mSize.x), H = static_cast<float>(mSize.y);
    const float xl = 2.0f * static_cast<float>(t.left - mMargin) / W - 1.0f;
    const float xr = 2.0f * static_cast<float>(t.left - mMargin + w) / W - 1.0f;
    const float yt = 1.0f - 2.0f * static_cast<float>(t.top - mMargin) / H;
    const float yb = 1.0f - 2.0f * static_cast<float>(t.top - mMargin + h) / H;
    Vyx::Objects::ADevMatrix s;
    // For the right half of a 512-pixel image without margin, xl = 0 and xr = 1 give scale 2 and
    // offset -1, so 0 maps to -1 and 1 stays at 1. Depth and w are left alone.
    s(0, 0) = 2.0f / (xr - xl);
    s(1, 1) = 2.0f / (yt - yb);
    s(3, 0) = -(xr + xl) / (xr - xl);
    s(3, 1) = -(yt + yb) / (yt - yb);
    const Vyx::Objects::ADevMatrix& p =
        (mCamera->ProjectionMatrix() ? mCamera->ProjectionMatrix() : Vyx::Objects::SharedMatrix::Identity())
            ->Matrix();
    // The tile step comes after the projection because points multiply from the left. A camera
    // without a projection matrix counts as having the identity.
    Vyx::Objects::AutoPtr<Vyx::Objects::SharedMatrix> projection =
        Vyx::Objects::MakeShared<Vyx::Objects::SharedMatrix>(Vyx::Objects::ADevMatrix::Multiply(p, s));
    // The tile holds the camera's one reference until the next tile.
    t.camera = Vyx::Objects::MakeShared<ARenderCamera>(mCamera->ViewMatrix(), projection.Get()).Detach();
    t.colour = mDevice->Caches().Targets().AcquireTarget(w, h, mFormat, mSamples, 0);
    // Depth uses the colour target's size and sample count so that the two can be bound together.
    if (mDepth)
        t.depthStencil = mDevice->Caches().Targets().AcquireTarget(
            w, h, Vyx::Objects::EFORMAT_D24_UNORM_S8_UINT, mSamples, 0);
    mCurrent = t;
    return t;
}

} // namespace Vyx::Devices
