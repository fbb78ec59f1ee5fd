/*
 * Shares the setup steps of the occurrence worlds: a list of realizing agents, a device-free draw
 * context and indented dump lines.
 */
#include "consolidation/occurrences/OccurrenceWorldSupport.h"

#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/SwapAgent.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/OS.h"

namespace Vyx
{
namespace Graphics
{
namespace Occurrences
{
namespace
{
constexpr size_t kLineSize = 1000;
} // namespace

void OccurrenceWorldSupport::AddRealizeAgents(ListOfAgents& agents)
{
    for (const char16_t* name : {u"DrawFilterAgent", u"RealizeBoxAgent", u"LODAgent", u"SwapAgent"})
    {
        AAgent* agent = nullptr;
        // An agent that could not be added is skipped and the rest still follow in list order.
        // Only an agent that answers the SwapAgent id has its input changed.
        if (agents.AddAgent(Objects::Intern(name), &agent) && agent)
            if (agent->GetInterface(SwapAgent::InterfaceID()))
                if (Devices::AParameter* p = agent->Inputs()[SwapAgent::UseStyleGraphName()])
                    p->AsBool(false);
    }
}

Devices::ADrawContext* OccurrenceWorldSupport::NewIdentityDrawContext()
{
    auto* dc = new (std::nothrow) Devices::ADrawContext(nullptr);
    if (dc)
    {
        dc->ViewMatrix(Objects::SharedMatrix::Identity());
        dc->ProjMatrix(Objects::SharedMatrix::Identity());
    }
    return dc;
}

void OccurrenceWorldSupport::DumpLine(int indent, const wchar* text)
{
    // The buffer holds the marker, two characters per level, the text and the terminator: at
    // indent 3 the prefix takes 7, leaving 992 for text.
    wchar line[kLineSize];
    OS::wcscpy_s(line, kLineSize, u">");
    for (int i = 0; i < indent; ++i)
        OS::wcscat_s(line, kLineSize, u"  ");
    OS::wcscat_s(line, kLineSize, text);
    // No line break is added, so the text must bring its own.
    OutputDebugStringW(line);
}
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
