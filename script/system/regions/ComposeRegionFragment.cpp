/*
 * Copies or draws a region of one target into another in one of three ways. Run reads the
 * parameters, publishes the destination, then picks the device copy, a clip-space quad or a
 * triangulated outline. Both drawn ways share one solid effect instance, which PrepareSolidEffect
 * loads with source, opacity and blend flag, and both put their draw between BeginScene and
 * EndScene and restore the viewport themselves. The effect, the outline and its mesh stay in the
 * fragment between runs, so the outline way switches the texture matrix off again once it has
 * drawn.
 */
#include "script/system/regions/ComposeRegionFragment.h"

#include <cmath>

#include "foundation/RetainedVisualEffects.h"
#include "foundation/geometry/Triangulate.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/devices/meshes/SplitMesh.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/geometry/curves/Curve.h"
#include "platform/objects/math/SharedMatrix.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/system/SystemFragmentSupport.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using namespace SystemFragments;

namespace
{
Objects::UString* Named(const wchar* text)
{
    return Objects::Intern(text);
}

// When the cache yields no state for the name, the device keeps the state it had and the caller is
// not told.
void Activate(Devices::AVirtualDevice& device, const wchar* name)
{
    if (Devices::ABaseRenderState* state = device.Caches().RenderStates().Acquire(Named(name)))
        state->Activate(device);
}

// The four floats of a region input (zeros when missing).
void ReadRegion(const Devices::AFragment& f, const wchar* name, float out[4])
{
    AParameter* p = Effective(f, name);
    const vec4<float> v = p ? p->AsFloat4() : vec4<float>{0, 0, 0, 0};
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}
} // namespace

ComposeRegionFragment::ComposeRegionFragment()
{
    Name(Named(u"VE_CopyRegion"));
    FragmentType(kProceduralFragmentType);
    Description(Named(u"compose a region from source to the destination"));
    AddInput(*this, u"final", AParameter::eTarget);
    AddInput(*this, u"destTargetRegion", AParameter::eBox2);
    AddInput(*this, u"srcTarget", AParameter::eTarget);
    AddInput(*this, u"srcTargetRegion", AParameter::eBox2);
    AddInput(*this, u"ViewportPolygon", AParameter::eCountedObject);
    if (AParameter* p = AddInput(*this, u"useBoundaryList", AParameter::eBool))
        p->AsBool(false);
    if (AParameter* p = AddInput(*this, u"hasTransparency", AParameter::eBool))
        p->AsBool(false);
    if (AParameter* p = AddInput(*this, u"fadeAmount", AParameter::eFloat))
        p->AsFloat(0.1f);
    AddOutput(*this, u"Output", AParameter::eTarget);
}

// Only the base is copied, so a clone creates its own solid effect on its first draw. With a
// shared one, two fragments would overwrite each other's source texture and opacity.
ComposeRegionFragment::ComposeRegionFragment(const ComposeRegionFragment& other) : AProcFragment(other) {}

ComposeRegionFragment::~ComposeRegionFragment()
{
    mCachedMesh = nullptr;
    mCachedOutline = nullptr;
    mSolid = nullptr;
}

