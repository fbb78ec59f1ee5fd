#pragma once

#include "foundation/Export.h"
#include "hiddenline/depthmap/HLRRecords.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Graphics
{
// Holds the pieces of one run of a segment until it is flushed; a flush emits
// them when at least half (rounded down) of their fragments, and at least
// one, were visible, and drops them otherwise.
class VYX_GRAPHICS_API LineCollector
{
public:
    using EmitCB = void (*)(void* agent, const HLR::Point& start, const HLR::Point& end);

    void SetEmit(EmitCB emit, void* agent)
    {
        mEmit = emit;
        mAgent = agent;
    }
    void* Agent() const { return mAgent; }
    // False when the piece could not be kept (out of memory).
    bool Append(const LineSeg& piece) { return mPending.Add(piece); }
    void Flush();
    // Whether pieces with these fragment counts are emitted by a flush.
    static bool Emits(long long total, long long visible)
    {
        return total != 0 && visible != 0 && visible >= static_cast<long long>(static_cast<double>(total) * 0.5);
    }
    bool Empty() const { return mPending.Count() == 0; }
    int Count() const { return mPending.Count(); }

private:
    Objects::_ArrayList<LineSeg> mPending;
    EmitCB mEmit = nullptr;
    void* mAgent = nullptr;
};
} // namespace Graphics
} // namespace Vyx
