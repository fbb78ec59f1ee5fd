/*
 * Shows an image on a four-corner quad, stretched, cropped, tiled or placed freely in the
 * viewport. SetMesh stores the inputs, loads the texture and creates the buffers; UpdateMesh
 * compares fresh inputs and viewport size with the stored ones, reloads the texture when the path
 * differs and rewrites the vertices in place. Both lay out the quad through Quad, which reads the
 * stored settings, the texture size and the viewport size, so all of these must be current before
 * it is called.
 */
#include "renderers/backgrounds/BackgroundImage.h"

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

namespace
{
constexpr int kCorners = 4;
// Two triangles that share the diagonal from corner 0 to corner 3, both clockwise with y up.
constexpr uint32_t kIndices[6] = {0, 3, 1, 0, 2, 3};
// Bottom-left, bottom-right, top-left, top-right; v grows downwards.
constexpr vec3<float> kPositions[kCorners] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
constexpr vec2<float> kUVs[kCorners] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
// These values index kPositions and kUVs, and kIndices refers to the same numbering, so a change
// of order has to be made in all of them.
enum Corner
{
    eBottomLeft = 0,
    eBottomRight = 1,
    eTopLeft = 2,
    eTopRight = 3,
};

template <class Set> void AddInput(Devices::AFragment& f, const char16_t* name, int type, const Set& setDefault)
{
    Objects::AutoPtr<Devices::InParameter> p = new (std::nothrow) Devices::InParameter(&f, Objects::Intern(name), type);
    if (!p)
        return;
    setDefault(*p);
    f.Inputs().Add(p.Get());
}

// The local pointer ends with this function, so the returned raw pointer relies on the output list
// holding the parameter. Null when the allocation failed.
Devices::OutParameter* AddOutput(Devices::AFragment& f, const char16_t* name, int type)
{
    Objects::AutoPtr<Devices::OutParameter> p = new (std::nothrow) Devices::OutParameter(&f, Objects::Intern(name), type);
    if (p)
        f.Outputs().Add(p.Get());
    return p.Get();
}

bool Same(const vec2<float>& a, const vec2<float>& b)
{
    return a.x == b.x && a.y == b.y;
}
} // namespace

BackgroundImage::BackgroundImage()
{
    Name(Objects::Intern(u"VE_BackgroundImage"));
    // ReadInputs fetches the inputs by position, so the order of these calls fixes its numbers 0
    // to 5.
    AddInput(*this, u"backgroundImagePath", AParameter::eString, [](AParameter& p) { p.AsString(u"Marble03.jpg"); });
    AddInput(*this, u"backgroundImageFitToScreen", AParameter::eBool, [this](AParameter& p) { p.AsBool(mFitToScreen); });
    AddInput(*this, u"backgroundImageFixedAspectRatio", AParameter::eBool,
             [this](AParameter& p) { p.AsBool(mFixedAspectRatio); });
    AddInput(*this, u"backgroundImageUseTiling", AParameter::eBool, [this](AParameter& p) { p.AsBool(mUseTiling); });
    AddInput(*this, u"backgroundImageOffset", AParameter::eFloat2,
             [this](AParameter& p) { p.AsFloat2(mOffset.x, mOffset.y); });
    AddInput(*this, u"backgroundImageScale", AParameter::eFloat2,
             [this](AParameter& p) { p.AsFloat2(mScale.x, mScale.y); });
    AddOutput(*this, u"backgroundWorld", AParameter::eWorld);
    // Second in the list on purpose: Load writes the texture to Output(1).
    AddOutput(*this, u"backgroundTexture", AParameter::eTexture);
    if (AParameter* tech = AddOutput(*this, u"backgroundTech", AParameter::eString))
        tech->AsString(u"Textured");
}

BackgroundImage::~BackgroundImage() = default;

