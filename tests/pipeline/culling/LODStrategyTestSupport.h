#pragma once

#include "core/states/TraversalState.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"

namespace PipelineTests
{
// A pooled root state, given back at the end of the scope.
struct StateHolder
{
    TraversalState* state = NewRootState();
    ~StateHolder() { state->Delete(); }
    TraversalState* operator->() { return state; }
};

// A new strategy holding one reference.
template <class S> S* Make()
{
    S* s = Vyx::Objects::MakeShared<S>().Detach();
    return s;
}
} // namespace PipelineTests
