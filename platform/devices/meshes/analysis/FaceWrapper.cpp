/*
 * Takes triangle lists only; for other input the defaults stay, giving zero faces.
 */
#include "platform/devices/meshes/analysis/FaceWrapper.h"

#include "platform/devices/buffers/IndexBuffer.h"

namespace Vyx::Devices
{
FaceWrapper::FaceWrapper(const AIndexBuffer* indices, int verticesPerFace, int type)
{
    if (!indices || verticesPerFace != 3 || (type & 0xfff) != Objects::EPRIMITIVE_TRIANGLELIST)
        return;
    mData = indices->Data();
    mShort = indices->ElementSize() == 2;
    // Integer division drops an incomplete last triangle: 8 indices give 2 faces.
    mFaces = indices->ElementCount() / 3;
}
} // namespace Vyx::Devices
