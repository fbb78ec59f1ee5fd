/*
 * Implements what stages have in common: a device, two parameter sets and the reporting of names
 * and errors. Parameters are first declared in a set, then Attach swaps them for given objects of
 * the same name, and Run does the work of the derived class through RunInternal. Since attaching
 * shares objects instead of copying values, a value set later through the given object is seen by
 * the stage at once.
 */
#include "pipeline/stages/base/IStage.h"

#include <new>
#include <string>

#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/os/DebugOutput.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::AParameterSet;

IStage::IStage(Devices::AVirtualDevice* device)
{
    if (!device)
    {
        const std::vector<Devices::AVirtualDevice*> devices = Devices::Sys::VirtualDevices();
        // Without any virtual device the stage is still constructed, and Device() then returns
        // null.
        device = devices.empty() ? nullptr : devices.front();
    }
    mDevice = device;
}

IStage::~IStage() = default;

void IStage::Attach(AParameterSet* arguments, Objects::ListOfPUStrings* argumentExclusions,
                    AParameterSet* properties, Objects::ListOfPUStrings* propertyExclusions)
{
    AttachParameters(true, arguments, argumentExclusions);
    AttachParameters(false, properties, propertyExclusions);
}

void IStage::AttachParameters(bool arguments, AParameterSet* given, Objects::ListOfPUStrings* exclusions)
{
    // A null set leaves the stage with its own parameters, as in Attach(null, null, null, null).
    if (!given)
        return;
    AParameterSet& set = arguments ? Arguments() : Properties();
    for (int i = 0; i < given->Count(); ++i)
    {
        AParameter* p = (*given)[i];
        if (exclusions && exclusions->Count() > 0 && exclusions->Contains(p->Name()))
            continue;
        const int index = set.IndexOfName(p->Name());
        // Given parameters that the stage does not declare are ignored, so declaring must come
        // before attaching.
        if (index < 0)
            continue;
        // The given object replaces the own one. Hold it while the own one goes,
        // in case both are the same object.
        p->AddRef();
        set.RemoveAt(index);
        set.Add(p);
        p->ReleaseRef();
    }
}

void IStage::DisposeResource()
{
    Arguments().DisposeResource();
    Properties().DisposeResource();
}

vec2<int> IStage::MarginSize(const vec2<int>&)
{
    return vec2<int>{0, 0};
}

bool IStage::Run(double time, void* data)
{
    const bool result = RunInternal(time, data, true);
    // Flags are cleared only after the whole run. A series calls RunInternal on its stages, so an
    // argument object shared by two of them is not cleaned between them by this step.
    ClearDirtyFlags();
    return result;
}

const wchar* IStage::GetStageName()
{
    AParameter* name = Properties()[StageNames::StageName()];
    return name ? name->AsString() : nullptr;
}

Devices::AParameter* IStage::Argument(const wchar* name)
{
    // The set is searched by interned name, so the plain text is interned first.
    AParameter* found = name ? Arguments()[Objects::Intern(name)] : nullptr;
    if (!found)
        ArgumentError(u"The stage has no argument of this name.", name);
    return found;
}

void IStage::ArgumentError(const wchar* message, const wchar* name)
{
    // The stage by its "Stage Name", else by its class.
    const wchar* stage = GetStageName();
    Objects::UString* className = ClassName();
    if ((!stage || !*stage) && className)
        stage = className->Text();
    // For a missing argument "Depth" of a stage named "SeriesStage" the context reads: argument
    // "Depth" of the stage "SeriesStage".
    const std::u16string where = u"argument \"" + std::u16string(name ? name : u"") + u"\" of the stage \"" +
                                 std::u16string(stage ? stage : u"") + u"\"";
    Devices::Sys::Error(message, where.c_str());
}

void IStage::DumpLine(int indent, const wchar* format, const wchar* text)
{
    wchar line[kDumpLineCapacity];
    int used = 0;
    // The indent stops while there is still room for text: with 1000 characters it ends at 249
    // levels, or 996 spaces, which leaves 4 characters including the terminator.
    for (int i = 0; i < indent && used + 4 < kDumpLineCapacity - 1; ++i)
    {
        for (int k = 0; k < 4; ++k)
            line[used++] = u' ';
    }
    // Ends the string after the indent, before the formatting is tried.
    line[used] = 0;
    const int written =
        OS::swprintf_s(line + used, size_t(kDumpLineCapacity - used), format, text ? text : u"");
    // A negative result counts as no text, so used stays at the end of the indent.
    used = written < 0 ? used : used + written;
    // A cut line still ends with its line break, so that the next line starts
    // on its own.
    if (used >= kDumpLineCapacity - 1 && used > 0)
        line[kDumpLineCapacity - 2] = u'\n';
    OutputDebugStringW(line);
}

AParameter* IStage::Declare(AParameterSet& set, Objects::UString* name, int type)
{
    AParameter* p = new (std::nothrow) AParameter(name, type);
    if (!p)
        return nullptr;
    // The reference held here keeps the parameter alive across Add. Afterwards the set is its
    // holder, and the returned pointer carries no reference of its own.
    p->AddRef();
    const bool added = set.Add(p);
    p->ReleaseRef();
    return added ? p : nullptr;
}

void IStage::Dump(bool, int indent)
{
    const wchar* name = GetStageName();
    if (name)
        DumpLine(indent, u"Stage %s:\n", name);
    else
        DumpLine(indent, u"Stage (unnamed):\n");
    DumpLine(indent, u"  Arguments:\n");
    AParameterSet& arguments = Arguments();
    for (int i = 0; i < arguments.Count(); ++i)
        DumpLine(indent, u"    %s\n", arguments[i]->Name()->Text());
    DumpLine(indent, u"  Properties:\n");
    AParameterSet& properties = Properties();
    // The stage name already stands in the heading line.
    for (int i = 0; i < properties.Count(); ++i)
        if (properties[i]->Name() != StageNames::StageName())
            DumpLine(indent, u"    %s\n", properties[i]->Name()->Text());
    // Only stages that declare the agent list as an argument get this section.
    if (AParameter* agents = arguments[StageNames::ListOfAgentStrings()])
    {
        DumpLine(indent, u"  Current Agent Pipeline:\n");
        for (Objects::UString* agent : agents->AsUStringArray())
            DumpLine(indent, u"    %s\n", agent->Text());
    }
}
} // namespace Graphics
} // namespace Vyx
