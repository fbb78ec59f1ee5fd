/*
 * Builds a colour band of five vertex rows and keeps its vertex buffer in step with the inputs and
 * the viewport. SetMesh copies the inputs into the members and creates both buffers; UpdateMesh
 * compares fresh inputs with those members and rewrites just the colours or positions that are out
 * of date. Both get positions from CalculateRotation and colours from RowColour, which read the
 * members, so the members must be updated before either is called. UpdateMesh does nothing until
 * SetMesh has created the vertex builder.
 */
#include "renderers/backgrounds/BackgroundGradient.h"

#include <algorithm>
#include <cmath>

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
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

namespace
{
// Row r has its left vertex at 2r and its right one at 2r + 1. Six indices join a row to the next:
// 0, 3, 1 and 0, 2, 3 fill the space between rows 0 and 1, both clockwise with y up. Four such
// strips make the 24 indices.
constexpr uint32_t kIndices[BackgroundGradient::kIndexCount] = {0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5,
                                                                4, 7, 5, 4, 6, 7, 6, 9, 7, 6, 8, 9};
constexpr int kMiddleRow = 2;

bool Same(const vec4<float>& a, const vec4<float>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void AddInput(Devices::AFragment& f, const char16_t* name, int type, const auto& setDefault)
{
    Objects::AutoPtr<Devices::InParameter> p = new (std::nothrow) Devices::InParameter(&f, Objects::Intern(name), type);
    if (!p)
        return;
    setDefault(*p);
    f.Inputs().Add(p.Get());
}

vec4<float> Float4(AParameter* p, const vec4<float>& fallback)
{
    return p ? p->AsFloat4() : fallback;
}
} // namespace

BackgroundGradient::BackgroundGradient()
{
    Name(Objects::Intern(u"VE_BackgroundGradient"));
    const auto float4 = [](const vec4<float>& c) { return [c](AParameter& p) { p.AsFloat4(c.x, c.y, c.z, c.w); }; };
    const auto number = [](float v) { return [v](AParameter& p) { p.AsFloat(v); }; };
    // ReadInputs fetches the inputs by index, so the order of these calls defines its numbers 0 to
    // 7. A new input belongs at the end, or the numbers there must change too.
    AddInput(*this, u"gradientColorTop", AParameter::eFloat4, float4(mColorTop));
    AddInput(*this, u"gradientColorMiddle", AParameter::eFloat4, float4(mColorMiddle));
    AddInput(*this, u"gradientColorBottom", AParameter::eFloat4, float4(mColorBottom));
    AddInput(*this, u"gradientMiddlePosition", AParameter::eFloat, number(mMiddlePosition));
    AddInput(*this, u"gradientMiddleTopPosition", AParameter::eFloat, number(mMiddleTopPosition));
    AddInput(*this, u"gradientMiddleBottomPosition", AParameter::eFloat, number(mMiddleBottomPosition));
    AddInput(*this, u"gradientRotationDegree", AParameter::eFloat, number(mRotationDegree));
    AddInput(*this, u"gradientUseTwoColors", AParameter::eBool, [this](AParameter& p) { p.AsBool(mUseTwoColors); });
    Objects::AutoPtr<Devices::OutParameter> world =
        new (std::nothrow) Devices::OutParameter(this, Objects::Intern(u"backgroundWorld"), AParameter::eWorld);
    if (world)
        Outputs().Add(world.Get());
    // Scale 1, offset 0 and a cleared flag mean an untiled render, for which CalculateRotation
    // skips the tile mapping.
    mTileScale = {1.0f, 1.0f};
    mTileOffset = {0.0f, 0.0f};
    mTileChanged = false;
}

// An input without an effective parameter falls back to the member, which holds the constructor
// default or the value last applied, so it never counts as a change in UpdateMesh.
BackgroundGradient::Inputs BackgroundGradient::ReadInputs() const
{
    const auto number = [this](int i, float fallback) {
        AParameter* p = EffectiveInput(i);
        return p ? p->AsFloat() : fallback;
    };
    Inputs in;
    in.top = Float4(EffectiveInput(0), mColorTop);
    in.middle = Float4(EffectiveInput(1), mColorMiddle);
    in.bottom = Float4(EffectiveInput(2), mColorBottom);
    in.middlePosition = number(3, mMiddlePosition);
    in.middleTop = number(4, mMiddleTopPosition);
    in.middleBottom = number(5, mMiddleBottomPosition);
    in.rotation = number(6, mRotationDegree);
    AParameter* two = EffectiveInput(7);
    in.twoColors = two ? two->AsBool() : mUseTwoColors;
    return in;
}

void BackgroundGradient::ReadViewport(Devices::AVirtualDevice& device, float& width, float& height)
{
    float ltrb[4];
    device.GetViewport(ltrb);
    width = ltrb[2] - ltrb[0];
    height = ltrb[3] - ltrb[1];
}

// Works in units where the viewport spans -W to W and -H to H, and divides by W and H at the very
// end to reach clip coordinates. Rotating before that division keeps the angle true on a viewport
// that is not square.
void BackgroundGradient::CalculateRotation(vec3<float>* positions)
{
    const float W = mViewportWidth;
    const float H = mViewportHeight;
    const float M = std::max(W, H);
    const float root2 = std::sqrt(2.0f);
    // A viewport corner lies sqrt(W * W + H * H) from the centre, which is at most M * sqrt(2).
    // For 1920 x 1080 that is about 2203 against E = 2715, so the band still covers the corners
    // when rotated.
    const float E = M * root2;
    // The middle position wins over its neighbours: with middle 0.8 and middle-top 0.75,
    // middle-top becomes 0.8. This keeps the three inner rows in ascending order, so no strip
    // folds over another.
    if (mMiddlePosition > mMiddleTopPosition)
        mMiddleTopPosition = mMiddlePosition;
    if (mMiddleBottomPosition > mMiddlePosition)
        mMiddleBottomPosition = mMiddlePosition;
    // Maps 0..1 to -1..1: a middle-bottom position of 0.25 gives -0.5, which is -540 for H = 1080.
    const float b = 2.0f * mMiddleBottomPosition - 1.0f;
    const float m = 2.0f * mMiddlePosition - 1.0f;
    const float t = 2.0f * mMiddleTopPosition - 1.0f;
    float rows[5] = {-E, b * H, m * H, t * H, E};
    // Positions within 0..1 stay inside -H..H and so inside the band. One beyond that can pass the
    // edge: with W = H = 1000, a middle-top position of 1.5 gives 2000 against E = 1414, and the
    // top row moves out to 2000.
    if (b * H < -E)
        rows[0] = b * H;
    if (t * H > E)
        rows[4] = t * H;
    for (int row = 0; row < 5; ++row)
    {
        positions[2 * row] = {-E, rows[row], mDepth};
        positions[2 * row + 1] = {E, rows[row], mDepth};
    }
    if (mTileChanged)
    {
        // Into the current tile of a tiled render: the band is laid out over
        // the whole image and this tile's part of it fills the viewport.
        const float sx = mTileScale.x, sy = mTileScale.y;
        const float ox = mTileOffset.x, oy = mTileOffset.y;
        const float T = rows[4];
        // Take scale 0.5 and offset 0: x = -M stays at -M and x = 0 goes to M, so the left half of
        // the image spans -M to M. With offset 0.5, x = 0 goes to -M instead and the right half
        // shows. Y works the same way but is measured down from the top row.
        const float X0 = M * (-1.0f - (root2 - 1.0f) / sx - 2.0f * ox / sx);
        const float Y0 = M * (1.0f + (root2 - 1.0f) / sy + 2.0f * oy / sy);
        for (int i = 0; i < kVertexCount; ++i)
        {
            positions[i].x = (positions[i].x + E) / sx + X0;
            positions[i].y = (positions[i].y - T) / sy + Y0;
        }
    }
    // An empty viewport leaves the band where it is rather than dividing by zero.
    const float w = W != 0.0f ? W : 1.0f;
    const float h = H != 0.0f ? H : 1.0f;
    if (mRotationDegree == 0.0f)
    {
        for (int i = 0; i < kVertexCount; ++i)
            positions[i] = {positions[i].x / w, positions[i].y / h, mDepth};
        return;
    }
    // Positive angles turn the band clockwise with y up: at 90 degrees the point (0, E) goes to
    // (E, 0), which puts the top colour on the right.
    const float a = mRotationDegree * 3.1415927f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < kVertexCount; ++i)
    {
        const float x = positions[i].x, y = positions[i].y;
        positions[i] = {(x * c + y * s) / w, (y * c - x * s) / h, mDepth};
    }
}