// Reads the inputs without touching the members, so UpdateMesh can still compare old and new. An
// input without an effective parameter yields the stored value and therefore counts as unchanged.
BackgroundImage::Settings BackgroundImage::ReadInputs() const
{
    const auto flag = [this](int i, bool fallback) {
        AParameter* p = EffectiveInput(i);
        return p ? p->AsBool() : fallback;
    };
    const auto pair = [this](int i, const vec2<float>& fallback) {
        AParameter* p = EffectiveInput(i);
        return p ? p->AsFloat2() : fallback;
    };
    Settings s;
    AParameter* path = EffectiveInput(0);
    s.path = path ? path->AsString() : mImagePath.TextData();
    s.fit = flag(1, mFitToScreen);
    s.fixedAspect = flag(2, mFixedAspectRatio);
    s.tiling = flag(3, mUseTiling);
    s.offset = pair(4, mOffset);
    s.scale = pair(5, mScale);
    return s;
}

void BackgroundImage::Load(Devices::AVirtualDevice& device)
{
    // Dropping the old texture first means that an empty path or a failed load leaves no texture,
    // not the previous image.
    mTexture = nullptr;
    Devices::ARenderTexture* texture = nullptr;
    if (!mImagePath.IsEmpty() &&
        Devices::AcquireTexture(texture, &device, mImagePath.TextData(), 1, -1, 0, 1) == 0 && texture)
        mTexture = dynamic_cast<Devices::ASimpleTexture*>(texture);
    AParameter* out = Output(1);
    if (!out)
        return;
    if (!mTexture)
    {
        // Clears the output too, so that it does not go on offering the previous image.
        out->AsTexture(nullptr);
        return;
    }
    Objects::AutoPtr<Devices::TextureInstance> instance =
        Objects::MakeShared<Devices::TextureInstance>(static_cast<Devices::ARenderTexture*>(mTexture.Get()));
    out->AsTexture(instance.Get());
}

// Expects the full-screen corners and the 0..1 texture coordinates already in the arrays and
// overwrites just what its mode changes. The fit and tiling modes alter texture coordinates and
// leave the quad covering the viewport; free placement moves the corners and shows the whole
// image.
void BackgroundImage::CalculatePositionAndUV(vec3<float>* positions, vec2<float>* uvs, int imageWidth,
                                             int imageHeight) const
{
    const float W = mViewportWidth, H = mViewportHeight;
    const float iw = float(imageWidth), ih = float(imageHeight);
    // The sizes are divisors below; with an empty viewport or image the quad stays full-screen.
    if (W <= 0.0f || H <= 0.0f || iw <= 0.0f || ih <= 0.0f)
        return;
    if (mFitToScreen)
    {
        // Stretching to the viewport is what the default corners and coordinates already do.
        if (!mFixedAspectRatio)
            return;
        // Cover the viewport and crop the overflow, centred unless an offset
        // gives the start.
        if (iw / ih > W / H)
        {
            // The image is relatively wider than the viewport, so the height fits and the sides
            // are cropped. For 2000 x 1000 in 1000 x 1000, sw = 2000, span = 0.5 and u = 0.25,
            // which shows 0.25 to 0.75. A given offset is a fraction of the image here, not
            // pixels.
            const float sw = iw * (H / ih);
            const float span = W / sw;
            const float u = mOffset.x != 0.0f ? mOffset.x : (sw - W) / 2.0f / sw;
            uvs[eBottomLeft].x = uvs[eTopLeft].x = u;
            uvs[eBottomRight].x = uvs[eTopRight].x = u + span;
        }
        else
        {
            // The width fits and top and bottom are cropped. Equal proportions also come here and
            // give v = 0 and span = 1, the whole image.
            const float sh = ih * (W / iw);
            const float span = H / sh;
            const float v = mOffset.y != 0.0f ? mOffset.y : (sh - H) / 2.0f / sh;
            uvs[eTopLeft].y = uvs[eTopRight].y = v;
            uvs[eBottomLeft].y = uvs[eBottomRight].y = v + span;
        }
        return;
    }
    if (mUseTiling)
    {
        // A zero scale (the default) tiles the image at its own size.
        const float sw = iw * (mScale.x != 0.0f ? mScale.x : 1.0f);
        const float sh = ih * (mScale.y != 0.0f ? mScale.y : 1.0f);
        // The number of repeats across the viewport: 1000 pixels over a 200 pixel tile gives 5, so
        // u runs from -2 to 3. The value 0.5 falls in the middle, which centres one tile; an x
        // offset of 100 lowers u by 0.5 and so moves the pattern 100 pixels to the right.
        const float ru = W / sw, rv = H / sh;
        const float u = 0.5f - ru / 2.0f - mOffset.x / sw;
        const float v = 0.5f - rv / 2.0f - mOffset.y / sh;
        uvs[eBottomLeft].x = uvs[eTopLeft].x = u;
        uvs[eBottomRight].x = uvs[eTopRight].x = u + ru;
        uvs[eTopLeft].y = uvs[eTopRight].y = v;
        uvs[eBottomLeft].y = uvs[eBottomRight].y = v + rv;
        return;
    }
    // Half extents in clip units: a 400 pixel image at scale 1 in a 1000 pixel viewport gives hx =
    // 0.4, thus -0.4 to 0.4, or 400 pixels. An offset of 100 gives cx = 0.2, again 100 pixels. The
    // y offset is subtracted below because it counts downwards while clip y points up.
    const float hx = iw * mScale.x / W, hy = ih * mScale.y / H;
    const float cx = mOffset.x / (W / 2.0f), cy = mOffset.y / (H / 2.0f);
    positions[eBottomLeft] = {cx - hx, -hy - cy, 0};
    positions[eBottomRight] = {cx + hx, -hy - cy, 0};
    positions[eTopLeft] = {cx - hx, hy - cy, 0};
    positions[eTopRight] = {cx + hx, hy - cy, 0};
}

