#pragma once

#include <atomic>

#include "foundation/Export.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
// The geometry of a merged LOD node, which passes draw while another pass
// may build a finer level. A level is added to a copy of the current LODMesh,
// which then takes the current one's place; a replaced LODMesh is kept while
// the geometry lives, so a pass that read it draws it to the end. To the
// LODMesh interface the geometry answers with its current LODMesh.
class VYX_GRAPHICS_API ConsolidationLodMesh : public Devices::IRenderGeom
{
public:
    // Holds `first`, the current LODMesh from now on.
    explicit ConsolidationLodMesh(Devices::LODMesh* first);
    ConsolidationLodMesh(const ConsolidationLodMesh&) = delete;
    ConsolidationLodMesh& operator=(const ConsolidationLodMesh&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Devices::LODMesh* Current() const { return mCurrent.load(std::memory_order_acquire); }
    // Makes a copy of the current LODMesh with `mesh` at `lod` the current
    // one; false, with nothing changed, when there is no room. One thread at
    // a time adds levels (the merged node's lock).
    bool AddLevel(float lod, Devices::IRenderGeom* mesh);

    const Objects::Box3& ModelBox() const override { return Current()->ModelBox(); }
    void ModelBox(const Objects::Box3& box) override { Current()->ModelBox(box); }
    int VertexCount() const override { return Current()->VertexCount(); }
    Devices::AVertexFormat* VertexFormat() const override { return Current()->VertexFormat(); }
    Objects::EPrimitiveType PrimitiveType() const override { return Current()->PrimitiveType(); }
    int PrimitiveCount() const override { return Current()->PrimitiveCount(); }
    void Draw(Devices::ADrawContext& context, int drawArgument) override { Current()->Draw(context, drawArgument); }

    // The first LODMesh and one for each level a merged node builds (0 to
    // 15, each once).
    static constexpr int kCapacity = 17;

protected:
    ~ConsolidationLodMesh() override = default;

private:
    // Every LODMesh the geometry made current, the current one last.
    Objects::AutoPtr<Devices::LODMesh> mHeld[kCapacity];
    int mHeldCount = 0;
    std::atomic<Devices::LODMesh*> mCurrent;
};
} // namespace Graphics
} // namespace Vyx
