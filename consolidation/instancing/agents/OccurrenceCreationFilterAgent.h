#pragma once

#include "consolidation/agents/OccurrenceCreationFilterAgent.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
// The first agent of an occurrence filter world's creation pipeline when it
// feeds instancing: a node being added to or removed from a world marks its
// state (and so its subtree's) for filing; marked nodes, and nodes whose
// group change is being applied, realize their attributes for the
// occurrence agents after it. It files as the LOD-consolidated world's agent
// does, under a name of its own.
class VYX_GRAPHICS_API OccurrenceCreationFilterAgent : public Graphics::OccurrenceCreationFilterAgent
{
public:
    OccurrenceCreationFilterAgent() = default;

    VYX_CLASS_IDENTITY(OccurrenceCreationFilterAgent, u"Instancing.OccurrenceCreationFilterAgent",
                       IBaseInterface)
    VYX_CLONE_NEW(OccurrenceCreationFilterAgent)

protected:
    ~OccurrenceCreationFilterAgent() override = default;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
