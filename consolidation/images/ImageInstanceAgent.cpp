/*
 * Draws image nodes that share the same image settings as instances of a single quad. BeginPass
 * prepares quad, effect and instance builder; Visit files suitable nodes into groups by key;
 * GetDeferred turns each group into one render item and empties the groups; EndPass drops the
 * builder. GetDeferred has to come before EndPass, since without the builder nothing is drawn and
 * the groups are still cleared. Filing is guarded by a lock for each set of groups, one for double
 * and one for float nodes.
 */
#include "consolidation/images/ImageInstanceAgent.h"

#include <new>

#include "core/nodes/GeometryNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/objects/geometry/images/Image.h"
#include "platform/objects/geometry/surfaces/BoundedPlane.h"
#include "platform/objects/math/SharedMatrix.h"
#include "primitives/images/ImageNode2.h"
#include "primitives/images/ImageTexture.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The state every deferred state starts from, made on first use.
TraversalState* RootState()
{
    // The static is set up once and shared by later calls; if that first attempt gives null, it
    // stays null, so GetDeferred tests the result.
    static TraversalState* const state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    return state;
}

Objects::UString* StockSolidName()
{
    static Objects::UString* const name = Objects::Intern(u"Stock_Solid");
    return name;
}

// Gives null for a missing effect and for one of another type, so callers also use it to ask
// whether the solid effect is there.
Devices::SolidEffectInstance* AsSolid(Devices::EffectInstance* effect)
{
    return effect ? static_cast<Devices::SolidEffectInstance*>(
                        effect->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                  : nullptr;
}
} // namespace

// Takes over the key: it is stored with a new group, or deleted if an equal one is already there.
// Different keys can share a bucket, so the hash only narrows the search and Equals decides. Three
// nodes, two of them with equal keys, leave nodes at 3 and count at 2.
template <class T> void ImageInstanceAgent::Groups<T>::File(ImageInstanceKey* key, ImageNode2<T>* node)
{
    std::vector<Group>& bucket = buckets[key->HashCode() % uint64_t(kBucketCount)];
    std::lock_guard<std::mutex> hold(lock);
    ++nodes;
    for (Group& group : bucket)
        if (group.key->Equals(*key))
        {
            group.nodes.emplace_back(node);
            key->Delete();
            return;
        }
    bucket.push_back(Group{key, {}});
    bucket.back().nodes.emplace_back(node);
    ++count;
}

// Takes no lock itself, so no File call may run at the same time. The groups hold their keys as
// plain pointers, which is why they are deleted one by one.
template <class T> void ImageInstanceAgent::Groups<T>::Clear()
{
    for (std::vector<Group>& bucket : buckets)
    {
        for (Group& group : bucket)
            if (group.key)
                group.key->Delete();
        bucket.clear();
    }
    count = 0;
    nodes = 0;
}

ImageInstanceAgent::ImageInstanceAgent() : mPlaceholder(new (std::nothrow) GeometryNode()) {}

ImageInstanceAgent::~ImageInstanceAgent()
{
    mDoubleGroups.Clear();
    mFloatGroups.Clear();
    // Covers a pass that was begun but not ended; after EndPass the pointer is null and this does
    // nothing.
    delete mInstanceBuilder;
}

int ImageInstanceAgent::FiledCount() const
{
    return mDoubleGroups.nodes + mFloatGroups.nodes;
}

int ImageInstanceAgent::GroupCount() const
{
    return mDoubleGroups.count + mFloatGroups.count;
}