// Rows 0 and 1 share the bottom colour and rows 3 and 4 the top colour, so the outer strips are
// flat and the blending happens between rows 1 and 3. The two-colour flag affects row 2 alone.
vec4<float> BackgroundGradient::RowColour(int vertex, bool twoColors) const
{
    const int row = vertex / 2;
    if (row < kMiddleRow)
        return mColorBottom;
    if (row > kMiddleRow)
        return mColorTop;
    return twoColors ? mColorTop : mColorMiddle;
}

void BackgroundGradient::SetMesh(Devices::AVirtualDevice& device)
{
    const Inputs in = ReadInputs();
    mColorTop = in.top;
    mColorMiddle = in.middle;
    mColorBottom = in.bottom;
    mMiddlePosition = in.middlePosition;
    mMiddleTopPosition = in.middleTop;
    mMiddleBottomPosition = in.middleBottom;
    mRotationDegree = in.rotation;
    mUseTwoColors = in.twoColors;
    ReadViewport(device, mViewportWidth, mViewportHeight);

    if (!mVertexBuilder)
        mVertexBuilder.reset(new (std::nothrow) Devices::VertexBufferBuilder(
            Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFColorFloat4)));
    if (!mVertexBuilder || !mMesh)
        return;
    // The builder is kept between builds, so the vertices of the previous one have to go first.
    mVertexBuilder->Clear();
    vec3<float> positions[kVertexCount];
    CalculateRotation(positions);
    for (int i = 0; i < kVertexCount; ++i)
    {
        // Two colours: the middle row sits on the middle-top line in the top colour.
        const vec3<float>& p = (mUseTwoColors && i / 2 == kMiddleRow) ? positions[i + 2] : positions[i];
        const int v = mVertexBuilder->AddPosition(p.x, p.y, p.z);
        const vec4<float> c = RowColour(i, mUseTwoColors);
        mVertexBuilder->SetColor4(v, c.x, c.y, c.z, c.w);
    }
    Objects::AutoPtr<Devices::AVertexBuffer> vertices = mVertexBuilder->ToVertexBuffer(&device, 0, 3, 2, true);
    mMesh->VertexBuffer(vertices.Get());
    mMesh->PrimitiveType(Objects::EPRIMITIVE_TRIANGLELIST);

    if (!mIndexBuilder)
        mIndexBuilder.reset(new (std::nothrow) Devices::IndexBufferBuilder(kIndexCount));
    if (!mIndexBuilder)
        return;
    mIndexBuilder->Clear();
    mIndexBuilder->AddIndices(kIndexCount, kIndices, 0);
    Objects::AutoPtr<Devices::AIndexBuffer> indices = mIndexBuilder->ToIndexBuffer(&device, false, 0, 3, 2, true);
    mMesh->IndexBuffer(indices.Get());
    mMesh->ComputeBox();
}

