#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// The options that steer consolidation by level of detail. Every
// LOD-consolidated world embeds one; hosts change it before or between
// frames through the world's ConsolidationOption(). Copied member by member.
class VYX_GRAPHICS_API LODConsolidationOption
{
public:
    LODConsolidationOption() = default;
    LODConsolidationOption(const LODConsolidationOption&) = default;
    LODConsolidationOption& operator=(const LODConsolidationOption&) = default;
    LODConsolidationOption(LODConsolidationOption&&) = default;
    LODConsolidationOption& operator=(LODConsolidationOption&&) = default;

    // The largest primitive count of one source geometry that may be merged.
    int MaxPrimitiveCount() const { return mMaxPrimitiveCount; }
    void MaxPrimitiveCount(int value) { StorePositive(mMaxPrimitiveCount, value); }
    // The primitive budget of one merged node.
    int MaxConsolidationSize() const { return mMaxConsolidationSize; }
    void MaxConsolidationSize(int value) { StorePositive(mMaxConsolidationSize, value); }
    // The capacity unit of the LOD consolidation cells.
    int MinCellCapacity() const { return mMinCellCapacity; }
    void MinCellCapacity(int value) { StorePositive(mMinCellCapacity, value); }
    // Kept for the host; nothing reads it.
    int MaxConsolidationCellCount() const { return mMaxConsolidationCellCount; }
    void MaxConsolidationCellCount(int value) { StorePositive(mMaxConsolidationCellCount, value); }
    // The LOD level from which only the common bins are merged.
    int MaxConsolidationLOD() const { return mMaxConsolidationLOD; }
    void MaxConsolidationLOD(int value) { mMaxConsolidationLOD = value; }
    // The frame-stamp distance a LOD node waits before it merges a level.
    int FrameDelayLimit() const { return mFrameDelayLimit; }
    void FrameDelayLimit(int value) { mFrameDelayLimit = value; }
    bool EnableBackgroundConsolidation() const { return mEnableBackgroundConsolidation; }
    void EnableBackgroundConsolidation(bool on) { mEnableBackgroundConsolidation = on; }
    // Source geometries page their data out once copied into a merged buffer.
    bool PageToDisk() const { return mPageToDisk; }
    void PageToDisk(bool on) { mPageToDisk = on; }
    // Kept for the host; nothing reads it.
    bool HighlightConsolidatedNodes() { return mHighlightConsolidatedNodes; }
    void HighlightConsolidatedNodes(bool on) { mHighlightConsolidatedNodes = on; }
    // A rebuilt merged node copies its old buffers on the device.
    bool CopyConsolidationUsingGPU() { return mCopyConsolidationUsingGPU; }
    void CopyConsolidationUsingGPU(bool on) { mCopyConsolidationUsingGPU = on; }
    // The fill ratio under which two leaf children fold back into their cell;
    // only values from 0 to 1 are taken (a NaN is not).
    float ThresholdForLeafCompression() { return mThresholdForLeafCompression; }
    void ThresholdForLeafCompression(float value)
    {
        if (value >= 0.0f && value <= 1.0f)
            mThresholdForLeafCompression = value;
    }
    // Stored, but device bundles are not used: the getter answers false.
    bool UseBundle() { return false; }
    void UseBundle(bool on) { mUseBundle = on; }
    // Copied by each consolidation bin when it is made.
    bool EnableMultiDraw() { return mEnableMultiDraw; }
    void EnableMultiDraw(bool on) { mEnableMultiDraw = on; }

    static bool CheckConsolidationResourceLeak() { return true; }

private:
    static void StorePositive(int& field, int value)
    {
        if (value > 0)
            field = value;
    }

    int mMaxPrimitiveCount = 4000000;
    int mMaxConsolidationSize = 8000000;
    int mMinCellCapacity = 20;
    int mMaxConsolidationCellCount = 100;
    int mMaxConsolidationLOD = 15;
    int mFrameDelayLimit = 0;
    bool mEnableBackgroundConsolidation = false;
    bool mPageToDisk = true;
    bool mHighlightConsolidatedNodes = false;
    bool mCopyConsolidationUsingGPU = true;
    float mThresholdForLeafCompression = 0.9f;
    bool mUseBundle = true;
    bool mEnableMultiDraw = false;
};
} // namespace Graphics
} // namespace Vyx
