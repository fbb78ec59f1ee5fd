/*
 * Makes the volumes that stand for the lights and tests them against the scene's depth.
 * BuildLightWorld turns each usable light into a node with a mesh, and both FrustumPass and the
 * light pipeline walk that world. OcclusionPass obtains its depth target, volume effect and two
 * pipelines when first needed and keeps them in the fragment for later runs. The volume effect
 * comes before the light pipeline, which stores it in its occlusion agent only while being built.
 * Whatever the pass changes on the device is saved first and put back at the end.
 */
#include <cmath>
#include <new>

#include "core/nodes/SimpleLightNode.h"
#include "core/states/TraversalState.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/culling/LODAgent.h"
#include "pipeline/culling/PixelBasedLODStrategy.h"
#include "pipeline/lights/LightOcclusionAgent.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/traversal/APipeline.h"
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
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/PhotometricLight.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "script/system/lights/LightCullingFragment.h"

// The GPU side of light culling: the light volumes and the occlusion pass,
// which draws the scene's depth (and a stencil of 1 where it drew) into a
// depth target of its own and sends the volumes through a serial pipeline
// whose light-occlusion agent asks the device whether each is hidden.
namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

namespace
{
constexpr float kPi = 3.14159265358979f;
// Used both around and from pole to pole, which gives 17 x 17 = 289 vertices and 16 x 16 x 2 = 512
// triangles. A cone has 17 x 5 vertices and one for the centre of its base, 86 in all. Both fit
// sixteen-bit indices with plenty to spare.
constexpr int kSphereSamples = 16;
constexpr int kConeAround = 16;
constexpr int kConeAlong = 4;
constexpr float kPrePassPixelScale = 20.0f;

Objects::UString* Named(const wchar* text)
{
    return Objects::Intern(text);
}

// A grid of (around + 1) x (along + 1) vertices made into triangles.
void GridTriangles(Devices::IndexBufferBuilder& ib, int around, int along, uint32_t base)
{
    // One more than the cells, because the last vertex of a row repeats the first to close the
    // seam. With around = 16, the cell i = 0, j = 1 starts at vertex 17 and gives the triangles
    // (17, 18, 34) and (18, 35, 34).
    const uint32_t row = static_cast<uint32_t>(around + 1);
    for (int j = 0; j < along; ++j)
        for (int i = 0; i < around; ++i)
        {
            const uint32_t a = base + static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
            ib.AddTriangle(a, a + 1, a + row);
            ib.AddTriangle(a + 1, a + row + 1, a + row);
        }
}

vec3<float> Cross(const vec3<float>& a, const vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

vec3<float> Normalized(const vec3<float>& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector would divide by zero; it yields a fixed unit vector instead, so callers can
    // count on unit length.
    return length > 0.0f ? vec3<float>{v.x / length, v.y / length, v.z / length}
                         : vec3<float>{0.0f, 0.0f, -1.0f};
}

// Lays rings of vertices from one pole to the other along z. Expects empty builders, as the
// triangles index from vertex 0.
void SampleSphere(Devices::VertexBufferBuilder& vb, Devices::IndexBufferBuilder& ib, const vec3<float>& c,
                  float r)
{
    for (int j = 0; j <= kSphereSamples; ++j)
    {
        // At j = 0 and j = 16 the sine is practically zero and the ring shrinks to a pole, so one
        // triangle of each cell there has no area. At j = 8 the ring is the equator with the full
        // radius.
        const float theta = kPi * static_cast<float>(j) / kSphereSamples;
        for (int i = 0; i <= kSphereSamples; ++i)
        {
            const float phi = 2.0f * kPi * static_cast<float>(i) / kSphereSamples;
            vb.AddPosition(c.x + r * std::sin(theta) * std::cos(phi),
                           c.y + r * std::sin(theta) * std::sin(phi), c.z + r * std::cos(theta));
        }
    }
    GridTriangles(ib, kSphereSamples, kSphereSamples, 0);
}

// A cone from its base circle (centre, radius) along `height` to its apex,
// closed by its base.
void SampleCone(Devices::VertexBufferBuilder& vb, Devices::IndexBufferBuilder& ib, const vec3<float>& base,
                const vec3<float>& axis, float height, float radius)
{
    const vec3<float> a = Normalized(axis);
    // The helper must not be parallel to the axis, or the cross product vanishes. For the axis (1,
    // 0, 0) the y axis is taken, which gives u = (0, 0, 1) and v = (0, -1, 0).
    const vec3<float> helper = std::fabs(a.x) < 0.9f ? vec3<float>{1, 0, 0} : vec3<float>{0, 1, 0};
    const vec3<float> u = Normalized(Cross(a, helper));
    // Already of unit length, since a and u are perpendicular unit vectors.
    const vec3<float> v = Cross(a, u);
    for (int j = 0; j <= kConeAlong; ++j)
    {
        const float t = static_cast<float>(j) / kConeAlong;
        // Shrinks evenly to nothing at the apex: a radius of 4 gives rings of 4, 3, 2, 1 and 0.
        const float ring = radius * (1.0f - t);
        for (int i = 0; i <= kConeAround; ++i)
        {
            const float phi = 2.0f * kPi * static_cast<float>(i) / kConeAround;
            const float cu = ring * std::cos(phi), cv = ring * std::sin(phi);
            vb.AddPosition(base.x + a.x * height * t + u.x * cu + v.x * cv,
                           base.y + a.y * height * t + u.y * cu + v.y * cv,
                           base.z + a.z * height * t + u.z * cu + v.z * cv);
        }
    }
    GridTriangles(ib, kConeAround, kConeAlong, 0);
    // Added after the rings so that their indices still start at 0, as GridTriangles was told.
    const uint32_t centre = static_cast<uint32_t>(vb.AddPosition(base.x, base.y, base.z));
    // The rim edge runs from i + 1 to i, against its direction in the wall triangles, so the
    // closed cone has one consistent winding.
    for (int i = 0; i < kConeAround; ++i)
        ib.AddTriangle(centre, static_cast<uint32_t>(i + 1), static_cast<uint32_t>(i));
}

// A fresh root state for a pass, reset from the template state.
TraversalState* RootState()
{
    // The cast gives the null argument a type and so selects the overload that takes a list of
    // strings. Callers check the result for null and leave out their pipeline run.
    TraversalState* root =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    return root;
}
} // namespace

// Places the vertices directly at the light's own position, direction and range, with no transform
// to move them later. A light that moves therefore needs a new mesh, not just a new node position.
Devices::SimpleMesh* LightCullingFragment::CreateLightVolume(Devices::ADrawContext& dc,
                                                             Devices::LightInstance* given)
{
    Objects::AutoPtr<Devices::LightInstance> light = Devices::PhotometricLightInstance::PlainLightOf(given);
    if (!light)
        return nullptr;
    const Devices::BasicLightProperties& p = light->LightProperties();
    Devices::VertexBufferBuilder vb;
    vb.SetVertexFormat(Devices::FormatCache::Acquire(Devices::eVFPosition));
    Devices::IndexBufferBuilder ib(64, false);
    if (p.Type() == Devices::BasicLightProperties::kPointLight)
        SampleSphere(vb, ib, p.Position(), p.Range());
    else if (p.Type() == Devices::BasicLightProperties::kSpotLight)
    {
        const vec3<float> d = p.Direction();
        // The cone is built backwards: its base lies at the far end of the range and its axis
        // points back, so the apex falls on the light. This relies on a direction of unit length.
        // A light at the origin facing (0, 0, -1) with range 10 and a full cone angle of 90
        // degrees gets its base centre at (0, 0, -10) and a base radius of 10 x tan(45 degrees) =
        // 10.
        const vec3<float> base{p.Position().x + p.Range() * d.x, p.Position().y + p.Range() * d.y,
                               p.Position().z + p.Range() * d.z};
        SampleCone(vb, ib, base, {-d.x, -d.y, -d.z}, p.Range(),
                   p.Range() * std::tan(p.SpotlightCone().y * 0.5f));
    }
    else
        return nullptr;
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    Objects::AutoPtr<Devices::AVertexBuffer> vertices = vb.ToVertexBuffer(device, 0, 3, 2, true);
    if (!vertices)
        return nullptr;
    Objects::AutoPtr<Devices::AIndexBuffer> indices;
    if (ib.Count() > 0)
        indices = ib.ToIndexBuffer(device, !device || device->Caps().sixteenBitIndices, 0, 3, 2, true);
    return new (std::nothrow)
        Devices::SimpleMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, vertices.Get(), indices.Get());
}