bool ComposeRegionFragment::Run(void* context)
{
    auto* interpreter = static_cast<ScriptInterpreter*>(context);
    if (!interpreter || !interpreter->DrawContext())
        return false;
    const float fade = ReadFloat(*this, u"fadeAmount", 0.1f);
    // Opaque means a fade of at least 1 with "hasTransparency" off. The default fade of 0.1
    // therefore blends, even for a source without transparency.
    const bool blend = fade < 1.0f || ReadBool(*this, u"hasTransparency", false);
    float src[4], dst[4];
    ReadRegion(*this, u"srcTargetRegion", src);
    ReadRegion(*this, u"destTargetRegion", dst);
    AParameter* sourceInput = Effective(*this, u"srcTarget");
    AParameter* finalInput = Effective(*this, u"final");
    Objects::AutoPtr<Devices::ATarget> source = sourceInput ? sourceInput->AsTarget() : nullptr;
    Objects::AutoPtr<Devices::ATarget> final = finalInput ? finalInput->AsTarget() : nullptr;
    if (!source || !final)
        return true; // nothing to do
    Objects::AutoPtr<Devices::AVirtualDevice> device = source->VirtualDevice();
    // Besides refusing an empty source, this keeps the divisions by its width and height below
    // from dividing by zero.
    if (!device || source->Width() <= 0 || source->Height() <= 0)
        return false;

    // Integer rectangles truncate toward zero; the normalised source box keeps the fractions.
    int s[4], d[4];
    for (int i = 0; i < 4; ++i)
    {
        s[i] = static_cast<int>(src[i]);
        d[i] = static_cast<int>(dst[i]);
    }
    // For a source 200 wide, a left edge of 10.6 becomes pixel 10 in the integer rectangle but
    // 0.053 here, so the drawn quad samples from the exact edge while the device copy starts on a
    // whole pixel.
    const float box[4] = {src[0] / source->Width(), src[1] / source->Height(), src[2] / source->Width(),
                          src[3] / source->Height()};
    // Set before any copying, so the output names the destination whichever way is taken below,
    // even if that way then returns false.
    if (AParameter* out = EffectiveOutput(0))
        out->AsTarget(final.Get());

    if (!ReadBool(*this, u"useBoundaryList", false))
    {
        // Sizes are compared after truncation: a source from 0 to 10.9 and a destination from 5 to
        // 15.2 are both 10 wide and count as equal.
        const bool sameSize = s[2] - s[0] == d[2] - d[0] && s[3] - s[1] == d[3] - d[1];
        if (!blend && sameSize)
        {
            const int min[2] = {s[0], s[1]}, max[2] = {s[2], s[3]}, to[2] = {d[0], d[1]};
            return device->CopyRegion(source.Get(), min, max, final.Get(), to);
        }
        // The quad is placed by the truncated destination rectangle, so its edges fall on whole
        // pixels.
        const int origin[2] = {d[0], d[1]}, size[2] = {d[2] - d[0], d[3] - d[1]};
        return CopyToTarget(*interpreter, *source, box, *final, origin, size, blend, fade);
    }
    AParameter* polygonInput = Effective(*this, u"ViewportPolygon");
    Objects::ARefCounted* polygon = polygonInput ? polygonInput->AsCountedObject() : nullptr;
    if (!polygon || !dynamic_cast<Objects::Curve<float>*>(polygon))
        return false;
    CopyToNonRectanglarViewport(*interpreter, *source, src, *polygon, *final, dst, blend, fade);
    return true;
}

