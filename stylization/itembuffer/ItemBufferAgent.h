#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/math/Vector.h"
#include "stylization/itembuffer/IBVisiblePart.h"

namespace Vyx::Devices
{
class IMappableRaster;
class SimpleMesh;
class VertexBufferBuilder;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class LineConnectivity;

using VisiblePartList = Objects::_ArrayList<IBVisiblePart*>;

// After each visibility pass of the item buffer, reads where every segment's
// next visible part starts and ends (one texel per segment in two read-back
// targets), collects the parts into chains per segment, joining a part with
// the one the previous pass left open, and, once an item's segments are
// finished (or from pass 9 on), emits them as line-list vertices into the
// node's "ItemBufferAgentContainer" builder, with the runs of parts that
// continue each other as open polylines of the container's connectivity.
// Segments are met as the line-buffer agent meets them; one reaching past the
// texels the stage sized marks the pass overflowed. Runs in a
// single-threaded traversal.
class VYX_GRAPHICS_API ItemBufferAgent : public AAgent
{
public:
    ItemBufferAgent() = default;
    ItemBufferAgent(const ItemBufferAgent& other) = default;
    ItemBufferAgent& operator=(const ItemBufferAgent& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override { return id == InterfaceID() ? this : nullptr; }
    Objects::IClone* Clone() override;

    // The two targets' views, mapped by BeginPass; the texture width; the
    // item buffer's width over height; the pass index; the chains.
    void SetBuffers(Devices::IMappableRaster* startView, Devices::IMappableRaster* endView, int textureWidth,
                    float aspect, int pass, VisiblePartList* parts);
    // Texels already on the processor (rows `pitch` texels apart, `texels`
    // of them); BeginPass then maps nothing.
    void SetTexels(const vec4<float>* start, const vec4<float>* end, int pitch, int texels, int textureWidth,
                   int pass, VisiblePartList* parts);
    void SetStepLength(float step) { mStep = step; }
    bool IsDone() const { return mDone; }
    bool Overflowed() const { return mOverflowed; }

    // Maps both views; false (the pass then visits normally) in every case.
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::EndPass;

    // Collects one mesh's parts and emits them when they are complete: true
    // when every segment of the mesh is finished.
    bool ProcessLineSegments(Devices::SimpleMesh& mesh, Devices::VertexBufferBuilder& builder,
                             LineConnectivity* input, LineConnectivity* output);

protected:
    ~ItemBufferAgent() override = default;

private:
    const vec4<float>* Texel(const vec4<float>* data, int segment) const;
    void Collect(int segment, const vec4<float>& start, const vec4<float>& end);
    void Emit(int base, int segments, Devices::VertexBufferBuilder& builder, LineConnectivity* input,
              LineConnectivity* output);

    const vec4<float>* mStartData = nullptr;
    const vec4<float>* mEndData = nullptr;
    float mAspect = 0.0f;
    bool mDone = false;
    bool mOverflowed = false;
    bool mMapped = false;
    Devices::IMappableRaster* mStartView = nullptr;
    Devices::IMappableRaster* mEndView = nullptr;
    int mPass = 0;
    VisiblePartList* mParts = nullptr;
    int mTextureWidth = 0;
    int mPitch = 0;
    int mTexels = 0;
    float mStep = 0.0f;
    int mSegmentBase = 0;
};

} // namespace Vyx::Graphics
