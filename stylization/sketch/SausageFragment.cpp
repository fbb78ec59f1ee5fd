/*
 * Turns a line item into one textured triangle mesh. ProcessAttribute sets up an effect instance,
 * brings the positions to pixels, cuts each polyline into strokes with NextStroke, reserves a run
 * of variant numbers, and hands the strokes one by one to TessellateSausage, which appends to
 * shared vertex and index builders. The builders then become the mesh of a new render item whose
 * matrix leads from pixels back out of screen space. One process-wide mutex guards both the
 * creation of the effect and the running number in "accIndex".
 */
#include "stylization/sketch/SausageFragment.h"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/objects/math/SharedMatrix.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/ChannelDesc.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "stylization/lines/StyleChannelHelper.h"
#include "stylization/sketch/SausageTessellation.h"
#include "stylization/sketch/SketchParameters.h"

namespace Vyx::Graphics
{
namespace
{
// Serialises the compiling of ribbon effects and the reservation of stroke
// numbers from "accIndex" across every sausage fragment and thread.
std::mutex gSausageLock;

// The ribbon effect for the OpenGL-core device: coverage is 1 - red of the
// stroke texture; pixels below 1/512 coverage are discarded, the others get
// the stroke colour at coverage x opacity.
const char kGlslRibbon[] = R"(// The textured ribbons of the sausage fragment.
@effect SausageRibbon
@parameter float3 gColor 0 0 0
@parameter float gOpacity 1
@parameter texture gTex

@common
uniform mat4 WorldViewProjection;
uniform float DepthPriority;
uniform vec3 gColor;
uniform float gOpacity;
uniform sampler2D gTex;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 6) in vec2 TEXCOORD0;
out vec2 vTexCoord;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
    gl_Position.z -= gl_Position.w * 2.0 * DepthPriority;
    vTexCoord = TEXCOORD0;
}
@fragment
in vec2 vTexCoord;
layout(location = 0) out vec4 FragColor;
void main()
{
    float coverage = 1.0 - texture(gTex, vTexCoord).r;
    if (coverage < 0.001953125)
        discard;
    FragColor = vec4(gColor, coverage * gOpacity);
}
)";

// The shader-model-2 effect for the other devices.
const char kHlslRibbon[] = R"(float4x4 gWVPXf : WorldViewProjection;
float3 gColor;
float gOpacity;
texture gTex;
sampler gSamp = sampler_state { Texture = <gTex>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; };
float gDepthPriority : DepthPriority < float UIMin = -16.0 / 1048576; float UIMax = 16.0 / 1048576;
    float UIStep = 1.0 / 1048576; > = 0.0;
struct VS_IN { float3 pos : POSITION; float2 uv : TEXCOORD0; };
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VS_OUT VS(VS_IN i)
{
    VS_OUT o;
    o.pos = mul(float4(i.pos, 1.0), gWVPXf);
    o.pos.z -= o.pos.w * gDepthPriority;
    o.uv = i.uv;
    return o;
}
float4 PS(VS_OUT i) : COLOR
{
    float coverage = 1.0 - tex2D(gSamp, i.uv).r;
    clip(coverage - 0.001953125);
    return float4(gColor, coverage * gOpacity);
}
technique Main { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// Measures in the screen plane, ignoring depth. An empty list or a single point has length 0.
float Length2D(const std::vector<vec3<float>>& points)
{
    float length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return length;
}
} // namespace

SausageFragment::SausageFragment()
{
    NameAs(u"SausageFragment");
    FirstInputCacheID(StylizedLineItem<float>::InterfaceID());
    FirstOutputCacheID(InterfaceID());
    using P = Devices::AParameter;
    // Parameter finds inputs by position, so these calls have to stay in the order of EParameter.
    Sketch::AddInput(*this, u"drawEndcaps", P::eBool, 0, true);
    Sketch::AddInput(*this, u"lineWeight", P::eFloat, 16.0f, true);
    Sketch::AddInput(*this, u"isNDCPoint", P::eBool, 0, false);
    Sketch::AddInput(*this, u"texture", P::eTexture, 0, false);
    Sketch::AddInput(*this, u"strokeColor", P::eFloat3, 0, false);
    Sketch::AddInput(*this, u"strokeOpacity", P::eFloat, 1.0f, true);
    Sketch::AddInput(*this, u"minLength", P::eFloat, 1.0f, true);
    Sketch::AddInput(*this, u"accIndex", P::eInt, 0, true);
}

