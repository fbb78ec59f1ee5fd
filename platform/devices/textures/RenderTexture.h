#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/textures/TextureAttribute.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
class AAtlas;
class LODTexture;

// What a texture instance samples.
class VYX_DEVICES_API ARenderTexture : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    Vyx::Objects::UString* Name() const { return mName; }
    void Name(Vyx::Objects::UString* name) { mName = name; }
    // The level of detail this texture stands for (0 unless set).
    int LODNumber() const { return mLOD; }
    void LODNumber(int lod) { mLOD = lod; }
    // The texture as a set of levels of detail, or null for a plain texture.
    virtual LODTexture* AsLODTexture() { return nullptr; }

    // The size of the texture as allocated (0 unless the texture knows it),
    // and of the image it holds (the whole surface unless set smaller).
    virtual int SurfaceWidth() const { return 0; }
    virtual int SurfaceHeight() const { return 0; }
    int ContentWidth() const { return mContentWidth >= 0 ? mContentWidth : SurfaceWidth(); }
    int ContentHeight() const { return mContentHeight >= 0 ? mContentHeight : SurfaceHeight(); }
    void ContentSize(int width, int height)
    {
        mContentWidth = width;
        mContentHeight = height;
    }
    // A kind value: 2 marks an image held in part of a larger surface.
    int Kind() const { return mKind; }
    void Kind(int kind) { mKind = kind; }
    // Whether some texels are not opaque.
    bool HasTransparentAlpha() const { return mTransparentAlpha; }
    void HasTransparentAlpha(bool on) { mTransparentAlpha = on; }
    // Whether the texels carry an alpha channel, and whether some of them
    // are fully transparent (alpha 0).
    bool HasAlpha() const { return mAlpha; }
    void HasAlpha(bool on) { mAlpha = on; }
    bool HasZeroAlpha() const { return mZeroAlpha; }
    void HasZeroAlpha(bool on) { mZeroAlpha = on; }
    // Set for a texture whose texels must be kept as they are (no
    // compressed format may stand in for them).
    bool NotCompressible() const { return mNotCompressible; }
    void NotCompressible(bool on) { mNotCompressible = on; }
    // How the texture was asked to meet sizes a device cannot take.
    EResizeMethod ResizeMethod() const { return mResizeMethod; }
    void ResizeMethod(EResizeMethod method) { mResizeMethod = method; }
    static bool IsResizeMethod(int value) { return value >= eResizeNone && value <= eResizeExact; }
    // World units one texel stands for (1 unless set).
    float PhysicalScale() const { return mPhysicalScale; }
    void PhysicalScale(float scale) { mPhysicalScale = scale; }
    // The atlas whose charts lie in this texture (held by one reference; null
    // for none), e.g. the images of a symbol set. An atlas over this very
    // texture keeps its size and lets its own hold on the texture go, so
    // that the two do not keep each other alive.
    AAtlas* Atlas() const;
    void Atlas(AAtlas* atlas);

private:
    Vyx::Objects::UString* mName = nullptr;
    int mLOD = 0;
    int mContentWidth = -1, mContentHeight = -1;
    int mKind = 0;
    bool mTransparentAlpha = false;
    bool mAlpha = false;
    bool mZeroAlpha = false;
    bool mNotCompressible = false;
    EResizeMethod mResizeMethod = eResizeNone;
    float mPhysicalScale = 1.0f;
    Vyx::Objects::AutoPtr<Vyx::Objects::ARefCounted> mAtlas;
};

} // namespace Vyx::Devices
