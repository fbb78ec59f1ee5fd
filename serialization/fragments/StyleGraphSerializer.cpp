#include "serialization/fragments/StyleGraphSerializer.h"

#include "core/style/StyleGraph.h"

namespace Vyx
{
namespace Serialization
{

Objects::IBaseInterface* StyleGraphSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                   SerializationContext& ctx)
{
    // On a host stream the fragments were read before (and must all load).
    if (ctx.mReadStream)
        return new Graphics::StyleGraph();
    if (!container)
        return nullptr;
    // The graph's XML finds its fragments among the prototypes: those that
    // did not load are reported there.
    LoadFragments(container, false, ctx);
    return new Graphics::StyleGraph();
}

} // namespace Serialization
} // namespace Vyx
