#pragma once

#include "foundation/Export.h"

namespace Vyx::Text
{
class ATextRun;

// A view over a chain of runs linked by NextTextRun: the first and the last
// run. Its end is the last run's successor, so a list may cover part of a
// longer chain. The list does not own its runs; ReleaseAll destroys them.
class VYX_GRAPHICS_API TextRunList
{
public:
    TextRunList() = default;
    explicit TextRunList(ATextRun* run) : mFirst(run), mLast(run) {}
    TextRunList(ATextRun* first, ATextRun* last) : mFirst(first), mLast(last) {}
    TextRunList(const TextRunList& other) = default;
    TextRunList& operator=(const TextRunList& other) = default;
    virtual ~TextRunList() = default;

    ATextRun* Begin() const { return mFirst; }
    ATextRun* Last() const { return mLast; }
    ATextRun* End() const;
    bool IsEmpty() const { return mFirst == nullptr; }
    int Count() const;

    ATextRun* GetNextRun(const ATextRun* run) const;
    ATextRun* GetPrevRun(const ATextRun* run) const;

    void Add(ATextRun* run);
    void Insert(ATextRun* after, ATextRun* run);
    void Insert(ATextRun* after, const TextRunList* list);
    bool Remove(ATextRun* run);
    bool Replace(ATextRun* old, ATextRun* run);
    bool Replace(ATextRun* old, const TextRunList* list);

    // Forgets both ends without touching the runs.
    void Clear();
    // Destroys every run from Begin to the end and forgets both ends.
    void ReleaseAll();
    // Forgets this list's runs (without destroying them) and appends a copy
    // of each of the other's runs in order. False when a copy could not be
    // made (the copies made so far stay in the list).
    bool DeepClone(const TextRunList& other);

private:
    ATextRun* mFirst = nullptr;
    ATextRun* mLast = nullptr;
};

} // namespace Vyx::Text
