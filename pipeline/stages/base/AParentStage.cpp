#include "pipeline/stages/base/AParentStage.h"

#include <new>

#include "pipeline/stages/base/StageNames.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::AParameterSet;

AParentStage::AParentStage(Devices::AVirtualDevice* device) : IStage(device) {}

AParentStage::~AParentStage() = default;

void AParentStage::InitializeParameterSets()
{
    auto* children = new (std::nothrow) StageList();
    if (!children)
    {
        Devices::Sys::Error(u"Out of memory while creating a stage's child list.");
        return;
    }
    mChildren.reset(children);
    if (AParameter* p = Declare(Properties(), StageNames::ListOfStages(), AParameter::ePointer))
        p->AsPointer(mChildren.get());
}

void AParentStage::ExcludeFromChild(bool, IStage*, Objects::ListOfPUStrings&) {}

namespace
{
bool Excluded(const Objects::ListOfPUStrings* names, Objects::UString* name)
{
    return names && names->Count() > 0 && names->Contains(name);
}
} // namespace

void AParentStage::AttachParameters(bool arguments, AParameterSet* given,
                                    Objects::ListOfPUStrings* exclusions)
{
    Devices::ASharedParameterSet& set = arguments ? Arguments() : Properties();
    Objects::UString* const stageName = StageNames::StageName();

    // Earlier loans go first, so that none is held twice.
    for (int i = set.Count() - 1; i >= 0; --i)
        if (set.IsShared(i))
            set.RemoveAt(i);

    IStage::AttachParameters(arguments, given, exclusions);

    // The working set holds the very objects that the whole subtree will share:
    // the given ones (a copy of them would cut the tree below from the host's
    // objects), less the excluded names, then the parent's own.
    AParameterSet shared;
    if (given)
    {
        for (int i = 0; i < given->Count(); ++i)
        {
            AParameter* p = (*given)[i];
            if (!Excluded(exclusions, p->Name()))
                shared.Add(p);
        }
    }
    for (int i = 0; i < set.Count(); ++i)
    {
        AParameter* p = set[i];
        if (p->Name() != stageName && !shared.Contains(p) && !Excluded(exclusions, p->Name()))
            shared.Add(p);
    }

    if (mChildren)
    {
        for (int c = 0; c < mChildren->Count(); ++c)
        {
            IStage* child = mChildren->GetAt(c);
            if (!child)
                continue;
            Objects::ListOfPUStrings kept;
            ExcludeFromChild(arguments, child, kept);
            child->AttachParameters(arguments, &shared, &kept);
            // A name that only a later child declares is taken from the first
            // child that has it.
            AParameterSet& childSet = arguments ? child->Arguments() : child->Properties();
            for (int i = 0; i < childSet.Count(); ++i)
            {
                AParameter* q = childSet[i];
                if (!shared.Contains(q) && !Excluded(&kept, q->Name()) && q->Name() != stageName)
                    shared.Add(q);
            }
        }
    }

    for (int i = 0; i < shared.Count(); ++i)
    {
        AParameter* p = shared[i];
        if (!set.Contains(p) && p->Name() != stageName)
            set.AddShared(p);
    }
}

void AParentStage::Dump(bool flag, int indent)
{
    IStage::Dump(flag, indent);
    DumpLine(indent, u"  Child Stages:\n");
    if (!mChildren)
        return;
    for (int i = 0; i < mChildren->Count(); ++i)
        if (IStage* child = mChildren->GetAt(i))
            child->Dump(flag, indent + 1);
}

bool AParentStage::GetIsAborted() const
{
    if (!mChildren)
        return false;
    // Every child is asked, even after one answered true.
    bool aborted = false;
    for (int i = 0; i < mChildren->Count(); ++i)
        if (IStage* child = mChildren->GetAt(i))
            aborted = (OwnAborted(*child) || child->GetIsAborted()) || aborted;
    return aborted;
}

void AParentStage::SetIsAborted(bool b)
{
    if (!mChildren)
        return;
    for (int i = 0; i < mChildren->Count(); ++i)
    {
        if (IStage* child = mChildren->GetAt(i))
        {
            OwnAborted(*child, b);
            child->SetIsAborted(b);
        }
    }
}
} // namespace Graphics
} // namespace Vyx