// Creates the effect once and hands out the same instance from then on. A failed attempt is not
// remembered, so the next call tries again; callers have to cope with null.
Devices::EffectInstance* LightCullingFragment::VolumeEffect(Devices::AVirtualDevice* device)
{
    if (mVolumeEffect || !device)
        return mVolumeEffect.Get();
    Devices::ARenderEffect* solid = device->Caches().Effects().Acquire(Named(u"Stock_Solid"));
    if (!solid)
        return nullptr;
    mVolumeEffect = solid->NewInstance();
    // The colour can be seen only when mColorWrites is on, since the volumes are otherwise drawn
    // with "ColorOff".
    if (auto* s = mVolumeEffect ? static_cast<Devices::SolidEffectInstance*>(mVolumeEffect->GetInterface(
                                      Devices::SolidEffectInstance::InterfaceID()))
                                : nullptr)
        s->Color({1.0f, 0.0f, 0.0f});
    return mVolumeEffect.Get();
}

// Leaves out a light that is neither point nor spot, or whose mesh or node cannot be made. Such a
// light has no node, so neither pass visits it or records a verdict on it.
void LightCullingFragment::BuildLightWorld(Devices::ADrawContext& dc, Devices::GraphicScheme& scheme)
{
    if (!mLightWorld)
        mLightWorld = new (std::nothrow) ARenderList(nullptr, ARenderList::AccelerationType(0));
    if (!mLightWorld)
        return;
    // Without this a rebuild would add a second node for each light, and the counts compared with
    // the thresholds would be too high.
    mLightWorld->Clear();
    // One effect instance serves all the nodes. It may be null, and the nodes are still added,
    // because FrustumPass asks them only for a box and a light.
    Devices::EffectInstance* effect = VolumeEffect(dc.VirtualDevice());
    for (int i = 0; i < scheme.LightCount(); ++i)
    {
        Objects::AutoPtr<Devices::LightInstance> light =
            Devices::PhotometricLightInstance::PlainLightOf(scheme.Light(i));
        if (!light)
            continue;
        const Devices::ELightType type = light->LightProperties().Type();
        if (type != Devices::BasicLightProperties::kPointLight &&
            type != Devices::BasicLightProperties::kSpotLight)
            continue;
        Objects::AutoPtr<Devices::SimpleMesh> mesh = CreateLightVolume(dc, light.Get());
        if (!mesh)
            continue;
        Objects::AutoPtr<SimpleLightNode> node = new (std::nothrow) SimpleLightNode();
        if (!node)
            continue;
        node->RenderItem(new (std::nothrow) Devices::RenderItem(effect, mesh.Get()));
        node->RenderGeometry(mesh.Get());
        node->EffectInst(effect);
        node->SetLightInstance(light.Get());
        mLightWorld->Add(node.Get());
    }
}

