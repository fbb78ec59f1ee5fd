/*
 * Runs one selection query from the stage's arguments and leaves the hits in the caller's
 * intersection list or, by the hardware road, in a pick buffer. RunInternal saves what a query
 * changes, has InterpretParameters check the inputs and hand them to the agents, and may replace
 * the region by a polygon. It then either traverses the world with the agent pipeline or passes
 * the query to a separate hardware stage. Both roads share the draw context made by Initialize,
 * which has to run before a query can succeed.
 */
#include "picking/software/SelectionStage.h"

#include <new>
#include <typeinfo>
#include <utility>

#include "core/states/TraversalState.h"
#include "picking/GFXIntersectionCreator.h"
#include "picking/SelectionState.h"
#include "picking/software/EntityAgent.h"
#include "picking/software/RegionCullingAgent.h"
#include "picking/software/SelectionFilterAgent.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/stages/base/StageArguments.h"
#include "pipeline/stages/base/StageNames.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
namespace Names = StageNames;

namespace
{
Objects::UString* Name(const wchar* text)
{
    return Objects::Intern(text);
}

// Interned on the first call and kept in a static, so later lookups with this name reuse one
// string object. The accessors below work the same way.
Objects::UString* IntersectionListName()
{
    static Objects::UString* const id = Name(u"Intersection List");
    return id;
}
Objects::UString* SelectionRegionName()
{
    static Objects::UString* const id = Name(u"Selection Region");
    return id;
}
Objects::UString* SelectionContextName()
{
    static Objects::UString* const id = Name(u"Selection Context");
    return id;
}
Objects::UString* SelectionCallbacksName()
{
    static Objects::UString* const id = Name(u"Selection Callbacks");
    return id;
}
Objects::UString* HardwareAgentNamesName()
{
    static Objects::UString* const id = Name(u"HW pick buffer Stage Agent Names");
    return id;
}
Objects::UString* HardwarePickBufferName()
{
    static Objects::UString* const id = Name(u"HW pick buffer");
    return id;
}

// Region type bits the options ask for.
constexpr int kPointRegionBit = 0x2;
constexpr int kNearestRegionBit = 0x400;
constexpr int kRegionFlagBit28 = 0x10000000;
constexpr unsigned kOptionNearestOnly = 0x1;
constexpr unsigned kOptionFlaggedRegion = 0x2;
constexpr int kConvertingMode = 2;

// Does nothing when the agent or its input is absent, so a caller may pass the result of FindAgent
// unchecked and a custom agent list may leave agents out. The input is marked dirty even when the
// pointer is the same as before.
void SetPointer(AAgent* agent, Objects::UString* name, void* value)
{
    if (!agent)
        return;
    if (AParameter* p = agent->Inputs()[name])
    {
        p->AsPointer(value);
        p->IsDirty(true);
    }
}

// Puts back what a query changed, on every way out of the run: the list's
// creator, the region of the draw context and the region argument.
class QueryRestore
{
public:
    // Each of the three may be null: the query is read before it is checked, and a missing part is
    // then neither saved nor put back.
    QueryRestore(Devices::IIntersectionList* list, Devices::ADrawContext* context, AParameter* regionArgument)
        : mList(list), mCreator(list ? list->Creator() : nullptr), mContext(context),
          mRegion(context ? context->SelectionRegion() : nullptr), mArgument(regionArgument),
          mArgumentValue(regionArgument ? regionArgument->AsPointer() : nullptr)
    {
    }
    ~QueryRestore()
    {
        if (mList)
            mList->Creator(mCreator);
        if (mContext)
            mContext->SelectionRegion(mRegion.Get());
        // Written only when the value differs, so a query that kept its region leaves the argument
        // untouched.
        if (mArgument && mArgument->AsPointer() != mArgumentValue)
            mArgument->AsPointer(mArgumentValue);
    }
    QueryRestore(const QueryRestore&) = delete;
    QueryRestore& operator=(const QueryRestore&) = delete;

private:
    Devices::IIntersectionList* mList;
    Devices::IIntersectionCreator* mCreator;
    Devices::ADrawContext* mContext;
    Objects::AutoPtr<Devices::ISelectionRegion> mRegion;
    AParameter* mArgument;
    void* mArgumentValue;
};
} // namespace

// The inputs of one query as borrowed pointers; nothing here is owned. A null member means that
// the argument is missing or holds nothing.
struct SelectionStage::Query
{
    Devices::SelectionContext* selection = nullptr;
    Devices::IIntersectionList* list = nullptr;
    Devices::IRenderCamera* camera = nullptr;
    Devices::ISelectionRegion* region = nullptr;
    Objects::IWorld* world = nullptr;
};

