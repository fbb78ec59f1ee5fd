#include "stylization/sketch/SausageTessellation.h"

namespace Vyx::Graphics
{
bool TessellateSausage(Devices::ADrawContext&, Devices::VertexBufferBuilder&, Devices::IndexBufferBuilder&,
                       Devices::LineMappings&, const std::vector<vec3<float>>&, Objects::SharedMatrix*,
                       Objects::ALocale*, float, bool, int, bool, const Objects::SegmentIndexDescList&)
{
    return false;
}
} // namespace Vyx::Graphics
