/*
 * Feeds the triangle meshes met in a traversal to the hidden-line engine, which reaches the agent
 * as a plain pointer in an input. The constructor declares that input as null, HLRStage fills it
 * before a pass, and BeginPass caches it for Visit.
 */
#include "hiddenline/hlr/DepthMapAgent.h"

#include <new>

#include "core/states/TraversalState.h"
#include "hiddenline/depthmap/DepthMapHiddenLine.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
Objects::UString* DepthMapHiddenLineInput()
{
    static Objects::UString* const name = Objects::Intern(u"DepthMapHiddenLine");
    return name;
}

void DeclareEngineInput(AAgent& agent)
{
    auto* p = new (std::nothrow) Devices::AParameter(DepthMapHiddenLineInput(), Devices::AParameter::ePointer, 0, 0);
    if (!p)
        return;
    p->AsPointer(nullptr);
    p->Flags(p->Flags() | Devices::AParameter::kFlagSetAndChanged);
    // A parameter the inputs did not take has no other owner, so it is deleted here.
    if (!agent.Inputs().Add(p))
        p->Delete();
}

DepthMapHiddenLine* EngineOf(AAgent& agent)
{
    Devices::AParameter* p = agent.Inputs()[DepthMapHiddenLineInput()];
    return p ? static_cast<DepthMapHiddenLine*>(p->AsPointer()) : nullptr;
}

DepthMapAgent::DepthMapAgent()
{
    DeclareEngineInput(*this);
}

bool DepthMapAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    // Read anew for each pass, because the stage puts a temporary engine here for the depth fit
    // and the run's engine afterwards.
    mEngine = EngineOf(*this);
    return false;
}

EAgentControl DepthMapAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    if (!mEngine || !state)
        return eContinue;
    Devices::ListOfRenderables& items = state->RenderItems();
    for (int i = 0; i < items.Count(); ++i)
    {
        Devices::IRenderItem* item = items[i];
        Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
        auto* mesh = geometry ? static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()))
                              : nullptr;
        // Geometry that offers no SimpleMesh interface is skipped.
        if (!mesh)
            continue;
        // No matrix of the item's or the state's: the identity.
        Objects::AutoPtr<Objects::SharedMatrix> matrix = state->GetItemMatrix(*item, dc.ViewLocale());
        const Objects::SharedMatrix identity;
        // The pointer carries the integer id, not an address: id 42 becomes pointer value 42. It
        // must not be dereferenced.
        void* object = reinterpret_cast<void*>(static_cast<intptr_t>(item->ObjectID()));
        mEngine->rasterizeTriangles(object, *mesh, matrix.Get() ? *matrix.Get() : identity);
    }
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