SelectionStage::SelectionStage(Devices::AVirtualDevice* device) : APipelineStage(device) {}

SelectionStage::~SelectionStage()
{
    // The hardware stage was created with this stage and its device, so it is let go before the
    // draw context and the rest of the stage.
    mHardwareStage = nullptr;
    DisposeSelectionStage();
}

void SelectionStage::DisposeSelectionStage()
{
    mContext = nullptr;
}

// One creator serves the lists of all selection stages. It is only lent to a list for a query;
// QueryRestore gives the list its former creator back.
GFXIntersectionCreator& SelectionStage::DefaultCreator()
{
    static GFXIntersectionCreator creator;
    return creator;
}

// The order matters: LinkEarlyCulling enables early pruning only when the first three agents are
// exactly the filter, the realize-box agent and the region culling, in that sequence.
const std::vector<Objects::UString*>& SelectionStage::DefaultAgentNames()
{
    static const std::vector<Objects::UString*> names = {
        Name(u"SelectionFilterAgent"), Name(u"RealizeBoxAgent"),   Name(u"RegionCullingAgent"),
        Name(u"EntityAgent"),          Name(u"SelectionLODAgent"), Name(u"SwapAgent"),
        Name(u"SWPickAgent")};
    return names;
}

// The parameters come first because InitializePipeline writes the default agent names into an
// argument declared there.
bool SelectionStage::Initialize(bool attach)
{
    InitializeParameterSets();
    InitializeDrawContext();
    InitializePipeline();
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return true;
}

void SelectionStage::InitializeParameterSets()
{
    Devices::AParameterSet& args = Arguments();
    Devices::AParameterSet& props = Properties();
    if (AParameter* p = Declare(props, Names::StageName(), AParameter::eString))
        p->AsString(u"SelectionStage");
    Declare(args, Names::ListOfAgentStrings(), AParameter::eStringArray);
    Declare(props, Names::ListOfAgents(), AParameter::ePointer);
    Declare(args, Names::World(), AParameter::eWorld);
    Declare(args, Names::StateList(), AParameter::eStringArray);
    Declare(args, Names::Camera(), AParameter::eCamera);
    Declare(args, IntersectionListName(), AParameter::ePointer);
    Declare(args, SelectionRegionName(), AParameter::ePointer);
    Declare(args, SelectionContextName(), AParameter::ePointer);
    Declare(args, SelectionCallbacksName(), AParameter::ePointer);
    Declare(args, HardwareAgentNamesName(), AParameter::eStringArray);
    Declare(args, HardwarePickBufferName(), AParameter::ePointer);
}

void SelectionStage::InitializeDrawContext()
{
    auto* context = new (std::nothrow) Devices::ADrawContext(Device());
    // On failure mContext stays null. Initialize still returns true, and InterpretParameters then
    // refuses each query.
    if (!context)
    {
        Devices::Sys::Error(u"Out of memory while creating a stage's draw context.");
        return;
    }
    if (context->SceneFilter() == static_cast<Objects::ESceneFilter>(3))
        context->SceneFilter(static_cast<Objects::ESceneFilter>(0));
    mContext = context;
}

void SelectionStage::InitializePipeline()
{
    if (AParameter* p = Arguments()[Names::ListOfAgentStrings()])
        p->AsUStringArray(DefaultAgentNames());
    UpdatePipelineAndClear();
}

// Recomposes the pipeline only when the list of names is marked dirty, then publishes the new
// agent list as a property. It leaves the dirty mark of the names alone; UpdatePipelineAndClear is
// the variant that lowers it.
void SelectionStage::UpdatePipeline()
{
    AParameter* list = Arguments()[Names::ListOfAgentStrings()];
    if (!list || !list->IsDirty())
        return;
    ComposeAgentPipeline(list->AsUStringArray());
    if (AParameter* agents = Properties()[Names::ListOfAgents()])
    {
        agents->AsPointer(Agents());
        agents->IsDirty(true);
    }
}

void SelectionStage::UpdatePipelineAndClear()
{
    UpdatePipeline();
    if (AParameter* list = Arguments()[Names::ListOfAgentStrings()])
        list->IsDirty(false);
}

