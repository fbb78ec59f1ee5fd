/*
 * Passes one stroke to the style engine, with the atlas entry turned into the texture transform
 * that the engine expects. It keeps no state, and the builders and mappings stay the caller's, so
 * successive strokes add up in them.
 */
#include "stylization/sketch/SausageTessellation.h"

#include "core/style/IStyleEngine.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/IBaseInterface.h"
#include "stylization/sketch/SausageFragment.h"

namespace Vyx::Graphics
{
bool TessellateSausage(Devices::ADrawContext& context, Devices::VertexBufferBuilder& vertices,
                       Devices::IndexBufferBuilder& indices, Devices::LineMappings& mappings,
                       const std::vector<vec3<float>>& points, Objects::SharedMatrix* world, Objects::ALocale* locale,
                       float width, bool screenSpace, int atlasEntry, bool endcaps,
                       const Objects::SegmentIndexDescList& descriptors)
{
    // The system's stylization engine does the tessellation; without one
    // (symbolization not started) there are no triangles.
    Objects::IBaseInterface* bound = Devices::Sys::StyleEngine();
    // The bound object is asked for the interface, so one that does not offer it counts as no
    // engine.
    auto* engine = bound ? static_cast<IStyleEngine*>(bound->GetInterface(IStyleEngine::InterfaceID())) : nullptr;
    const float* texture = SausageFragment::AtlasTransform(atlasEntry);
    // The transform is null for entries outside 0 to 14.
    if (!engine || !texture)
        return false;
    return engine->TessellateStroke(context, vertices, indices, mappings, points, world, locale, width, screenSpace,
                                    texture, endcaps, descriptors);
}
} // namespace Vyx::Graphics
