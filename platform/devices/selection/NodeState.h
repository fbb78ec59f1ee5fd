#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/IBaseInterface.h"

namespace Vyx::Devices
{
// The per-node record of a selection traversal: flags, the node in test,
// its occurrence path and world matrix, two lists of line indices, the
// selection level and the instance reported. The scene graph's selection
// state is also a NodeState.
class VYX_DEVICES_API NodeState
{
public:
    // Bits of Flags().
    static constexpr uint8_t kInside = 0x1;       // the node's box lies wholly inside the region
    static constexpr uint8_t kStop = 0x8;         // stop the query (tested after each hit)
    static constexpr uint8_t kLineIndices = 0x10; // the geometry carries a line-index mapping
    static constexpr uint8_t kSelectable = 0x20;

    NodeState() = default;
    NodeState(const NodeState& other);
    NodeState& operator=(const NodeState& other);
    virtual ~NodeState();

    static Vyx::Objects::UString* InterfaceID();

    uint8_t Flags() const { return mFlags; }
    void Flags(uint8_t flags) { mFlags = flags; }
    Vyx::Objects::IBaseInterface* HitNode() const { return mHitNode; }
    void HitNode(Vyx::Objects::IBaseInterface* node) { mHitNode = node; }
    // Changing the path also takes the matrix given with it.
    Vyx::Objects::ARefCounted* Path() const { return mPath.Get(); }
    void Path(Vyx::Objects::ARefCounted* path, Vyx::Objects::SharedMatrix* matrix);
    Vyx::Objects::SharedMatrix* WorldMatrix() const { return mWorldMatrix.Get(); }
    void WorldMatrix(Vyx::Objects::SharedMatrix* matrix) { mWorldMatrix = matrix; }
    ESelectionLevel SelectionLevel() const { return mLevel; }
    void SelectionLevel(ESelectionLevel level) { mLevel = level; }
    int InstanceIndex() const { return mInstance; }
    void InstanceIndex(int index) { mInstance = index; }
    Vyx::Objects::ListOfInts& LineIndices(int which) { return which == 0 ? mLines0 : mLines1; }
    // The node's own vertices in test (borrowed, `components` floats per
    // vertex) and the matrix that carries them to hit points; set by the
    // node for the region's vertex collection, reset afterwards.
    const float* VertexArray() const { return mVertices; }
    int VertexComponents() const { return mComponents; }
    void VertexArray(const float* vertices, int components)
    {
        mVertices = vertices;
        mComponents = components;
    }
    Vyx::Objects::SharedMatrix* TransformMatrix() const { return mTransform.Get(); }
    void TransformMatrix(Vyx::Objects::SharedMatrix* matrix) { mTransform = matrix; }
    // The vertices a 2D region projected for its vertex collection.
    std::vector<vec3<float>>& ProjectedVertices() { return mProjected; }
    virtual void HitID(void* id) { mHitID = id; }
    virtual void* HitID() const { return mHitID; }

    // Copies the other record (everything but the line-index lists and the
    // vertex fields, which belong to the node in test).
    void Reset(const NodeState& other);
    // Back to a new record.
    void Clear();

private:
    uint8_t mFlags = 0;
    Vyx::Objects::IBaseInterface* mHitNode = nullptr;
    Vyx::Objects::AutoPtr<Vyx::Objects::ARefCounted> mPath;
    Vyx::Objects::AutoPtr<Vyx::Objects::SharedMatrix> mWorldMatrix;
    Vyx::Objects::ListOfInts mLines0, mLines1;
    ESelectionLevel mLevel = eLevelObject;
    int mInstance = -1;
    void* mHitID = nullptr;
    const float* mVertices = nullptr;
    int mComponents = 3;
    Vyx::Objects::AutoPtr<Vyx::Objects::SharedMatrix> mTransform;
    std::vector<vec3<float>> mProjected;
};

} // namespace Vyx::Devices
