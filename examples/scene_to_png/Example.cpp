/*
 * Shared helpers that turn simple shapes into meshes, effects and cameras, and that draw a world
 * into the host's targets and bring the result back out. A MeshMaker gathers triangles whose
 * shading is already baked into their vertex colours, so an unlit solid effect is enough to show
 * their form. Meshes and effect instances go into render items, a world of which DrawFrame runs
 * through a pipeline of agents. SavePicture and ReadBack then take the finished colour target, so
 * they belong after the frame has ended. Factories returning raw pointers hand the new object to
 * the caller, and those that look up a stock effect or an agent return null when it is missing.
 */
#include "Example.h"

#include <cmath>
#include <cstdio>

#include "core/states/TraversalState.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"

namespace Example
{
// Packs a colour as opaque ARGB, clamping each channel to 0..1 and rounding to the nearest byte.
// Argb(1, 0.5, 0) gives 0xFFFF8000, as 0.5 * 255 + 0.5 is 128.
uint32_t Argb(float r, float g, float b)
{
    auto c = [](float v) { return static_cast<uint32_t>((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f + 0.5f); };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// The format needs a colour slot because Triangle writes one for each vertex; there is no normal,
// as the lighting is finished before the vertex is stored.
MeshMaker::MeshMaker() : mVertices(FormatCache::Acquire(eVFPosition | eVFColor)), mIndices(64) {}

// Adds one flat-shaded triangle. Its three vertices are not shared with neighbours, so each face
// keeps its own shade and edges stay crisp; a box thus takes 36 vertices.
void MeshMaker::Triangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c,
                         const vec3<float>& colour)
{
    const vec3<float> u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    vec3<float> n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    const vec3<float> light{-0.4f, 0.8f, -0.45f};
    // The absolute value gives both windings of a face the same shade. A triangle without area has
    // no normal, so it counts as fully lit instead of dividing by zero.
    const float lambert = len > 0 ? std::fabs(n.x * light.x + n.y * light.y + n.z * light.z) / len : 1.0f;
    // Shade runs from 0.35 to about 1. A level top face has a lambert of 0.8 and gets 0.35 + 0.65
    // * 0.8 = 0.87.
    const float shade = 0.35f + 0.65f * lambert;
    const uint32_t argb = Argb(colour.x * shade, colour.y * shade, colour.z * shade);
    for (const vec3<float>& p : {a, b, c})
    {
        const int i = mVertices.AddPosition(p.x, p.y, p.z);
        mVertices.SetColor(i, argb);
        mIndices.AddIndex(static_cast<uint32_t>(i));
    }
}

// Splits along the diagonal from a to c, so the corners must be given in order around the outline.
// They should also lie in one plane, or the two halves get different shades.
void MeshMaker::Quad(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c, const vec3<float>& d,
                     const vec3<float>& colour)
{
    Triangle(a, b, c, colour);
    Triangle(a, c, d, colour);
}

SimpleMesh* MeshMaker::Make(AVirtualDevice* device)
{
    return new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, mVertices.ToVertexBuffer(device),
                          mIndices.ToIndexBuffer(device));
}

SimpleMesh* Box(AVirtualDevice* device, const vec3<float>& lo, const vec3<float>& hi, const vec3<float>& colour)
{
    MeshMaker m;
    // The bits of i choose the corner: 1 for high x, 2 for high y, 4 for high z. P(5) is high x,
    // low y, high z.
    auto P = [&](int i) {
        return vec3<float>{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    };
    m.Quad(P(0), P(1), P(3), P(2), colour); // front (z low)
    m.Quad(P(4), P(6), P(7), P(5), colour); // back
    m.Quad(P(0), P(4), P(5), P(1), colour); // bottom
    m.Quad(P(2), P(3), P(7), P(6), colour); // top
    m.Quad(P(0), P(2), P(6), P(4), colour); // left
    m.Quad(P(1), P(5), P(7), P(3), colour); // right
    return m.Make(device);
}

// The centre is that of the base, not of the solid, and half is half the base's side. A centre of
// (-3, 0, 1.8) with height 2 puts the apex at (-3, 2, 1.8).
SimpleMesh* Pyramid(AVirtualDevice* device, const vec3<float>& centre, float half, float height,
                    const vec3<float>& colour)
{
    MeshMaker m;
    const vec3<float> apex{centre.x, centre.y + height, centre.z};
    const vec3<float> c[4] = {{centre.x - half, centre.y, centre.z - half},
                              {centre.x + half, centre.y, centre.z - half},
                              {centre.x + half, centre.y, centre.z + half},
                              {centre.x - half, centre.y, centre.z + half}};
    // The modulo closes the ring: the last side joins corner 3 to corner 0.
    for (int i = 0; i < 4; ++i)
        m.Triangle(c[i], apex, c[(i + 1) % 4], colour);
    m.Quad(c[0], c[1], c[2], c[3], colour);
    return m.Make(device);
}

// Spaces the points evenly on a level circle without repeating the first: a count of 4 gives 0,
// 90, 180 and 270 degrees. The points are drawn in order, with no index buffer.
SimpleMesh* PointRing(AVirtualDevice* device, float radius, float y, int count)
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition));
    for (int i = 0; i < count; ++i)
    {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        vb.AddPosition(radius * std::cos(a), y, radius * std::sin(a));
    }
    return new SimpleMesh(Objects::EPRIMITIVE_POINTLIST, vb.ToVertexBuffer(device));
}