bool LightCullingFragment::BuildPrePassPipeline()
{
    // Built once and kept until the fragment is destroyed. The member is set only after the agents
    // are in place, so a failed attempt leaves it null and is repeated on the next run.
    if (mPrePass)
        return true;
    auto* pipeline = new (std::nothrow) APipeline();
    auto* agents = new (std::nothrow) ListOfAgents();
    if (!pipeline || !agents)
    {
        delete pipeline;
        delete agents;
        return false;
    }
    pipeline->MultiThreaded(false);
    pipeline->EnableOccurrencePath(true);
    // Names the factory does not know are left out; the LOD, imposter and swap
    // agents are remembered when made.
    agents->AddAgent(Named(u"DrawFilterAgent"));
    agents->AddAgent(Named(u"RealizeBoxAgent"));
    agents->AddAgent(Named(u"FrustumAgent"));
    // Cleared first so that an agent that could not be made leaves its pointer null, which is what
    // the tests here and in OcclusionPass look for.
    mLODAgent = mImposterAgent = mSwapAgent = nullptr;
    agents->AddAgent(Named(u"LODAgent"), &mLODAgent);
    agents->AddAgent(Named(u"ImposterAgent"), &mImposterAgent);
    agents->AddAgent(Named(u"SwapAgent"), &mSwapAgent);
    if (mSwapAgent)
        if (AParameter* p = mSwapAgent->Inputs()[SwapAgent::UseStyleGraphName()])
            p->AsBool(false);
    agents->AddAgent(Named(u"TextureAgent"));
    agents->AddAgent(Named(u"TransparencyAgent"));
    agents->AddAgent(Named(u"DrawAgent"));
    pipeline->Agents(agents);
    mPrePass = pipeline;
    return true;
}

