/*
 * Fills the two process-wide prototype tables, one of serializers by class name and one of traits
 * by resource name. An entry in the first decides which serializer is cloned for a class; an entry
 * in the second is what SerializerTraitFactory::Create clones. Both tables compare names by the
 * address of the UString and not by its text, so a key has to be an interned string, whether it
 * comes from Intern or from an InterfaceID(). A new prototype is held in an AutoPtr while it is
 * entered; afterwards the tables' own references keep it.
 */
#include "core/nodes/ARenderNode.h"
#include "platform/devices/ParameterSet.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferSet.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/FragmentEffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/effects/DepthMapEffectInstance.h"
#include "platform/devices/effects/SymbolSetEffectInstance.h"
#include "platform/devices/fragments/AFragmentParameter.h"
#include "platform/devices/fragments/AliasParameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/meshes/SymbolSet.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/textures/LODTexture.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/devices/textures/UniformAtlas.h"
#include "core/drawOrder/DrawOrderWorld.h"
#include "platform/objects/spatial/IWorld.h"
#include "serialization/core/SerializerCache.h"
#include "serialization/core/SerializerTraitCache.h"
#include "serialization/fragments/FragmentEffectInstanceSerializer.h"
#include "core/style/StyleGraph.h"
#include "serialization/fragments/FragmentGraphSerializer.h"
#include "serialization/fragments/StyleGraphSerializer.h"
#include "serialization/fragments/FragmentInstanceSerializer.h"
#include "serialization/fragments/FragmentLibrarySerializer.h"
#include "serialization/fragments/ScriptFragmentSerializer.h"
#include "serialization/geometry/GeometryRegistration.h"
#include "serialization/lights/LightInstanceSerializer.h"
#include "serialization/lights/LightingSerializer.h"
#include "serialization/lights/ShadowMapShadowerSerializer.h"
#include "serialization/nodes/BillboardSerializer.h"
#include "serialization/nodes/GroupNodeSerializer.h"
#include "serialization/nodes/RenderNodeTrait.h"
#include "serialization/nodes/DrawOrderWorldSerializer.h"
#include "serialization/nodes/WorldSerializer.h"
#include "serialization/nodes/WorldTrait.h"
#include "serialization/resources/AtlasSerializers.h"
#include "serialization/resources/BufferSerializers.h"
#include "serialization/resources/EffectFileSerializers.h"
#include "serialization/resources/EffectSerializers.h"
#include "serialization/resources/ImageFileSerializer.h"
#include "serialization/resources/MeshSerializers.h"
#include "serialization/resources/ParameterSerializers.h"
#include "serialization/resources/RasterSerializers.h"
#include "serialization/styles/ShadeFragmentSerializer.h"
#include "serialization/styles/LineStrokeSerializer.h"
#include "serialization/styles/LineStyleSerializer.h"
#include "serialization/styles/SurfaceStyleSerializer.h"
#include "symbolization/resources/LineStroke.h"
#include "symbolization/resources/LineStyle.h"
#include "serialization/styles/SymbolSetSerializer.h"
#include "serialization/textures/LODTextureSerializer.h"
#include "serialization/textures/SimpleTextureSerializer.h"
#include "serialization/textures/TextureInstanceSerializer.h"
#include "serialization/views/ViewSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Intern;
using Objects::UString;

