#pragma once

#include <vector>

#include "picking/hardware/HWPickBufferStage.h"
#include "pipeline/stages/base/APipelineStage.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class IIntersectionList;
class ISelectionRegion;
class PolygonRegion;
class SelectionContext;
} // namespace Devices
namespace Graphics
{
class GFXIntersectionCreator;
class SelectionFilterAgent;

// Answers one selection query: which nodes, items, faces, edges or vertices
// of the "World" seen through the "Camera" lie in the "Selection Region".
// The hits go to the caller's "Intersection List" as the scene graph's hit
// records: for the run, the list makes its records with the stage's
// creator. The software road traverses the world with the stage's own agent
// pipeline and tests geometry on the processor; the hardware road (the
// selection context's hardware flag) draws ids through a pick-buffer stage.
// In selection mode 2 rectangles and polygons are queried as closed
// polygons. Whatever the outcome, the caller's region argument, the draw
// context's region and the list's creator are as before once Run returns.
class VYX_GRAPHICS_API SelectionStage : public APipelineStage,
                                        public Objects::NetObjectCountImpl<SelectionStage>
{
    VYX_NET_OBJECT_COUNT(SelectionStage);

public:
    explicit SelectionStage(Devices::AVirtualDevice* device = nullptr);
    ~SelectionStage() override;

    VYX_CLASS_IDENTITY(SelectionStage, u"SelectionStage", APipelineStage)

    int CurObjectCount() override { return NetObjectCount(); }
    // One query; false when it cannot run (an argument missing, a region
    // that does not suit the options) or the road taken could not answer.
    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    bool GetIsAborted() const override;
    void SetIsAborted(bool b) override;
    Devices::ADrawContext* Context() const { return mContext.Get(); }

    // The software road's agents, in order.
    static const std::vector<Objects::UString*>& DefaultAgentNames();
    // The creator of the records of every query.
    static GFXIntersectionCreator& DefaultCreator();

    // A closed polygon for a rectangle or polygon region in selection mode 2
    // (the rectangle's corners in order, the first repeated); false, `out`
    // untouched, otherwise.
    virtual bool ConvertRegion(Devices::PolygonRegion& out);

    // Links the pipeline's selection filter to its region culling, so that
    // nodes the region culls on their kept boxes are pruned before their
    // states are prepared, when the list begins with the filter, the
    // realize-box agent and the region culling; answers the filter linked,
    // or null. Each software query links for its pass and unlinks after it.
    static SelectionFilterAgent* LinkEarlyCulling(APipeline& pipeline);

protected:
    virtual void InitializeParameterSets();
    virtual void InitializeDrawContext();
    virtual void InitializePipeline();
    virtual void UpdatePipeline();
    virtual void UpdatePipelineAndClear();
    // Reads the arguments and prepares the road; false when the query
    // cannot run. On success the list's creator is the stage's.
    virtual bool InterpretParameters();
    void DisposeSelectionStage();

private:
    struct Query;
    bool ReadQuery(Query& query);
    void RunSoftwareRoad(Devices::ADrawContext& context, const Devices::SelectionContext& selection);
    // The hardware road: hands the query to the pick-buffer stage made by
    // InterpretParameters; false without one.
    bool RunHardwareQuery(Devices::ISelectionRegion& region, Devices::SelectionContext& selection);

    Objects::AutoPtr<Devices::ADrawContext> mContext;
    // The pick-buffer stage of the hardware road, made by the first hardware
    // query and kept.
    Objects::AutoPtr<HWPickBufferStage> mHardwareStage;
};
} // namespace Graphics
} // namespace Vyx