bool LightCullingFragment::BuildLightPipeline()
{
    if (mLightPass)
        return true;
    auto* pipeline = new (std::nothrow) APipeline();
    auto* agents = new (std::nothrow) ListOfAgents();
    if (!pipeline || !agents)
    {
        delete pipeline;
        delete agents;
        return false;
    }
    pipeline->MultiThreaded(false);
    agents->AddAgent(Named(u"RealizeBoxAgent"));
    agents->AddAgent(Named(u"LightFrustumAgent"));
    AAgent* occlusion = nullptr;
    agents->AddAgent(Named(u"LightOcclusionAgent"), &occlusion);
    if (occlusion)
    {
        // Handed over only when the pipeline is built. An effect created after that would not
        // reach the agent, which is why OcclusionPass calls VolumeEffect first.
        if (AParameter* p = occlusion->Inputs()[OcclusionAgent::ItemEffectName()])
            p->AsEffectInstance(mVolumeEffect.Get());
        // The agent reports to the same cache that FrustumPass filled. The raw address stays valid
        // because the fragment holds the cache by value and deletes the pipeline itself.
        if (AParameter* p = occlusion->Inputs()[LightOcclusionAgent::CacheInputName()])
            p->AsPointer(&mCache);
    }
    if (!occlusion)
    {
        // Without the occlusion agent the pass could decide nothing: no
        // pipeline is kept, and the next run looks again.
        for (int i = 0; i < agents->Count(); ++i)
            if (AAgent* agent = (*agents)[i])
                agent->Delete();
        delete agents;
        delete pipeline;
        return false;
    }
    agents->AddAgent(Named(u"DrawAgent"));
    pipeline->Agents(agents);
    mLightPass = pipeline;
    return true;
}