// Fills in whatever it finds even when it returns false, so that InterpretParameters can name the
// missing inputs and ConvertRegion can work with only a context and a region.
bool SelectionStage::ReadQuery(Query& query)
{
    Devices::AParameterSet& args = Arguments();
    auto pointer = [&args](Objects::UString* name) -> void*
    {
        AParameter* p = args[name];
        return p ? p->AsPointer() : nullptr;
    };
    // The arguments hold untyped pointers, so a caller must have stored exactly the type named in
    // the cast. For the region that is the ISelectionRegion pointer, not one to a derived class.
    query.selection = static_cast<Devices::SelectionContext*>(pointer(SelectionContextName()));
    query.list = static_cast<Devices::IIntersectionList*>(pointer(IntersectionListName()));
    query.camera = StageArguments::ArgumentCamera(*this);
    query.region = static_cast<Devices::ISelectionRegion*>(pointer(SelectionRegionName()));
    AParameter* world = args[Names::World()];
    query.world = world ? world->AsWorld() : nullptr;
    return query.selection && query.list && query.camera && query.region && query.world;
}

// Checks the query and prepares the draw context and agents for it. The pipeline is brought up to
// date first, since the agents looked up below must be those that will run. A false return means
// that the query must not run; by then the list's creator may not have been touched, and
// QueryRestore copes with either case.
bool SelectionStage::InterpretParameters()
{
    UpdatePipeline();
    Query query;
    if (!ReadQuery(query))
    {
        // Each input the query needs and lacks is named, with the stage.
        const std::pair<bool, const wchar*> needed[] = {
            {query.selection != nullptr, SelectionContextName()->Text()},
            {query.list != nullptr, IntersectionListName()->Text()},
            {query.camera != nullptr, Names::Camera()->Text()},
            {query.region != nullptr, SelectionRegionName()->Text()},
            {query.world != nullptr, Names::World()->Text()},
        };
        for (const auto& [given, name] : needed)
            if (!given)
                ArgumentError(u"A selection query needs this argument, and it holds nothing.", name);
        return false;
    }
    if (!mContext)
        return false;
    const int type = query.region->RegionType();
    // The nearest-only option needs one of two region bits, 0x2 or 0x400, together the mask 0x402.
    // A region type of 0x401 gives 0x400 and passes; a type of 0x1 gives 0 and the query is
    // refused. With options 0x3 the test below must pass as well, so the type also needs bit
    // 0x10000000.
    if ((query.selection->options & kOptionNearestOnly) && !(type & (kPointRegionBit | kNearestRegionBit)))
        return false;
    if ((query.selection->options & kOptionFlaggedRegion) && !(type & kRegionFlagBit28))
        return false;
    query.list->Creator(&DefaultCreator());
    // Activated before the region is initialized, because the region is set up against this same
    // context.
    query.camera->Activate(*mContext);
    // The hardware road ends here, before the software agents and the context's region are
    // touched. If the stage could not be made the answer is still true, and RunHardwareQuery
    // reports the failure by returning false.
    if (query.selection->hardwarePicking)
    {
        // The pick-buffer stage is made by the first hardware query and kept.
        if (!mHardwareStage.Get())
        {
            Objects::AutoPtr<HWPickBufferStage> made(new (std::nothrow) HWPickBufferStage(this, Device()));
            if (made.Get())
            {
                made->Initialize(false);
                mHardwareStage = made.Get();
            }
        }
        return true;
    }

    static Objects::UString* const swap = Name(u"SwapAgent");
    static Objects::UString* const culling = Name(u"RegionCullingAgent");
    static Objects::UString* const pick = Name(u"SWPickAgent");
    static Objects::UString* const entity = Name(u"EntityAgent");
    static Objects::UString* const missingChannel = Name(u"EnableComputeMissingChannel");
    if (AAgent* agent = FindAgent(swap))
        if (AParameter* p = agent->Inputs()[missingChannel])
        {
            p->AsBool(false);
            p->IsDirty(true);
        }
    // Looked up anew for each query because UpdatePipeline may have replaced the agents. Picking,
    // entity and culling agents get the same list and context, so their hits and settings belong
    // to one query.
    AAgent* pickAgent = FindAgent(pick);
    AAgent* entityAgent = FindAgent(entity);
    SetPointer(pickAgent, EntityAgent::IntersectionListName(), query.list);
    SetPointer(entityAgent, EntityAgent::IntersectionListName(), query.list);
    AAgent* cullingAgent = FindAgent(culling);
    SetPointer(cullingAgent, EntityAgent::IntersectionListName(), query.list);
    SetPointer(cullingAgent, RegionCullingAgent::SelectionContextName(), query.selection);
    SetPointer(pickAgent, RegionCullingAgent::SelectionContextName(), query.selection);
    SetPointer(entityAgent, RegionCullingAgent::SelectionContextName(), query.selection);
    query.region->Initialize(*mContext, *query.selection);
    mContext->SelectionRegion(query.region);
    return true;
}

