/*
 * Lets a test realize or pick a single scene node on a recording device and then inspect the
 * items, meshes or hits it produced. CurveRig owns the device, context, agent and traversal state;
 * Visit points the state at a node, runs one agent pass and hands back the state's item list.
 * PickRig reuses that state and context for selection tests. Reports is separate and gathers
 * errors and warnings while it is in scope, so it has to exist before the call whose reports
 * matter.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "picking/GFXIntersectionCreator.h"
#include "picking/SelectionState.h"
#include "pipeline/agents/SwapAgent.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ErrorReport.h"
#include "primitives/nodes/APrimitiveNode.h"
#include "primitives/nodes/TransformHelpers.h"

namespace CurveTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::ADrawContext;

// A camera at (0, 0, -10) looking at the origin, 90 degrees wide, near 1,
// far 50.
inline void LookAtOrigin(ADrawContext& dc)
{
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    // The angle is pi / 2, so at the origin, 10 units from the camera, the view reaches 10 units
    // to either side. On the rig's 100 x 100 viewport that makes 5 pixels per world unit in the z
    // = 0 plane.
    auto* projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 50.0f, true));
    Objects::AutoPtr<Devices::ARenderCamera> camera =
        Objects::MakeShared<Devices::ARenderCamera>(view, projection);
    camera->Activate(dc);
}

// Collects the device layer's reports.
struct Reports
{
    std::vector<std::string> errors, warnings;
    static void Sink(const Objects::ErrorReport& report, void* context)
    {
        auto* self = static_cast<Reports*>(context);
        std::string text;
        // Each UTF-16 unit is narrowed to one char, so only ASCII text comes through unchanged.
        for (char16_t c : report.message)
            text.push_back(char(c));
        (report.isWarning ? self->warnings : self->errors).push_back(text);
    }
    // The sink gets this object's address, and the destructor sets the sink to null instead of
    // putting an earlier one back, so keep only one Reports alive at a time.
    Reports() { Devices::Sys::SetReportSink(&Sink, this); }
    ~Reports() { Devices::Sys::SetReportSink(nullptr, nullptr); }
};

// A swap agent visiting one node's state on a recording device, the camera
// looking at the origin.
struct CurveRig
{
    Devices::RecordingDevice* device = nullptr;
    ADrawContext* dc = nullptr;
    SwapAgent* agent = nullptr;
    TraversalState* state = nullptr;

    CurveRig()
    {
        Devices::Sys::Initialize();
        device = Objects::MakeShared<Devices::RecordingDevice>().Detach();
        dc = Objects::MakeShared<ADrawContext>(device).Detach();
        dc->ViewportSize(100, 100);
        LookAtOrigin(*dc);
        agent = new SwapAgent();
        state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    }
    ~CurveRig()
    {
        // Teardown reverses construction: the context was made from the device, so it is released
        // first, and Shutdown comes after both.
        state->Delete();
        agent->Delete();
        dc->ReleaseRef();
        device->ReleaseRef();
        Devices::Sys::Shutdown();
    }
    // Visits the node at a level of detail with the node's world matrix;
    // answers the items the visit collected.
    Devices::ListOfRenderables& Visit(ARenderNode* node, int lod = 15)
    {
        state->SpatialNode(node);
        state->GeomLOD(lod);
        state->WorldMatrix(node->WorldMatrix());
        state->WorldLocale(nullptr);
        // The caller gets a reference to the state's own list, so this call also empties what an
        // earlier Visit returned.
        state->RenderItems().Clear();
        agent->BeginPass(*dc, nullptr, false);
        agent->Visit(*dc, state, nullptr);
        agent->EndPass(*dc, nullptr);
        return state->RenderItems();
    }
};

// The items a node caches under ("BaseData", "Unstylized") at a level.
inline std::vector<Devices::IRenderItem*> CachedItems(ARenderNode* node, int lod)
{
    std::vector<Devices::IRenderItem*> items;
    CacheContainer container;
    if (node->Attributes() && node->Attributes()->GetCacheContainer(container, AttributeLODList::BaseDataID(),
                                                                    AttributeLODList::UnstylizedID(), lod, 1))
        for (int i = 0; i < container.Count(); ++i)
            if (container[i])
                items.push_back(AsRenderItem(container[i]));
    return items;
}

// Null has three causes: no item, an item without geometry, or geometry that does not offer the
// SimpleMesh interface, as with a split mesh.
inline Devices::SimpleMesh* MeshOf(Devices::IRenderItem* item)
{
    Devices::IRenderGeom* g = item ? item->RenderGeometry() : nullptr;
    return g ? static_cast<Devices::SimpleMesh*>(g->GetInterface(Devices::SimpleMesh::InterfaceID()))
             : nullptr;
}

// Picking on the rig's view: a selection state on the root state and a hit
// list that makes the scene graph's records.
struct PickRig : CurveRig
{
    Devices::IIntersectionList hits;
    GFXIntersectionCreator creator;
    Devices::SelectionContext sc;
    SelectionState* prototype = new SelectionState();

    PickRig()
    {
        hits.Creator(&creator);
        state->Attach(prototype);
    }
    ~PickRig()
    {
        // This body runs before the CurveRig destructor, so the context still exists and the
        // region of the last Test call can be taken off it.
        dc->SelectionRegion(nullptr);
        delete prototype;
    }
    // The pick point over a world point.
    Devices::PointRegion* PointOver(const vec3<float>& world)
    {
        vec4<float> ndc;
        // The pick point is in normalized device coordinates: the world origin lands at (0, 0),
        // and a point 5 units beside it in the z = 0 plane lands half way to the edge of the view.
        TransformProject4f(dc->ViewProjMatrix(), ndc, vec4<float>{world.x, world.y, world.z, 1.0f});
        return new Devices::PointRegion(ndc.x, ndc.y);
    }
    Devices::ENodeSelectionResult Test(APrimitiveNode* node, Devices::ISelectionRegion* region,
                                       Objects::SharedMatrix* matrix = nullptr)
    {
        // Holds the region until the select test has returned, so the result of PointOver can be
        // passed straight in.
        Objects::AutoPtr<Devices::ISelectionRegion> hold(region);
        dc->SelectionRegion(region);
        // A given matrix stands in for the node's own, which lets a test pick under a scale
        // without changing the node. Test does not clear the hit list itself between calls.
        state->WorldMatrix(matrix ? matrix : node->WorldMatrix());
        return node->SelectTest(*dc, sc, *state, &hits);
    }
};

inline Objects::SharedMatrix* Scaled(float sx, float sy, float sz)
{
    auto* m = new Objects::SharedMatrix();
    m->Matrix().M11(sx);
    m->Matrix().M22(sy);
    m->Matrix().M33(sz);
    return m;
}
// With bare braced triples T cannot be deduced and must be named, as in Points<float>({{0, 0, 0},
// {1, 0, 0}}).
template <class T> Objects::ListOfPoints3D<T> Points(std::initializer_list<vec3<T>> list)
{
    Objects::ListOfPoints3D<T> points;
    for (const auto& p : list)
        points.Add(p);
    return points;
}
} // namespace CurveTests