// The copy starts with the effect of its source, so a fragment cloned after the first compile does
// not compile again.
SausageFragment::SausageFragment(const SausageFragment& other) : StyleFragment(other), mEffect(other.mEffect.Get())
{
}

// Defined here because the header only forward-declares ARenderEffect, while releasing mEffect
// needs the complete type.
SausageFragment::~SausageFragment() = default;

Devices::AParameter* SausageFragment::Parameter(EParameter p) const
{
    return Sketch::InputAt(*this, int(p));
}

// Returns one of the two arrays above, never a copy; Effect relies on this when it compares the
// result by address.
const char* SausageFragment::EffectText(const char16_t* deviceClass)
{
    return deviceClass && std::u16string_view(deviceClass) == u"VirtualDeviceGLCore" ? kGlslRibbon : kHlslRibbon;
}

const float* SausageFragment::AtlasTransform(int k)
{
    // Built once, on first use, and kept for the life of the process, so callers may hold on to
    // the returned pointer.
    static const auto table = []
    {
        std::array<std::array<float, 9>, 15> t{};
        for (int e = 0; e < 15; ++e)
        {
            // Entries come in groups of three that share a horizontal scale, one group per length
            // class, and each entry has a row of its own. Entry 7, for example, is in the third
            // group: scale 0.25, row offset 8 * 0.0625 = 0.5.
            const float s = e < 3 ? 0.0625f : e < 6 ? 0.125f : e < 9 ? 0.25f : e < 12 ? 0.5f : 1.0f;
            t[size_t(e)] = {s, 0, 0, 0, 0.0625f, float(e + 1) * 0.0625f, 0, 0, 1};
        }
        return t;
    }();
    return k >= 0 && k < 15 ? table[size_t(k)].data() : nullptr;
}

// Each result is the first entry of a group of three in AtlasTransform. The limits are exclusive:
// a length of 90 gives class 3, a length of 100 gives class 6.
int SausageFragment::LengthClass(float length)
{
    return length > 362 ? 12 : length > 181 ? 9 : length > 90 ? 6 : length > 45 ? 3 : 0;
}

int SausageFragment::AtlasEntry(int lengthClass, int counter)
{
    // The remainder of a negative number is negative or zero in C++, so 3 is added before the
    // second remainder: a counter of -1 gives -1, then 2, and the entry stays inside its group.
    return lengthClass + ((counter % 3) + 3) % 3;
}