// The instance and its texture holder are created on the first call and kept; later calls only
// exchange the opacity, the source and the blend flag. The drawing methods call this before
// BeginScene, so a failure here leaves no device state to undo.
bool ComposeRegionFragment::PrepareSolidEffect(Devices::AVirtualDevice& device, Devices::ATarget& source,
                                               bool blend, float fade)
{
    if (!mSolid)
    {
        Devices::ARenderEffect* effect = device.Caches().Effects().Acquire(Named(u"Stock_Solid"));
        Objects::AutoPtr<Devices::EffectInstance> instance = effect ? effect->NewInstance() : nullptr;
        mSolid = instance ? static_cast<Devices::SolidEffectInstance*>(
                                instance->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                          : nullptr;
        if (!mSolid)
            return false;
        Objects::AutoPtr<Devices::TextureInstance> texture = new (std::nothrow) Devices::TextureInstance();
        if (!texture)
        {
            // Dropped again so that the next call starts over instead of finding an effect that
            // was never given a texture.
            mSolid = nullptr;
            return false;
        }
        mSolid->Texture(texture.Get());
    }
    mSolid->Opacity(fade);
    if (Devices::TextureInstance* texture = mSolid->Texture())
        texture->TheTexture(&source);
    mSolid->TextureAlphaFlag(blend);
    return true;
}

// Binds the target, pushes the three states and only then activates its own, so that EndScene can
// bring back what the caller had. Each call needs one matching EndScene, on early exits too. The
// viewport is not covered: callers save it before this call and set their own after it.
void ComposeRegionFragment::BeginScene(Devices::AVirtualDevice& device, Devices::ATarget& target, bool blend)
{
    Devices::ATarget* targets[1] = {&target};
    device.BindTargets(1, targets, nullptr, false, true);
    device.PushBlendState();
    device.PushRasterizerState();
    device.PushDepthStencilState();
    Activate(device, blend ? u"BlendOver" : u"BlendOff");
    // The variant follows the device's current scissor setting, so that replacing the rasterizer
    // state does not switch scissoring off for the copy.
    Activate(device, device.ScissorEnabled() ? u"FillNoCullScissor" : u"FillNoCull");
    Activate(device, u"ZOff");
    device.BeginDraw();
}

void ComposeRegionFragment::EndScene(Devices::AVirtualDevice& device)
{
    device.EndDraw(false);
    device.PopRasterizerState();
    device.PopDepthStencilState();
    device.PopBlendState();
}

// The box is in normalised source coordinates, while origin and size are in destination pixels. A
// destination without area is refused before the device state is touched.
bool ComposeRegionFragment::CopyToTarget(ScriptInterpreter& interpreter, Devices::ATarget& source,
                                         const float box[4], Devices::ATarget& final, const int origin[2],
                                         const int size[2], bool blend, float fade)
{
    Devices::ADrawContext& dc = *interpreter.DrawContext();
    Devices::AVirtualDevice& device = *source.VirtualDevice();
    if (!PrepareSolidEffect(device, source, blend, fade) || size[0] <= 0 || size[1] <= 0)
        return false;
    // The quad's texture coordinates 0..1 onto the source box (the
    // orientation of the device's images decides the vertical offset).
    const float t = device.Caps().textureOriginTop ? box[1] : 1.0f - box[3];
    // With a box from 0.25 to 0.75, u(0) is 0.25 and u(1) is 0.75, so the quad's full width spans
    // exactly the source box.
    auto u = [&](float s) { return (box[2] - box[0]) * s + box[0]; };
    auto v = [&](float s) { return (box[3] - box[1]) * s + t; };
    Devices::VertexBufferBuilder vb(
        Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFTexCoord0));
    // Each row is a clip-space x and y followed by the quad's own coordinates, starting at the
    // upper left corner and going round clockwise. The two triangles below share the diagonal from
    // corner 0 to corner 2, so they depend on this order.
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    for (const auto& c : corners)
    {
        const int index = vb.AddPosition(c[0], c[1], 0.0f);
        vb.SetTexCoord2D(index, u(c[2]), v(c[3]));
    }
    Devices::IndexBufferBuilder ib(6);
    ib.AddTriangle(0, 1, 2);
    ib.AddTriangle(0, 2, 3);
    Objects::AutoPtr<Devices::AVertexBuffer> vertices = vb.ToVertexBuffer();
    Objects::AutoPtr<Devices::AIndexBuffer> indices = ib.ToIndexBuffer();
    Objects::AutoPtr<Devices::SimpleMesh> mesh =
        vertices
            ? new (std::nothrow)
                  Devices::SimpleMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, vertices.Get(), indices.Get())
            : nullptr;
    // Tested before BeginScene, so returning here needs no clean-up; after that call, leaving the
    // method means popping the states and restoring the viewport.
    if (!mesh)
        return false;

    float savedViewport[4];
    device.GetViewport(savedViewport);
    BeginScene(device, final, blend);
    // The rectangle is the viewport; the quad is drawn in clip space.
    const float rectangle[4] = {float(origin[0]), float(origin[1]), float(origin[0] + size[0]),
                                float(origin[1] + size[1])};
    // The viewport takes corners, not a size: an origin of (20, 30) and a size of 100 by 50 give
    // 20, 30, 120, 80.
    device.Viewport(rectangle);
    // The matrices and the effect override are cleared on a copy of the context, so the
    // interpreter's own context stays as it was. Without the clearing, the current camera would
    // move the quad and an override could displace the solid effect.
    Devices::ADrawContext quad(dc);
    quad.WorldMatrix(nullptr);
    quad.ViewMatrix(nullptr);
    quad.ProjMatrix(nullptr);
    quad.OverrideEffectInstance(nullptr);
    if (Objects::AutoPtr<Devices::RenderItem> item =
            new (std::nothrow) Devices::RenderItem(mSolid.Get(), mesh.Get()))
        item->Draw(quad);
    EndScene(device);
    device.Viewport(savedViewport);
    return true;
}

