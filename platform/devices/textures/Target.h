#pragma once

#include <atomic>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/gl/GpuHandle.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class ASimpleTexture;

// What a target is for.
enum ETargetKind : int
{
    eTargetOffScreen = 1,
    eTargetPresentable = 2, // a device's render target 0
};

// Flags of a raster (bits of RasterFlags()).
enum ERasterFlags : unsigned
{
    // Effects cannot sample the raster's pixels while it is a target (a
    // back buffer a presentation engine owns, or pixels another party reads
    // as they are drawn): a pass that reads what was drawn there first
    // copies it into a target of its own.
    eRasterCopyToRead = 0x800,
};

// A render target: colour (or integer id) or depth-stencil pixels of one format.
// A device makes its GL texture when the target is first bound on its thread.
class VYX_DEVICES_API ATarget : public Vyx::Objects::ARefCounted
{
public:
    ATarget(AVirtualDevice* device, int width, int height, Vyx::Objects::EFormat format, int sampleCount = 1);
    // A target that draws into one layer (cube face, volume slice) of one level
    // of a texture, which it holds (see ASimpleTexture::Target). It has the
    // level's size and the texture's format; devices draw into the texture's
    // own device object, and sampling the target samples the whole texture.
    ATarget(ASimpleTexture* texture, int level, int layer);
    ~ATarget() override;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Depth() const { return 1; }
    Vyx::Objects::EFormat Format() const { return mFormat; }
    int SampleCount() const { return mSamples; }
    // The multisample quality level (our devices have one level, 0).
    int Quality() const { return 0; }
    // Whether the target may be paged out of device memory between uses (a
    // hint kept with the target; our devices never page).
    bool Paging() const { return mPaging; }
    void Paging(bool paging) { mPaging = paging; }
    bool IsDepthStencil() const { return IsDepthFormat(mFormat); }
    bool IsValid() const { return mWidth > 0 && mHeight > 0; }
    ETargetKind Kind() const { return mKind; }
    void Kind(ETargetKind kind) { mKind = kind; }
    // The raster flags (ERasterFlags) its maker gives it; 0 at first.
    unsigned RasterFlags() const { return mRasterFlags; }
    void RasterFlags(unsigned flags) { mRasterFlags = flags; }
    AVirtualDevice* VirtualDevice() const { return mDevice; }
    // The texture, level and layer a texture target draws into (null, 0, 0
    // for a target of its own).
    ASimpleTexture* SourceTexture() const { return mTexture; }
    int Level() const { return mLevel; }
    int Layer() const { return mLayer; }
    // The raster kind of what the target's pixels are (that of its texture
    // for a texture target: a face target of a cube answers the cube's kind).
    int RasterKind() const;

    // Gives the target back to its device's target cache (nothing for a
    // texture target).
    void Release();

    // Shows a presentable target's frame. Our devices draw off screen and
    // hosts read their pictures back from the target, so presenting leaves
    // the pixels as they are and counts the frames shown. False for a target
    // that is not presentable.
    bool Present();
    int PresentCount() const { return mPresents.load(); }

    static bool IsDepthFormat(Vyx::Objects::EFormat format);
    // Bytes per pixel of the formats the device can read back (0 for others).
    static int BytesPerPixel(Vyx::Objects::EFormat format);

    GpuHandle& Gpu() { return mGpu; }
    bool mInCache = false;

private:
    AVirtualDevice* mDevice;
    int mWidth, mHeight;
    Vyx::Objects::EFormat mFormat;
    int mSamples;
    ETargetKind mKind = eTargetOffScreen;
    bool mPaging = false;
    unsigned mRasterFlags = 0;
    ASimpleTexture* mTexture = nullptr;
    int mLevel = 0;
    int mLayer = 0;
    GpuHandle mGpu;
    std::atomic<int> mPresents{0};
};

} // namespace Vyx::Devices