void BackgroundGradient::UpdateMesh(Devices::AVirtualDevice& device)
{
    if (!mVertexBuilder || !mMesh)
        return;
    Devices::AVertexBuffer* buffer = mMesh->VertexBuffer();
    if (!buffer)
        return;
    const Inputs in = ReadInputs();
    float width = 0.0f, height = 0.0f;
    ReadViewport(device, width, height);
    Devices::AVertexFormat* format = buffer->VertexFormat();
    // The stride and the offsets are added to a float pointer below, so they count floats, not
    // bytes.
    const int stride = buffer->Stride(0);
    const int positionAt = format ? format->OffsetOfSemantic(Devices::eUsagePosition) : -1;
    const int colourAt = format ? format->OffsetOfSemantic(Devices::eUsageColor) : -1;
    if (positionAt < 0 || colourAt < 0)
        return;
    const auto writeColour = [&](float* data, int vertex, const vec4<float>& c) {
        float* at = data + vertex * stride + colourAt;
        at[0] = c.x, at[1] = c.y, at[2] = c.z, at[3] = c.w;
    };

    if (!Same(in.top, mColorTop) || !Same(in.middle, mColorMiddle) || !Same(in.bottom, mColorBottom))
    {
        mColorTop = in.top;
        mColorMiddle = in.middle;
        mColorBottom = in.bottom;
        if (auto* data = static_cast<float*>(buffer->Map(0, 2)))
        {
            // This still uses the previous two-colour flag. If the flag changed as well, the
            // position pass below writes row 2 again with the new one.
            for (int i = 0; i < kVertexCount; ++i)
                writeColour(data, i, RowColour(i, mUseTwoColors));
            buffer->UnMap(0);
        }
    }

    // While mTileChanged is set the positions are rebuilt even when no input has moved; this
    // method does not reset the flag.
    if (width == mViewportWidth && height == mViewportHeight && in.middlePosition == mMiddlePosition &&
        in.middleTop == mMiddleTopPosition && in.middleBottom == mMiddleBottomPosition &&
        in.rotation == mRotationDegree && in.twoColors == mUseTwoColors && !mTileChanged)
        return;
    mViewportWidth = width;
    mViewportHeight = height;
    mMiddlePosition = in.middlePosition;
    mMiddleTopPosition = in.middleTop;
    mMiddleBottomPosition = in.middleBottom;
    mRotationDegree = in.rotation;
    mUseTwoColors = in.twoColors;
    vec3<float> positions[kVertexCount];
    CalculateRotation(positions);
    auto* data = static_cast<float*>(buffer->Map(0, 2));
    if (!data)
        return;
    for (int i = 0; i < kVertexCount; ++i)
    {
        // Vertex i + 2 is on the same side one row up, so 4 takes the place of 6 and 5 that of 7.
        // The strip between rows 2 and 3 then has no height, and the blend runs straight from row
        // 1 to the middle-top line.
        const bool shifted = mUseTwoColors && i / 2 == kMiddleRow;
        const vec3<float>& p = shifted ? positions[i + 2] : positions[i];
        float* at = data + i * stride + positionAt;
        at[0] = p.x, at[1] = p.y, at[2] = p.z;
        // Row 2 is the one row whose colour depends on the flag; the other rows were brought up to
        // date by the colour pass.
        if (i / 2 == kMiddleRow)
            writeColour(data, i, RowColour(i, mUseTwoColors));
    }
    buffer->UnMap(0);
    // Needed here because the positions moved; a change of colour alone returns earlier and leaves
    // the box as it is.
    mMesh->ComputeBox();
}
} // namespace Graphics
} // namespace Vyx