bool SelectionStage::RunInternal(double, void*, bool)
{
    Query query;
    // The result is ignored on purpose: InterpretParameters reads the query again and reports what
    // is missing. This first reading exists so that the list is known to QueryRestore before its
    // creator is changed.
    ReadQuery(query);
    // Taken before anything of the query is changed, put back on return.
    QueryRestore restore(query.list, mContext.Get(), Arguments()[SelectionRegionName()]);
    if (!InterpretParameters())
        return false;
    // Both dereferences rely on the check above, which succeeds only with a draw context and a
    // complete query.
    Devices::ADrawContext& context = *mContext;
    Devices::SelectionContext& selection = *query.selection;

    // Only a converting query makes a polygon of its region.
    Objects::AutoPtr<Devices::PolygonRegion> polygon(
        selection.mode == kConvertingMode ? new (std::nothrow) Devices::PolygonRegion() : nullptr);
    Devices::ISelectionRegion* region = query.region;
    // Must run while the argument still holds the caller's region, since ConvertRegion reads it
    // from there. When the allocation or the conversion fails, the query goes on with the original
    // region.
    if (polygon && ConvertRegion(*polygon))
    {
        polygon->Initialize(context, selection);
        context.SelectionRegion(polygon.Get());
        // The cast to the interface comes before the loss of type, because ReadQuery casts the
        // stored pointer back to ISelectionRegion. Without it the address could be wrong for a
        // class with several bases.
        if (AParameter* p = Arguments()[SelectionRegionName()])
            p->AsPointer(static_cast<Devices::ISelectionRegion*>(polygon.Get()));
        region = polygon.Get();
    }

    if (selection.hardwarePicking)
        return RunHardwareQuery(*region, selection);
    RunSoftwareRoad(context, selection);
    return true;
}

// Builds the root traversal state, puts the selection level into its record and runs the pipeline
// over the world. A missing pipeline or world ends it quietly.
void SelectionStage::RunSoftwareRoad(Devices::ADrawContext& context,
                                     const Devices::SelectionContext& selection)
{
    APipeline* pipeline = Pipeline();
    AParameter* world = Arguments()[Names::World()];
    if (!pipeline || !world)
        return;
    Objects::ListOfPUStrings clientStates;
    if (AParameter* p = Arguments()[Names::StateList()])
        for (Objects::UString* name : p->AsUStringArray())
            clientStates.Add(name);
    TraversalState* root = TraversalState::NewTraversalState(&clientStates);
    if (!root)
    {
        Devices::Sys::Error(u"No root traversal state for a stage's pass.");
        return;
    }
    // Attaching the selection state comes before asking for the record, which is what the agents
    // read and change during the traversal.
    ClientTraversalState* client = root->Attach(SelectionState::InterfaceID());
    Devices::NodeState* record = root->SelectionState();
    // The failure is reported but the pass still runs; SelectionFilterAgent prunes a render node
    // whose state has no record.
    if (!client || !record)
        Devices::Sys::Error(u"No selection state could be attached to the selection query.");
    else
        record->SelectionLevel(selection.level);
    pipeline->MultiThreaded(MultiThreaded());
    pipeline->EnableOccurrencePath(EnableOccurrencePath());
    // Linked as late as possible and taken back right after the run, so the filter keeps no
    // pointer to a culling agent that a later recomposition could replace. The result is null when
    // no link was made.
    SelectionFilterAgent* filter = LinkEarlyCulling(*pipeline);
    pipeline->Run(context, root, world->AsWorld());
    if (filter)
        filter->EarlyCulling(nullptr);
}

SelectionFilterAgent* SelectionStage::LinkEarlyCulling(APipeline& pipeline)
{
    // Only the library's own three agents, in this order, first in the list:
    // the filter, the realize-box agent and the region culling.
    ListOfAgents* list = pipeline.Agents();
    if (!list || list->Count() < 3)
        return nullptr;
    AAgent* const* agents = list->Data();
    for (int i = 0; i < 3; ++i)
        if (!agents[i])
            return nullptr;
    // The exact types are compared, so a derived agent breaks the match. Early pruning skips the
    // Visit of all three agents, and a derived class could do more there than this shortcut
    // accounts for. With the default names the match holds; with another agent inserted at index 1
    // it fails and the pipeline runs without the shortcut.
    if (typeid(*agents[0]) != typeid(SelectionFilterAgent) || typeid(*agents[1]) != typeid(RealizeBoxAgent) ||
        typeid(*agents[2]) != typeid(RegionCullingAgent))
        return nullptr;
    auto* filter = static_cast<SelectionFilterAgent*>(agents[0]);
    filter->EarlyCulling(static_cast<RegionCullingAgent*>(agents[2]));
    return filter;
}