// Both regions are corner pairs in pixels and keep their fractions, unlike the rectangles of the
// quad. The curve's coordinates are taken as source pixels, for placing the outline as well as for
// sampling the source.
bool ComposeRegionFragment::CopyToNonRectanglarViewport(ScriptInterpreter& interpreter,
                                                        Devices::ATarget& source, const float sourceRegion[4],
                                                        Objects::ARefCounted& curve, Devices::ATarget& final,
                                                        const float destinationRegion[4], bool blend,
                                                        float fade)
{
    Devices::ADrawContext& dc = *interpreter.DrawContext();
    Devices::AVirtualDevice& device = *source.VirtualDevice();
    // The outline is triangulated once per curve object; a curve that
    // changes shape but stays the same object keeps its mesh.
    if (mCachedOutline.Get() != &curve || !mCachedMesh)
    {
        auto* outline = dynamic_cast<Objects::Curve<float>*>(&curve);
        if (!outline)
            return false;
        Objects::AutoPtr<Devices::IRenderGeom> mesh =
            Triangulate<float>::Tessellate(dc, *outline, vec3<double>{0.0, 0.0, 0.0});
        if (!mesh)
            return false;
        Devices::IRenderGeom* textured = mesh.Get();
        AddUVToMesh(textured);
        // A changed pointer means newly made geometry that nobody holds yet; the assignment takes
        // the reference. An unchanged pointer is already held.
        if (textured != mesh.Get())
            mesh = textured;
        // Stored only after success, so a failed triangulation is tried again on the next run.
        // Holding the outline also keeps its address from being reused by another curve, which the
        // pointer comparison above would take for the same one.
        mCachedOutline = &curve;
        mCachedMesh = mesh.Get();
    }
    auto* mesh = dynamic_cast<Devices::IRenderGeom*>(mCachedMesh.Get());
    const float sw = sourceRegion[2] - sourceRegion[0], sh = sourceRegion[3] - sourceRegion[1];
    const float dw = destinationRegion[2] - destinationRegion[0], dh = destinationRegion[3] - destinationRegion[1];
    // A zero source extent would divide by zero in the projection below. A negative one is let
    // through and mirrors the picture, whereas the destination must be positive because it becomes
    // the viewport.
    if (!mesh || sw == 0.0f || sh == 0.0f || dw <= 0.0f || dh <= 0.0f)
        return false;
    if (!PrepareSolidEffect(device, source, blend, fade))
        return false;
    // The mesh's texture coordinates are its positions, in source pixels:
    // scaled to normalised source coordinates, flipped where the device's
    // images start at the bottom.
    Devices::TextureInstance* texture = mSolid->Texture();
    const bool top = device.Caps().textureOriginTop;
    Objects::ADevMatrix uv;
    // For a source of 200 by 100, the position (50, 25) becomes (0.25, 0.25) when images start at
    // the top, and (0.25, 0.75) when they start at the bottom, since -0.25 + 1 is 0.75.
    uv(0, 0) = 1.0f / float(source.Width());
    uv(1, 1) = (top ? 1.0f : -1.0f) / float(source.Height());
    uv(3, 1) = top ? 0.0f : 1.0f;
    texture->Matrix(uv);
    texture->UseMatrix(true);
    mSolid->Texture(texture);

    float savedViewport[4];
    device.GetViewport(savedViewport);
    BeginScene(device, final, blend);
    // The source region of the outline's space is placed on the destination
    // region: the destination is the viewport, and the projection maps the
    // source region onto it (y downwards in pixels, upwards in clip space).
    device.Viewport(destinationRegion);
    Objects::AutoPtr<Objects::SharedMatrix> projection = new (std::nothrow) Objects::SharedMatrix();
    if (!projection)
    {
        EndScene(device);
        device.Viewport(savedViewport);
        return false;
    }
    Objects::ADevMatrix& p = projection->Matrix();
    // Row 3 holds the offset. For a source region from x 100 to 300, the scale is 0.01 and the
    // offset -2, so 100 maps to -1 and 300 to 1. For y from 50 to 150, the scale is -0.02 and the
    // offset 2, so 50 maps to 1, the upper edge, and 150 to -1.
    p(0, 0) = 2.0f / sw;
    p(1, 1) = -2.0f / sh;
    p(3, 0) = -1.0f - 2.0f * sourceRegion[0] / sw;
    p(3, 1) = 1.0f + 2.0f * sourceRegion[1] / sh;
    // As with the quad, a copy of the context is changed; here the projection alone places the
    // outline, so a world or view matrix left in it would shift the shape away from its region.
    Devices::ADrawContext boxMapped(dc);
    boxMapped.WorldMatrix(nullptr);
    boxMapped.ViewMatrix(nullptr);
    boxMapped.ProjMatrix(projection.Get());
    boxMapped.OverrideEffectInstance(nullptr);
    if (Objects::AutoPtr<Devices::RenderItem> item = new (std::nothrow) Devices::RenderItem(mSolid.Get(), mesh))
        item->Draw(boxMapped);
    EndScene(device);
    device.Viewport(savedViewport);
    // The rectangle copy builds its texture coordinates itself.
    texture->UseMatrix(false);
    mSolid->Texture(texture);
    return true;
}

