#pragma once

#include <memory>

#include "foundation/Export.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class AVirtualDevice;
} // namespace Devices

namespace Graphics
{
// The base of the screen-space backgrounds that scripts run as procedural
// fragments. The first `Run` of an instance builds the mesh (`SetMesh`), a
// render item drawn by `DrawBackgroundCB`, a geometry node and a render-list
// world, and publishes the world in output 0; later runs call `UpdateMesh`,
// which edits the mesh in place when something it depends on changed. The
// mesh's coordinates are clip coordinates.
//
// Copies share the mesh and start without the buffer builders, which each
// instance makes for itself when it first sets the mesh up.
class VYX_GRAPHICS_API IBackgroundPrimitive : public Devices::AProcFragment
{
public:
    IBackgroundPrimitive();
    IBackgroundPrimitive(const IBackgroundPrimitive& other);
    IBackgroundPrimitive& operator=(const IBackgroundPrimitive& other);
    ~IBackgroundPrimitive() override;

    VYX_CLASS_IDENTITY(IBackgroundPrimitive, u"BackgroundPrimitive", AProcFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // The argument is the running script interpreter; always true.
    bool Run(void* interpreter) override;

    // The draw method of the background's render item: draws the mesh with
    // identity matrices, moved by half a pixel on devices whose pixel
    // centres lie at integer coordinates.
    static void DrawBackgroundCB(Devices::ADrawContext& context);

    Devices::SimpleMesh* Mesh() const { return mMesh.Get(); }

protected:
    virtual void SetMesh(Devices::AVirtualDevice& device) = 0;
    virtual void UpdateMesh(Devices::AVirtualDevice& device) = 0;

    Objects::AutoPtr<Devices::SimpleMesh> mMesh;
    std::unique_ptr<Devices::VertexBufferBuilder> mVertexBuilder;
    std::unique_ptr<Devices::IndexBufferBuilder> mIndexBuilder;
    vec2<float> mTileScale{1.0f, 1.0f};
    vec2<float> mTileOffset{0.0f, 0.0f};
    bool mTileChanged = false;
};
} // namespace Graphics
} // namespace Vyx
