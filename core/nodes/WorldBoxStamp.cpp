#include "core/nodes/WorldBoxStamp.h"

namespace Vyx
{
namespace Graphics
{
std::atomic<uint32_t> WorldBoxStamp::sCount{0};
} // namespace Graphics
} // namespace Vyx
