/*
 * Saves and loads meshes and render items as records that link to the records of their parts:
 * vertex format, buffers, submeshes, geometry and effect. Each Serialize and DeSerialize calls its
 * base first and goes on only if that succeeds, then works on the container or object the base
 * left in the context. Both mesh kinds build on RenderGeomSerializer, which handles the model box
 * and vertex format and keeps the loaded format in mLoadedFormat for the simple mesh's vertex
 * buffer.
 */
#include "serialization/resources/MeshSerializers.h"

#include <cstring>
#include <string>

#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/math/SharedMatrix.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/drivers/MeshStreamSerializer.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/resources/BufferFactory.h"

namespace Vyx
{
namespace Serialization
{
using namespace Devices;

namespace
{
template <class T> T* As(Objects::IBaseInterface* o)
{
    // Returns null both for a null object and for one that does not answer T's id, so callers need
    // a single check.
    return o ? static_cast<T*>(o->GetInterface(T::InterfaceID())) : nullptr;
}

} // namespace

Objects::UString* RenderGeomSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"rendergeom");
    return id;
}

ESerializerState RenderGeomSerializer::Serialize(Objects::IBaseInterface* object,
                                                 SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    // Any state other than success goes back unchanged, eSerializerAlreadyDone included, so
    // nothing is added to a record that the base did not just begin.
    if (base != eSerializerSuccess)
        return base;
    IRenderGeom* geom = As<IRenderGeom>(object);
    if (!geom)
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    GeneralSerializer::Serialize(geom->ModelBox(), u"Modelbox", c.get(), ctx);
    // Saving the link works with the same context. Derived classes read ctx.mContainer after this
    // method returns, so the context has to be back as the base left it by then; the record is
    // also held in `c` for use meanwhile.
    SerializationContextStack guard(ctx);
    return GeneralSerializer::SerializeLink(c, u"VertexFormat", geom->VertexFormat(), ctx);
}

ESerializerState RenderGeomSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                   SerializationContext& ctx)
{
    // Cleared before anything can fail, so a mesh without a format never picks up the one loaded
    // for an earlier mesh.
    mLoadedFormat = nullptr;
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    IRenderGeom* geom = As<IRenderGeom>(ctx.mObject);
    if (!geom)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    IContainer* c = container.get();
    Objects::Box3 box;
    // The lower-case key is taken only when the record has it and lacks "Modelbox"; if both exist,
    // "Modelbox" wins.
    const wchar* key = c && !c->property(u"Modelbox") && c->property(u"modelbox") ? u"modelbox" : u"Modelbox";
    // The box is optional: when it cannot be read, the geometry keeps the box it has and loading
    // goes on.
    if (GeneralSerializer::DeSerialize(box, key, c, ctx) == eSerializerSuccess)
        geom->ModelBox(box);
    Objects::IBaseInterface* loaded = nullptr;
    SharedPtr<IContainer> parent = container;
    // Only eSerializerFailure stops the load. A link that brings no object leaves `loaded` null,
    // and so the format null.
    if (DeserializeLinkContainer(loaded, parent, u"VertexFormat", ctx) == eSerializerFailure)
        return eSerializerFailure;
    mLoadedFormat = As<AVertexFormat>(loaded);
    return eSerializerSuccess;
}

Objects::IBaseInterface* SimpleMeshSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                   SerializationContext&)
{
    // An empty mesh for DeSerialize to fill; the primitive type given here stays only if the
    // record has none.
    return new SimpleMesh(static_cast<Objects::EPrimitiveType>(0), nullptr, nullptr, nullptr);
}

ESerializerState SimpleMeshSerializer::Serialize(Objects::IBaseInterface* object,
                                                 SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = RenderGeomSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    SimpleMesh* mesh = As<SimpleMesh>(object);
    if (!mesh)
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    GeneralSerializer::SetProperty(c.get(), u"PrimitiveType", static_cast<int>(mesh->PrimitiveType()), ctx);
    ESerializerState s = GeneralSerializer::SerializeLink(c, u"VertexBuffer", mesh->SafeVertexBuffer(), ctx);
    if (s != eSerializerSuccess)
        return s;
    AIndexBuffer* indices = mesh->SafeIndexBuffer();
    // The flag tells three cases apart on loading: 1 means a linked index buffer follows, 0 means
    // the mesh has no indices, and a record without the flag is searched for indices in its own
    // container.
    GeneralSerializer::SetProperty(c.get(), u"IndexBufferSaveFlag", indices ? 1 : 0, ctx);
    if (indices)
        s = GeneralSerializer::SerializeLink(c, u"IndexBuffer", indices, ctx);
    return s;
}