// The prototypes of the serializers, each under the class names of the
// objects it writes. Classes whose serializers come with other parts of the
// library (textures, fragments, lights, styles, views, LOD-consolidated
// worlds) are registered with them.
void SerializerFactory::Initialize()
{
    // Enters one prototype under every name in the list. The names share that single object, so
    // another alias for a class needs only a longer list and not a second prototype.
    auto add = [this](std::initializer_list<UString*> keys, Serializer* prototype)
    {
        // The pointer from new has no owner yet. This reference keeps the prototype alive for the
        // whole loop and is dropped when the lambda returns.
        Objects::AutoPtr<Serializer> hold(prototype);
        for (UString* key : keys)
            AddSerializer(key, prototype);
    };
    // A name given as text has to match the looked-up class name in full, prefix included. Below,
    // "Vyx.ARenderNode" carries a prefix and "GroupNode" has none; interning either in the other
    // form gives a different key.
    add({Intern(u"SingleNodeWorld")}, new SingleNodeWorldSerializer());
    // The general IWorld name leads to the same prototype as ARenderList, while the particular
    // worlds around it have entries of their own.
    add({Intern(u"ARenderList"), Objects::IWorld::InterfaceID()}, new ARenderListSerializer());
    add({Intern(u"BSPWorld")}, new BSPWorldSerializer());
    add({Intern(u"LODConsolidatedWorld")}, new LODConsolidatedWorldSerializer());
    add({Graphics::DrawOrderWorld::InterfaceID()}, new DrawOrderWorldSerializer());
    add({Intern(u"Vyx.ARenderNode")}, new RenderNodeSerializer());
    add({Intern(u"GroupNode")}, new GroupNodeSerializer());
    // The two geometry node names lead to different serializer classes, so a change to one has to
    // be weighed for the other.
    add({Intern(u"GeometryNode")}, new GeometryNodeSerializer());
    add({Intern(u"GeometryNodeDouble")}, new GeometryNodeDoubleSerializer());
    add({Devices::SimpleMesh::InterfaceID()}, new SimpleMeshSerializer());
    add({Devices::VertexFormat::InterfaceID()}, new VertexFormatSerializer());
    // One prototype under five names: whichever of these effect classes is looked up, an
    // EffectInstanceSerializer handles it. Effects built from fragments have a separate entry
    // further down.
    add({Devices::EffectInstance::InterfaceID(), Devices::SolidEffectInstance::InterfaceID(),
         Devices::BasicMaterialEffectInstance::InterfaceID(), Devices::DepthMapEffectInstance::InterfaceID(),
         Devices::SymbolSetEffectInstance::InterfaceID()},
        new EffectInstanceSerializer());
    add({Devices::ASamplerState::InterfaceID()}, new SamplerStateSerializer());
    add({Devices::UniformAtlas::InterfaceID()}, new UniformAtlasSerializer());
    // The key is the serializer class's own InterfaceID(), not that of a resource class, so a
    // lookup has to pass that id. The image file, fragment instance and fragment library entries
    // follow the same pattern, whereas the effect blob goes by the id of its file description.
    add({EffectFileSerializer::InterfaceID()}, new EffectFileSerializer());
    add({EffectBlobFileDesc::InterfaceID()}, new EffectBlobSerializer());
    add({ImageFileSerializer::InterfaceID()}, new ImageFileSerializer());
    add({Devices::ARenderCamera::InterfaceID()}, new CameraSerializer());
    add({Intern(u"Vyx.Graphics.Billboard")}, new BillboardSerializer());
    // The concrete class and its interface are entered by separate calls, so each name holds its
    // own RenderItemSerializer. Replacing the prototype of one name leaves the other as it was.
    add({Devices::RenderItem::InterfaceID()}, new RenderItemSerializer());
    add({Devices::IRenderItem::InterfaceID()}, new RenderItemSerializer());
    add({Devices::LODMesh::InterfaceID()}, new LODMeshSerializer());
    // The five parameter names from here on each get a ParameterSerializer of their own; a new
    // parameter class needs a line here under its own id, as Has() does not look at base classes.
    add({Devices::AParameter::InterfaceID()}, new ParameterSerializer());
    add({Devices::OutParameter::InterfaceID()}, new ParameterSerializer());
    add({Devices::InParameter::InterfaceID()}, new ParameterSerializer());
    add({Devices::AFragmentParameter::InterfaceID()}, new ParameterSerializer());
    add({Devices::AliasParameter::InterfaceID()}, new ParameterSerializer());
    // Buffers can be named by their abstract class or by the class of a graphics API, so six names
    // share this prototype. A further API's buffer class would have to be added to the list by its
    // exact name.
    add({Devices::AVertexBuffer::InterfaceID(), Intern(u"VertexBufferDx9"), Intern(u"VertexBufferDx10"),
         Intern(u"VertexBufferDx11"), Intern(u"VertexBufferGL"), Intern(u"VertexBuffer")},
        new AVertexBufferSerializer());
    add({Devices::VertexBufferSet::InterfaceID()}, new VertexBufferSetSerializer());
    add({Devices::AParameterSet::InterfaceID()}, new ParameterSetSerializer());
    add({Devices::ATarget::InterfaceID()}, new ATargetSerializer());
    // Same scheme as for the vertex buffers, here with five names: the abstract class and four API
    // classes.
    add({Devices::AIndexBuffer::InterfaceID(), Intern(u"IndexBufferGL"), Intern(u"IndexBufferDx9"),
         Intern(u"IndexBufferDx10"), Intern(u"IndexBufferDx11")},
        new AIndexBufferSerializer());
    // The lighting serializer is found under the id of GraphicScheme, not under a name of its own.
    add({Devices::GraphicScheme::InterfaceID()}, new LightingSerializer());
    add({Devices::EnvironmentInstance::InterfaceID()}, new EnvironmentInstanceSerializer());
    add({Devices::LightInstance::InterfaceID()}, new LightInstanceSerializer());
    add({Devices::ShadowMapShadower::InterfaceID()}, new ShadowMapShadowerSerializer());
    add({FragmentInstanceSerializer::InterfaceID()}, new FragmentInstanceSerializer());
    add({Intern(u"Vyx.Graphics.SurfaceStyle")}, new SurfaceStyleSerializer());
    add({Graphics::LineStyle::InterfaceID()}, new LineStyleSerializer());
    add({Graphics::LineStroke::InterfaceID()}, new LineStrokeSerializer());
    add({Devices::ShadeFragment::InterfaceID()}, new ShadeFragmentSerializer());
    add({Devices::ASymbolSet::InterfaceID()}, new SymbolSetSerializer());
    // The view serializer is entered under "ViewManager"; looking for it by the name of a view
    // does not reach this entry.
    add({Intern(u"ViewManager")}, new ViewSerializer());
    // The general fragment id has the plain serializer, while script fragments, fragment graphs
    // and style graphs are entered separately under their own names.
    add({Devices::AFragment::InterfaceID()}, new FragmentSerializer());
    add({Intern(u"ScriptFragment")}, new ScriptFragmentSerializer());
    add({Devices::FragmentGraph::InterfaceID()}, new FragmentGraphSerializer());
    add({Graphics::StyleGraph::InterfaceID()}, new StyleGraphSerializer());
    add({Devices::AFragmentEffectInstance::InterfaceID(), Intern(u"AdvancedMaterialEffectInstance")},
        new FragmentEffectInstanceSerializer());
    add({FragmentLibrarySerializer::InterfaceID()}, new FragmentLibrarySerializer());
    add({Devices::TextureInstance::InterfaceID()}, new TextureInstanceSerializer());
    add({Devices::ASimpleTexture::InterfaceID()}, new SimpleTextureSerializer());
    add({Devices::LODTexture::InterfaceID()}, new LODTextureSerializer());
    // The factory passes itself, so the geometry entries go into this same table without a call to
    // Instance() while it is still being filled. They come last, after all the names above.
    RegisterGeometrySerializers(*this);
}

// Runs inside SerializerTraitFactory::Instance() with its mutex held, so nothing called from here
// may call Instance() again: one thread cannot take a std::mutex twice. Entries go in through this
// object's own Add, which takes no lock.
void SerializerTraitFactory::Initialize()
{
    // The casts give the braced list a single element type; with four different pointer types the
    // loop would not compile.
    for (SerializerTrait* prototype : {static_cast<SerializerTrait*>(new RenderNodeTrait()),
                                       static_cast<SerializerTrait*>(new WorldTrait()),
                                       static_cast<SerializerTrait*>(new ParameterTrait()),
                                       static_cast<SerializerTrait*>(new FragmentInstanceTrait())})
    {
        Objects::AutoPtr<SerializerTrait> hold(prototype);
        // Each trait supplies its own key, so two traits returning the same ResourceInterfaceID()
        // would leave only the later one in the table.
        Add(prototype->ResourceInterfaceID(), prototype);
    }
}

} // namespace Serialization
} // namespace Vyx