// Each call makes a fresh instance, so callers can colour theirs independently. With the vertices
// as source the colours come from the mesh, which must then carry them, as MeshMaker's do.
SolidEffectInstance* Solid(AVirtualDevice& device, const vec3<float>& colour, EColorSource source)
{
    ARenderEffect* effect = device.Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    if (!effect)
        return nullptr;
    EffectInstance* instance = effect->NewInstance();
    auto* solid =
        static_cast<SolidEffectInstance*>(instance->GetInterface(SolidEffectInstance::InterfaceID()));
    solid->Color(colour);
    solid->ColorSource(source);
    return solid;
}

// Takes the colour from the instance, so it also suits meshes with positions only, such as
// PointRing's. On failure the caller's pointer is left as it was.
bool SolidInto(AVirtualDevice& device, const vec3<float>& colour, Objects::AutoPtr<EffectInstance>* instance)
{
    SolidEffectInstance* solid = Solid(device, colour, eColorSourceInstance);
    if (!solid)
        return false;
    *instance = solid;
    return true;
}

// One world unit covers one pixel, with the origin at the centre: a width of 800 shows x from -400
// to 400. With the eye at z = -10 and planes at 1 and 50, only z from -9 to 40 is visible.
Objects::AutoPtr<ARenderCamera> PixelCamera(const Host& host)
{
    return Objects::MakeShared<ARenderCamera>(
        new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})),
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(
            float(host.width), float(host.height), 1.0f, 50.0f, true)));
}

// Passing false leaves the current blend state alone; it does not switch blending off. Both states
// stay set on the device after the call.
void TextStates(AVirtualDevice& device, bool blend)
{
    if (blend)
    {
        ABlendState state;
        state.targets[0].enable = true;
        state.targets[0].source = eBlendSrcAlpha;
        state.targets[0].destination = eBlendInvSrcAlpha;
        device.SetBlendState(state);
    }
    ARasterizerState raster;
    raster.cullMode = eCullNone;
    device.SetRasterizerState(raster);
}

// Up is fixed at +y, so the view must not point straight up or down, where no sideways axis could
// be derived. zNear must be above 0 for the perspective division.
Objects::AutoPtr<ARenderCamera> LookAt(const vec3<float>& eye, const vec3<float>& target, float fov,
                                       float aspect, float zNear, float zFar)
{
    return Objects::MakeShared<ARenderCamera>(
        new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(eye, target, {0.0f, 1.0f, 0.0f})),
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(fov, aspect, zNear, zFar, true)));
}