// Copies world, camera and agent names into the hardware stage's own arguments, runs it with the
// given region and publishes its pick buffer. The region is passed in because it may be the
// converted polygon.
bool SelectionStage::RunHardwareQuery(Devices::ISelectionRegion& region, Devices::SelectionContext& selection)
{
    HWPickBufferStage* hardware = mHardwareStage.Get();
    if (!hardware)
        return false;
    Devices::AParameterSet& args = Arguments();
    Devices::AParameterSet& hardwareArgs = hardware->Arguments();
    if (AParameter* p = hardwareArgs[Names::World()])
        p->AsWorld(args[Names::World()] ? args[Names::World()]->AsWorld() : nullptr);
    if (AParameter* p = hardwareArgs[Names::Camera()])
        p->AsCamera(StageArguments::ArgumentCamera(*this));
    // A changed, non-empty list of agent names replaces the hardware stage's.
    if (AParameter* names = args[HardwareAgentNamesName()]; names && names->IsDirty())
    {
        if (!names->AsUStringArray().empty())
            if (AParameter* list = hardwareArgs[Names::ListOfAgentStrings()])
            {
                list->AsUStringArray(names->AsUStringArray());
                list->IsDirty(true);
            }
        // Lowered for an empty list too: such a change is taken as seen, and the hardware stage
        // keeps the names it had.
        names->IsDirty(false);
    }
    hardware->SelectObjects(&region, &selection);
    // Read only after SelectObjects, so that the argument refers to the buffer of this query.
    if (AParameter* p = args[HardwarePickBufferName()])
        p->AsPointer(hardware->PickBuffer());
    return true;
}

// Writes the query's rectangle or polygon into the given region as a closed outline. Other kinds,
// and queries in another mode, return false before the output is touched.
bool SelectionStage::ConvertRegion(Devices::PolygonRegion& out)
{
    Query query;
    ReadQuery(query);
    if (!query.selection || !query.region || query.selection->mode != kConvertingMode)
        return false;
    auto* screen = static_cast<Devices::ISelectionRegion2D*>(
        query.region->GetInterface(Devices::ISelectionRegion2D::InterfaceID()));
    // The mask removes the option bits of the type, so a flagged rectangle still counts as a
    // rectangle.
    const int kind = query.region->RegionType() & Devices::kRegionKindMask;
    if (kind == Devices::eRegionRectangle)
    {
        auto* rectangle = static_cast<Devices::RectangleRegion*>(
            query.region->GetInterface(Devices::RectangleRegion::InterfaceID()));
        if (!rectangle)
            return false;
        const vec2<float> lo = rectangle->Min(), hi = rectangle->Max();
        out.ClearPoints();
        // The first corner is repeated to close the outline. With a minimum of (10, 20) and a
        // maximum of (30, 50) the points are (10, 20), (30, 20), (30, 50), (10, 50) and (10, 20).
        for (const vec2<float>& p : {lo, vec2<float>{hi.x, lo.y}, hi, vec2<float>{lo.x, hi.y}, lo})
            out.AddPoint(p);
    }
    else if (kind == Devices::eRegionPolygon)
    {
        auto* source = static_cast<Devices::PolygonRegion*>(
            query.region->GetInterface(Devices::PolygonRegion::InterfaceID()));
        // A polygon without points has no first point to close it with.
        if (!source || source->Points().empty())
            return false;
        // A copy, so that clearing the output cannot empty the points being read, even if both
        // were the same region.
        const std::vector<vec2<float>> points = source->Points();
        out.ClearPoints();
        for (const vec2<float>& p : points)
            out.AddPoint(p);
        // Added without comparing it to the last point: A, B, C becomes A, B, C, A, and an outline
        // that was already closed gets its first point once more.
        out.AddPoint(points.front());
    }
    else
        return false;
    // Only a region that offers the 2D interface has a window size to hand on; otherwise the
    // polygon keeps its own.
    if (screen)
        out.WindowSize(screen->WindowSize());
    out.FlagByte(0);
    return true;
}

// The abort mark lives in the draw context. Without one the stage counts as not aborted, and a
// request to abort has no effect.
bool SelectionStage::GetIsAborted() const
{
    return mContext ? mContext->GetIsAborted() : false;
}

void SelectionStage::SetIsAborted(bool b)
{
    if (mContext)
        mContext->SetIsAborted(b);
}
} // namespace Graphics
} // namespace Vyx
