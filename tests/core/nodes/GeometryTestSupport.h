#pragma once

#include "tests/core/SceneFixtures.h"

#include "core/states/TraversalState.h"
#include "platform/devices/meshes/SimpleMesh.h"

namespace Fixtures
{
// A mesh whose model box is all the node needs.
class BoxMesh : public Devices::IRenderGeom
{
public:
    explicit BoxMesh(const Objects::Box3& box) : mBox(box) {}
    const Objects::Box3& ModelBox() const override { return mBox; }
    void ModelBox(const Objects::Box3& box) override { mBox = box; }
    int VertexCount() const override { return 7; }
    Devices::AVertexFormat* VertexFormat() const override { return nullptr; }
    Vyx::Objects::EPrimitiveType PrimitiveType() const override
    {
        return Vyx::Objects::EPRIMITIVE_TRIANGLELIST;
    }
    int PrimitiveCount() const override { return 0; }
    void Draw(Devices::ADrawContext&, int) override {}

private:
    Objects::Box3 mBox;
};

// A draw context and a pooled root state, given back at the end of the scope.
struct Traversal
{
    Devices::ADrawContext dc;
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    ~Traversal() { state->Delete(); }
};
} // namespace Fixtures