// Works on the pointer it is given and never alters the source mesh's own list of parts. Split
// meshes are handled by recursion, so a split mesh inside another one is covered as well.
void ComposeRegionFragment::AddUVToMesh(Devices::IRenderGeom*& geometry)
{
    if (auto* simple = dynamic_cast<Devices::SimpleMesh*>(geometry))
    {
        Objects::AutoPtr<Devices::AVertexBuffer> extended =
            Devices::MeshSupplement::AddField(simple->VertexBuffer(), Devices::eUsageTexCoord,
                                              Devices::eFieldFloat2, false, false);
        const float u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, origin[3] = {0, 0, 0};
        // The planes are the plain x and y axes through the origin, so a vertex at (37, 12) gets
        // the texture coordinate (37, 12), still in pixels; the texture matrix set for the draw
        // does the scaling.
        if (!extended || !Devices::MeshSupplement::CreatePlanarUV(extended.Get(), u, v, origin, 0, nullptr))
            return;
        // The new mesh has no index buffer, so it counts on the vertices standing in triangle
        // order, three for each triangle.
        if (auto* textured = new (std::nothrow)
                Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, extended.Get(), nullptr, nullptr))
            geometry = textured;
        return;
    }
    if (auto* split = dynamic_cast<Devices::ASplitMesh*>(geometry))
    {
        auto* textured = new (std::nothrow) Devices::ASplitMesh();
        if (!textured)
            return;
        for (int i = 0; i < split->MeshCount(); ++i)
        {
            Devices::IRenderGeom* part = (*split)[i];
            // Keeps the part alive across the recursion and, when it is replaced, takes the new
            // part's reference until AddMesh has received it. A part that could not be extended is
            // added unchanged.
            Objects::AutoPtr<Devices::IRenderGeom> hold = part;
            AddUVToMesh(part);
            if (part != hold.Get())
                hold = part;
            textured->AddMesh(part, nullptr);
        }
        geometry = textured;
    }
}

void InitComposeRegionFragment()
{
    // The name matches the one the constructor gives the fragment; the two have to be changed
    // together.
    RegisterRetainedVisualEffect(Named(u"VE_CopyRegion"), new (std::nothrow) ComposeRegionFragment());
}
} // namespace Graphics
} // namespace Vyx
