#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class AAgent;

// The ordered agents of a pipeline; the list never deletes its agents.
class VYX_GRAPHICS_API ListOfAgents : public Objects::_ArrayList<AAgent*>
{
public:
    ListOfAgents() = default;
    ListOfAgents(const ListOfAgents& other) : Objects::_ArrayList<AAgent*>(other) {}
    ~ListOfAgents() override = default;

    // Creates the agent registered under `className` and appends it; false
    // when the factory cannot create it.
    bool AddAgent(Objects::UString* className, AAgent** agent = nullptr);
    // As AddAgent, inserting at 0 <= index < Count(); any other index is
    // refused before anything is created.
    bool InsertAgent(Objects::UString* className, AAgent** agent, int index);

    // The agent that a factory clone stands for, or null.
    static AAgent* FromClone(Objects::IClone* clone);
};
} // namespace Graphics
} // namespace Vyx
