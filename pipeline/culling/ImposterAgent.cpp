/*
 * Turns nodes at geometry level 1 into boxes that are drawn together once the traversal is over.
 * BeginPass settles the effect, the box mesh and the instance builder, taking them from the
 * agent's inputs when those are dirty and from stock objects otherwise. Visits append world boxes
 * to a shared concurrent list and prune the nodes; GetDeferred turns the list into one instance
 * buffer, draws it and empties the list. GetDeferred has to run after the visits and before
 * EndPass, because EndPass drops the builder it needs.
 */
#include "pipeline/culling/ImposterAgent.h"

#include <new>

#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/system/DevCacheManager.h"

namespace Vyx
{
namespace Graphics
{
Objects::UString* ImposterAgent::ImposterEffectName()
{
    static Objects::UString* const id = Intern(u"ImposterEffect");
    return id;
}
Objects::UString* ImposterAgent::ImposterMeshName()
{
    static Objects::UString* const id = Intern(u"ImposterMesh");
    return id;
}
Objects::UString* ImposterAgent::DrawImposterForCellName()
{
    static Objects::UString* const id = Intern(u"DrawImposterForCell");
    return id;
}

ImposterAgent::ImposterAgent()
{
    auto add = [this](Objects::UString* name, int type) -> Devices::AParameter*
    {
        auto* p = new (std::nothrow) Devices::AParameter(name, type, 0, 0);
        if (!p)
            return nullptr;
        // Inputs start clean so that the first BeginPass takes the stock objects. A dirty but
        // empty effect input would make it refuse the pass instead.
        p->IsDirty(false);
        if (!Inputs().Add(p))
        {
            // An input that could not be added is destroyed here and its member stays null, which
            // is why each use of the three input members tests for null first.
            p->Delete();
            return nullptr;
        }
        return p;
    };
    mEffectInput = add(ImposterEffectName(), Devices::AParameter::eEffectInstance);
    mMeshInput = add(ImposterMeshName(), Devices::AParameter::eSimpleMesh);
    mCellInput = add(DrawImposterForCellName(), Devices::AParameter::eBool);
    if (mCellInput)
    {
        // Cells at level 1 are drawn as boxes by default, like other nodes, until this input is
        // set to false.
        mCellInput->AsBool(true);
        mCellInput->Flags(mCellInput->Flags() | Devices::AParameter::kFlagSetAndChanged);
        mCellInput->IsDirty(false);
    }
}

ImposterAgent::~ImposterAgent() = default;

Devices::AVertexFormat* ImposterAgent::InstanceFormat()
{
    // Built once, on the first call, and shared by every agent through the format cache.
    static Devices::AVertexFormat* const format = []
    {
        Devices::AVertexFormat layout;
        layout.AddField(Devices::VertexField(Devices::eFieldFloat4, 0x102, 0, 1));
        layout.AddField(Devices::VertexField(Devices::eFieldFloat4, 0x202, 4, 2));
        return Devices::FormatCache::Acquire(layout);
    }();
    return format;
}

void ImposterAgent::InstanceRecord(const Objects::SBox3& box, float record[8])
{
    // Both corners are narrowed to float before the subtraction, so the size belongs to the same
    // rounded minimum that is stored as the offset. A box from (2, 0, -1) to (5, 4, 1) gives 3, 4,
    // 2, 1 and then 2, 0, -1, 0.
    const float minX = static_cast<float>(box.mMin.x);
    const float minY = static_cast<float>(box.mMin.y);
    const float minZ = static_cast<float>(box.mMin.z);
    record[0] = static_cast<float>(box.mMax.x) - minX;
    record[1] = static_cast<float>(box.mMax.y) - minY;
    record[2] = static_cast<float>(box.mMax.z) - minZ;
    record[3] = 1.0f;
    record[4] = minX;
    record[5] = minY;
    record[6] = minZ;
    record[7] = 0.0f;
}

bool ImposterAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool)
{
    // Cleared first so that the early return below leaves the pass unusable; it is set again only
    // at the end, once the builder has been made.
    mUsable = false;
    // 1. The effect.
    if (mEffectInput && mEffectInput->IsDirty())
    {
        // A dirty input replaces the current effect, even by null when the object is missing or
        // offers no effect instance interface.
        Objects::ARefCounted* object = mEffectInput->AsCountedObject();
        mEffect = object ? static_cast<Devices::EffectInstance*>(
                               object->GetInterface(Devices::EffectInstance::InterfaceID()))
                         : nullptr;
        mEffectInput->IsDirty(false);
        // The two instancing switches are on the basic material interface, so an effect supplied
        // from outside must offer it or the pass is refused.
        auto* basic = mEffect ? static_cast<Devices::BasicMaterialEffectInstance*>(mEffect->GetInterface(
                                    Devices::BasicMaterialEffectInstance::InterfaceID()))
                              : nullptr;
        if (!basic)
            return false;
        basic->InstancedFlag(true);
        basic->UseSimpleInstancedDraw(true);
    }
    else if (!mEffect && dc.VirtualDevice())
    {
        Devices::ARenderEffect* stock =
            dc.VirtualDevice()->Caches().Effects().Acquire(Intern(u"Stock_BasicMaterial"));
        if (stock)
        {
            Devices::EffectInstance* instance = stock->NewInstance();
            auto* basic =
                instance ? static_cast<Devices::BasicMaterialEffectInstance*>(
                               instance->GetInterface(Devices::BasicMaterialEffectInstance::InterfaceID()))
                         : nullptr;
            mEffect = instance;
            if (basic)
            {
                basic->AmbientColor({0.3f, 0.3f, 0.3f});
                basic->DiffuseColor({0.7f, 0.7f, 0.7f});
                basic->SpecularColor({0.0f, 0.0f, 0.0f});
                basic->InstancedFlag(true);
                basic->UseSimpleInstancedDraw(true);
                if (mEffectInput)
                {
                    // The stock effect is published through the input and the input is marked
                    // clean, so the next pass does not mistake it for a newly supplied effect and
                    // goes on using mEffect.
                    mEffectInput->AsCountedObject(mEffect.Get());
                    mEffectInput->IsDirty(false);
                }
            }
        }
    }
    // 2. and 3. The instance format and the builder.
    if (!mFormat)
        mFormat = InstanceFormat();
    // EndPass drops the builder, so each pass normally makes its own; the format is kept from pass
    // to pass.
    if (!mBuilder)
    {
        mBuilder = new (std::nothrow) Devices::VertexBufferBuilder();
        if (mBuilder)
            mBuilder->SetVertexFormat(mFormat.Get());
    }
    // 4. The box mesh.
    if (mMeshInput && mMeshInput->IsDirty())
    {
        Objects::ARefCounted* object = mMeshInput->AsCountedObject();
        mBoxMesh = object ? static_cast<Devices::IRenderGeom*>(
                                object->GetInterface(Devices::IRenderGeom::InterfaceID()))
                          : nullptr;
        mMeshInput->IsDirty(false);
        // The instanced mesh wraps the buffers of the old box mesh. Dropping it forces step 5 to
        // build a new one; otherwise the old geometry would still be drawn.
        mInstanced = nullptr;
    }
    else if (!mBoxMesh && Devices::Sys::mDrawManager && dc.VirtualDevice())
    {
        mBoxMesh = Devices::Sys::mDrawManager->GetBoxData(dc.VirtualDevice(), 1);
        if (mMeshInput)
        {
            mMeshInput->AsCountedObject(mBoxMesh.Get());
            mMeshInput->IsDirty(false);
        }
        mInstanced = nullptr;
    }
    // 5. The instanced mesh over the box mesh.
    if (!mInstanced && mBoxMesh)
        if (auto* simple =
                static_cast<Devices::SimpleMesh*>(mBoxMesh->GetInterface(Devices::SimpleMesh::InterfaceID())))
            mInstanced = new (std::nothrow) Devices::InstancedMesh(
                simple->PrimitiveType(), simple->VertexBuffer(), simple->IndexBuffer());
    // 6.
    if (mCellInput)
        mDrawImposterForCell = mCellInput->AsBool();
    // Only the builder is covered here. A missing effect or instanced mesh does not fail the pass;
    // DrawInstances checks for both and draws nothing.
    mUsable = mBuilder != nullptr;
    return true;
}

[[gnu::always_inline]] inline EAgentControl
ImposterAgent::VisitState(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    // Level 1 is the imposter band. The level must already be on the state, so the agent that
    // computes it has to visit the node earlier.
    if (state->GeomLOD() == 1) [[unlikely]]
        return VisitImposterBand(state);
    return (state->CullingState() & CullState::Occluded) ? ePrune : eContinue;
}

EAgentControl ImposterAgent::VisitImposterBand(TraversalState* state)
{
    Objects::ISpatialNode* node = state->SpatialNode();
    // With boxes for cells switched off, a cell at level 1 is treated like a node of any other
    // level: it is pruned only when occluded, so its contents can still be visited.
    if (!(node && node->IsCell() && !mDrawImposterForCell))
    {
        // Several threads may append at once, which the concurrent vector allows. The occlusion
        // flag is not consulted on this path, so an occluded node in the band is collected too.
        mBoxes.push_back(state->CurrentBox());
        return ePrune;
    }
    return (state->CullingState() & CullState::Occluded) ? ePrune : eContinue;
}

TraversalState* ImposterAgent::GetDeferred(Devices::ADrawContext& dc)
{
    // The size is read and the list later cleared without a lock, and clearing a concurrent vector
    // is not thread-safe, so no visit may still be appending here.
    const int n = int(mBoxes.size());
    if (n == 0)
        return nullptr;
    // A pass whose BeginPass refused its effect has neither builder nor
    // effect: its boxes are dropped undrawn.
    if (mUsable && mBuilder)
    {
        mBuilder->Clear();
        float record[8];
        for (const Objects::SBox3& box : mBoxes)
        {
            InstanceRecord(box, record);
            mBuilder->AddVertices(1, record);
        }
        Devices::AVertexBuffer* instances = mBuilder->ToVertexBuffer(dc.VirtualDevice(), 0, 0, 4, true);
        mLastInstances = instances;
        // The total grows only when the draw was really issued; boxes given up for want of a
        // buffer, mesh or effect are not counted.
        if (instances && DrawInstances(dc, instances))
            mDrawnBoxes += n;
    }
    // Emptied on the drawn and the undrawn path alike, so that no box is carried into the next
    // pass.
    mBoxes.clear();
    return nullptr;
}

bool ImposterAgent::DrawInstances(Devices::ADrawContext& dc, Devices::AVertexBuffer* instances)
{
    if (!mInstanced || !mEffect)
        return false;
    Objects::AutoPtr<Devices::ScaleAndOffsetInstanceBuffer> buffer(
        new (std::nothrow) Devices::ScaleAndOffsetInstanceBuffer(instances));
    if (!buffer)
        return false;
    // The mesh is shared by all passes of this agent, so the instance buffer is attached for this
    // draw only and detached at the end.
    mInstanced->InstanceBuffer(buffer.Get());
    dc.ActiveItem(nullptr);
    Devices::EffectInstance* previousEffect = dc.ActiveEffectInstance();
    Devices::IRenderGeom* previousGeometry = dc.ActiveGeometry();
    // The instance records are in world space.
    Objects::AutoPtr<Objects::SharedMatrix> previousWorld(dc.WorldMatrix());
    // The old matrix is held in previousWorld across the draw. A matrix left active here would
    // move the boxes a second time.
    dc.WorldMatrix(nullptr);
    dc.ActiveEffectInstance(mEffect.Get());
    dc.ActiveGeometry(mInstanced.Get());
    Devices::DrawManager::StdDraw(dc);
    // What was active before the draw is put back, so the caller finds its own geometry, effect
    // and matrix in the context.
    dc.ActiveGeometry(previousGeometry);
    dc.ActiveEffectInstance(previousEffect);
    dc.WorldMatrix(previousWorld.Get());
    // Ends the effect that the draw may have left active on the device, after the context has its
    // previous effect back.
    if (dc.VirtualDevice() && dc.VirtualDevice()->ActiveEffect())
        dc.VirtualDevice()->ActiveEffect()->Terminate();
    mInstanced->InstanceBuffer(nullptr);
    return true;
}

void ImposterAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    // Only the builder goes. The effect, meshes and last instance buffer stay for the next pass,
    // and a GetDeferred after this point would discard its boxes undrawn.
    mBuilder = nullptr;
}

VYX_AGENT_RUN_VISITS(ImposterAgent)
} // namespace Graphics
} // namespace Vyx