// Reads in the order Serialize writes, gathers type, vertices and indices in locals, and checks
// them before the mesh gets them. The highest index must be below the vertex count: with 4
// vertices a highest index of 3 passes and 4 is refused. Indices without any vertices are refused
// too.
ESerializerState SimpleMeshSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                   SerializationContext& ctx)
{
    const ESerializerState base = RenderGeomSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    SimpleMesh* mesh = As<SimpleMesh>(ctx.mObject);
    if (!mesh)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = container;
    // Starts from the mesh's own type, so a record without the property keeps it.
    int type = mesh->PrimitiveType();
    GeneralSerializer::GetProperty(c.get(), u"PrimitiveType", type, ctx);
    // Checked as an int, before the cast to the enum further down; 0 to 6 pass, and 7 or -1 ends
    // the load.
    if (type < 0 || type > 6)
        return GeneralSerializer::BadInput(ctx, "A mesh has an unknown primitive type.", u"PrimitiveType");
    Objects::IBaseInterface* loaded = nullptr;
    if (DeserializeLinkContainer(loaded, c, u"VertexBuffer", ctx) == eSerializerFailure)
        return eSerializerFailure;
    Objects::AutoPtr<AVertexBuffer> vertices(As<AVertexBuffer>(loaded));
    if (!vertices && c && !ctx.mReadStream)
    {
        // Older files keep the vertex record in the mesh's own container.
        std::vector<uint8_t> bytes;
        bool found = false;
        if (ctx.mDriver->GetMeshStream().DeserializeVertexBuffer(c, bytes, found, ctx) == eSerializerFailure)
            return eSerializerFailure;
        // Bytes alone do not say how a vertex is laid out, so the format the base call loaded is
        // needed here.
        if (found)
            vertices = BufferFactory::VertexBuffer(mLoadedFormat, bytes, ctx);
    }
    // Stays -1 when the record has no flag, which is how the older layout is recognised below.
    int indexFlag = -1;
    GeneralSerializer::GetProperty(c.get(), u"IndexBufferSaveFlag", indexFlag, ctx);
    Objects::AutoPtr<AIndexBuffer> indices;
    if (indexFlag == 1)
    {
        // Cleared so that the vertex buffer loaded before is not looked at again if the index link
        // brings nothing.
        loaded = nullptr;
        if (DeserializeLinkContainer(loaded, c, u"IndexBuffer", ctx) == eSerializerFailure)
            return eSerializerFailure;
        indices = As<AIndexBuffer>(loaded);
    }
    else if (indexFlag == -1 && c && !ctx.mReadStream)
    {
        std::vector<uint8_t> bytes;
        bool sixteen = false, found = false;
        if (ctx.mDriver->GetMeshStream().DeserializeIndexBuffer(c, bytes, sixteen, found, ctx) ==
            eSerializerFailure)
            return eSerializerFailure;
        // An empty index list counts as no indices, and the mesh is then loaded as one without an
        // index buffer.
        if (found && !bytes.empty())
            indices = BufferFactory::IndexBuffer(bytes, sixteen, ctx);
    }
    // Indices that point past the vertices would make drawing read outside them.
    if (indices && (!vertices || indices->MaxIndex() >= static_cast<uint32_t>(vertices->VertexCount())))
        return GeneralSerializer::BadInput(ctx, "A mesh's indices point past its vertices.", u"IndexBuffer");
    // The mesh's type and buffers are first touched here, after the last check, so a refused
    // record leaves them as they were. New checks belong above this line.
    mesh->PrimitiveType(static_cast<Objects::EPrimitiveType>(type));
    mesh->VertexBuffer(vertices.Get());
    if (indices)
        mesh->IndexBuffer(indices.Get());
    return eSerializerSuccess;
}

Objects::IBaseInterface* LODMeshSerializer::NewResourceInstance(SharedPtr<IContainer>&, SerializationContext&)
{
    return new LODMesh();
}

ESerializerState LODMeshSerializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                              SerializationContext& ctx)
{
    const ESerializerState base = RenderGeomSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    LODMesh* mesh = As<LODMesh>(object);
    if (!mesh)
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    std::vector<float> lods;
    // Value i of the array belongs to the link "SubMesh::i", and the array's length is the only
    // record of how many submeshes there are. Three meshes with LODs 1, 0.5 and 0.25 give three
    // floats and the links SubMesh::0 to SubMesh::2.
    for (int i = 0; i < mesh->MeshCount(); ++i)
        lods.push_back(mesh->IndexToLOD(i));
    GeneralSerializer::SetArray(c.get(), u"LODArray", lods.data(), Data::data::metadata::eValueFloat,
                                static_cast<uint32_t>(lods.size()), ctx);
    for (int i = 0; i < mesh->MeshCount(); ++i)
    {
        const ESerializerState s = GeneralSerializer::SerializeLink(
            c, GeneralSerializer::Numbered("SubMesh::%d", i).c_str(), (*mesh)[i], ctx);
        // The first submesh that cannot be saved ends the loop; links written before it stay in
        // the record.
        if (s != eSerializerSuccess)
            return s;
    }
    return eSerializerSuccess;
}

