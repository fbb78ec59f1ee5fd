#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Export.h"
#include "picking/hardware/HWPickBuffer.h"
#include "picking/hardware/HWPickRegionReader.h"
#include "picking/hardware/HWSelectionRecordGrid.h"
#include "pipeline/stages/draw/BaseStage.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/devices/textures/Target.h"

namespace Vyx
{
namespace Devices
{
class IIntersectionList;
class IRenderItem;
class SelectionContext;
} // namespace Devices

namespace Graphics
{
class ARenderNode;

// Answers a selection query by drawing: every selectable item of the world is
// drawn into an off-screen pick target of the window's size in colours that
// encode ids (one per item or per primitive), the region box of the target is
// read back, the ids of the pixels that belong to the region are collected and
// turned into hit records in the owner's "Intersection List". When the ids of
// one pass run out, a second pass draws every item in the colour of its record
// index into a second buffer, and a pixel is named by the pair.
//
// The whole query runs on the calling thread (the owning thread of an OpenGL
// device), with a serial pipeline: ids are handed out in visiting order. The
// caller's region is never changed: regions that reach outside the window are
// read through a copy fitted to the pick camera.
class VYX_GRAPHICS_API HWPickBufferStage : public BaseStage
{
public:
    // `owner` is the stage whose "Intersection List" receives the hits.
    HWPickBufferStage(IStage* owner, Devices::AVirtualDevice* device);
    ~HWPickBufferStage() override;
    // The stage owns its mapped read-backs, region copy and pick buffer: it is
    // not copied.
    HWPickBufferStage(const HWPickBufferStage&) = delete;
    HWPickBufferStage& operator=(const HWPickBufferStage&) = delete;

    VYX_CLASS_IDENTITY(HWPickBufferStage, u"HWPickBufferStage", BaseStage)

    bool RunInternal(double time, void* data, bool draw) override;

    // One query: reads and draws with the region and context (both stay the
    // caller's and must live through the call).
    virtual void SelectObjects(Devices::ISelectionRegion* region, Devices::SelectionContext* context);
    // Prepares the region box, the pick camera and the targets; true when the
    // targets were made in this call.
    virtual bool CheckHWPickStates();
    // Draws the pass (or both passes) and reads the region box back.
    virtual void RenderPickBuffer();
    // Turns the read-back into hit records.
    virtual void CreateHWSelectionResults();

    // The read-back handed to the host (null unless the context asked to keep
    // it); valid until the next query.
    HWPickBuffer* PickBuffer() const { return mPickBuffer.get(); }
    void PickBuffer(HWPickBuffer* buffer) { mPickBuffer.reset(buffer); }

    // The state of the last query, for hosts and tests.
    struct Box
    {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    const Box& RegionBox() const { return mBox; }
    Devices::ATarget* PickTarget() const { return mPickTarget.Get(); }
    Devices::ATarget* DepthTarget() const { return mDepthTarget.Get(); }
    HWSelectionRecordGrid* RecordGrid() const { return mGrid.get(); }
    bool OverflowFlag() const { return mOverflow; }
    // The region read (the caller's, or the copy fitted to the pick target).
    Devices::ISelectionRegion* ReadRegion() const { return mRegion; }
    // The camera the last query drew with.
    Devices::IRenderCamera* PickCamera() const { return mPickCamera.Get(); }
    const std::vector<HWBoundaryPixel>& BoundaryList() const { return mReader.BoundaryList(); }
    const std::vector<ARenderNode*>& RemoveList() const { return mRemoveList; }
    // The window box of the line-styled nodes of the last pass (empty when
    // min > max), and whether any was seen.
    const vec4<float>& LineStyleBox() const { return mLineStyleBox; }
    bool HasLineStyleNodes() const { return mLineStyle; }

    static const wchar* MappableSurfaceMessage();

protected:
    void InitializeParameterSets() override;
    void InitializePipeline() override;
    bool InterpretParameters() override;

    Devices::EFillMode ChangeFillMode(Devices::EFillMode mode);
    Devices::ECull ChangeCullMode(Devices::ECull mode);
    // Fits the region [min, max] (window pixels, max inclusive) into the
    // window: the box becomes the part of the pick target that holds it, and
    // for a region that reaches outside the window the pick camera is shifted
    // (or squeezed) so that the region is drawn inside. True when the camera
    // changed.
    bool UpdateRegionBoxAndCamera(vec2<float> min, vec2<float> max, vec2<float> windowSize);

    void GetColorsInSelectionRegion(HWColorSet& colours);
    void RemoveColorsForIntersectedParts(unsigned char* pixels, HWColorSet& colours);
    void RemoveColor(int firstColumn, int endColumn, int firstRow, int endRow, int originRow, int rowPitch,
                     int backgroundId, int lastId, bool swap, unsigned char* pixels, HWColorSet& colours);
    // Removes the pairs of the item whose value is `id` in the ring copy: its
    // id, or after a second pass its record index.
    void RemoveID(int id, HWColorSet& colours);
    void AddToRemoveListForLineStyleNodes(int id, int overflowId);
    void DrawSelectionRegion(Devices::IRenderItem* item);
    Devices::IRenderItem* CreateRenderItemForSelectionRegion();
    void QueryRecordInfo(int id, int overflowId, int& recordIndex, int& localId);
    void CreateHitRecords(HWColorSet& records);

private:
    Devices::IIntersectionList* IntersectionList() const;
    // Reads the rectangle [x0, x1) x [y0, y1) of the pick target into `bytes`;
    // false (reported) when it cannot.
    bool ReadBack(int x0, int y0, int x1, int y1, std::vector<unsigned char>& bytes, int& rowPitch);
    void ReleaseTargets();
    void ExaminePixel(const unsigned char* pixels, int x, int y, bool swap, int& previous, int backgroundId,
                      bool lineStyleNodes, HWColorSet& colours);
    void SetPickCamera(Devices::IRenderCamera* camera);
    void ClearRegionCopy();

    IStage* mOwner;
    Devices::SelectionContext* mContext = nullptr;
    Devices::ISelectionRegion* mRegion = nullptr;
    Objects::AutoPtr<Devices::ISelectionRegion> mRegionCopy;
    Objects::AutoPtr<Devices::ATarget> mPickTarget;
    Objects::AutoPtr<Devices::ATarget> mDepthTarget;
    std::vector<unsigned char> mFirstSurface, mOverflowSurface;
    unsigned char* mFirstBytes = nullptr;
    unsigned char* mOverflowBytes = nullptr;
    int mRowPitch = 0;
    size_t mSlicePitch = 0;
    std::unique_ptr<HWSelectionRecordGrid> mGrid;
    bool mOverflow = false;
    bool mSecondPass = false;
    Box mBox;
    vec4<float> mBackground{1.0f, 1.0f, 1.0f, 1.0f};
    HWPickRegionReader mReader;
    vec4<float> mLineStyleBox{2e30f, 2e30f, -2e30f, -2e30f};
    std::vector<ARenderNode*> mRemoveList;
    bool mLineStyle = false;
    std::unique_ptr<HWPickBuffer> mPickBuffer;
    // The caller's camera, and the one the query draws with.
    Objects::AutoPtr<Devices::IRenderCamera> mCallerCamera;
    Objects::AutoPtr<Devices::IRenderCamera> mPickCamera;
    // The rectangle the window test copied back, and its row pitch.
    int mCopyX0 = 0, mCopyY0 = 0, mCopyX1 = 0, mCopyY1 = 0, mCopyPitch = 0;
};
} // namespace Graphics
} // namespace Vyx
