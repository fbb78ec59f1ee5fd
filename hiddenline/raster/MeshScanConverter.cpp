/*
 * Derives sample spacing and the half-sample offset from size and padding: width 4 with pad 0.5
 * gives 0.25 and 0.125.
 */
#include "hiddenline/raster/MeshScanConverter.h"

namespace Vyx
{
namespace Graphics
{
MeshScanConverter::MeshScanConverter(int width, int height, float pad) : mX(width - 1), mY(height - 1)
{
    mSampleX = 1.0f / (static_cast<float>(width - 1) + 2.0f * pad);
    mSampleY = 1.0f / (static_cast<float>(height - 1) + 2.0f * pad);
    mHalfX = mSampleX * pad;
    mHalfY = mSampleY * pad;
}
} // namespace Graphics
} // namespace Vyx
