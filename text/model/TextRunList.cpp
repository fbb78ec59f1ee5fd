/*
 * Edits a chain of runs through its first and last run. Walks stop at End(), the successor of the
 * last run, so runs of a longer chain beyond the view are not visited. The single-run forms of
 * Insert and Replace wrap the run in a temporary list and share the code of the list forms. Links
 * run forwards only, so finding a predecessor means walking from the start.
 */
#include "text/model/TextRunList.h"

#include "text/model/ATextRun.h"

namespace Vyx::Text
{

ATextRun* TextRunList::End() const
{
    return mLast ? mLast->NextTextRun() : nullptr;
}

int TextRunList::Count() const
{
    int n = 0;
    const ATextRun* end = End();
    for (const ATextRun* r = mFirst; r && r != end; r = r->NextTextRun())
        ++n;
    return n;
}

ATextRun* TextRunList::GetNextRun(const ATextRun* run) const
{
    return run ? run->NextTextRun() : nullptr;
}

ATextRun* TextRunList::GetPrevRun(const ATextRun* run) const
{
    if (!run)
        return nullptr;
    const ATextRun* end = End();
    // Null comes back for the first run too, as nothing in the view precedes it; Remove and
    // Replace therefore treat the first run apart.
    for (ATextRun* r = mFirst; r && r != end; r = r->NextTextRun())
        if (r->NextTextRun() == run)
            return r;
    return nullptr;
}

void TextRunList::Add(ATextRun* run)
{
    if (!run)
        return;
    if (!mFirst)
    {
        mFirst = run;
        mLast = run;
        return;
    }
    // The added run keeps its own successor, which becomes the new End().
    mLast->NextTextRun(run);
    mLast = run;
}

void TextRunList::Insert(ATextRun* after, ATextRun* run)
{
    TextRunList single(run);
    // A null run is passed on as a null list, which the other form ignores.
    Insert(after, run ? &single : nullptr);
}

void TextRunList::Insert(ATextRun* after, const TextRunList* list)
{
    if (!list || list->IsEmpty())
        return;
    ATextRun* first = list->Begin();
    ATextRun* last = list->Last();
    if (!after)
    {
        // Without `after` the runs go to the front. On an empty list mFirst is null here, so the
        // chain ends at the inserted runs and the last run has to be set too.
        last->NextTextRun(mFirst);
        mFirst = first;
        if (!mLast)
            mLast = last;
        return;
    }
    // The tail is hooked to the inserted runs first; the next line overwrites the only link to it.
    last->NextTextRun(after->NextTextRun());
    after->NextTextRun(first);
    if (after == mLast)
        mLast = last;
}

bool TextRunList::Remove(ATextRun* run)
{
    if (!run || !mFirst)
        return false;
    if (run == mFirst)
    {
        if (mFirst == mLast)
        {
            mFirst = nullptr;
            mLast = nullptr;
        }
        else
            mFirst = run->NextTextRun();
        // The removed run is unlinked but not destroyed, and no longer leads into the chain.
        run->NextTextRun(nullptr);
        return true;
    }
    ATextRun* prev = GetPrevRun(run);
    if (!prev)
        return false;
    prev->NextTextRun(run->NextTextRun());
    if (run == mLast)
        mLast = prev;
    run->NextTextRun(nullptr);
    return true;
}

bool TextRunList::Replace(ATextRun* old, ATextRun* run)
{
    if (!run)
        return false;
    TextRunList single(run);
    return Replace(old, &single);
}

bool TextRunList::Replace(ATextRun* old, const TextRunList* list)
{
    if (!old || !list || list->IsEmpty() || !mFirst)
        return false;
    ATextRun* prev = nullptr;
    if (old != mFirst)
    {
        prev = GetPrevRun(old);
        // A run that is not in the view is refused before any link changes.
        if (!prev)
            return false;
    }
    ATextRun* first = list->Begin();
    ATextRun* last = list->Last();
    last->NextTextRun(old->NextTextRun());
    if (prev)
        prev->NextTextRun(first);
    else
        mFirst = first;
    if (old == mLast)
        mLast = last;
    old->NextTextRun(nullptr);
    return true;
}

void TextRunList::Clear()
{
    mFirst = nullptr;
    mLast = nullptr;
}

void TextRunList::ReleaseAll()
{
    // The end is read while the last run still exists, and the successor of each run before that
    // run is deleted.
    ATextRun* end = End();
    ATextRun* r = mFirst;
    Clear();
    while (r && r != end)
    {
        ATextRun* next = r->NextTextRun();
        delete r;
        r = next;
    }
}

bool TextRunList::DeepClone(const TextRunList& other)
{
    Clear();
    const ATextRun* end = other.End();
    for (const ATextRun* r = other.Begin(); r && r != end; r = r->NextTextRun())
    {
        ATextRun* copy = r->Clone();
        if (!copy)
            return false;
        Add(copy);
    }
    return true;
}

} // namespace Vyx::Text