// Builds the mesh that the groups share. mSolidEffect must be set beforehand, because its required
// vertex format decides which data is filled in.
bool ImageInstanceAgent::MakeQuad(Devices::ADrawContext& dc)
{
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    // The unit square sampled as an image's plane is: the same corners and
    // texture coordinates as the image nodes draw.
    Objects::AutoPtr<Objects::Image<float>> square(
        new (std::nothrow) Objects::Image<float>(new (std::nothrow) Objects::BoundedPlane<float>(), nullptr));
    if (!square.Get())
        return false;
    Devices::VertexBufferBuilder vertices(
        Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFTexCoord0));
    Devices::IndexBufferBuilder indices(64, false);
    if (!square->SamplePoints(&vertices, &indices, 1.0f, vec3<double>{0.0, 0.0, 0.0}))
        return false;
    Objects::AutoPtr<Devices::AVertexBuffer> vb(vertices.ToVertexBuffer(device, 0, 3, 2, true));
    Objects::AutoPtr<Devices::AIndexBuffer> ib;
    if (indices.Count() > 0)
        ib = indices.ToIndexBuffer(device, device && device->Caps().sixteenBitIndices, 0, 3, 2, true);
    if (!vb.Get())
        return false;
    // ComputeMissingData may put another buffer into v. If it does, vb takes over the new one; if
    // v is unchanged, vb must not be assigned again, as it already holds that buffer.
    Devices::AVertexBuffer* v = vb.Get();
    if (Devices::MeshSupplement::ComputeMissingData(&v, mSolidEffect->RequiredVertexFormat(nullptr), ib.Get(),
                                                    Objects::EPRIMITIVE_TRIANGLELIST, false, false) &&
        v != vb.Get())
        vb = Objects::AutoPtr<Devices::AVertexBuffer>(v);
    mQuad = new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), ib.Get());
    return mQuad.Get() != nullptr;
}

// Effect, format and quad are kept from pass to pass, and one that could not be made is tried
// again next time. A failure does not stop the pass: Visit then files nothing and the nodes are
// drawn singly.
bool ImageInstanceAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool)
{
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    if (!device)
        return true; // nothing can be drawn: the nodes are left to the other agents
    if (!mSolidEffect.Get())
        if (Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(StockSolidName()))
            mSolidEffect = effect->NewInstance();
    if (!mInstanceFormat.Get())
    {
        // The instanced solid effect reads the matrix rows from texture
        // coordinates 1 to 4 and the colour from 5.
        Devices::AVertexFormat format;
        // Offsets are counted in floats: row 2 starts at 8 and goes to texture coordinate 3, and
        // the colour follows the sixteen matrix values at 16. InstanceRecord must write its values
        // in this same layout.
        for (int row = 0; row < 4; ++row)
            format.AddField(
                Devices::VertexField(Devices::eFieldFloat4, Devices::eUsageTexCoord, row * 4, row + 1));
        format.AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageTexCoord, 16, 5));
        mInstanceFormat = Devices::FormatCache::Acquire(format);
    }
    // The quad comes after the effect, whose vertex format MakeQuad asks for.
    if (!mQuad.Get() && AsSolid(mSolidEffect.Get()))
        MakeQuad(dc);
    // A builder left from a pass without EndPass is deleted before the new one takes its place.
    delete mInstanceBuilder;
    mInstanceBuilder = mInstanceFormat.Get() ? new (std::nothrow)
                                                   Devices::VertexBufferBuilder(mInstanceFormat.Get())
                                             : nullptr;
    return true;
}

void ImageInstanceAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    delete mInstanceBuilder;
    // The null pointer tells Visit and DrawGroups that no pass is open.
    mInstanceBuilder = nullptr;
}

