#pragma once

#include <vector>

#include "platform/objects/containers/Lists.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
class ALocale;
class SharedMatrix;
} // namespace Vyx::Objects
namespace Vyx::Devices
{
class ADrawContext;
class IndexBufferBuilder;
class LineMappings;
class VertexBufferBuilder;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
// What the traversal and the line fragments ask of the stylization engine
// (symbolization/), which answers this interface through GetInterface:
// the active symbol renderer for a style graph's "SymbolRenderer" input,
// whether stylized lines are recomputed on every run, and the thick-stroke
// tessellation of the line fragments' ribbons.
class IStyleEngine
{
public:
    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.IStyleEngine");
        return id;
    }
    virtual Objects::ARefCounted* ActiveStyleRenderer() = 0;
    virtual bool RegeneratesStylization() const = 0;
    // Appends the triangles, texture coordinates (through the 3 × 3
    // `textureMatrix`, rows of u and v first) and line-mapping records of one
    // stroke of `width` pixels to the builders; false when fewer than two
    // points remain.
    virtual bool TessellateStroke(Devices::ADrawContext& context, Devices::VertexBufferBuilder& vertices,
                                  Devices::IndexBufferBuilder& indices, Devices::LineMappings& mappings,
                                  const std::vector<vec3<float>>& points, Objects::SharedMatrix* world,
                                  Objects::ALocale* locale, float width, bool screenSpace,
                                  const float* textureMatrix, bool endCaps,
                                  const Objects::SegmentIndexDescList& descriptors) = 0;

protected:
    ~IStyleEngine() = default;
};
} // namespace Vyx::Graphics