// The early returns all come before the first change to the device, so they have nothing to
// restore; a new one further down would have to undo the bindings. The result is true in every
// case, and Run does not look at it.
bool LightCullingFragment::OcclusionPass(Devices::ADrawContext& dc, Objects::IWorld& world,
                                         Devices::ATarget& final)
{
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    if (!device)
        return true;
    // The depth target is bound together with "final" and has to match its size. It is kept
    // between runs and replaced only when the size changes, say from 1920 x 1080 to 1280 x 720.
    if (!mDepthTarget || mDepthTarget->Width() != final.Width() || mDepthTarget->Height() != final.Height())
        mDepthTarget = device->Caches().Targets().AcquireTarget(final.Width(), final.Height(),
                                                                Objects::EFORMAT_D24_UNORM_S8_UINT, 1, 0);
    if (!mDepthTarget)
        return true;
    VolumeEffect(device);
    // A light pipeline without its occlusion agent decides nothing: the pass
    // is left out, and the lights keep what the frustum pass gave them.
    if (!BuildLightPipeline())
        return true;

    Objects::AutoPtr<Devices::EffectInstance> override = dc.OverrideEffectInstance();
    Devices::ATarget* savedDepth = device->BoundDepthStencil();
    const int savedCount = device->BoundTargetCount();
    // Holds references to the bound targets, as heldDepth does for the depth target, so that none
    // can be destroyed while this pass has others bound.
    std::vector<Objects::AutoPtr<Devices::ATarget>> saved;
    for (int i = 0; i < savedCount; ++i)
        saved.emplace_back(device->BoundTarget(i));
    Objects::AutoPtr<Devices::ATarget> heldDepth = savedDepth;

    // The pass draws over the whole of "final", whatever viewport the frame
    // had: the viewport is set to it and given back afterwards.
    float savedViewport[4];
    device->GetViewport(savedViewport);
    Devices::ATarget* colour = &final;
    // The colour target is bound even though colour writes are normally off, so that turning on
    // mColorWrites is enough to see the volumes in "final".
    device->BindTargets(1, &colour, mDepthTarget.Get(), false, true);
    device->Viewport(nullptr);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device->Clear(6, black, 1.0f, 0);

    // Without this step the volumes are tested against a depth target that has only been cleared,
    // with nothing of the scene in it.
    if (mDepthPrePass && BuildPrePassPipeline())
    {
        // Keeps "ColorOff" and the stencil state local to the pre-pass; both are popped before the
        // volumes are drawn.
        device->PushBlendState();
        device->PushDepthStencilState();
        if (Devices::ABaseRenderState* off = Devices::AcquireRenderState(device, Named(u"ColorOff")))
            off->Activate(*device);
        // Made on first use, added to the device's render state cache and then activated again on
        // each run.
        if (!mPrePassState)
        {
            mPrePassState = new (std::nothrow)
                Devices::ABaseRenderState(Named(u"ZLessStencilAlwaysReplace"), Devices::eStateDepthStencil);
            if (mPrePassState)
            {
                Devices::ADepthStencilState& s = mPrePassState->DepthStencilState();
                s.stencilEnable = true;
                // The stencil test lets every pixel through, so depth alone decides, and a pixel
                // that passes it gets the reference value below.
                s.front.func = Devices::eCompareAlways;
                s.front.pass = Devices::eStencilReplace;

                s.reference = 1;
                device->Caches().RenderStates().Add(mPrePassState.Get());
            }
        }
        if (mPrePassState)
            mPrePassState->Activate(*device);
        // Each link may be absent: the agent, its strategy input, the object in it, or an object
        // of the pixel-based kind. In those cases the strategy keeps its own scale.
        if (mLODAgent)
            if (AParameter* p = mLODAgent->Inputs()[LODAgent::StrategyInputName()])
                if (Objects::ARefCounted* o = p->AsCountedObject())
                    if (auto* pixel = static_cast<PixelBasedLODStrategy*>(
                            o->GetInterface(PixelBasedLODStrategy::InterfaceID())))
                        pixel->PixelScale(kPrePassPixelScale);
        if (TraversalState* root = RootState())
            mPrePass->Run(dc, root, &world);
        device->PopBlendState();
        device->PopDepthStencilState();
    }

    device->PushBlendState();
    // The volumes only ask whether they would be visible. With colour writes off they leave no
    // mark on "final".
    if (Devices::ABaseRenderState* blend =
            Devices::AcquireRenderState(device, Named(mColorWrites ? u"ColorOn" : u"ColorOff")))
        blend->Activate(*device);
    // Walks the light volumes, not the scene, while the depth from the pre-pass is still bound.
    if (TraversalState* root = RootState())
        mLightPass->Run(dc, root, mLightWorld.Get());
    // Gives back the override effect that was current before the pipelines ran.
    dc.OverrideEffectInstance(override.Get());
    device->PopBlendState();
    std::vector<Devices::ATarget*> targets;
    // The binding call takes an array of plain pointers; the references in saved keep them valid
    // until it returns.
    for (auto& t : saved)
        targets.push_back(t.Get());
    device->BindTargets(savedCount, targets.data(), savedDepth, false, true);
    // Follows the targets, in the same order in which both were set at the start of the pass.
    device->Viewport(savedViewport);
    return true;
}
} // namespace Graphics
} // namespace Vyx