// Walks the points from the start index, keeping those at least a pixel from the last kept one,
// and stops where the next corner is too tight for the ribbon's width. The stroke has to come in
// empty, since points are appended to it. After a cut the returned index lies beyond the start, so
// repeated calls make progress.
int SausageFragment::NextStroke(const std::vector<vec3<float>>& points, const Objects::SegmentIndexDescList& descriptors,
                                int start, float width, Stroke& stroke)
{
    const int n = int(points.size());
    if (start < 0 || n - start < 2)
        return -1;
    const bool described = descriptors.Count() > 0;
    stroke.points.push_back(points[size_t(start)]);
    Objects::SegmentIndexDesc pending;
    // Descriptor i belongs to the segment from point i to point i + 1, counted from the start of
    // the polyline.
    if (described && start < descriptors.Count())
        pending = descriptors[start];
    for (int i = start + 1; i < n; ++i)
    {
        const vec3<float>& a = stroke.points.back();
        float dx = points[size_t(i)].x - a.x, dy = points[size_t(i)].y - a.y;
        const float dl = std::hypot(dx, dy);
        // Distance is taken from the last kept point, so several tiny steps add up until they
        // reach a pixel. Points at the very end that never get that far are dropped.
        if (dx * dx + dy * dy < 1.0f)
            continue;
        if (stroke.points.size() >= 2)
        {
            const vec3<float>& b = stroke.points[stroke.points.size() - 2];
            float ex = a.x - b.x, ey = a.y - b.y;
            const float el = std::hypot(ex, ey);
            const float ux = dl > 0 ? dx / dl : 0, uy = dl > 0 ? dy / dl : 0;
            const float vx = el > 0 ? ex / el : 0, vy = el > 0 ? ey / el : 0;
            const float q = ux * vx + uy * vy;
            // Clamped because rounding can push the cosine just past 1 or -1, where acos gives no
            // number.
            const float theta = q <= -1 ? 3.14159265f : q >= 1 ? 0.0f : std::acos(q);
            // The inner edges of a band meet tan(theta / 2) * width / 2 back from the corner,
            // which has to fit in the shorter segment. At width 16 a right angle needs 8 pixels,
            // so a 7-pixel segment cuts the stroke and a 10-pixel one does not. For a full
            // reversal half the rounded angle lies slightly beyond a right angle and the tangent
            // turns negative, hence fabs.
            if (std::fabs(std::tan(theta / 2) * width * 0.5f) > std::min(el, dl))
                return i - 1;
        }
        stroke.points.push_back(points[size_t(i)]);
        if (described)
        {
            // When points were skipped, one kept segment covers several source segments: it keeps
            // the first one's descriptor and takes the second vertex of the last. With point 1
            // skipped between 0 and 2, descriptor 0 ends at the second vertex of descriptor 1.
            if (i - 1 < descriptors.Count())
                pending.mSecondVertex = descriptors[i - 1].mSecondVertex;
            stroke.descriptors.Add(pending);
            if (i < descriptors.Count())
                pending = descriptors[i];
        }
    }
    // The last index leaves fewer than two points, so the following call returns -1 and adds
    // nothing to its stroke.
    return n - 1;
}

Devices::ARenderEffect* SausageFragment::Effect(Devices::ADrawContext& context)
{
    // The mutex is not recursive. It is released when this method returns, so ProcessAttribute can
    // take it again later, but this must not be called with the lock held.
    std::lock_guard<std::mutex> guard(gSausageLock);
    if (!mEffect)
    {
        Devices::AVirtualDevice* device = context.VirtualDevice();
        Objects::UString* kind = device ? device->ClassName() : nullptr;
        const char* text = EffectText(kind ? kind->Text() : nullptr);
        // Only the OpenGL-core device compiles effect text here; the
        // shader-model-2 text is for Direct3D devices, which this build has not.
        if (text == kGlslRibbon)
            mEffect = Devices::AcquireEffect(device, text, std::strlen(text), nullptr, nullptr, 0);
    }
    // The fragment keeps ownership. The result is null when the device does not use the GLSL text
    // or no effect was acquired.
    return mEffect.Get();
}

