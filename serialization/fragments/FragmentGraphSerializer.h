#pragma once

#include <vector>

#include "serialization/fragments/FragmentSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Device fragment graphs: the graph as a fragment (its XML, which names its
// fragments) and each of its fragments as a fragment object of its own, so
// that loading registers the fragments as prototypes before the graph's XML
// makes them again by name. A fragment registered in the class factory is
// written as the registered prototype. A graph loads only when all its
// fragments load. On a host stream the fragments come, each whole, between
// the graph's header and its XML.
class VYX_GRAPHICS_API FragmentGraphSerializer : public FragmentSerializer
{
public:
    using FragmentSerializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    // A new, empty graph once every fragment the stored graph lists is
    // loaded; nothing when one fails.
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new FragmentGraphSerializer(); }

protected:
    // On a host stream: the count of the graph's fragments that have a
    // serializer, then each as a link, read back before the graph is made;
    // a fragment that fails ends the load, as nothing after it could be
    // found on the stream.
    ESerializerState SerializeStreamParts(Devices::AFragment* fragment, SerializationContext& ctx) override;
    ESerializerState DeSerializeStreamParts(SerializationContext& ctx) override;

    // Loads the fragments listed in the graph container's "Fragments"
    // table, each by the serializer of its stored class. With
    // `stopAtFailure`, the first fragment that fails ends the walk with 4.
    ESerializerState LoadFragments(SharedPtr<IContainer>& container, bool stopAtFailure,
                                   SerializationContext& ctx);

private:
    // Graph containers being loaded: a graph that lists itself, directly
    // or through another graph, is refused instead of loaded forever.
    std::vector<const IContainer*> mLoading;
};

} // namespace Serialization
} // namespace Vyx