ESerializerState LODMeshSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = RenderGeomSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    LODMesh* mesh = As<LODMesh>(ctx.mObject);
    if (!mesh)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = container;
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
    // The number of values read here drives the loop below, so without this array no submesh could
    // be found and the load is refused.
    if (GeneralSerializer::GetArray(c.get(), u"LODArray", bytes, Data::data::metadata::eValueFloat, count,
                                    ctx) != eSerializerSuccess)
        return GeneralSerializer::BadInput(ctx, "A LOD mesh has no LOD values.", u"LODArray");
    for (uint32_t i = 0; i < count; ++i)
    {
        float lod = 0.0f;
        // The values arrive as raw bytes and are copied out instead of being read through a float
        // pointer. With 4-byte floats, i = 2 reads bytes 8 to 11.
        std::memcpy(&lod, bytes.data() + i * sizeof(float), sizeof lod);
        Objects::IBaseInterface* loaded = nullptr;
        if (DeserializeLinkContainer(loaded, c,
                                     GeneralSerializer::Numbered("SubMesh::%d", static_cast<int>(i)).c_str(),
                                     ctx) == eSerializerFailure)
            return eSerializerFailure;
        IRenderGeom* sub = As<IRenderGeom>(loaded);
        // A link may lead back to the record being loaded and yield this very mesh, which must not
        // become its own submesh.
        if (sub == mesh)
            return GeneralSerializer::BadInput(ctx, "A LOD mesh holds itself.", u"SubMesh");
        // A link without render geometry is skipped together with its LOD value. If SubMesh::1 of
        // three brings none, only two meshes are added, and a later save numbers its links from 0
        // without a gap.
        if (sub)
            mesh->AddMesh(lod, sub, nullptr);
    }
    return eSerializerSuccess;
}

Objects::UString* RenderItemSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"RenderItems");
    return id;
}

Objects::IBaseInterface* RenderItemSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                   SerializationContext&)
{
    return new RenderItem();
}

ESerializerState RenderItemSerializer::Serialize(Objects::IBaseInterface* object,
                                                 SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    IRenderItem* item = As<IRenderItem>(object);
    if (!item)
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    const Objects::ADevMatrix identity;
    // An item without a world matrix is saved with a default-made one, so the record has a matrix
    // in either case.
    GeneralSerializer::Serialize(item->WorldMatrix() ? item->WorldMatrix()->Matrix() : identity, c.get(),
                                 ctx);
    const ESerializerState s =
        GeneralSerializer::SerializeLink(c, u"RenderGeom", item->RenderGeometry(), ctx);
    if (s != eSerializerSuccess)
        return s;
    // The effect is linked last, and its state becomes the result of the whole save.
    return GeneralSerializer::SerializeLink(c, u"EffectInstance", item->EffectInst(), ctx);
}

ESerializerState RenderItemSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                   SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    IRenderItem* item = As<IRenderItem>(ctx.mObject);
    if (!item)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = container;
    // Each loaded item gets a matrix object of its own, even if it had none when saved or shared
    // one with other items. The result of the read is not checked, so a record without a matrix
    // does not fail the load.
    Objects::AutoPtr<Objects::SharedMatrix> m(new Objects::SharedMatrix());
    GeneralSerializer::DeSerialize(m->Matrix(), c.get(), ctx);
    item->WorldMatrix(m.Get());
    Objects::IBaseInterface* loaded = nullptr;
    if (DeserializeLinkContainer(loaded, c, u"RenderGeom", ctx) == eSerializerFailure)
        return eSerializerFailure;
    // The geometry is set only when the link yields one; otherwise the item stays as made and
    // loading still succeeds.
    if (IRenderGeom* geom = As<IRenderGeom>(loaded))
        item->RenderGeometry(geom);
    // Cleared so that the geometry just loaded cannot be queried as the effect when the next link
    // brings no object.
    loaded = nullptr;
    if (DeserializeLinkContainer(loaded, c, u"EffectInstance", ctx) == eSerializerFailure)
        return eSerializerFailure;
    if (EffectInstance* effect = As<EffectInstance>(loaded))
        item->EffectInst(effect);
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
