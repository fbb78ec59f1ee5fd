/*
 * Builds script fragments from port and command lists, and joins copies of them into named graphs.
 * Script is MakeScript plus registration; Copy then makes working instances from a registered
 * name, Out and In find the ports to connect, and Graph registers the network that ends in a given
 * fragment. Failures come back as null or false and nothing is reported here, so callers must test
 * each result.
 */
#include "script/standard/ScriptFragmentBuilder.h"

#include <new>

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"

namespace Vyx
{
namespace Graphics
{
namespace ScriptFragmentBuilder
{
using Devices::AFragment;
using Devices::AParameter;
using Devices::FragmentGraph;
using Devices::InParameter;
using Devices::OutParameter;

ScriptFragment* Script(const wchar* name, const wchar* description, int type,
                       std::initializer_list<Port> inputs, std::initializer_list<Command> commands,
                       bool outputFirst)
{
    // The holder takes the reference that MakeScript leaves to its caller, so a fragment that
    // cannot be registered is released on return.
    Objects::AutoPtr<ScriptFragment> f = MakeScript(name, description, type, inputs, commands, outputFirst);
    if (!f || !Objects::ObjModel::Factory()->AddObject(f->Name(), f.Get()))
        return nullptr;
    return f.Get();
}

ScriptFragment* MakeScript(const wchar* name, const wchar* description, int type,
                           std::initializer_list<Port> inputs, std::initializer_list<Command> commands,
                           bool outputFirst)
{
    Objects::AutoPtr<ScriptFragment> f = new (std::nothrow) ScriptFragment(ScriptFragment::eCreatedInCode);
    if (!f)
        return nullptr;
    f->Name(Objects::Intern(name));
    f->Description(Objects::Intern(description));
    f->FragmentType(type);
    // Shared by the two places where the output may be added, before or after the inputs; exactly
    // one of them runs.
    auto addOutput = [&]
    {
        Objects::AutoPtr<OutParameter> out =
            new (std::nothrow) OutParameter(f.Get(), Objects::Intern(u"output"), AParameter::eTarget, 0);
        return out && f->Outputs().Add(out.Get());
    };
    if (outputFirst && !addOutput())
        return nullptr;
    for (const Port& in : inputs)
    {
        Objects::AutoPtr<InParameter> p =
            new (std::nothrow) InParameter(f.Get(), Objects::Intern(in.name), in.type, 0, 0);
        if (!p || !f->Inputs().Add(p.Get()))
            return nullptr;
    }
    if (!outputFirst && !addOutput())
        return nullptr;
    for (const Command& c : commands)
        f->Commands().InsertCommand(-1, c.name, c.a0, c.a1, c.a2, c.a3);
    // Handed over new: the holder lets go without destroying it.
    ScriptFragment* raw = f.Get();
    // The count goes from 1 (held by f) to 2, back to 1 when f lets go, then to 0 by setting it
    // directly. A normal release of the last reference would destroy the fragment instead of
    // handing it over.
    raw->AddRef();
    f = nullptr;
    raw->RefCount(raw->RefCount() - 1);
    return raw;
}

AFragment* Copy(const wchar* name)
{
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(Objects::Intern(name));
    AFragment* fragment = dynamic_cast<AFragment*>(made);
    // The name may belong to a class that is no fragment; that new object has no other owner and
    // is deleted.
    if (made && !fragment)
        delete made;
    return fragment;
}

OutParameter* Out(AFragment* f, int index)
{
    // A null fragment or an index out of range gives null, so callers may pass the result of a
    // failed lookup.
    AParameter* p = f && index >= 0 && index < f->OutputCount() ? f->Output(index) : nullptr;
    return p ? static_cast<OutParameter*>(p->GetInterface(OutParameter::InterfaceID())) : nullptr;
}

InParameter* In(AFragment* f, const wchar* name)
{
    AParameter* p = f ? f->Input(Objects::Intern(name)) : nullptr;
    return p ? static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID())) : nullptr;
}

InParameter* In(AFragment* f, int index)
{
    AParameter* p = f && index >= 0 && index < f->InputCount() ? f->Input(index) : nullptr;
    return p ? static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID())) : nullptr;
}

bool Graph(const wchar* name, AFragment* last, const wchar* keyword)
{
    Objects::AutoPtr<FragmentGraph> graph = new (std::nothrow) FragmentGraph();
    if (!graph || !graph->AddGraph(Out(last, 0), false))
        return false;
    // The name must be set before registration, since AddObject below is given graph->Name() as
    // its key.
    graph->Name(Objects::Intern(name));
    if (keyword)
        graph->AddKeyword(Objects::Intern(keyword));
    return Objects::ObjModel::Factory()->AddObject(graph->Name(), graph.Get());
}
} // namespace ScriptFragmentBuilder
} // namespace Graphics
} // namespace Vyx