// Builds the list in the order of the names, with the optional extra agent directly before
// DrawAgent, where it sees the items as they are about to be drawn.
Graphics::ListOfAgents* StandardAgents(Graphics::AAgent* extra)
{
    static const Vyx::wchar* const names[] = {u"DrawFilterAgent", u"RealizeBoxAgent", u"FrustumAgent",
                                              u"LODAgent",        u"ImposterAgent",   u"SwapAgent",
                                              u"TextureAgent",    u"TextAgent",       u"DrawAgent"};
    auto* list = new Graphics::ListOfAgents();
    for (const Vyx::wchar* name : names)
    {
        // Compares the text, not the pointers. Clearing extra after adding it keeps it from being
        // added again.
        if (extra && std::u16string(name) == u"DrawAgent")
            list->Add(extra), extra = nullptr;
        if (!list->AddAgent(Objects::Intern(name)))
        {
            // One missing agent gives up the whole list, and the agents gathered so far are
            // deleted with it. If DrawAgent is the missing one, that includes extra, so the caller
            // must not use it after a null result.
            std::fprintf(stderr, "scene_to_png: no agent %s\n", OS::Utf16ToUtf8(name).c_str());
            for (int i = 0; i < list->Count(); ++i)
                list->GetAt(i)->Delete();
            delete list;
            return nullptr;
        }
    }
    return list;
}

// Counts without changing anything and lets the traversal go on. A node with three items, one of
// them hidden, adds 1 to the nodes and 2 to the items; a node with nothing to draw is not counted.
Graphics::EAgentControl DrawCountAgent::Visit(ADrawContext&, Graphics::TraversalState* state,
                                              Objects::IWorldIterator**)
{
    int drawn = 0;
    ListOfRenderables& items = state->RenderItems();
    for (int i = 0; i < items.Count(); ++i)
        if (items[i] && !items[i]->RenderHidden())
            ++drawn;
    if (drawn > 0)
    {
        ++mCounts->nodes;
        mCounts->items += drawn;
    }
    return Graphics::eContinue;
}

void DrawFrame(Host& host, Objects::IWorld* world, ARenderCamera& camera, Graphics::APipeline& pipeline,
               const float sky[4])
{
    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(host.device);
    camera.Activate(*dc);
    host.device->BeginFrame(nullptr);
    host.device->BeginDraw();
    host.device->BindTargets(1, &host.colour, host.depth);
    host.device->Viewport(nullptr);
    host.device->Clear(eClearAll, sky, 1.0f, 0);
    // The cast gives the null pointer a type, so that the call resolves to the form taking a list
    // of strings.
    pipeline.Run(*dc,
                 Graphics::TraversalState::NewTraversalState(
                     static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                 world);
    host.device->Submit(eSubmitFlush);
    host.device->EndDraw(false);
    host.device->EndFrame();
}

bool SavePicture(Host& host, const std::string& file, ATarget* target)
{
    // The path is built as UTF-8 but the image handler takes UTF-16. Without a target of its own
    // the call saves the host's colour target.
    const std::string path = host.PathOf(file);
    return Sys::ImageHandler()->SaveTarget(*host.device, target ? target : host.colour,
                                           OS::Utf8ToUtf16(path).c_str());
}

// Returns tightly packed rows of four bytes per pixel, so pixel (x, y) starts at (y * width + x) *
// 4. A failed read gives an empty vector, which callers must allow for before indexing.
std::vector<uint8_t> ReadBack(Host& host)
{
    std::vector<uint8_t> bytes(size_t(host.width) * size_t(host.height) * 4);
    if (!host.device->ReadPixels(host.colour, 0, 0, host.width, host.height, bytes.data(),
                                 size_t(host.width) * 4))
        bytes.clear();
    return bytes;
}
} // namespace Example
