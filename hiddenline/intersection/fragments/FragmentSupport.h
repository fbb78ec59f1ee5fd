#pragma once

#include "platform/devices/Parameter.h"
#include "platform/devices/ParameterSet.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
class ADrawContext;
class AFragment;
class ARenderer;
class IRenderCamera;
} // namespace Vyx::Devices
namespace Vyx::Objects
{
class IWorld;
}

// What the bounding-box and creation fragments share: their renderer, their
// inputs and the box values they pass between them.
namespace Vyx::Graphics::IntersectionEdges::FragmentSupport
{
// A box parameter (type 40) holds the minimum then the maximum corner.
Objects::SBox3 ReadBox(const Devices::AParameter* parameter);
// Writes the box and marks the parameter set and changed.
void WriteBox(Devices::AParameter* parameter, const Objects::SBox3& box);
// Marks a parameter whose value was written directly as set and changed.
inline void MarkChanged(Devices::AParameter* parameter)
{
    parameter->Flags(parameter->Flags() | Devices::AParameter::kFlagSetAndChanged);
}

// A new parameter of an agent's input or output set (null when out of memory).
Devices::AParameter* AddAgentParameter(Devices::AParameterSet& set, const wchar* name, int type);

// The inputs both fragments read first.
struct RunInputs
{
    Devices::ADrawContext* context = nullptr;
    Objects::IWorld* world = nullptr;
    Devices::IRenderCamera* camera = nullptr;
    bool multiThreaded = false;
};
// Reads "world", "camera" (the first of an array) and "multiThreaded"; the
// draw context is the running interpreter's. False, with a warning naming
// the fragment, when the context, the world or the camera is missing.
bool ReadRunInputs(const Devices::AFragment& fragment, void* interpreter, RunInputs& inputs);

// The renderer a run draws with: the one the renderer input holds, else the
// fragment's own, made on first use as a script pipe renderer of the agents
// the agent-list input names (the default list when it is empty), with
// "UseStyleGraph" off. "MultiThreaded" is written when the renderer has it.
Devices::ARenderer* TakeRenderer(const Devices::AFragment& fragment,
                                 Objects::AutoPtr<Devices::ARenderer>& own, const wchar* rendererInput,
                                 const wchar* agentsInput, const wchar* defaultAgents, bool multiThreaded);
// The fragment's own renderer for a copy of the fragment: a clone of it.
Devices::ARenderer* CloneRenderer(Devices::ARenderer* renderer);

// Reports a refused run through Sys::Warning.
bool Refuse(const wchar* fragment, const wchar* reason);
} // namespace Vyx::Graphics::IntersectionEdges::FragmentSupport
