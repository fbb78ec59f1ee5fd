// The libFuzzer entry points of one target, chosen at build time
// (VYX_FUZZ_TARGET names it).

#include <string>

#include <tbb/global_control.h>

#include "fuzz/FuzzTarget.h"

namespace
{
const Vyx::Fuzz::Target* gTarget = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Each worker of a campaign is a process of its own: the library's
    // tasks run on the worker's one thread, so that a campaign of N workers
    // keeps to N cores (a pool per worker, each as wide as the machine,
    // would only wait on one another).
    static tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
    gTarget = Vyx::Fuzz::FindTarget(VYX_FUZZ_TARGET);
    if (!gTarget)
        Vyx::Fuzz::Fault(std::string("no target ") + VYX_FUZZ_TARGET);
    Vyx::Fuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Vyx::Fuzz::Answer answer = Vyx::Fuzz::Run(*gTarget, data, size);
    if (!Vyx::Fuzz::Answered(answer))
        Vyx::Fuzz::Fault(std::string(gTarget->name) + ": the input was refused without a report");
    return 0;
}