bool SausageFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry, CacheContainer& output)
{
    auto* item = entry ? static_cast<StylizedLineItem<float>*>(entry->GetInterface(StylizedLineItem<float>::InterfaceID()))
                       : nullptr;
    EditableLineBuffer* lines = item ? &item->GetEditableLineBuffer() : nullptr;
    const int positionIndex = lines ? lines->GetVertexFormat().IndexOf(Devices::eUsagePosition) : -1;
    // Without line positions or a draw context there is nothing to cut or measure against, so the
    // entry goes on unchanged.
    if (!item || positionIndex < 0 || positionIndex >= lines->ChannelCount() || !context.drawContext)
    {
        output.AddAttribute(entry);
        return true;
    }
    Devices::ADrawContext& dc = *context.drawContext;
    Devices::AParameter* inputs[8];
    // All eight inputs are checked before anything is changed, so the code below can use them
    // without null tests.
    for (int i = 0; i < 8; ++i)
        if (!(inputs[i] = Parameter(EParameter(i))))
        {
            output.AddAttribute(entry);
            return false;
        }
    const bool endcaps = inputs[eDrawEndcaps]->AsBool();
    const float width = inputs[eLineWeight]->AsFloat();
    const bool ndc = inputs[eIsNDCPoint]->AsBool();
    const float minLength = inputs[eMinLength]->AsFloat();

    // Each item draws with an instance of its own, in the current colour.
    Devices::ARenderEffect* effect = Effect(dc);
    // A null instance does not stop the work here: variant numbers are still reserved, and the
    // item is dropped later, just before the buffers are built.
    Objects::AutoPtr<Devices::EffectInstance> instance(effect ? effect->NewInstance() : nullptr);
    if (instance)
    {
        instance->IsTransparent(true);
        Devices::ParameterValues values = instance->Values();
        const Devices::AParameterSet& set = instance->Parameters();
        const vec3<float> colour = inputs[eStrokeColor]->AsFloat3();
        // Names are looked up in the instance's own set, and one that the effect does not have is
        // skipped.
        const int c = set.IndexOfName(Objects::Intern(u"gColor"));
        if (c >= 0)
            if (Devices::AParameter* p = set[c])
                p->AsFloat3(colour.x, colour.y, colour.z);
        const int o = set.IndexOfName(Objects::Intern(u"gOpacity"));
        if (o >= 0)
            values.AsFloat(o, inputs[eStrokeOpacity]->AsFloat());
        const int t = set.IndexOfName(Objects::Intern(u"gTex"));
        if (t >= 0)
            values.AsTexture(t, inputs[eTexture]->AsTexture());
    }

    // Positions, in pixels.
    const ChannelDesc& channel = lines->VertexChannel(positionIndex);
    // The stride is in bytes and the stream is read as floats; fewer than three per vertex cannot
    // hold x, y and depth.
    const int floats = channel.Stride() / 4;
    if (floats < 3)
    {
        output.AddAttribute(entry);
        return true;
    }
    const vec2<int> viewport = dc.ViewportSize();
    const float W = float(viewport.x), H = float(viewport.y);
    auto point = [&](int v)
    {
        const float* p = reinterpret_cast<const float*>(channel.Stream()) + size_t(v) * size_t(floats);
        // Normalized coordinates are mapped with y flipped: at W = 800 and H = 600, (0.5, 0.5)
        // becomes (600, 150). Other positions are taken to be pixels already.
        return ndc ? vec3<float>{p[0] * W / 2 + W / 2, -p[1] * H / 2 + H / 2, p[2]} : vec3<float>{p[0], p[1], p[2]};
    };

    // The strokes of every polyline, cut before any is drawn so that their
    // variant numbers are reserved at once.
    struct Cut
    {
        Stroke stroke;
    };
    std::vector<Cut> strokes;
    for (const PolylineDesc& p : lines->Polylines())
    {
        // The end index is inclusive, so it has to be below the vertex count; polylines that break
        // this are left out.
        if (p.end < p.start || p.end >= lines->VertexCount())
            continue;
        std::vector<vec3<float>> points;
        for (int v = p.start; v <= p.end; ++v)
            points.push_back(point(v));
        if (minLength > Length2D(points))
            continue;
        Stroke stroke;
        int next = NextStroke(points, p.segmentIndices, 0, width, stroke);
        // A stroke of fewer than two points means that the polyline is used up: a cut needs two
        // kept points, so a lone point can only come from a walk that reached the end.
        while (stroke.points.size() >= 2)
        {
            strokes.push_back(Cut{stroke});
            stroke = Stroke();
            next = NextStroke(points, p.segmentIndices, next, width, stroke);
        }
    }
    int counter;
    {
        // Reading and advancing the number under one lock gives each item a run of its own. From
        // 4, three strokes leave 7 behind and use 5, 6 and 7, because the counter is raised before
        // each use; the next item starts with 8.
        std::lock_guard<std::mutex> guard(gSausageLock);
        counter = inputs[eAccIndex]->AsInt();
        inputs[eAccIndex]->AsInt(counter + int(strokes.size()));
        inputs[eAccIndex]->Flags(inputs[eAccIndex]->Flags() | Devices::AParameter::kFlagSetAndChanged);
    }

    Devices::VertexBufferBuilder vertices;
    Devices::IndexBufferBuilder indices(64, false);
    Objects::AutoPtr<Devices::LineMappings> mappings(new (std::nothrow) Devices::LineMappings());
    if (!mappings)
        return true;
    // The vertex format has to be set before the first stroke is tessellated. It starts from the
    // fields of the source lines, with normals, colours and tangents excluded. The texture
    // coordinate is included as one to skip, since the tessellation writes it.
    StyleChannelHelper helper(*lines);
    const auto& fields = lines->GetVertexFormat().Fields();
    helper.IncludeChannels(fields.data(), int(fields.size()), StyleChannelHelper::eDefault);
    const Devices::VertexField stroke(Devices::eFieldFloat2, Devices::eUsageTexCoord, -1, 0);
    helper.IncludeChannels(&stroke, 1, StyleChannelHelper::eSkip);
    const Devices::VertexField excluded[3] = {Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageNormal),
                                              Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageColor),
                                              Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageTangent)};
    helper.ExcludeChannels(excluded, 3);
    if (Devices::AVertexFormat* format = helper.AcquireFormat(dc.VirtualDevice()))
        vertices.SetVertexFormat(format);
    for (Cut& cut : strokes)
    {
        ++counter;
        const int entryIndex = AtlasEntry(LengthClass(Length2D(cut.stroke.points)), counter);
        // The result is not needed: a stroke that yields no triangles adds no indices, and the
        // count is tested once after the loop.
        TessellateSausage(dc, vertices, indices, *mappings, cut.stroke.points, item->WorldMatrix(),
                          context.traversalState ? context.traversalState->WorldLocale() : nullptr, width,
                          context.isScreenSpace, entryIndex, endcaps, cut.stroke.descriptors);
    }
    if (indices.Count() == 0)
        return true; // consumed: nothing to draw
    // Both sizes are divisors in the matrix below.
    if (W < 1e-6f || H < 1e-6f)
        return false;
    // Leads from pixels to normalized device coordinates, 600 * 2 / 800 - 1 = 0.5, and on through
    // the context's inverse transform.
    Objects::ADevMatrix s;
    s.M11(2 / W);
    s.M41(-1);
    s.M22(-2 / H);
    s.M42(1);
    Objects::AutoPtr<Objects::SharedMatrix> world(
        new (std::nothrow) Objects::SharedMatrix(Objects::ADevMatrix::Multiply(s, dc.ViewLocaleProjInverse())));
    // From here on a failed allocation drops the item: nothing is added to the output, and the
    // method still returns true.
    if (!world || !instance)
        return true;
    if (context.isScreenSpace && context.traversalState && !lines->PositionInScreenSpace())
        helper.CalculateScreentoModelTransform(world->Matrix(), *context.traversalState, *item);
    helper.ProcessChannels(vertices, indices, *mappings);
    Objects::AutoPtr<Devices::AVertexBuffer> vb(vertices.ToVertexBuffer(dc.VirtualDevice(), 0, 3, 2, true));
    Objects::AutoPtr<Devices::AIndexBuffer> ib(indices.ToIndexBuffer(dc.VirtualDevice(), false, 0, 3, 2, true));
    if (!vb || !ib)
        return true;
    Objects::AutoPtr<Devices::SimpleMesh> mesh(
        new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), ib.Get()));
    Objects::AutoPtr<Devices::RenderItem> ribbon(new (std::nothrow) Devices::RenderItem());
    if (!mesh || !ribbon)
        return true;
    // The ribbon's triangles know the source segment each was cut from, so
    // that a pick of the ribbon reports the source line.
    if (mappings->Count() > 0)
    {
        // The address of the source item's line buffer serves as the key, so it identifies the
        // source just as long as that buffer exists.
        mappings->SourceKey(reinterpret_cast<uintptr_t>(lines));
        mesh->LineIndexMapping(mappings.Get());
    }
    // The copy comes first so that the geometry, effect and matrix set below replace what was
    // taken over from the line item.
    ribbon->Copy(*item);
    ribbon->RenderGeometry(mesh.Get());
    ribbon->EffectInst(instance.Get());
    ribbon->WorldMatrix(world.Get());
    // The matrix starts from pixels, not from the item's own space, so a parent's transform must
    // not be applied on top.
    ribbon->IgnoreParentTransform(true);
    output.AddAttribute(ribbon.Get());
    return true;
}
} // namespace Vyx::Graphics