void BackgroundImage::Quad(Devices::AVirtualDevice& device, vec3<float>* positions, vec2<float>* uvs) const
{
    // Without a texture the viewport size stands in for the image size, so the layout still has
    // usable numbers.
    int iw = int(mViewportWidth), ih = int(mViewportHeight);
    if (mTexture)
    {
        iw = mTexture->Width();
        ih = mTexture->Height();
    }
    // CalculatePositionAndUV may return early or write one axis alone, so both arrays need their
    // defaults first.
    for (int i = 0; i < kCorners; ++i)
    {
        positions[i] = kPositions[i];
        uvs[i] = kUVs[i];
    }
    CalculatePositionAndUV(positions, uvs, iw, ih);
    // Direct3D 9 samples texel corners: half a texel moves the image onto
    // the pixels along an axis where it is at least as large as the viewport.
    static Objects::UString* const dx9 = Objects::Intern(u"VirtualDeviceDx9");
    float du = 0.0f, dv = 0.0f;
    if (device.ClassName() == dx9)
    {
        // For an image 2000 pixels wide in a viewport of 1000, du = 0.5 / 2000 = 0.00025. The
        // other axis is judged separately and may stay unshifted.
        du = (iw > 0 && float(iw) >= mViewportWidth) ? 0.5f / float(iw) : 0.0f;
        dv = (ih > 0 && float(ih) >= mViewportHeight) ? 0.5f / float(ih) : 0.0f;
    }
    for (int i = 0; i < kCorners; ++i)
    {
        // The depth is set after the layout, since free placement writes corners with z = 0.
        positions[i].z = mDepth;
        uvs[i] = {uvs[i].x - du, uvs[i].y - dv};
    }
}