// Fills one instance: sixteen matrix values, then the colour. It returns false and leaves the
// record untouched if the node has no image lying on a bounded plane.
template <class T> bool ImageInstanceAgent::InstanceRecord(ImageNode2<T>* node, float* record)
{
    Objects::Image<T>* image = node ? node->Model() : nullptr;
    Objects::Surface<T>* surface = image ? image->SurfaceModel() : nullptr;
    auto* plane = surface ? static_cast<Objects::BoundedPlane<T>*>(
                                surface->GetInterface(Objects::BoundedPlane<T>::InterfaceID()))
                          : nullptr;
    if (!plane)
        return false;
    vec3<T> u, v;
    static_cast<const Objects::BoundedPlane<T>*>(plane)->Axes(u, v);
    // The difference is formed in double and narrowed afterwards. For a plane at 100000000.25 and
    // a geometry origin of 100000000 this keeps 0.25, which a float of that size could not hold.
    const vec3<double> o = node->GeometryOrigin();
    const vec3<T>& p = plane->Origin();
    // The unit square's s and t run along U and V from the plane's origin,
    // placed as the node places its own vertices (relative to its geometry
    // origin).
    Objects::ADevMatrix placement = Objects::ADevMatrix::Translation(
        {float(double(p.x) - o.x), float(double(p.y) - o.y), float(double(p.z) - o.z)});
    // Points are row vectors here, so rows 0 and 1 say where s and t lead. The corner (1, 1) lands
    // at U plus V plus the translation set above.
    placement(0, 0) = float(u.x);
    placement(0, 1) = float(u.y);
    placement(0, 2) = float(u.z);
    placement(1, 0) = float(v.x);
    placement(1, 1) = float(v.y);
    placement(1, 2) = float(v.z);
    Objects::SharedMatrix* world = node->WorldMatrix();
    // The placement comes first in the product, so the square is laid onto the image's plane
    // before the node's world matrix moves it.
    const Objects::ADevMatrix m =
        world ? Objects::ADevMatrix::Multiply(placement, world->Matrix()) : placement;
    // Stored row by row: m(3, 1) goes to record[13], inside the field that starts at 12.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            record[r * 4 + c] = m(r, c);
    // White is the fallback for a node whose effect is not a solid one.
    vec3<float> colour{1.0f, 1.0f, 1.0f};
    if (Devices::SolidEffectInstance* solid = AsSolid(node->EffectInst()))
        colour = solid->Color();
    record[16] = colour.x;
    record[17] = colour.y;
    record[18] = colour.z;
    return true;
}

// Files a node or hands it back. ePrune means GetDeferred will draw it with its group; eContinue
// leaves it to be drawn by itself, so each early return must come before the node is filed.
template <class T> EAgentControl ImageInstanceAgent::File(Groups<T>& groups, ImageNode2<T>* node)
{
    Objects::Image<T>* image = node->Model();
    Objects::ImageAttribute* attribute = image ? image->ImageAttr() : nullptr;
    // An attribute with neither a texture name nor pixels gives the group nothing to draw.
    if (!attribute || (!attribute->TextureName() && !attribute->Pixels()))
        return eContinue;
    Objects::Surface<T>* surface = image->SurfaceModel();
    // A single matrix can lay the flat unit square onto a plane but not onto other surfaces.
    if (!surface || !surface->GetInterface(Objects::BoundedPlane<T>::InterfaceID()))
        return eContinue;
    // Nodes share a group only if attribute, scheme and locale give equal keys, since the group
    // draws with one texture and one opacity.
    auto* key = new (std::nothrow) ImageInstanceKey(attribute, node->LocalGraphicScheme(), node->Locale());
    if (!key)
        return eContinue;
    groups.File(key, node);
    return ePrune;
}

EAgentControl ImageInstanceAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                        Objects::IWorldIterator**)
{
    if (!state || (state->AttributeFlags() & kNotInstanced))
        return eContinue;
    Objects::ISpatialNode* spatial = state->SpatialNode();
    if (!spatial || spatial->SpatialCell())
        return eContinue;
    ARenderNode* node = state->RenderNode();
    // Instancing has to be switched on at the node itself; without the flag it is drawn in the
    // ordinary way.
    if (!node || !node->Test(ItemFlag::Instancing))
        return eContinue;
    // Without the shared quad and effect of this pass the groups could not be
    // drawn: the node is drawn as it is.
    if (!mQuad.Get() || !mInstanceBuilder || !AsSolid(mSolidEffect.Get()))
        return eContinue;
    if (auto* d = static_cast<ImageNode2<double>*>(node->GetInterface(ImageNode2<double>::InterfaceID())))
        return File(mDoubleGroups, d);
    if (auto* f = static_cast<ImageNode2<float>*>(node->GetInterface(ImageNode2<float>::InterfaceID())))
        return File(mFloatGroups, f);
    return eContinue;
}

