#pragma once

#include "platform/devices/selection/SelectionRegion.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
// A region given in a space of its own, placed in the world by a matrix
// (row vectors: a region-space point times the matrix is a world point).
class VYX_DEVICES_API ISelectionRegion3D : public ISelectionRegion
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    // The region-to-world matrix; SharedMatrix::Identity() unless set.
    Vyx::Objects::SharedMatrix* WorldMatrix() const;
    // Null restores the identity.
    void WorldMatrix(Vyx::Objects::SharedMatrix* matrix) { mWorld = matrix; }

private:
    Vyx::Objects::AutoPtr<Vyx::Objects::SharedMatrix> mWorld;
};

} // namespace Vyx::Devices
