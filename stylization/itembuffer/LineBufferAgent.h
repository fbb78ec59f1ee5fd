#pragma once

#include <cstdint>

#include "pipeline/agents/AAgent.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Objects
{
class ADevMatrix;
}
namespace Vyx::Devices
{
class SimpleMesh;
}

namespace Vyx::Graphics
{
class LineConnectivity;

// Numbers the line segments of the visited items in traversal order and
// writes each segment's start and end in normalized device coordinates and
// its id colour into three arrays of the caller (one entry per segment):
// one id per segment, or one per polyline of the item's connectivity; ids
// start at 1 with every pass. A segment met beyond the arrays' capacity is
// not written and marks the pass overflowed. Runs in a single-threaded
// traversal (the numbering is a plain field).
class VYX_GRAPHICS_API LineBufferAgent : public AAgent
{
public:
    LineBufferAgent() = default;
    LineBufferAgent(const LineBufferAgent& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override { return id == InterfaceID() ? this : nullptr; }
    Objects::IClone* Clone() override;

    void SetBuffers(int capacity, vec2<float>* startPoints, vec2<float>* endPoints, uint32_t* colours);
    int Count() const { return mCount; }
    bool Overflowed() const { return mOverflowed; }

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    // Zeroes the entries behind the last segment written.
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::EndPass;

    // Registers the segments of one line mesh projected by `toClip`.
    void ProcessMesh(Devices::SimpleMesh& mesh, const Objects::ADevMatrix& toClip, LineConnectivity* connectivity);

protected:
    ~LineBufferAgent() override = default;

private:
    void Register(const vec2<float>& start, const vec2<float>& end, uint32_t colour);

    vec2<float>* mStart = nullptr;
    vec2<float>* mEnd = nullptr;
    uint32_t* mColours = nullptr;
    int mCapacity = 0;
    int mCount = 0;
    uint32_t mNextID = 0;
    bool mOverflowed = false;
};

} // namespace Vyx::Graphics
