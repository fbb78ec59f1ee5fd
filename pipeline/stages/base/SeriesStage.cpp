/*
 * Runs its stages in the order they were added and carries abort flags to and from them. Two lists
 * are in play: running uses only the series list, while the abort methods cover both that and the
 * inherited child list.
 */
#include "pipeline/stages/base/SeriesStage.h"

#include <new>

#include "pipeline/stages/base/StageNames.h"

namespace Vyx
{
namespace Graphics
{
SeriesStage::SeriesStage(Devices::AVirtualDevice* device)
    : AParentStage(device), mSeries(new (std::nothrow) StageList())
{
}

SeriesStage::~SeriesStage() = default;

bool SeriesStage::Add(IStage* stage)
{
    if (!mSeries || !mSeries->Add(stage))
    {
        Devices::Sys::Error(u"Out of memory while adding a stage to a series.");
        return false;
    }
    return true;
}

bool SeriesStage::Initialize(bool attach)
{
    // This sets up the series alone; stages in the series list are not initialized here.
    InitializeParameterSets();
    if (Devices::AParameter* name =
            Declare(Properties(), StageNames::StageName(), Devices::AParameter::eString))
        name->AsString(u"SeriesStage");
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return true;
}

bool SeriesStage::RunInternal(double time, void* data, bool run)
{
    if (!mSeries)
        return true;
    for (int i = 0; i < mSeries->Count(); ++i)
    {
        IStage* stage = mSeries->GetAt(i);
        // Null entries are skipped. If the second of three stages returns false, the third does
        // not run, and the false also stops an enclosing series.
        if (stage && !stage->RunInternal(time, data, run))
            return false;
    }
    return true;
}

bool SeriesStage::GetIsAborted() const
{
    bool aborted = AParentStage::GetIsAborted();
    if (mSeries)
        for (int i = 0; i < mSeries->Count(); ++i)
            if (IStage* stage = mSeries->GetAt(i))
                aborted = (OwnAborted(*stage) || stage->GetIsAborted()) || aborted;
    return aborted;
}

void SeriesStage::SetIsAborted(bool b)
{
    // A stage in both lists is set twice to the same value.
    AParentStage::SetIsAborted(b);
    if (mSeries)
        for (int i = 0; i < mSeries->Count(); ++i)
            if (IStage* stage = mSeries->GetAt(i))
            {
                OwnAborted(*stage, b);
                stage->SetIsAborted(b);
            }
}
} // namespace Graphics
} // namespace Vyx