void BackgroundImage::SetMesh(Devices::AVirtualDevice& device)
{
    const Settings s = ReadInputs();
    mImagePath = s.path;
    mFitToScreen = s.fit;
    mFixedAspectRatio = s.fixedAspect;
    mUseTiling = s.tiling;
    mOffset = s.offset;
    mScale = s.scale;
    // Comes after the path is stored, which Load reads, and before the mesh check, so the texture
    // output is set even when there is no mesh.
    Load(device);
    float ltrb[4];
    device.GetViewport(ltrb);
    mViewportWidth = ltrb[2] - ltrb[0];
    mViewportHeight = ltrb[3] - ltrb[1];
    if (!mMesh)
        return;

    if (!mIndexBuilder)
        mIndexBuilder.reset(new (std::nothrow) Devices::IndexBufferBuilder(24));
    if (!mVertexBuilder)
        mVertexBuilder.reset(new (std::nothrow) Devices::VertexBufferBuilder(
            Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFTexCoord0)));
    if (!mIndexBuilder || !mVertexBuilder)
        return;
    // Both builders survive from one build to the next and have to be emptied before they are
    // filled again.
    mIndexBuilder->Clear();
    mIndexBuilder->AddIndices(6, kIndices, 0);
    mVertexBuilder->Clear();
    vec3<float> positions[kCorners];
    vec2<float> uvs[kCorners];
    Quad(device, positions, uvs);
    for (int i = 0; i < kCorners; ++i)
    {
        const int v = mVertexBuilder->AddPosition(positions[i].x, positions[i].y, positions[i].z);
        mVertexBuilder->SetTexCoord(v, 0, uvs[i].x, uvs[i].y);
    }
    Objects::AutoPtr<Devices::AIndexBuffer> indices = mIndexBuilder->ToIndexBuffer(&device, false, 0, 3, 2, true);
    Objects::AutoPtr<Devices::AVertexBuffer> vertices = mVertexBuilder->ToVertexBuffer(&device, 0, 3, 2, true);
    mMesh->IndexBuffer(indices.Get());
    mMesh->VertexBuffer(vertices.Get());
    mMesh->PrimitiveType(Objects::EPRIMITIVE_TRIANGLELIST);
    mMesh->ComputeBox();
}

void BackgroundImage::UpdateMesh(Devices::AVirtualDevice& device)
{
    const Settings s = ReadInputs();
    float ltrb[4];
    device.GetViewport(ltrb);
    const float width = ltrb[2] - ltrb[0], height = ltrb[3] - ltrb[1];
    // Kept in a variable because the answer is needed again further down to decide on the reload.
    const bool samePath = s.path == mImagePath;
    if (samePath && s.fit == mFitToScreen && s.fixedAspect == mFixedAspectRatio && s.tiling == mUseTiling &&
        Same(s.offset, mOffset) && Same(s.scale, mScale) && width == mViewportWidth && height == mViewportHeight)
        return;
    mFitToScreen = s.fit;
    mFixedAspectRatio = s.fixedAspect;
    mUseTiling = s.tiling;
    mOffset = s.offset;
    mScale = s.scale;
    mViewportWidth = width;
    mViewportHeight = height;
    // Loading is limited to a changed path, so a resize or a new offset costs a vertex rewrite
    // alone. It has to precede Quad, which takes the image size from the texture.
    if (!samePath)
    {
        mImagePath = s.path;
        Load(device);
    }
    Devices::AVertexBuffer* buffer = mMesh ? mMesh->VertexBuffer() : nullptr;
    Devices::AVertexFormat* format = buffer ? buffer->VertexFormat() : nullptr;
    if (!format)
        return;
    // Used as float counts, since they are added to a float pointer.
    const int stride = buffer->Stride(0);
    const int positionAt = format->OffsetOfSemantic(Devices::eUsagePosition);
    const int uvAt = format->OffsetOfSemantic(Devices::eUsageTexCoord);
    if (positionAt < 0 || uvAt < 0)
        return;
    vec3<float> positions[kCorners];
    vec2<float> uvs[kCorners];
    Quad(device, positions, uvs);
    auto* data = static_cast<float*>(buffer->Map(0, 2));
    if (!data)
        return;
    // Four corners keep their order whatever the mode, so the index buffer from SetMesh remains
    // valid and just positions and texture coordinates are written.
    for (int i = 0; i < kCorners; ++i)
    {
        float* p = data + i * stride + positionAt;
        p[0] = positions[i].x, p[1] = positions[i].y, p[2] = positions[i].z;
        float* t = data + i * stride + uvAt;
        t[0] = uvs[i].x, t[1] = uvs[i].y;
    }
    buffer->UnMap(0);
    mMesh->ComputeBox();
}
} // namespace Graphics
} // namespace Vyx