// Turns one group into one render item. The instance builder is shared by all groups, so it is
// cleared before the records are written and again once they are in a vertex buffer.
template <class T>
void ImageInstanceAgent::DrawGroup(Devices::ADrawContext& dc, const ImageInstanceKey& key,
                                   std::vector<Objects::AutoPtr<ImageNode2<T>>>& nodes, TraversalState* state)
{
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    mInstanceBuilder->Clear();
    float record[kRecordFloats];
    // A node that yields no record is left out and the rest of the group is still drawn.
    for (Objects::AutoPtr<ImageNode2<T>>& node : nodes)
        if (InstanceRecord(node.Get(), record))
            mInstanceBuilder->AddVertices(1, record);
    // The records are copies, so the references to the nodes can go before the mesh is built.
    nodes.clear();
    if (mInstanceBuilder->VertexCount() == 0)
        return;
    Objects::AutoPtr<Devices::AVertexBuffer> records(mInstanceBuilder->ToVertexBuffer(device, 0, 0, 4, true));
    mInstanceBuilder->Clear();
    if (!records.Get())
        return;
    Objects::AutoPtr<Devices::ScaleAndOffsetInstanceBuffer> instances(
        new (std::nothrow) Devices::ScaleAndOffsetInstanceBuffer(records.Get()));
    // The instances reuse the quad's vertex and index buffers; what differs from group to group is
    // the instance buffer and the effect.
    Objects::AutoPtr<Devices::InstancedMesh> mesh(
        instances.Get() ? new (std::nothrow)
                              Devices::InstancedMesh(mQuad->PrimitiveType(), mQuad->VertexBuffer(),
                                                     mQuad->IndexBuffer(), instances.Get(), nullptr)
                        : nullptr);
    // Each group draws with an effect instance of its own, so that every
    // group keeps its own texture.
    Objects::AutoPtr<Devices::EffectInstance> effect(
        mSolidEffect->Effect() ? mSolidEffect->Effect()->NewInstance() : nullptr);
    Devices::SolidEffectInstance* solid = AsSolid(effect.Get());
    if (!mesh.Get() || !solid)
        return;
    solid->InstancedFlag(true);
    // Texture and opacity come from the key's attribute and hold for the whole group, while the
    // colour is read per instance from the records.
    if (Objects::ImageAttribute* attribute = key.Attribute())
    {
        ImageTexture::Apply(device, *attribute, solid);
        solid->Opacity(attribute->Opacity());
    }
    Objects::AutoPtr<Devices::RenderItem> item(new (std::nothrow)
                                                   Devices::RenderItem(effect.Get(), mesh.Get()));
    if (item.Get())
        state->AddItem(item.Get());
}

template <class T>
void ImageInstanceAgent::DrawGroups(Devices::ADrawContext& dc, Groups<T>& groups, TraversalState* state)
{
    // The lock is held for the whole walk, so no node can be filed into a group while it is being
    // drawn.
    std::lock_guard<std::mutex> hold(groups.lock);
    for (auto& bucket : groups.buckets)
        for (auto& group : bucket)
            if (state && mInstanceBuilder && mQuad.Get() && group.key)
                DrawGroup(dc, *group.key, group.nodes, state);
}

// Gives the pass one state carrying the items of every drawn group, or null if there is nothing to
// draw. The caller receives the state and this agent keeps no pointer to it.
TraversalState* ImageInstanceAgent::GetDeferred(Devices::ADrawContext& dc)
{
    if (mDoubleGroups.count == 0 && mFloatGroups.count == 0)
        return nullptr;
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    if (state)
        if (TraversalState* root = RootState())
            state->Reset(root);
    DrawGroups(dc, mDoubleGroups, state);
    DrawGroups(dc, mFloatGroups, state);
    // The groups are cleared even if no state could be made, so that nodes of this pass do not
    // turn up in the next one.
    mDoubleGroups.Clear();
    mFloatGroups.Clear();
    if (!state)
        return nullptr;
    if (state->RenderItems().Count() == 0)
    {
        // A state without items is of no use to the caller and is deleted here, before anyone else
        // knows of it.
        state->Delete();
        return nullptr;
    }
    // The items stand for many nodes at once, so the state names the placeholder in place of a
    // particular image node.
    state->SpatialNode(mPlaceholder.Get(), mPlaceholder.Get());
    return state;
}

// The template's body is in this source file, so both versions are instantiated here for callers
// in other source files to link against.
template bool ImageInstanceAgent::InstanceRecord<float>(ImageNode2<float>*, float*);
template bool ImageInstanceAgent::InstanceRecord<double>(ImageNode2<double>*, float*);
} // namespace Graphics
} // namespace Vyx
