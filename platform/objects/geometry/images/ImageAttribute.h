#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/objects/Formats.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
// Where an image's pixels come from and how they are drawn: a texture name
// (found through the device's texture cache), or pixel data of its own
// (copied in; made into a texture, shared under the cache name when one is
// given); the texture alpha flag, two blend flags (the first replaces the
// colour by the texture, the second modulates it), the opacity and the
// texture filter (a device ETextureFilter value). Attributes compare by
// value.
class ImageAttribute : public ARefCounted
{
public:
    ImageAttribute() = default;
    ImageAttribute(const ImageAttribute& other)
        : ARefCounted(other), mTextureName(other.mTextureName), mPixels(other.mPixels), mWidth(other.mWidth),
          mHeight(other.mHeight), mDepth(other.mDepth), mFormat(other.mFormat), mExtra(other.mExtra),
          mCacheName(other.mCacheName), mAlpha(other.mAlpha), mBlendReplace(other.mBlendReplace),
          mBlendModulate(other.mBlendModulate), mOpacity(other.mOpacity), mFilter(other.mFilter)
    {
    }
    ImageAttribute& operator=(const ImageAttribute& other)
    {
        mTextureName = other.mTextureName;
        mPixels = other.mPixels;
        mWidth = other.mWidth;
        mHeight = other.mHeight;
        mDepth = other.mDepth;
        mFormat = other.mFormat;
        mExtra = other.mExtra;
        mCacheName = other.mCacheName;
        mAlpha = other.mAlpha;
        mBlendReplace = other.mBlendReplace;
        mBlendModulate = other.mBlendModulate;
        mOpacity = other.mOpacity;
        mFilter = other.mFilter;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id = Intern(u"ImageAttribute");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return ARefCounted::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }

    bool operator==(const ImageAttribute& o) const
    {
        return mTextureName == o.mTextureName && mPixels == o.mPixels && mWidth == o.mWidth &&
               mHeight == o.mHeight && mDepth == o.mDepth && mFormat == o.mFormat && mExtra == o.mExtra &&
               mCacheName == o.mCacheName && mAlpha == o.mAlpha && mBlendReplace == o.mBlendReplace &&
               mBlendModulate == o.mBlendModulate && mOpacity == o.mOpacity && mFilter == o.mFilter;
    }

    // An interned texture name, or null.
    UString* TextureName() const { return mTextureName; }
    void TextureName(UString* name) { mTextureName = name; }
    // Pixel data of width x height x depth texels of a format, rows top
    // first; `bytes` of `data` are copied. The further value goes into the
    // texture description as it is.
    void PixelData(const void* data, size_t bytes, int width, int height, int depth, EFormat format,
                   int extra = 0)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        mPixels.assign(p, p + (data ? bytes : 0));
        mWidth = width;
        mHeight = height;
        mDepth = depth;
        mFormat = format;
        mExtra = extra;
    }
    const void* Pixels() const { return mPixels.empty() ? nullptr : mPixels.data(); }
    size_t PixelBytes() const { return mPixels.size(); }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Depth() const { return mDepth; }
    EFormat PixelFormat() const { return mFormat; }
    int Extra() const { return mExtra; }
    UString* CacheName() const { return mCacheName; }
    void CacheName(UString* name) { mCacheName = name; }
    bool TextureAlphaFlag() const { return mAlpha; }
    void TextureAlphaFlag(bool on) { mAlpha = on; }
    bool BlendReplace() const { return mBlendReplace; }
    void BlendReplace(bool on) { mBlendReplace = on; }
    bool BlendModulate() const { return mBlendModulate; }
    void BlendModulate(bool on) { mBlendModulate = on; }
    float Opacity() const { return mOpacity; }
    void Opacity(float opacity) { mOpacity = opacity; }
    int TextureFilter() const { return mFilter; }
    void TextureFilter(int filter) { mFilter = filter; }

private:
    UString* mTextureName = nullptr;
    std::vector<uint8_t> mPixels;
    int mWidth = 0, mHeight = 0, mDepth = 1;
    EFormat mFormat = EFORMAT_UNKNOWN;
    int mExtra = 0;
    UString* mCacheName = nullptr;
    bool mAlpha = false;
    bool mBlendReplace = false;
    bool mBlendModulate = false;
    float mOpacity = 1.0f;
    int mFilter = 0;
};

} // namespace Vyx::Objects
