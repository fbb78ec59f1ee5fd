#pragma once

// Copies that run out of memory part of the way: an attempt copies with
// allocation 0, 1, 2, ... of the copy refused in turn until it succeeds, so
// that every allocation of the copy is refused once.

#include "tests/platform/objects/TestSupport.h"

#include <gtest/gtest.h>

namespace CopyFixtures
{
// Calls attempt(refuse, serve) with a growing allocation budget until it
// answers true and answers how many attempts failed. The attempt calls
// refuse() just before its copy and serve() just after it, so that what it
// sets up and checks allocates freely.
template <class F> int RefuseEachAllocationInTurn(F&& attempt)
{
    VyxTest::CountingAllocator alloc;
    for (int budget = 0; budget < 100000; ++budget)
    {
        const bool whole = attempt([&] { alloc.FailAfter(budget); }, [&] { alloc.FailAfter(-1); });
        alloc.FailAfter(-1);
        if (whole)
            return budget;
    }
    ADD_FAILURE() << "the copy never succeeded";
    return -1;
}
} // namespace CopyFixtures
