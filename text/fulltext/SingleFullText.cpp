/*
 * Holds a one-line text's content as a single run or as a run list, and settles which of the two
 * owns a run. A list takes precedence: the begin and end accessors, and the outlines built on
 * them, read the list and fall back to the single run. Copying and taking over content both end by
 * moving runs from the source's markup to this text's own markup.
 */
#include "text/fulltext/SingleFullText.h"

#include <new>

#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "platform/objects/model/ObjModel.h"
#include "text/fulltext/CommonFullText.h"
#include "text/model/ATextRun.h"

namespace Vyx::Text
{

SingleFullText::SingleFullText(const SingleFullText& other) : AFullText(other)
{
    bool ok = true;
    if (other.mRun)
    {
        mRun = other.mRun->Clone();
        ok = mRun != nullptr;
        // NextTextRun as the end limits the range to this one run. A clone can still point into
        // the source's markup, which may be freed before this copy is, so it moves to the same
        // offset in the copy's own markup.
        if (mRun)
            RebaseRunsOntoMarkup(mRun, mRun->NextTextRun(), other.mMarkupString, mMarkupString);
    }
    if (other.mRuns)
    {
        mRuns = new (std::nothrow) TextRunList();
        ok = ok && mRuns && mRuns->DeepClone(*other.mRuns);
        if (mRuns)
            RebaseRunsOntoMarkup(mRuns->Begin(), mRuns->End(), other.mMarkupString, mMarkupString);
    }
    if (!ok)
        Objects::ObjModel::Error(u"Error in SingleFullText::SingleFullText: out of memory.");
}

SingleFullText& SingleFullText::operator=(SingleFullText& other)
{
    if (&other == this)
        return *this;
    // The order matters: the old runs go first, then the base takes the new markup, and the runs
    // are rebased last, when mMarkupString already holds its new text.
    Destroy();
    AssignBase(other);
    mRun = other.mRun;
    mRuns = other.mRuns;
    other.mRun = nullptr;
    other.mRuns = nullptr;
    if (mRun)
        RebaseRunsOntoMarkup(mRun, mRun->NextTextRun(), other.mMarkupString, mMarkupString);
    if (mRuns)
        RebaseRunsOntoMarkup(mRuns->Begin(), mRuns->End(), other.mMarkupString, mMarkupString);
    return *this;
}

SingleFullText::~SingleFullText()
{
    Destroy();
}

void SingleFullText::Destroy()
{
    SetTextRunList(nullptr);
    delete mRun;
    mRun = nullptr;
}

AFullText* SingleFullText::clone() const
{
    return new (std::nothrow) SingleFullText(*this);
}

ATextRun* SingleFullText::BeginTextRun() const
{
    if (mRuns)
        return mRuns->Begin();
    return mRun;
}

ATextRun* SingleFullText::EndTextRun() const
{
    if (mRuns)
        return mRuns->End();
    return mRun ? mRun->NextTextRun() : nullptr;
}

Objects::ListOfCurves<float>* SingleFullText::OutlineCurves()
{
    ATextRun* first = BeginTextRun();
    if (!first)
        return nullptr;
    auto* curves = new (std::nothrow) Objects::ListOfCurves<float>();
    if (!curves)
        return nullptr;
    for (ATextRun* r = first; r && r != EndTextRun(); r = r->NextTextRun())
    {
        // A failure half way discards the curves gathered so far, so the caller gets the outlines
        // of the whole text or null.
        if (!AppendOutlines(r, *curves))
        {
            curves->Delete();
            return nullptr;
        }
        if (!mRuns)
            break;
    }
    return curves;
}

float SingleFullText::GetMaximumHeightOfTextRuns() const
{
    if (!mRun)
        return 0.0f;
    const float h = RunHeight(mRun);
    return h > 0.0f ? h : 0.0f;
}

void SingleFullText::SetTextRun(ATextRun* run)
{
    if (run == mRun)
        return;
    delete mRun;
    mRun = run;
}

void SingleFullText::SetTextRunList(TextRunList* list)
{
    // Setting the current list again must not release its runs. Null gets past this test even when
    // there is no list, which lets Destroy call this unconditionally.
    if (list == mRuns && list)
        return;
    if (mRuns)
    {
        // The single run may be one of the list's runs: it is not destroyed twice.
        for (ATextRun* r = mRuns->Begin(); r && r != mRuns->End(); r = r->NextTextRun())
            if (r == mRun)
                mRun = nullptr;
        mRuns->ReleaseAll();
    }
    if (list && mRun)
    {
        if (mRun != list->Begin())
            delete mRun;
        mRun = nullptr;
    }
    delete mRuns;
    mRuns = list;
}

Vyx_Text_Status SingleFullText::SetGlyphPositions(const Objects::_ArrayList<float>& positions)
{
    if (mState == kNotParsed)
        return kTextFailure;
    InvalidLayout();
    ATextRun* run = BeginTextRun();
    if (!run)
        return kTextSuccess;
    ATextRunMetrics* metrics = run->TextRunMetrics();
    if (!metrics && !(metrics = run->CreateTextRunMetrics(mDefaultTextStyleKey)))
        return kTextFailure;
    metrics->Positions() = positions;
    // Extents measured from the old positions no longer hold, so both flags are cleared.
    metrics->SetFlags(ATextRunMetrics::ExtentsComputed | ATextRunMetrics::ExtentsValid, false);
    return kTextSuccess;
}

} // namespace Vyx::Text
